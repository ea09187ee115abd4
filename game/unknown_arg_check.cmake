# A game argument that names nothing ("--nosuchthing=abc", a misspelt run switch) is refused: the
# game exits with an error that names the argument and lists the runs, and makes no user-data
# folder (the scripted runs' own folder included).
#   cmake -DGAME=<brinefall> -DUSER_DIR=<folder> -P unknown_arg_check.cmake
file(REMOVE_RECURSE ${USER_DIR})
file(MAKE_DIRECTORY ${USER_DIR})
unset(ENV{BF_USER_DATA_DIR})
set(ENV{XDG_DATA_HOME} ${USER_DIR})
execute_process(COMMAND ${GAME} --headless --fixed-fps 60 --quit-after 600 -- --nosuchthing=abc
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
message("exit code ${rc}\n${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the game took the unknown argument and exited 0")
endif()
foreach(want "unknown game argument \"--nosuchthing=abc\"" "--swimtest=" "--feeltest=" "--warmlist")
  string(FIND "${err}" "${want}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the refusal does not say \"${want}\"")
  endif()
endforeach()
file(GLOB made ${USER_DIR}/*)
if(made)
  message(FATAL_ERROR "the refused start made ${made}")
endif()
