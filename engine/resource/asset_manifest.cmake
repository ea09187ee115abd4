# The asset manifest: <build>/assets/manifest.txt lists every file of the build's asset folder, one
# path a line relative to that folder ("props/crate.glb"), sorted, '/' separators. The resource
# loader lists folders from it (ResourceLoader::list_dir).
#
# The manifest target (`asset_manifest`, part of the default build) runs after every target whose
# name ends in "_assets" (the generators' convention, see docs/assets.md), after `warm_list`, and
# after any other target a folder names with
#     bf_register_assets(<target> ...)
# It runs at every build, but the file only changes when the listing does.

set(BF_ASSET_DIR ${CMAKE_BINARY_DIR}/assets CACHE INTERNAL "the build's asset folder")
set(BF_ASSET_MANIFEST_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/write_manifest.cmake CACHE INTERNAL "")

function(bf_register_assets)
  set_property(GLOBAL APPEND PROPERTY BF_ASSET_TARGETS ${ARGN})
endfunction()

# Every target of the project whose name ends in "_assets", into OUT.
function(bf_asset_generator_targets out)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(found "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(FILTER targets INCLUDE REGEX "_assets$")
    list(APPEND found ${targets})
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(_bf_make_asset_manifest_target)
  add_custom_target(asset_manifest ALL
    COMMAND ${CMAKE_COMMAND} -DASSET_DIR=${BF_ASSET_DIR} -P ${BF_ASSET_MANIFEST_SCRIPT}
    COMMENT "assets: writing assets/manifest.txt"
    VERBATIM)
  get_property(asset_targets GLOBAL PROPERTY BF_ASSET_TARGETS)
  bf_asset_generator_targets(generators)
  list(APPEND asset_targets ${generators} warm_list)
  list(REMOVE_DUPLICATES asset_targets)
  foreach(t IN LISTS asset_targets)
    if(TARGET ${t})
      add_dependencies(asset_manifest ${t})
    endif()
  endforeach()
endfunction()

# Made once every folder has been read, so registrations from any folder count.
if(NOT BF_ASSET_MANIFEST_DEFERRED)
  set(BF_ASSET_MANIFEST_DEFERRED ON)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _bf_make_asset_manifest_target)
endif()
