/*
 * Solves a two-bone chain as a triangle and writes the result into a skeleton. The solver works on
 * bare points: it finds where the middle joint must go, then gives one turn that brings it there
 * and a second that brings the carried-along tip to its goal. The apply step reads three bone
 * poses, scales both turns by the weight and writes the bones from the root of the chain outward,
 * since the second turn counts on the first.
 */
#include "engine/anim/two_bone_ik.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/skeleton_3d.h"
#include "engine/core/math.h"

namespace engine {

TwoBoneIkTurns solve_two_bone_ik(const Vector3& root, const Vector3& mid, const Vector3& tip, const Vector3& target,
                                 const Vector3& pole) {
    TwoBoneIkTurns out;
    const float a = glm::length(mid - root);
    const float b = glm::length(tip - mid);
    const Vector3 to_target = target - root;
    const float dist = glm::length(to_target);
    if (a <= 1e-6f || b <= 1e-6f || dist <= 1e-6f) return out;
    const Vector3 dir = to_target / dist;
    const float reach = a + b;
    out.reached = dist <= reach && dist >= std::fabs(a - b);
    // Keeping c just inside the range a triangle allows leaves a slight bend and a usable
    // direction for both turns. With a = b = 1 and a target 3 away, c is about 1.99999.
    const float c = std::clamp(dist, std::fabs(a - b) + 1e-5f, reach - 1e-5f);

    // The bend plane holds the target direction and the pole; the middle joint goes to the pole's
    // side. A pole on the target line falls back to the chain's current bend.
    Vector3 side = (pole - root) - dir * glm::dot(pole - root, dir);
    if (glm::length(side) < 1e-6f) side = (mid - root) - dir * glm::dot(mid - root, dir);
    if (glm::length(side) < 1e-6f)
        side = glm::cross(dir, std::fabs(dir.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0));
    side = glm::normalize(side);

    // Law of cosines for the angle at the root: a = b = c = 1 gives 0.5, a bend of 60 degrees away
    // from dir.
    const float cos_root = std::clamp((a * a + c * c - b * b) / (2.0f * a * c), -1.0f, 1.0f);
    const float sin_root = std::sqrt(std::max(0.0f, 1.0f - cos_root * cos_root));
    const Vector3 mid_goal = root + a * (cos_root * dir + sin_root * side);
    out.upper = shortest_arc(glm::normalize(mid - root), glm::normalize(mid_goal - root));

    // The lower turn is measured from where the upper turn has already carried the tip.
    const Vector3 tip_moved = root + out.upper * (tip - root);
    const Vector3 tip_goal = root + dir * c;
    out.lower = shortest_arc(glm::normalize(tip_moved - mid_goal), glm::normalize(tip_goal - mid_goal));
    return out;
}

void apply_two_bone_ik(Skeleton3D& skeleton, int upper, int lower, int end, const Vector3& target, const Vector3& pole,
                       float weight, bool keep_end_rotation) {
    const int n = skeleton.get_bone_count();
    if (upper < 0 || lower < 0 || end < 0 || upper >= n || lower >= n || end >= n) return;
    weight = std::clamp(weight, 0.0f, 1.0f);
    const Transform3D gu = skeleton.get_bone_global_pose(upper);
    const Transform3D gl = skeleton.get_bone_global_pose(lower);
    const Transform3D ge = skeleton.get_bone_global_pose(end);
    const TwoBoneIkTurns turns = solve_two_bone_ik(gu.origin, gl.origin, ge.origin, target, pole);
    const Quaternion id(1.0f, 0.0f, 0.0f, 0.0f);
    const Basis ru = basis_from_quat(slerp(id, turns.upper, weight));
    const Basis rl = basis_from_quat(slerp(id, turns.lower, weight));

    skeleton.set_bone_global_pose(upper, Transform3D(ru * gu.basis, gu.origin));
    // Read again, since gl dates from before the upper bone was written.
    const Transform3D gl2 = skeleton.get_bone_global_pose(lower);
    skeleton.set_bone_global_pose(lower, Transform3D(rl * gl2.basis, gl2.origin));
    if (keep_end_rotation) {
        const Transform3D ge2 = skeleton.get_bone_global_pose(end);
        skeleton.set_bone_global_pose(end, Transform3D(ge.basis, ge2.origin));
    }
}

}  // namespace engine
