# Replaces the painted pictures in the build's assets with pictures from the game itself, all drawn
# by one game process on one world build: the character shots draw their four loading rows and then
# the build's rows offscreen at 1920 x 1080, and save each over its placeholder in assets/ui: the
# loading pictures loading/<name>.jpg (raft, rescue, dusk, camp), the menu backdrops
# loading/menu_<name>.jpg, the intro story cards story/s1..s6.jpg and the landmark postcards
# postcards/<id>.jpg at their own size. Where no GL context can be made, or the run does not save
# them all, the painted placeholders stay and the build says so once. It never fails the build.
#   cmake -DGAME=<brinefall> -DASSETS=<build's asset folder> -DWORK=<scratch folder> -P bake_loading.cmake
foreach(v GAME ASSETS WORK)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "${v} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data)
set(ENV{BF_USER_DATA_DIR} ${WORK}/data)
set(pictures ld_rescue ld_dusk ld_raft ld_camp mn_rescue mn_dusk mn_raft mn_camp pc_henge pc_moai pc_liberty pc_tower
    st_s1 st_s2 st_s3 st_s4 st_s5 st_s6)
list(LENGTH pictures wanted)
list(JOIN pictures "," only)
set(ENV{ONLY} "${only}")
set(ENV{POSTCARD} 1)
set(ENV{LOADART} ${ASSETS}/ui)
execute_process(COMMAND ${GAME} --offscreen --fixed-fps 4 --resolution 1920x1080 -- --charshots=${WORK}/shots
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 900)
file(WRITE ${WORK}/run_output.txt "${out}\n--- stderr\n${err}")
string(REGEX MATCHALL "LOADART saved [a-z0-9_/.]+" saved "${out}")
list(LENGTH saved n)
if(NOT rc EQUAL 0 AND err MATCHES "could not (start the video system|open a window|create an OpenGL ES 3.0 context)")
  message("loading pictures: no GL context here, so the painted placeholders stay")
elseif(NOT rc EQUAL 0 OR n LESS wanted)
  message("loading pictures: the game saved ${n} of ${wanted} (exit code ${rc}), the painted placeholders stay for the rest; see ${WORK}/run_output.txt")
else()
  message("loading pictures: the ${n} drawn by the game (loading pictures, menu backdrops, story cards, postcards) are in assets/ui")
endif()
