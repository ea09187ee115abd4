# The scripted check runs as CTest tests, each with a wall-clock limit. The sanitizer build runs only
# the runs marked SANITIZE (the rest run in the debug pass), to keep CI well inside its limit.
# A run whose checks wait on a part of the game that is not built yet is listed with WAITS_FOR and
# the missing part: CTest shows it as disabled (not run) until that part is in and the line goes.
#   bf_check_run(NAME <switch word> CLOSING <NAME> TIMEOUT <s> (CHECKS <n> | NO_COUNTS [LINES <regex> <n> ...])
#                [OFFSCREEN] [SANITIZE] [ENVS NAME=VALUE ...] [WAITS_FOR <what>] [TAG <word>] [CLOSING_IS <line>])
# CHECKS: how many checks the run makes when none drops out; a run with counts must give it.
# LINES: for a run without counts, pairs of an expression and the number of output lines that must match it.
# TAG tells apart two tests of one switch (scripted_run_perftest_govtest); CLOSING_IS asks for one
# exact closing line; SURVIVOR plays the run as that survivor (chosen and unlocked in the meta record).
# The test's id: the switch word, and the tag after it when there is one.
macro(_bf_run_id var)
  set(${var} ${R_NAME})
  if(R_TAG)
    set(${var} ${R_NAME}_${R_TAG})
  endif()
endmacro()

function(bf_check_run)
  cmake_parse_arguments(R "OFFSCREEN;SANITIZE;NO_COUNTS" "NAME;CLOSING;TIMEOUT;WAITS_FOR;TAG;CLOSING_IS;SURVIVOR;CHECKS"
                        "ENVS;LINES" ${ARGN})
  if(NOT R_NO_COUNTS AND NOT R_CHECKS)
    message(FATAL_ERROR "bf_check_run(${R_NAME} ${R_TAG}): give the number of checks the run makes (CHECKS)")
  endif()
  if(BF_SANITIZE AND NOT R_SANITIZE)
    return()
  endif()
  _bf_run_id(id)
  set(out "")
  if(R_OFFSCREEN)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/run_shots/${id})
  endif()
  set(counts 1)
  if(R_NO_COUNTS)
    set(counts 0)
  endif()
  set(test scripted_run_${id})
  add_test(NAME ${test}
           COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:${BF_RUN_GAME}> -DSWITCH=--${R_NAME}= -DCLOSING=${R_CLOSING}
                   -DUSER_DIR=${CMAKE_CURRENT_BINARY_DIR}/run_data/${id} -DOUT=${out}
                   -DOFFSCREEN=$<BOOL:${R_OFFSCREEN}> -DCOUNTS=${counts} "-DENVS=${R_ENVS}" "-DCLOSING_IS=${R_CLOSING_IS}"
                   -DSURVIVOR=${R_SURVIVOR} -DCHECKS=${R_CHECKS} "-DLINES=${R_LINES}"
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/runs/check_run.cmake)
  # COST: the longest runs start first on a tree with no timings yet (CTest orders by cost).
  set_tests_properties(${test} PROPERTIES TIMEOUT ${R_TIMEOUT} COST ${R_TIMEOUT} LABELS scripted_run
                       SKIP_REGULAR_EXPRESSION "SKIP no GL context")
  if(R_OFFSCREEN)
    # A run that draws takes two software-GL threads (check_run.cmake), as the capture runs do.
    set_tests_properties(${test} PROPERTIES PROCESSORS 2)
  endif()
  if(R_WAITS_FOR)
    set_tests_properties(${test} PROPERTIES DISABLED TRUE)
    message(STATUS "${test} is disabled until the game has ${R_WAITS_FOR}")
  endif()
endfunction()

