# The scripted check runs as CTest tests, each with a wall-clock limit. The sanitizer build runs only
# the runs marked SANITIZE (the rest run in the debug pass), to keep CI well inside its limit.
#   bf_check_run(NAME <switch word> CLOSING <NAME> TIMEOUT <s> [OFFSCREEN] [SANITIZE] [NO_COUNTS]
#                [ENVS NAME=VALUE ...])
function(bf_check_run)
  cmake_parse_arguments(R "OFFSCREEN;SANITIZE;NO_COUNTS" "NAME;CLOSING;TIMEOUT" "ENVS" ${ARGN})
  if(BF_SANITIZE AND NOT R_SANITIZE)
    return()
  endif()
  set(out "")
  if(R_OFFSCREEN)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/run_shots/${R_NAME})
  endif()
  set(counts 1)
  if(R_NO_COUNTS)
    set(counts 0)
  endif()
  set(test scripted_run_${R_NAME})
  add_test(NAME ${test}
           COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:brinefall> -DSWITCH=--${R_NAME}= -DCLOSING=${R_CLOSING}
                   -DUSER_DIR=${CMAKE_CURRENT_BINARY_DIR}/run_data/${R_NAME} -DOUT=${out}
                   -DOFFSCREEN=$<BOOL:${R_OFFSCREEN}> -DCOUNTS=${counts} "-DENVS=${R_ENVS}"
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/runs/check_run.cmake)
  set_tests_properties(${test} PROPERTIES TIMEOUT ${R_TIMEOUT} LABELS scripted_run
                       SKIP_REGULAR_EXPRESSION "SKIP no GL context")
endfunction()

bf_check_run(NAME laddertest CLOSING LADDERTEST TIMEOUT 120 SANITIZE)
bf_check_run(NAME jumptest CLOSING JUMPTEST TIMEOUT 120)
bf_check_run(NAME autotest CLOSING AUTOTEST TIMEOUT 600 OFFSCREEN NO_COUNTS)
