# Runs the game headless through its start-up and checks that the loading log and the load profile
# show every build step up to "Ready", in order, and that the screen reached ready. The frame count
# leaves room for slow builds (the sanitizer build loads for about five seconds). The routines the
# build called with no builder registered are listed ("no builder for NAME").
#   cmake -DGAME=<brinefall> -DUSER_DIR=<folder> -P startup_check.cmake
file(REMOVE_RECURSE ${USER_DIR})
set(ENV{BF_USER_DATA_DIR} ${USER_DIR})
set(ENV{LOADPROF} 1)
execute_process(COMMAND ${GAME} --headless --fixed-fps 60 --quit-after 1500
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game exited with ${rc}\n${out}\n${err}")
endif()
set(expected
    "LOADLOG \\[ *[0-9.]+\\] start  device="
    "LOADLOG \\[ *[0-9.]+\\] stage1 done"
    "LOADLOG \\[ *[0-9.]+\\] build start"
    "LOAD warm start +[0-9]+ ms"
    "step Gathering clouds"
    "LOAD _build_environment +[0-9]+ ms"
    "step Raising the city"
    "LOAD _load_district +[0-9]+ ms"
    "step Setting up camp"
    "step Cluttering the rooftops"
    "step Flooding the streets"
    "LOAD plan.setup_towers +[0-9]+ ms"
    "step Planting the rooftop gardens"
    "step Hanging out the washing"
    "step Looking for survivors"
    "LOAD meta.load_save +[0-9]+ ms"
    "step Waking the survivor"
    "LOAD rest +[0-9]+ ms"
    "step Ready"
    "build done [0-9.]+s"
    "LOADLOG \\[ *[0-9.]+\\] ready [0-9.]+s")
set(rest "${out}")
foreach(line IN LISTS expected)
  string(REGEX MATCH "${line}" found "${rest}")
  if(NOT found)
    message(FATAL_ERROR "missing, or out of order: '${line}'\n--- output ---\n${out}\n${err}")
  endif()
  string(FIND "${rest}" "${found}" at)
  string(LENGTH "${found}" len)
  math(EXPR from "${at} + ${len}")
  string(SUBSTRING "${rest}" ${from} -1 rest)
endforeach()
if(NOT EXISTS ${USER_DIR}/load_log.txt)
  message(FATAL_ERROR "no load_log.txt was written")
endif()
file(READ ${USER_DIR}/load_log.txt log)
if(NOT log MATCHES "\\] ready ")
  message(FATAL_ERROR "load_log.txt has no ready line:\n${log}")
endif()

string(REGEX MATCHALL "no builder for [^\n]+" unbuilt "${out}")
list(LENGTH unbuilt unbuilt_count)
if(unbuilt_count GREATER 0)
  list(JOIN unbuilt "\n  " unbuilt_text)
  message(STATUS "${unbuilt_count} build routines have no builder yet:\n  ${unbuilt_text}")
endif()