bf_check_run(NAME laddertest CLOSING LADDERTEST CHECKS 2 TIMEOUT 120 SANITIZE)
bf_check_run(NAME jumptest CLOSING JUMPTEST CHECKS 6 TIMEOUT 120)
# The stride trace has no checks of its own: it plays offscreen, so each of its five pictures must
# be saved (a SHOT FAILED fails it), and its four TRACE lines are judged: the hips and the camera
# move forward, frame after frame, while walking and while running.
bf_check_run(NAME autotest CLOSING AUTOTEST TIMEOUT 800 OFFSCREEN NO_COUNTS
             LINES "^TRACE (walk|run) (hips|camera): frames=[1-9][0-9]* mean_step=0\\.[0-9]*[1-9][0-9]* m .* backwards_frames=0$" 4
                   "^SHOT [^ ]+/(idle|walk|run|look|vista)\\.png pos=" 5)
bf_check_run(NAME swimtest CLOSING SWIMTEST CHECKS 16 TIMEOUT 240)
bf_check_run(NAME bridgetest CLOSING BRIDGETEST CHECKS 12 TIMEOUT 120)
bf_check_run(NAME buildtest CLOSING BUILDTEST CHECKS 16 TIMEOUT 120)
bf_check_run(NAME phase2test CLOSING PHASE2TEST CHECKS 41 TIMEOUT 180)
bf_check_run(NAME guidetest CLOSING GUIDETEST CHECKS 19 TIMEOUT 120)
bf_check_run(NAME plantest CLOSING PLANTEST CHECKS 26 TIMEOUT 120)
bf_check_run(NAME maptest CLOSING MAPTEST CHECKS 3 TIMEOUT 120)
bf_check_run(NAME survivetest CLOSING SURVIVETEST CHECKS 23 TIMEOUT 180)
bf_check_run(NAME risetest CLOSING RISETEST CHECKS 14 TIMEOUT 480)
# The unattended week: the seven days at the game's day length, the bodies at the 60 Hz step and
# eight of those steps a frame; each day's line gives its steps per second, how many times real
# time that is and the frame's CPU time.
bf_check_run(NAME weektest CLOSING WEEKTEST CHECKS 8 TIMEOUT 300
             LINES "^WEEK day [1-7]: [0-9]+ steps, .* real time .*frame CPU mean [0-9]+ us" 7)
bf_check_run(NAME menutest CLOSING MENUTEST CHECKS 10 TIMEOUT 180 SANITIZE)
bf_check_run(NAME metatest CLOSING METATEST CHECKS 16 TIMEOUT 180)
bf_check_run(NAME monetest CLOSING MONETEST CHECKS 21 TIMEOUT 180)
# The threats run plays 246 s of game time (an 80 s storm, two raids, two helicopters): about 4 min
# on its own, nearly 10 under a full parallel test pass.
bf_check_run(NAME threattest CLOSING THREATTEST CHECKS 14 TIMEOUT 900)
bf_check_run(NAME latetest CLOSING LATETEST CHECKS 13 TIMEOUT 300)
bf_check_run(NAME traptest CLOSING TRAPTEST CHECKS 27 TIMEOUT 300)
# The rescue run's situation checks look at the signalling, injured and sheltering survivors that
# are still waiting; the first survivor is helped on the way, so it is the sheltering one here and
# all three checks are made at every run.
bf_check_run(NAME rescuetest CLOSING RESCUETEST CHECKS 35 TIMEOUT 180 ENVS STRKINDS=shelter,signal,injured)
bf_check_run(NAME perftest TAG govtest CLOSING GOVTEST CHECKS 24 TIMEOUT 120 SANITIZE ENVS GOVTEST=1)
# The perf table passes with a row for each view asked for: colour calls, shadow calls, the 2D
# layer's calls, objects, colour triangles and shadow triangles, all drawn (Medium casts shadows).
bf_check_run(NAME perftest TAG table CLOSING PERFTEST TIMEOUT 600 OFFSCREEN NO_COUNTS ENVS PRESETS=1 VIEWS=roof,swim
             LINES "^PERF table: " 1 "^PERF Medium (roof|swim) +[1-9][0-9]* +[1-9][0-9]* +[1-9][0-9]* +[1-9][0-9]* +[1-9][0-9]* +[1-9][0-9]* " 2)
