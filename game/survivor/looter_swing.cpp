/*
 * Blends a cocked-arm pose and a punch pose over the clip by aiming bones along directions built
 * from the body's own axes. setup must succeed first, as it finds the bones and derives those axes
 * from the rest pose. Each frame the upper arm is aimed, then the forearm, and last the chest is
 * turned, carrying the arm with it.
 */
#include "game/survivor/looter_swing.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/skeleton_3d.h"
#include "engine/core/math.h"

namespace game {

using engine::Vector3;

// Only the two upper arms and a usable left direction are required. A missing forearm, hand or
// chest bone just drops the part of the motion that needs it.
void LooterSwing::setup(engine::Skeleton3D& s) {
    ready_ok = false;
    ua_r = s.find_bone("Bip01 R UpperArm");
    fa_r = s.find_bone("Bip01 R Forearm");
    hand_r = s.find_bone("Bip01 R Hand");
    ua_l = s.find_bone("Bip01 L UpperArm");
    spine1 = s.find_bone("Bip01 Spine1");
    head = s.find_bone("Bip01 Head");
    pelvis = s.find_bone("Bip01 Pelvis");
    if (ua_r < 0 || ua_l < 0) return;
    const auto rest = [&](int b) { return s.get_bone_global_rest(b).origin; };
    up = Vector3(0.0f, 1.0f, 0.0f);
    if (head >= 0 && pelvis >= 0) {
        const Vector3 u = engine::safe_normalize(rest(head) - rest(pelvis));
        if (glm::length(u) > 0.5f) up = u;
    }
    Vector3 l = rest(ua_l) - rest(ua_r);
    // Removing the part along up makes left perpendicular to it, so the cross product below gives
    // a true third axis even if the shoulders sit unevenly.
    l -= up * glm::dot(l, up);
    l = engine::safe_normalize(l);
    if (glm::length(l) < 0.5f) return;  // arms stacked along the spine: no body frame
    left = l;
    n = engine::safe_normalize(glm::cross(left, up));
    ready_ok = true;
}

float LooterSwing::wind_amount(float wind_t) {
    // Written as a negated test so that NaN, like a negative time, gives 0.
    if (!(wind_t >= 0.0f)) return 0.0f;
    return engine::smoothstep(0.0f, 0.4f, wind_t);
}

float LooterSwing::strike_amount(float r) {
    if (!(r >= 0.0f)) return 0.0f;
    // r counts down, so 0.25 - r is the time since the blow began: it rises over the first 0.08 s
    // and fades over the last 0.12 s. With 0.17 s left both factors are 1; with 0.06 s left the
    // fade gives 0.5.
    return engine::smoothstep(0.0f, 0.08f, 0.25f - r) * engine::smoothstep(0.0f, 0.12f, r);
}

void LooterSwing::_turn_toward(engine::Skeleton3D& s, int bone, int child, const Vector3& want, float k) const {
    const int count = s.get_bone_count();
    if (bone < 0 || child < 0 || bone >= count || child >= count) return;
    const engine::Transform3D brest = s.get_bone_global_rest(bone);
    // The child's rest offset in the bone's own frame; turned by the posed basis it shows where
    // the bone points now, without reading the child's pose.
    const Vector3 off = glm::transpose(engine::orthonormalize(brest.basis)) * (s.get_bone_global_rest(child).origin - brest.origin);
    engine::Transform3D pose = s.get_bone_global_pose(bone);
    const Vector3 cur = engine::safe_normalize(engine::orthonormalize(pose.basis) * off);
    const Vector3 dir = engine::safe_normalize(want);
    if (glm::length(cur) < 0.5f || glm::length(dir) < 0.5f) return;
    const float t = std::clamp(k, 0.0f, 1.0f);
    const Vector3 tgt = engine::basis_from_quat(engine::slerp(engine::Quaternion(1, 0, 0, 0), engine::shortest_arc(cur, dir), t)) * cur;
    if (glm::dot(cur, tgt) > 0.9999f) return;
    // Multiplying from the left turns the bone in skeleton space and leaves its origin and its
    // roll from the clip in place.
    pose.basis = engine::basis_from_quat(engine::shortest_arc(cur, glm::normalize(tgt))) * pose.basis;
    if (!engine::is_finite(pose.basis)) return;
    s.set_bone_global_pose(bone, pose);
}

void LooterSwing::_process_modification(engine::Skeleton3D& s, double /*delta*/) {
    if (!ready_ok || !(wind > 0.001f || strike > 0.001f)) return;
    const float w = std::clamp(wind, 0.0f, 1.0f), st = std::clamp(strike, 0.0f, 1.0f);
    const float k = std::max(w, st);
    // k is how far the arm leaves the clip, f the strike's share of the aim: wind 0.5 with strike
    // 0.5 gives k = 0.5 and a direction midway between the two poses.
    const float f = st / std::max(w + st, 0.001f);
    // The blow goes where he faces: with left and up from his own bones, left × up points out of
    // his chest, so -n would throw the punch behind his back.
    const Vector3 S = n;
    const Vector3 a = engine::safe_normalize(-0.45f * S - 0.8f * left + 0.12f * up);
    const Vector3 b = engine::safe_normalize(1.0f * S + 0.15f * left);
    _turn_toward(s, ua_r, fa_r, engine::lerp(a, b, f), k);
    if (hand_r >= 0) {
        const Vector3 fw = engine::safe_normalize((0.35f * S + 0.55f * left + 0.75f * up) * w + (1.0f * S + 0.1f * left) * st);
        // Comes after the upper arm because the forearm's current direction is read from the pose
        // that turn has left.
        _turn_toward(s, fa_r, hand_r, fw, k);
    }
    if (spine1 >= 0 && spine1 < s.get_bone_count()) {
        engine::Transform3D pose = s.get_bone_global_pose(spine1);
        const engine::Quaternion twist = glm::angleAxis(0.35f * w - 0.3f * st, up);
        const engine::Quaternion bend = glm::angleAxis(0.1f * st, left);
        // "about up, followed by about left": the bend is applied after the twist.
        pose.basis = engine::basis_from_quat(bend * twist) * pose.basis;
        // A non-finite result is dropped, so the chest keeps its clip pose.
        if (engine::is_finite(pose.basis)) s.set_bone_global_pose(spine1, pose);
    }
}

}  // namespace game
