#pragma once
// The skeleton of a generated character: bones with their parents and rest positions, named by
// one of the two rig families. Every bone's rest rotation is the identity, so a bone's rest frame
// is the model's own (x to the character's left, y up, z forward) and a bone's local rotation is
// its turn relative to its parent in those axes.
#include <array>
#include <string>
#include <vector>

#include "engine/core/math_types.h"

namespace chargen {

enum class Family { NamedJoint, Bip01 };

// What a bone does, whatever the family calls it. Sided roles take a side (0 left, 1 right).
enum class Role {
    Top,  // "Bip01", the family-B root at the feet
    Pelvis, Spine1, Spine2, Neck, Head,
    UpperArm, Forearm, Hand,
    Thigh, Calf, Foot, Toe,
    Finger,  // with a finger (0 thumb, 1 index, 2 middle, 3 ring, 4 pinky) and a joint
    Jaw, Corner, Blink, Eye,
};

struct Bone {
    std::string name;
    int parent = -1;
    engine::Vector3 rest{0.0f};  // model-space rest position of the joint
    Role role = Role::Pelvis;
    int side = -1;    // 0 left, 1 right, -1 middle
    int finger = -1;  // Role::Finger: 0 thumb .. 4 pinky
    int joint = -1;   // Role::Finger: 0-based joint along the finger
    engine::Vector3 end{0.0f};   // where the bone points at rest: its main child or its tip
};

// Body measurements in metres; a character scales and shapes them.
struct Proportions {
    float height = 1.75f;        // top of the head
    float shoulder_half = 0.185f;
    float hip_half = 0.092f;
    float arm_out = 0.50f;       // rest angle of the arms out from vertical, rad
    float hand_scale = 1.0f;
};

class Rig {
public:
    Family family = Family::NamedJoint;
    Proportions body;
    std::vector<Bone> bones;  // parents before children

    // Index of a bone by role, or -1 when the family has none.
    int find(Role role, int side = -1, int finger = -1, int joint = -1) const;
    engine::Vector3 rest(int bone) const { return bones[size_t(bone)].rest; }
    engine::Vector3 end(int bone) const { return bones[size_t(bone)].end; }
    // Joints along a finger: 4 in the named-joint family (the 4th is the tip), 3 in "Bip01".
    int finger_joints() const { return family == Family::Bip01 ? 3 : 4; }
};

Rig build_rig(Family family, const Proportions& body);

// The body's bones by role, looked up once; sided arrays are [left, right], -1 where missing.
struct Limbs {
    int pelvis, spine1, spine2, neck, head;
    int ua[2], fa[2], hand[2], th[2], ca[2], ft[2], toe[2], eye[2];
    explicit Limbs(const Rig& rig);
};

}  // namespace chargen