# The draw split: the roof view at High with each of the main node's 400-odd children hidden in
# turn. Headless, the calls are counted off the same draw list the GL device draws, so the run
# needs four minutes of game time at 60 frames a second and no picture drawn.
bf_check_run(NAME perftest TAG drawsplit CLOSING DRAWSPLIT CHECKS 3 TIMEOUT 300 ENVS DRAWSPLIT=1 PRESETS=2)
bf_check_run(NAME pgtest CLOSING PGTEST CHECKS 19 TIMEOUT 120)
bf_check_run(NAME solidtest CLOSING SOLIDTEST CHECKS 10 TIMEOUT 180)
bf_check_run(NAME landmarktest CLOSING LANDMARKTEST CHECKS 27 TIMEOUT 120)
bf_check_run(NAME roofcheck CLOSING ROOFCHECK TIMEOUT 180 NO_COUNTS CLOSING_IS "ROOFCHECK DONE 0 overlaps")
bf_check_run(NAME lifetest CLOSING LIFETEST CHECKS 21 TIMEOUT 120)
bf_check_run(NAME divetest CLOSING DIVETEST CHECKS 13 TIMEOUT 180)
# The nurse starts with six items, not three: the new run after the drowning must carry her kit.
bf_check_run(NAME divetest TAG nurse CLOSING DIVETEST CHECKS 13 TIMEOUT 180 SURVIVOR nurse)
bf_check_run(NAME feeltest CLOSING FEELTEST CHECKS 43 TIMEOUT 300)
# The later groups of the game-feel run, one test each (FEELGROUP picks one group a run).
# Each group with the number of checks it makes.
foreach(group_checks 5:17 6:5 7:8 8:11 9:12 10:21)
  string(REPLACE ":" ";" gc ${group_checks})
  list(GET gc 0 g)
  list(GET gc 1 n)
  bf_check_run(NAME feeltest TAG g${g} CLOSING FEELTEST CHECKS ${n} TIMEOUT 240 ENVS FEELGROUP=${g})
endforeach()
# The character shots headless: the three raft rows print where each hand grips the paddle, and the
# four stranded close-ups (three camps, four situations: one is staged on a lent camp) are all taken.
# The grip points lie on the paddle's shaft (within 3 cm of its axis: the shaft is 2 cm thick in
# radius and the grip point sits just off the palm wrapped round it) and within 12 cm of their
# wrists; the survivor on the ladder keeps his legs, spine and upper arms clear of the rungs and
# rails (a positive gap); no row is skipped.
bf_check_run(NAME charshots TAG grips CLOSING "" TIMEOUT 240 NO_COUNTS
             ENVS "ONLY=raft,raft_front,raft_close,npc_signal,npc_shelter,npc_hide,npc_injured,climb_close"
             LINES "^pose (raft|raft_front|raft_close|npc_signal|npc_shelter|npc_hide|npc_injured|climb_close) state " 8
                   "^  grip -?1 dist to shaft 0\\.0[0-2][0-9] wrist->grip 0\\.(0[0-9]|1[01])[0-9]$" 6
                   "^  clear of rungs 0\\.[0-9]+ \\([A-Za-z ]+\\) rails 0\\.[0-9]+ " 1 "^SKIP " 0)
# The screen text-fit cases in each shipped language: what does not fit is mended in the layout.
foreach(lang id ja ar)
  bf_check_run(NAME feeltest TAG g9_${lang} CLOSING FEELTEST CHECKS 12 TIMEOUT 240 ENVS FEELGROUP=9 GAMELANG=${lang})
