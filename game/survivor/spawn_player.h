#pragma once
// The survivor's start-up step: `_spawn_player` makes the Player on the camp roof and its camera
// rig, and wires the player's signals to the main node.
#include "engine/core/math_types.h"

namespace game {

class Main;

// Where the survivor starts and respawns: on the camp roof, 0.1 m above its standing height.
inline constexpr engine::Vector3 SPAWN_POINT{0.6f, 13.2f, 1.4f};
inline constexpr float SPAWN_YAW = -0.95f;  // the camera's first heading

void spawn_player(Main& main);
// Registers `_spawn_player` with the main node's build.
void register_survivor_builders();

}  // namespace game
