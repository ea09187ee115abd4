# What every scripted run's test script does first: a fresh user-data folder of the run's own,
# the game pointed at it, and the run's environment switches (ENVS, a list of NAME=VALUE) set.
function(bf_run_env user_dir envs)
  file(REMOVE_RECURSE ${user_dir})
  file(MAKE_DIRECTORY ${user_dir})
  set(ENV{BF_USER_DATA_DIR} ${user_dir})
  foreach(kv IN LISTS envs)
    string(FIND "${kv}" "=" eq)
    string(SUBSTRING "${kv}" 0 ${eq} key)
    math(EXPR from "${eq} + 1")
    string(SUBSTRING "${kv}" ${from} -1 value)
    set(ENV{${key}} "${value}")
  endforeach()
endfunction()

# After a run that draws (rc: the exit code's variable, err: its error output's): where no GL
# context could be made, the run is skipped with a line saying so (CTest marks it skipped), but
# under CI=true it fails, so a CI machine that cannot draw never passes the capture tests unseen.
macro(bf_skip_without_gl rc err)
  if(NOT ${${rc}} EQUAL 0 AND "${${err}}" MATCHES "could not (start the video system|open a window|create an OpenGL ES 3.0 context)")
    string(TOLOWER "$ENV{CI}" ci)
    if(ci STREQUAL "true" OR ci STREQUAL "1")
      message(FATAL_ERROR "no GL context, and under CI=true a run that draws must draw: ${${err}}")
    endif()
    message("SKIP no GL context for the run: ${${err}}")
    return()
  endif()
endmacro()