endforeach()
# The paddle trace has no checks of its own: its eight lines are judged by their numbers.
add_test(NAME scripted_run_paddletest
         COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:${BF_RUN_GAME}> -DUSER_DIR=${CMAKE_CURRENT_BINARY_DIR}/run_data/paddletest
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/runs/paddle_check.cmake)
set_tests_properties(scripted_run_paddletest PROPERTIES TIMEOUT 120 LABELS scripted_run)

# The capture runs: each draws on an offscreen GL context and passes when its last line came and
# every picture it named was written (capture_run.cmake).
#   bf_capture_run(NAME <switch word> TIMEOUT <s> LAST <regex> PICTURE <regex> [EXT .jpg]
#                  [MIN_PICTURES <n>] [ENVS NAME=VALUE ...] [TAG <word>] [FPS <n>])
# FPS: the fixed frame rate the run steps at (15 unless given); the runs that wait seconds between
# pictures take fewer, longer frames with a lower one.
function(bf_capture_run)
  cmake_parse_arguments(R "" "NAME;TIMEOUT;LAST;PICTURE;EXT;MIN_PICTURES;TAG;FPS" "ENVS" ${ARGN})
  if(BF_SANITIZE)
    return()
  endif()
  _bf_run_id(id)
  set(test capture_run_${id})
  add_test(NAME ${test}
           COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:${BF_RUN_GAME}> -DSWITCH=--${R_NAME}=
                   -DUSER_DIR=${CMAKE_CURRENT_BINARY_DIR}/run_data/capture_${id}
                   -DOUT=${CMAKE_CURRENT_BINARY_DIR}/run_shots/capture_${id}
                   "-DLAST=${R_LAST}" "-DPICTURE=${R_PICTURE}" "-DEXT=${R_EXT}" "-DMIN_PICTURES=${R_MIN_PICTURES}"
                   "-DFPS=${R_FPS}" "-DENVS=${R_ENVS}" -P ${CMAKE_CURRENT_SOURCE_DIR}/runs/capture_run.cmake)
  # Each software-GL run draws on two threads (capture_run.cmake), so it counts as two processors,
  # and the capture runs play side by side with the rest, the longest first.
  set_tests_properties(${test} PROPERTIES TIMEOUT ${R_TIMEOUT} COST ${R_TIMEOUT} LABELS "scripted_run;capture_run"
                       SKIP_REGULAR_EXPRESSION "SKIP no GL context" PROCESSORS 2)
endfunction()

bf_capture_run(NAME hudshots TIMEOUT 800 LAST "^HUDSHOT 05_map$" PICTURE "^HUDSHOT (.+)$" MIN_PICTURES 5)
# The character shots, story stills, fixed views and trailer frames draw for minutes on a software
# GL over their whole lists, so CTest takes a fixed few of each, at 6 frames a second for the runs
# that wait seconds per picture.
bf_capture_run(NAME charshots TIMEOUT 800 FPS 6 LAST "^shot 167_ld_camp$" PICTURE "^shot ([0-9]+_[a-z0-9_]+)$"
               MIN_PICTURES 5 ENVS "ONLY=front,ui_bag,gfx_city,int_pharmacy,ld_camp")
bf_capture_run(NAME storyshots TIMEOUT 800 FPS 6 LAST "^STORYSHOTS DONE$" PICTURE "^STORY (.+)$" MIN_PICTURES 2
               ENVS "SHOTS=s5_radio,a2_aerial_dawn")
bf_capture_run(NAME viewtest TIMEOUT 800 FPS 6 LAST "^VIEWTEST DONE$" PICTURE "^SHOT (v[0-9]+_[a-z_]+) level="
               MIN_PICTURES 3 ENVS "VIEWS=v2_avenue_surface,v8_look_up_underwater,v13_map")
bf_capture_run(NAME trailershots TIMEOUT 800 LAST "^TRAILER done b_run$" PICTURE "^TRAILER done (b_run)$" EXT /0000.jpg
               ENVS "ONLY=b_run" "EVERY=11")
