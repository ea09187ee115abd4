# Plays one capture run of the game on an offscreen GL context and judges what it wrote. The run
# passes when the program exits cleanly, its last line came (LAST, a regular expression), no save
# failed ("SHOT FAILED "), no check failed ("FAIL "), and every picture a line names is in the
# output folder: each line matching PICTURE names one, by the expression's first group (a path
# inside OUT, without the extension EXT). Where no GL context can be made it is skipped with a
# line saying so, and fails under CI=true (bf_skip_without_gl, run_env.cmake). The run keeps its
# records in a user-data folder of its own, emptied first.
#   cmake -DGAME=<brinefall> -DSWITCH=--hudshots= -DUSER_DIR=<folder> -DOUT=<folder>
#         -DLAST=<regex> -DPICTURE=<regex> [-DEXT=.png] [-DMIN_PICTURES=<n>] [-DENVS=NAME=VALUE;...]
#         [-DFPS=15] [-DRES=640x360] -P capture_run.cmake
# The pictures are drawn small (RES) and the software GL keeps to two threads, so that a run costs
# CI little beside the other tests; the runs' pictures for review are drawn by hand at full size.
foreach(v GAME SWITCH USER_DIR OUT LAST PICTURE)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "${v} is not set")
  endif()
endforeach()
if(NOT DEFINED EXT OR EXT STREQUAL "")
  set(EXT .png)
endif()
if(NOT DEFINED MIN_PICTURES OR MIN_PICTURES STREQUAL "")
  set(MIN_PICTURES 1)
endif()
if(NOT DEFINED FPS OR FPS STREQUAL "")
  set(FPS 15)
endif()
if(NOT DEFINED RES OR RES STREQUAL "")
  set(RES 640x360)
endif()
set(ENV{LP_NUM_THREADS} 2)
file(REMOVE_RECURSE ${OUT})
include(${CMAKE_CURRENT_LIST_DIR}/run_env.cmake)
bf_run_env(${USER_DIR} "${ENVS}")

string(TIMESTAMP t0 "%s")
execute_process(COMMAND ${GAME} --offscreen --fixed-fps ${FPS} --resolution ${RES} -- "${SWITCH}${OUT}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(TIMESTAMP t1 "%s")
math(EXPR took "${t1} - ${t0}")
file(WRITE ${USER_DIR}/run_output.txt "${out}\n--- stderr\n${err}")

bf_skip_without_gl(rc err)

string(REPLACE "\n" ";" lines "${out}")
set(last_seen FALSE)
set(lost "")
set(fails "")
set(missing "")
set(pictures 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^SHOT FAILED ")
    list(APPEND lost "${line}")
  elseif(line MATCHES "^FAIL ")
    list(APPEND fails "${line}")
  endif()
  if(line MATCHES "${PICTURE}")
    math(EXPR pictures "${pictures} + 1")
    if(NOT EXISTS "${OUT}/${CMAKE_MATCH_1}${EXT}")
      list(APPEND missing "${CMAKE_MATCH_1}${EXT}")
    endif()
  endif()
  if(line MATCHES "${LAST}")
    set(last_seen TRUE)
  endif()
endforeach()
message("${pictures} pictures named (${took} s with start-up; exit code ${rc}; the whole output is in ${USER_DIR}/run_output.txt)")

if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game exited with code ${rc}:\n${err}")
endif()
if(NOT last_seen)
  message(FATAL_ERROR "no last line matching \"${LAST}\"")
endif()
if(lost)
  message(FATAL_ERROR "shots were lost: ${lost}")
endif()
if(fails)
  message(FATAL_ERROR "failed checks: ${fails}")
endif()
if(missing)
  message(FATAL_ERROR "pictures named but not written: ${missing}")
endif()
if(pictures LESS MIN_PICTURES)
  message(FATAL_ERROR "${pictures} pictures named, fewer than ${MIN_PICTURES}")
endif()
