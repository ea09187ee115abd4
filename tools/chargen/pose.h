#pragma once
// Posing a generated rig: local bone rotations plus the pelvis's offset from rest, forward
// kinematics, and the two-bone solve the clips use to plant feet and place hands.
#include <vector>

#include "engine/core/math_types.h"
#include "tools/chargen/rig.h"

namespace chargen {

struct Pose {
    std::vector<engine::Quaternion> local;   // per bone, relative to the parent
    engine::Vector3 pelvis_offset{0.0f};     // added to the pelvis's rest position
};

class Poser {
public:
    explicit Poser(const Rig& rig);

    const Rig& rig() const { return _rig; }
    Pose& pose() { return _pose; }
    const Pose& pose() const { return _pose; }
    void reset();

    void set_local(int bone, const engine::Quaternion& q);
    // Sets the bone's model-space rotation, keeping its parent's.
    void set_global(int bone, const engine::Quaternion& g);

    // Forward kinematics over the current pose; the getters below read its result.
    void solve();
    const engine::Quaternion& global(int bone) const { return _global[size_t(bone)]; }
    const engine::Vector3& position(int bone) const { return _pos[size_t(bone)]; }
    // Bends upper and lower so that the lower bone's end (the joint of `end_bone`) reaches
    // `target`, the middle joint bending toward `pole`. A target out of reach leaves the chain 99.9%
    // straight along the line; a pole along the line bends toward up (forward for a vertical
    // line). Calls solve().
    void two_bone(int upper, int lower, int end_bone, const engine::Vector3& target, const engine::Vector3& pole);

private:
    const Rig& _rig;
    Pose _pose;
    std::vector<engine::Quaternion> _global;
    std::vector<engine::Vector3> _pos;
};

// A turn of `angle` radians about `axis` (need not be unit length).
engine::Quaternion turn_about(const engine::Vector3& axis, float angle);
// Turns about the body axes, applied yaw (y) first, then pitch (x, left), then roll (z, forward).
engine::Quaternion body_turn(float pitch, float yaw, float roll);

}  // namespace chargen
