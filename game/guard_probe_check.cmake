# The graphics crash guard seen by its probe after a crash: a plain headless game is started with
# the guard on and a fresh data folder as the player's, killed once the guard has noted the preset
# in use (so its state is left "fg", as a GPU crash leaves it), and then the guard probe is run on
# the same data folder. Its report must show the crash, the notice and the step-down from HIGH to
# MEDIUM (quality 1), and the player's guard file and settings must be byte for byte as the crash
# left them: the probe works on copies in its own folder.
#   cmake -DGAME=<brinefall> -DWORK=<folder> -P guard_probe_check.cmake
foreach(v GAME WORK)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "${v} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
unset(ENV{BF_USER_DATA_DIR})
set(ENV{XDG_DATA_HOME} ${WORK}/data)
set(ENV{BF_GPU_GUARD} 1)
set(player ${WORK}/data/brinefall)
set(guard ${player}/gpu_guard.json)

# 1. The crash: the game is killed mid-frame at the menu, a second after the guard stored the preset.
set(crash [=[
"$1" --headless >"$3" 2>&1 &
pid=$!
i=0
while [ $i -lt 1200 ]; do
  if grep -q '"q"' "$2" 2>/dev/null; then sleep 1; kill -9 $pid; { wait $pid; } 2>/dev/null; exit 0; fi
  if ! kill -0 $pid 2>/dev/null; then exit 3; fi
  sleep 0.1
  i=$((i + 1))
done
kill -9 $pid
wait $pid
exit 2
]=])
execute_process(COMMAND sh -c "${crash}" crash ${GAME} ${guard} ${WORK}/crashed_run.txt RESULT_VARIABLE rc TIMEOUT 180)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the planted crash did not come (${rc}: 2 the guard never stored a preset, 3 the game ended by itself); see ${WORK}/crashed_run.txt")
endif()
file(READ ${guard} armed)
string(JSON state ERROR_VARIABLE why GET "${armed}" state)
if(NOT state STREQUAL "fg")
  message(FATAL_ERROR "the killed game left the guard \"${state}\" (${why}), not \"fg\": ${armed}")
endif()
message("the killed game left ${armed}")
file(READ ${guard} guard_before HEX)
set(settings_before "")
if(EXISTS ${player}/settings.json)
  file(READ ${player}/settings.json settings_before HEX)
endif()

# 2. The probe, on the same data folder.
execute_process(COMMAND ${GAME} --headless --fixed-fps 60 -- --guardprobe=report.json WORKING_DIRECTORY ${WORK}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
file(WRITE ${WORK}/probe_run.txt "${out}\n--- stderr\n${err}")
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/report.json)
  message(FATAL_ERROR "the probe exited with ${rc} and wrote no report; see ${WORK}/probe_run.txt")
endif()
file(READ ${WORK}/report.json report)
message("the probe reported ${report}")
set(fails "")
foreach(pair "crashed_last;ON" "quality;1" "applied;1" "safe;OFF")
  list(GET pair 0 key)
  list(GET pair 1 want)
  string(JSON got ERROR_VARIABLE why GET "${report}" ${key})
  if(NOT got STREQUAL want)
    list(APPEND fails "${key} is ${got}, not ${want}")
  endif()
endforeach()
string(JSON notice ERROR_VARIABLE why GET "${report}" notice)
if(NOT notice STREQUAL "The game closed unexpectedly last time, so graphics are now Medium. You can change this in Settings.")
  list(APPEND fails "the notice is \"${notice}\"")
endif()

# 3. The player's records are as the crash left them.
file(READ ${guard} guard_after HEX)
if(NOT guard_after STREQUAL guard_before)
  file(READ ${guard} changed)
  list(APPEND fails "the player's guard file changed: ${changed}")
endif()
set(settings_after "")
if(EXISTS ${player}/settings.json)
  file(READ ${player}/settings.json settings_after HEX)
endif()
if(NOT settings_after STREQUAL settings_before)
  list(APPEND fails "the player's settings changed")
endif()
if(EXISTS ${player}/renderer_override.cfg)
  list(APPEND fails "a renderer override appeared in the player's folder")
endif()
if(fails)
  string(REPLACE ";" "\n  " fails "${fails}")
  message(FATAL_ERROR "the guard probe after a crash:\n  ${fails}")
endif()
message("PASS the probe saw the crash, lowered HIGH to MEDIUM with its notice, and left the player's records alone")
