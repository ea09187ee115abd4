/*
 * Works out from the rest pose how each finger joint must turn to close the hand, then applies a
 * share of that turn every frame. setup has to run first: it stores a curl axis and limit per
 * joint, and the palm's directions in the wrist's rest frame. The per-frame step eases each hand
 * toward its target and writes the joints, while the grip queries carry the stored palm directions
 * along with the posed wrist.
 */
#include "game/survivor/hand_grip.h"

#include <cmath>
#include <string>

#include "engine/anim/skeleton_3d.h"
#include "engine/core/math.h"
#include "game/content/rig_bones.h"

namespace game {

using engine::Vector3;

namespace {

// Finger indexes as the named-joint family orders them: index, middle, ring, pinky, thumb.
constexpr int INDEX = 0, MIDDLE = 1, PINKY = 3, THUMB = 4;
// The "Bip01" family's finger numbers for the same fingers.
constexpr std::array<int, 5> BIP_NUMBER = {1, 2, 3, 4, 0};

// `joint` counts from 0; the named-joint family counts from 1, hence the + 1. Anything outside
// 0..2 gives -1, which setup relies on when it asks for the joint after the last.
int finger_bone(const engine::Skeleton3D& s, bool rb, int finger, int joint, char side) {
    if (joint < 0 || joint > 2) return -1;
    const std::string name =
        rb ? rig::bip_finger_bone(BIP_NUMBER[size_t(finger)], joint, side) : rig::as_finger_bone(finger, joint + 1, side);
    return s.find_bone(name);
}

}  // namespace

void HandGrip::setup(engine::Skeleton3D& s) {
    for (auto& j : joints) j.clear();
    ready_ok = false;
    rb = s.find_bone(rig::AS_ROOT) < 0 && s.find_bone(std::string(rig::BIP_PREFIX) + "L Hand") >= 0;
    for (int side = 0; side < 2; ++side) {
        const char sc = side == 0 ? 'L' : 'R';
        const int wrist = s.find_bone(rb ? std::string(rig::BIP_PREFIX) + sc + " Hand" : std::string(side == 0 ? "Wrist_L" : "Wrist_R"));
        const int i1 = finger_bone(s, rb, INDEX, 0, sc), p1 = finger_bone(s, rb, PINKY, 0, sc), m1 = finger_bone(s, rb, MIDDLE, 0, sc);
        if (wrist < 0) return;
        // Stored before the finger roots are checked, so grip_point can still answer for a hand
        // that has only its wrist.
        palm[size_t(side)] = {wrist, m1};
        if (i1 < 0 || p1 < 0 || m1 < 0) return;
        const int t4 = finger_bone(s, rb, THUMB, rb ? 1 : 2, sc);
        const auto rest = [&](int b) { return s.get_bone_global_rest(b).origin; };
        const Vector3 across = rest(i1) - rest(p1);
        const Vector3 fdir = rest(m1) - rest(wrist);
        Vector3 nrm = engine::safe_normalize(glm::cross(across, fdir));
        // The cross product comes out on opposite sides for mirrored hands, so the normal is
        // flipped to the side where the thumb lies, seen from the middle of the knuckle line.
        // Without a thumb bone the sign stays as computed.
        if (t4 >= 0 && glm::dot(nrm, rest(t4) - 0.5f * (rest(i1) + rest(p1))) < 0.0f) nrm = -nrm;
        // The transpose of an orthonormal basis is its inverse; it takes skeleton-space directions
        // into the wrist's rest frame.
        const engine::Basis wrist_inv = glm::transpose(engine::orthonormalize(s.get_bone_global_rest(wrist).basis));
        palm_n[size_t(side)] = wrist_inv * nrm;
        palm_a[size_t(side)] = engine::safe_normalize(wrist_inv * across);
        for (int f : {INDEX, MIDDLE, 2, PINKY, THUMB}) {
            Vector3 d(0.0f);
            for (int j = 0; j < 3; ++j) {
                const int b = finger_bone(s, rb, f, j, sc);
                if (b < 0) continue;
                int next = finger_bone(s, rb, f, j + 1, sc);
                if (next < 0 && !rb) next = s.find_bone(rig::as_finger_bone(f, j + 2, sc));  // the end bone
                // A last joint with no bone after it keeps the direction of the joint before it,
                // since d outlives the loop step.
                if (next >= 0) d = engine::safe_normalize(rest(next) - rest(b));
                if (glm::length(d) < 0.5f) continue;
                const Vector3 bend =
                    f == THUMB ? engine::safe_normalize(0.6f * nrm + 0.8f * engine::safe_normalize(rest(i1) - rest(b))) : nrm;
                // A positive turn about d × bend swings the finger from d toward bend. Nearly
                // parallel vectors give no usable axis, so that joint is left out.
                const Vector3 axis = glm::cross(d, bend);
                if (glm::length(axis) < 0.0001f) continue;
                // The pinky closes a little further: its first joint reaches 1.25 * 1.08 = 1.35
                // rad.
                const float mx = f == THUMB ? THUMB_MAX[size_t(j)] : MAX[size_t(j)] * (f == PINKY ? PINKY_K : 1.0f);
                const engine::Basis g_inv = glm::transpose(engine::orthonormalize(s.get_bone_global_rest(b).basis));
                joints[size_t(side)].push_back(
                    {b, engine::quat_from_basis(s.get_bone_rest(b).basis), engine::safe_normalize(g_inv * glm::normalize(axis)), mx});
            }
        }
    }
    ready_ok = true;
}

Vector3 HandGrip::grip_point(const engine::Skeleton3D& s, int side, bool drawn) const {
    const auto& p = palm[size_t(side & 1)];
    if (p[0] < 0) return Vector3(0.0f);
    const auto pose = [&](int b) { return drawn ? s.get_bone_global_pose_final(b) : s.get_bone_global_pose(b); };
    const engine::Transform3D w = pose(p[0]);
    const Vector3 m = p[1] >= 0 ? pose(p[1]).origin : w.origin;
    const Vector3 n = engine::safe_normalize(w.basis * palm_n[size_t(side & 1)]);
    // 85% of the way from wrist to middle knuckle, then 0.03 out along the palm normal.
    return engine::lerp(w.origin, m, 0.85f) + n * 0.03f;
}

Vector3 HandGrip::knuckle_axis(const engine::Skeleton3D& s, int side) const {
    const auto& p = palm[size_t(side & 1)];
    if (p[0] < 0) return Vector3(1.0f, 0.0f, 0.0f);
    const Vector3 a = engine::safe_normalize(s.get_bone_global_pose(p[0]).basis * palm_a[size_t(side & 1)]);
    return glm::length(a) < 0.5f ? Vector3(1.0f, 0.0f, 0.0f) : a;
}

void HandGrip::_process_modification(engine::Skeleton3D& s, double delta) {
    if (!ready_ok) return;
    // A zero, negative or non-finite delta counts as one frame of 0.016 s, so the easing never
    // sees a bad step.
    const float dt = std::isfinite(delta) && delta > 0.0 ? float(delta) : 0.016f;
    if (pre) pre();
    for (int side = 0; side < 2; ++side) {
        const float target = engine::clampf(side == 0 ? grip_l : grip_r, 0.0f, 1.0f);
        float& cur = _cur[size_t(side)];
        cur += (target - cur) * engine::exp_decay(14.0f, dt);
        // The angle is taken from the rest rotation, not the current pose, so turns don't pile up
        // over frames and the clip's finger pose is replaced. At grip 0.3 a middle joint bends 1.6
        // * 0.3 = 0.48 rad.
        for (const Joint& j : joints[size_t(side)])
            s.set_bone_pose_rotation(j.bone, j.rest * glm::angleAxis(j.max * cur, j.axis));
    }
}

}  // namespace game
