#pragma once
// Two-bone inverse kinematics (an arm or a leg): turns the upper and lower bone so the end bone
// reaches a target, bending toward a pole point. Everything is in the skeleton's own space;
// game code turns world points into it through the inverse of the skeleton's world transform.
#include "engine/core/math_types.h"

namespace engine {

class Skeleton3D;

struct TwoBoneIkTurns {
    Quaternion upper{1.0f, 0.0f, 0.0f, 0.0f};  // applied about the upper joint first
    Quaternion lower{1.0f, 0.0f, 0.0f, 0.0f};  // then about the (moved) middle joint
    bool reached = false;                      // false when the target was beyond reach (the chain points at it)
};

// The turns (rotations in skeleton space) that bring `tip` onto `target` for the chain
// root-mid-tip. An out-of-reach target stretches the chain straight toward it; a target at the
// root leaves the chain alone.
TwoBoneIkTurns solve_two_bone_ik(const Vector3& root, const Vector3& mid, const Vector3& tip, const Vector3& target,
                                 const Vector3& pole);

// Applies the solution to three bones through skeleton-space poses (the end bone keeps its
// skeleton-space orientation when `keep_end_rotation`). `weight` 0..1 blends from the current pose.
// Bad bone indices do nothing.
void apply_two_bone_ik(Skeleton3D& skeleton, int upper, int lower, int end, const Vector3& target, const Vector3& pole,
                       float weight = 1.0f, bool keep_end_rotation = false);

}  // namespace engine
