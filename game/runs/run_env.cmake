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
