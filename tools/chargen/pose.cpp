/*
 * Turns local joint rotations into model-space rotations and positions, and bends two-bone chains
 * toward a target. The setters write only the pose; the rotations and positions read back by the
 * getters stay as they were until solve() runs again. Code that sets a parent and then its child
 * by model-space rotation therefore needs a solve() in between, as two_bone() does.
 */
#include "tools/chargen/pose.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace chargen {

using engine::Quaternion;
using engine::Vector3;

Quaternion turn_about(const Vector3& axis, float angle) {
    const Vector3 a = engine::safe_normalize(axis);
    if (a == Vector3(0.0f)) return Quaternion(1, 0, 0, 0);
    return glm::angleAxis(angle, a);
}

Quaternion body_turn(float pitch, float yaw, float roll) {
    return turn_about({0, 1, 0}, yaw) * turn_about({1, 0, 0}, pitch) * turn_about({0, 0, 1}, roll);
}

Poser::Poser(const Rig& rig) : _rig(rig) { reset(); }

void Poser::reset() {
    _pose.local.assign(_rig.bones.size(), Quaternion(1, 0, 0, 0));
    _pose.pelvis_offset = Vector3(0.0f);
    solve();
}

void Poser::set_local(int bone, const Quaternion& q) {
    if (bone >= 0) _pose.local[size_t(bone)] = glm::normalize(q);
}

void Poser::set_global(int bone, const Quaternion& g) {
    if (bone < 0) return;
    const int parent = _rig.bones[size_t(bone)].parent;
    const Quaternion pg = parent >= 0 ? _global[size_t(parent)] : Quaternion(1, 0, 0, 0);
    // The parent's rotation here is the one from the last solve(), not a local turn set since.
    _pose.local[size_t(bone)] = glm::normalize(glm::inverse(pg) * g);
}

void Poser::solve() {
    const size_t n = _rig.bones.size();
    _global.resize(n);
    _pos.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Bone& b = _rig.bones[i];
        Vector3 rest = b.rest;
        if (b.role == Role::Pelvis) rest += _pose.pelvis_offset;
        if (b.parent < 0) {
            _global[i] = _pose.local[i];
            _pos[i] = rest;
        } else {
            const size_t p = size_t(b.parent);
            // The parent's rest is taken without the pelvis offset, so the pelvis's children get
            // that shift once, through _pos[p].
            Vector3 off = rest - _rig.bones[p].rest;
            _global[i] = glm::normalize(_global[p] * _pose.local[i]);
            _pos[i] = _pos[p] + _global[p] * off;
        }
    }
}

void Poser::two_bone(int upper, int lower, int end_bone, const Vector3& target, const Vector3& pole) {
    if (upper < 0 || lower < 0 || end_bone < 0) return;
    solve();
    const Vector3 s = position(upper);
    const float a = glm::length(_rig.rest(lower) - _rig.rest(upper));
    const float b = glm::length(_rig.rest(end_bone) - _rig.rest(lower));
    const Vector3 to = target - s;
    // The lower bound keeps the division by d finite; the upper one keeps a slight bend.
    const float d = std::clamp(glm::length(to), 0.001f, 0.999f * (a + b));
    Vector3 dir = engine::safe_normalize(to);
    if (dir == Vector3(0.0f)) dir = Vector3(0, -1, 0);
    // Law of cosines: the middle joint lies x along the line and h off it. With a = b = 0.4 and d
    // = 0.64, x = 0.32 and h = 0.24.
    const float x = (a * a - b * b + d * d) / (2.0f * d);
    const float h = std::sqrt(std::max(a * a - x * x, 0.0f));
    // The bend direction: the pole across the line; a pole along the line falls back to up, and
    // to forward when the line itself is vertical.
    Vector3 bend(0.0f);
    for (const Vector3& p : {pole, Vector3(0, 1, 0), Vector3(0, 0, 1)}) {
        bend = p - dir * glm::dot(p, dir);
        if (glm::length(bend) >= 1e-5f) break;
    }
    bend = glm::normalize(bend);
    const Vector3 mid = s + dir * x + bend * h;

    const Vector3 cur_u = position(lower) - s;
    set_global(upper, engine::shortest_arc(cur_u, mid - s) * global(upper));
    // Aiming the upper bone moved the middle joint, and set_global() needs the new parent rotation
    // for the lower one.
    solve();
    const Vector3 p = position(lower);
    const Vector3 cur_l = position(end_bone) - p;
    set_global(lower, engine::shortest_arc(cur_l, s + dir * d - p) * global(lower));
    solve();
}

}  // namespace chargen
