# Plays one scripted run of the game and judges its printed lines: the run passes only when its
# closing line came, its passed count equals its check count, and no line began with "FAIL ". A
# capture run (OFFSCREEN=1) draws on an offscreen GL context and must save every shot it asks for
# ("SHOT FAILED " fails it, and so does a "SHOT <file>" line whose file is not there); where no GL
# context can be made it is skipped with a line saying so, and fails under CI=true
# (bf_skip_without_gl, run_env.cmake).
# The run keeps its records in a user-data folder of its own, emptied first.
#   cmake -DGAME=<brinefall> -DSWITCH=--swimtest= -DCLOSING=SWIMTEST -DUSER_DIR=<folder>
#         [-DOUT=<folder>] [-DOFFSCREEN=1] [-DCOUNTS=0] [-DCHECKS=<n>] [-DLINES=<regex>;<n>;...]
#         [-DENVS=NAME=VALUE;...] -P check_run.cmake
# CLOSING may be empty for a run that has no closing line (the character shots); it is then judged
# by its exit and LINES only.
# CHECKS=<n>: the number of checks the run makes when every one of them is made; a run that makes
# fewer (a check that dropped out because its situation never came) or more fails.
# COUNTS=0: the closing line carries no counts ("AUTOTEST DONE"); such a run is judged by LINES.
# LINES: pairs of a regular expression and a count: exactly that many lines of the output must
# match the expression (the stride trace's TRACE lines, the perf table's rows).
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
  set(ENV{LP_NUM_THREADS} 2)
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
  elseif(OFFSCREEN AND line MATCHES "^SHOT (/[^ ]+\\.(png|jpg)) ")
    if(NOT EXISTS "${CMAKE_MATCH_1}")
      list(APPEND shot_fails "${line} (no such file)")
    endif()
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
if(NOT CLOSING STREQUAL "" AND closing STREQUAL "")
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
  set(passed ${CMAKE_MATCH_1})
  set(made ${CMAKE_MATCH_2})
  if(NOT passed EQUAL made OR made EQUAL 0)
    message(FATAL_ERROR "${passed} of ${made} checks passed")
  endif()
  if(DEFINED CHECKS AND NOT CHECKS STREQUAL "" AND NOT made EQUAL CHECKS)
    message(FATAL_ERROR "the run made ${made} checks, not its ${CHECKS}")
  endif()
endif()
# The lines a run without counts is judged by, each expression with the number of lines it must match.
list(LENGTH LINES n_lines)
if(n_lines GREATER 0)
  math(EXPR last "${n_lines} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET LINES ${i} expr)
    list(GET LINES ${j} want)
    set(got 0)
    foreach(line IN LISTS lines)
      if(line MATCHES "${expr}")
        math(EXPR got "${got} + 1")
        message("${line}")
      endif()
    endforeach()
    if(NOT got EQUAL want)
      message(FATAL_ERROR "${got} lines match \"${expr}\", not ${want}")
    endif()
  endforeach()
endif()
