# Helpers that keep the per-folder CMakeLists.txt files short.

# Adds every direct subfolder of DIR that has a CMakeLists.txt, in name order.
function(bf_add_subdirectories dir)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# bf_module(NAME <target> [DEPS <targets...>] [PRIVATE_DEPS <targets...>] [TEST_DEPS <targets...>]
#           [SUBFOLDERS [EXCLUDE <folders...>]])
#
# A static library from every *.cpp in the current folder except *_test.cpp, *_bench.cpp and
# *_fuzz.cpp. The repository root is the include root ("engine/core/variant.h"). The *_test.cpp
# files become one GoogleTest executable <target>_tests registered with CTest (its main, in
# engine/testing/, gives each test a temporary folder of its own); *_bench.cpp files become
# <target>_bench (Google Benchmark). bf_opt_copy adds the optimised copy the run game links.
#
# With SUBFOLDERS the sources are those of every folder below the current one, at any depth (files
# of the current folder itself are left out, and so are the folders named by EXCLUDE), so a new
# folder or file is picked up by the next build without touching any CMakeLists.txt.
# PRIVATE_DEPS are linked for the library's own sources only: their include paths do not reach
# the targets that link the module.
function(bf_module)
  cmake_parse_arguments(M "SUBFOLDERS" "NAME" "DEPS;PRIVATE_DEPS;TEST_DEPS;EXCLUDE" ${ARGN})
  if(M_SUBFOLDERS)
    file(GLOB_RECURSE rel_src RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(FILTER rel_src INCLUDE REGEX "/")
    foreach(ex IN LISTS M_EXCLUDE)
      list(FILTER rel_src EXCLUDE REGEX "^${ex}/")
    endforeach()
    list(TRANSFORM rel_src PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE all_src)
  else()
    file(GLOB all_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  set(lib_src "")
  set(test_src "")
  set(bench_src "")
  foreach(f IN LISTS all_src)
    if(f MATCHES "_test\\.cpp$")
      list(APPEND test_src ${f})
    elseif(f MATCHES "_bench\\.cpp$")
      list(APPEND bench_src ${f})
    elseif(f MATCHES "_fuzz\\.cpp$")
    else()
      list(APPEND lib_src ${f})
    endif()
  endforeach()
  if(NOT lib_src)
    # A module that is only headers so far (or being started) still configures.
    set(lib_src ${PROJECT_BINARY_DIR}/bf_empty_module.cpp)
    if(NOT EXISTS ${lib_src})
      file(WRITE ${lib_src} "// Placeholder translation unit for modules with no sources yet.\n")
    endif()
  endif()
  add_library(${M_NAME} STATIC ${lib_src})
  target_include_directories(${M_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${M_NAME} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS} bf_warnings)
  bf_opt_copy(${M_NAME} "${lib_src}" "${M_DEPS}" "${M_PRIVATE_DEPS}")

  if(BF_BUILD_TESTS AND test_src)
    add_executable(${M_NAME}_tests ${test_src})
    target_link_libraries(${M_NAME}_tests PRIVATE ${M_NAME} ${M_TEST_DEPS} GTest::gtest GTest::gmock bf_test_main bf_warnings)
    gtest_discover_tests(${M_NAME}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "BF_USER_DATA_DIR=${CMAKE_CURRENT_BINARY_DIR}/test_user_data"
                 ENVIRONMENT_MODIFICATION "BF_SEED=set:20260101")
  endif()
  if(BF_BUILD_BENCHMARKS AND bench_src)
    add_executable(${M_NAME}_bench ${bench_src})
    target_link_libraries(${M_NAME}_bench PRIVATE ${M_NAME} benchmark::benchmark benchmark::benchmark_main bf_warnings)
  endif()
endfunction()

# bf_opt_copy(<target> <sources> <deps> <private deps>)
#
# Where the build has the optimised game (BF_OPT_GAME_BUILT: a debug build with its tests), an
# engine or game library is built a second time as <target>_opt: the same sources at -O2 with the
# debug build's checks left in (no NDEBUG), linked to the _opt copies of the libraries it uses.
# The asset tools' libraries have none: only the game links the copies.
function(bf_opt_copy target sources deps private_deps)
  if(NOT BF_OPT_GAME_BUILT OR CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/tools(/|$)")
    return()
  endif()
  # Each library linked by its _opt copy where it has one (known when the build is generated).
  set(opt_deps "")
  set(opt_private_deps "")
  foreach(kind deps private_deps)
    foreach(d IN LISTS ${kind})
      list(APPEND opt_${kind} "$<IF:$<TARGET_EXISTS:${d}_opt>,${d}_opt,${d}>")
    endforeach()
  endforeach()
  add_library(${target}_opt STATIC ${sources})
  target_include_directories(${target}_opt PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target}_opt PUBLIC ${opt_deps} PRIVATE ${opt_private_deps} bf_warnings)
  target_compile_options(${target}_opt PRIVATE ${BF_OPT_GAME_FLAGS})
endfunction()

# bf_asset_outputs(<out var> <list file> <asset dir>)
#
# The output files an asset generator declares in a list file of its own: one path a line,
# relative to the asset folder (lines that do not start with a lower-case letter are comments).
# Editing the list re-runs the configure step, so a new or deleted file is noticed.
function(bf_asset_outputs out list_file asset_dir)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} paths REGEX "^[a-z]")
  set(outputs "")
  foreach(p IN LISTS paths)
    list(APPEND outputs ${asset_dir}/${p})
  endforeach()
  set(${out} ${outputs} PARENT_SCOPE)
endfunction()

# bf_fuzz_target(<source> <libraries...>)
#
# With BF_FUZZ, a libFuzzer executable named after the source file ("json_fuzz.cpp" -> json_fuzz)
# linking the given libraries. The sanitizers come from the build-wide options (cmake/warnings.cmake).
function(bf_fuzz_target src)
  if(NOT BF_FUZZ)
    return()
  endif()
  get_filename_component(stem ${src} NAME_WE)
  add_executable(${stem} ${src})
  target_link_options(${stem} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${stem} PRIVATE ${ARGN})
endfunction()
