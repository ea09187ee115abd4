#pragma once
// What the capture runs share when they stage a picture: unit vectors that never divide by zero,
// the way the survivor's body faces, a bone's place in the world, the raft launched (once) and
// boarded, and a looter brought in for a close-up or a fight.
#include "engine/core/math_types.h"

namespace engine {
class Node3D;
class OmniLight3D;
}

namespace game {

class Main;
class Player;
class Raft;

// v scaled to length 1; `fallback` when v is (nearly) zero.
engine::Vector3 unit_or(const engine::Vector3& v, const engine::Vector3& fallback);
// The flat direction the survivor's body faces: the z axis of its pivot, y dropped.
engine::Vector3 body_forward(const Player& p);
// Where the survivor's game bone is in the world (the body's place without a skeleton or bone).
engine::Vector3 bone_world(const Player& p, const char* game_bone);
// The main node's raft (launched at (20, 8, -20) when it has none) moved to `at` with yaw 0 and
// the survivor kneeling on its deck; null (nothing moved) when no raft can be had.
Raft* board_raft(Main& m, Player& p, const engine::Vector3& at);
// A light shown with its colour, place, energy and range (nothing without a light).
void set_light(engine::OmniLight3D* l, engine::Color c, const engine::Vector3& at, float energy, float range);
// The looter in the world: the one there is, else a new one with the town's first ladder, added
// to the main node; null without the threats component.
engine::Node3D* looter_in_world(Main& m);

}  // namespace game
