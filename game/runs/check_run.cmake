# Plays one scripted run of the game and judges its printed lines: the run passes only when its
# closing line came, its passed count equals its check count, and no line began with "FAIL ". A
# capture run (OFFSCREEN=1) draws on an offscreen GL context and must save every shot it asks for
# ("SHOT FAILED " fails it); where no GL context can be made it is skipped with a line saying so,
# and fails under CI=true (bf_skip_without_gl, run_env.cmake).
# The run keeps its records in a user-data folder of its own, emptied first.
#   cmake -DGAME=<brinefall> -DSWITCH=--swimtest= -DCLOSING=SWIMTEST -DUSER_DIR=<folder>
#         [-DOUT=<folder>] [-DOFFSCREEN=1] [-DCOUNTS=0] [-DENVS=NAME=VALUE;...] -P check_run.cmake
# COUNTS=0: the closing line carries no counts ("AUTOTEST DONE").
# CLOSING_IS=<line>: the closing line must be exactly this ("ROOFCHECK DONE 0 overlaps").
# SURVIVOR=<id>: the meta record starts with that survivor unlocked and chosen.
foreach(v GAME SWITCH CLOSING USER_DIR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "${v} is not set")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/run_env.cmake)
bf_run_env(${USER_DIR} "${ENVS}")
if(DEFINED SURVIVOR AND NOT SURVIVOR STREQUAL "")
  file(WRITE ${USER_DIR}/meta.json "{\"survivor\": \"${SURVIVOR}\", \"unlocked\": [\"${SURVIVOR}\"]}")
endif()
if(DEFINED OUT AND NOT OUT STREQUAL "")
  file(REMOVE_RECURSE ${OUT})
endif()
# Capture runs draw every frame on a software GL in CI, so they step 1/15 s a frame there (a frame
# of the town takes a few tenths of a second to draw on one); check runs step at the game's 1/60 s.
if(OFFSCREEN)
  set(mode --offscreen --fixed-fps 15)
else()
  set(mode --headless --fixed-fps 60)
endif()
string(TIMESTAMP t0 "%s")
execute_process(COMMAND ${GAME} ${mode} -- "${SWITCH}${OUT}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(TIMESTAMP t1 "%s")
math(EXPR took "${t1} - ${t0}")
file(WRITE ${USER_DIR}/run_output.txt "${out}\n--- stderr\n${err}")

if(OFFSCREEN)
  bf_skip_without_gl(rc err)
endif()

# The check, shot and closing lines, with the run's own time line, for the test's log.
string(REPLACE "\n" ";" lines "${out}")
set(fails "")
set(shot_fails "")
set(closing "")
foreach(line IN LISTS lines)
  if(line MATCHES "^FAIL ")
    list(APPEND fails "${line}")
  elseif(line MATCHES "^SHOT FAILED ")
    list(APPEND shot_fails "${line}")
  elseif(line MATCHES "^${CLOSING} DONE")
    set(closing "${line}")
  endif()
  if(line MATCHES "^(PASS|FAIL|SHOT|${CLOSING} DONE)|^  run took")
    message("${line}")
  endif()
endforeach()
message("(${took} s with start-up; exit code ${rc}; the whole output is in ${USER_DIR}/run_output.txt)")

if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game exited with code ${rc}:\n${err}")
endif()
if(closing STREQUAL "")
  message(FATAL_ERROR "no closing line \"${CLOSING} DONE\"")
endif()
if(DEFINED CLOSING_IS AND NOT CLOSING_IS STREQUAL "" AND NOT closing STREQUAL CLOSING_IS)
  message(FATAL_ERROR "the closing line is \"${closing}\", not \"${CLOSING_IS}\"")
endif()
if(fails)
  message(FATAL_ERROR "failed checks")
endif()
if(OFFSCREEN AND shot_fails)
  message(FATAL_ERROR "shots were lost")
endif()
if(NOT DEFINED COUNTS OR COUNTS)
  if(NOT closing MATCHES "^${CLOSING} DONE ([0-9]+)/([0-9]+) passed$")
    message(FATAL_ERROR "the closing line has no counts: ${closing}")
  endif()
  if(NOT CMAKE_MATCH_1 EQUAL CMAKE_MATCH_2 OR CMAKE_MATCH_2 EQUAL 0)
    message(FATAL_ERROR "${CMAKE_MATCH_1} of ${CMAKE_MATCH_2} checks passed")
  endif()
endif()
