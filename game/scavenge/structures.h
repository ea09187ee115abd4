#pragma once
// Built structures and fire: lighting and putting out fire pits (their flames, light and looping
// sound), the per-frame run of every structure (fuel, light, the rain collectors, warmth and rest,
// the flood taking what stands too low) and the warmth rule.
#include <string>

namespace engine {
class Node3D;
}  // namespace engine

namespace game {

class Main;

// Lights (fuel back to a full fire when it was out) or puts out a fire pit.
void _set_fire(Main& m, engine::Node3D* pit, bool lit);

}  // namespace game
