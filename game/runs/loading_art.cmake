# The game's own pictures (the loading pictures, the menu backdrops, the intro story cards and the
# landmark postcards) drawn by the game itself after it is built, as the item icons are drawn by the
# icon baker (bake_loading.cmake): redrawn when their stagings or the painted placeholders change.
# Nothing drawn is kept in the sources.
# The builds that are played draw them (play, release); the debug build is for the tests and keeps
# the painted ones unless BF_LOADING_ART=ON asks, so the test command does not spend minutes of
# software GL on pictures no test looks at. The sanitizer build's game is never played: its
# pictures always stay painted. BF_LOADING_ART=OFF keeps them painted in any build.
set(loading_art_default ON)
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(loading_art_default OFF)
endif()
option(BF_LOADING_ART "Draw the loading pictures with the game after it is built" ${loading_art_default})
if(BF_SANITIZE OR NOT BF_LOADING_ART)
  return()
endif()
# A debug build draws them with its optimised game where it has one (game/CMakeLists.txt).
set(loading_stamp ${CMAKE_CURRENT_BINARY_DIR}/loading_art.stamp)
set(loading_dir ${CMAKE_BINARY_DIR}/assets/ui/loading)
add_custom_command(OUTPUT ${loading_stamp}
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:${BF_RUN_GAME}> -DASSETS=${CMAKE_BINARY_DIR}/assets
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/loading_art -P ${CMAKE_CURRENT_SOURCE_DIR}/runs/bake_loading.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${loading_stamp}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/runs/bake_loading.cmake ${CMAKE_CURRENT_SOURCE_DIR}/runs/char_shot_menu_spot.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/runs/char_shot_story.cpp ${CMAKE_CURRENT_SOURCE_DIR}/runs/char_shot_town.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/runs/char_shot_run.cpp ${loading_dir}/rescue.jpg
  COMMENT "loading pictures: drawing them with the game"
  VERBATIM)
add_custom_target(loading_art ALL DEPENDS ${loading_stamp})
add_dependencies(loading_art ${BF_RUN_GAME} game_shaders)
foreach(t texture_assets character_assets prop_assets town_assets font_assets icon_assets sfx_assets locale_assets warm_list)
  if(TARGET ${t})
    add_dependencies(loading_art ${t})
  endif()
endforeach()
