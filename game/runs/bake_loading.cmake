# Replaces the painted loading pictures in the build's assets with pictures from the game itself:
# the character shots draw their four loading rows offscreen at 1920 x 1080 and save each over
# assets/ui/loading/<name>.jpg (raft, rescue, dusk, camp). Where no GL context can be made, or the
# run does not save all four, the painted placeholders stay and the build says so once. It never
# fails the build.
#   cmake -DGAME=<brinefall> -DASSETS=<build's asset folder> -DWORK=<scratch folder> -P bake_loading.cmake
foreach(v GAME ASSETS WORK)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "${v} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data)
set(ENV{BF_USER_DATA_DIR} ${WORK}/data)
set(ENV{ONLY} "ld_rescue,ld_dusk,ld_raft,ld_camp")
set(ENV{LOADART} ${ASSETS}/ui/loading)
execute_process(COMMAND ${GAME} --offscreen --fixed-fps 4 --resolution 1920x1080 -- --charshots=${WORK}/shots
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 900)
file(WRITE ${WORK}/run_output.txt "${out}\n--- stderr\n${err}")
string(REGEX MATCHALL "LOADART saved [a-z]+" saved "${out}")
list(LENGTH saved n)
if(NOT rc EQUAL 0 AND err MATCHES "could not (start the video system|open a window|create an OpenGL ES 3.0 context)")
  message("loading pictures: no GL context here, so the painted placeholders stay")
elseif(NOT rc EQUAL 0 OR n LESS 4)
  message("loading pictures: the game saved ${n} of 4 (exit code ${rc}), the painted placeholders stay for the rest; see ${WORK}/run_output.txt")
else()
  message("loading pictures: the four drawn by the game are in assets/ui/loading")
endif()
