#pragma once
// Distances between line segments, for clearance checks (a limb against a bar).
#include "engine/core/math_types.h"

namespace engine {

// The least distance between the segments a0-a1 and b0-b1 (either may be a point).
float segment_distance(const Vector3& a0, const Vector3& a1, const Vector3& b0, const Vector3& b1);

}  // namespace engine
