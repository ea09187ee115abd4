# Runs the game headless through its start-up and checks that the loading log and the load profile
# show every build step up to "Ready", in order, and that the screen reached ready. The frame count
# leaves room for slow builds (the sanitizer build loads for about five seconds). A build step
# with no builder, or a per-frame or lifecycle routine with no function ("no builder for NAME",
# "no routine for NAME"), fails the check.
# With -DMETA=deep or -DMETA=ids the user folder starts with a damaged meta.json (a value nested
# 100,000 deep, or a journal of 100,000 ids): the start must be the same, with one warning naming
# the damage and the text kept whole in meta.json.bad; the time the record took is printed.
#   cmake -DGAME=<brinefall> -DUSER_DIR=<folder> [-DMETA=deep|ids] -P startup_check.cmake
file(REMOVE_RECURSE ${USER_DIR})
if(META STREQUAL "deep")
  string(REPEAT "[" 100000 open)
  string(REPEAT "]" 100000 close)
  set(meta_text "{\"journal\": ${open}${close}, \"supplies\": 420}")
  set(meta_reason "nested too deeply")
elseif(META STREQUAL "ids")
  # A thousand ids, copied a hundred times with a prefix each (appending 100,000 one by one is slow).
  set(thousand "")
  foreach(i RANGE 999)
    string(APPEND thousand ", \"recipe_${i}\": true")
  endforeach()
  set(ids "")
  foreach(j RANGE 99)
    string(REPLACE "\"recipe_" "\"recipe_${j}_" part "${thousand}")
    string(APPEND ids "${part}")
  endforeach()
  string(SUBSTRING "${ids}" 2 -1 ids)
  set(meta_text "{\"supplies\": 420, \"journal\": {${ids}}}")
  set(meta_reason "more than 4096 entries")
elseif(DEFINED META)
  message(FATAL_ERROR "META is deep or ids, not '${META}'")
endif()
if(DEFINED META)
  file(WRITE ${USER_DIR}/meta.json "${meta_text}")
endif()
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

string(REGEX MATCHALL "no (builder|routine) for [^\n]+" unwired "${out}${err}")
list(LENGTH unwired unwired_count)
if(unwired_count GREATER 0)
  list(JOIN unwired "\n  " unwired_text)
  message(FATAL_ERROR "${unwired_count} pieces of the main node's wiring are missing:\n  ${unwired_text}")
endif()

if(DEFINED META)
  string(REGEX MATCHALL "meta.json is damaged \\(${meta_reason}[^)\n]*\\)" warned "${out}${err}")
  list(LENGTH warned warned_count)
  if(NOT warned_count EQUAL 1)
    message(FATAL_ERROR "expected one 'meta.json is damaged (${meta_reason}' warning, got ${warned_count}\n${out}\n${err}")
  endif()
  if(NOT EXISTS ${USER_DIR}/meta.json.bad)
    message(FATAL_ERROR "no meta.json.bad was written")
  endif()
  file(READ ${USER_DIR}/meta.json.bad bad_copy)
  if(NOT bad_copy STREQUAL meta_text)
    message(FATAL_ERROR "meta.json.bad differs from the damaged meta.json")
  endif()
  string(REGEX MATCH "LOAD meta.load_save +[0-9]+ ms" meta_time "${out}")
  message(STATUS "${warned}; ${meta_time}")
endif()
