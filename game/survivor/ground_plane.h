#pragma once
// Shared bits of the survivor's moves: the ground-plane point or part of a vector, and pi.
#include "engine/core/math_types.h"

namespace game {

inline constexpr float PI_F = 3.14159265f;

// x and z of a point or vector, with y = 0.
inline engine::Vector3 ground(const engine::Vector3& v) { return {v.x, 0.0f, v.z}; }

}  // namespace game
