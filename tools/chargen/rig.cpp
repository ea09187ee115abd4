/*
 * Lays out a character's skeleton at rest from its body measurements and finds bones again by
 * role. build_rig() appends parents before children, so an index returned for one bone serves as
 * the parent of the next and a single forward pass can pose the rig. A bone's end is filled in
 * once the joint it points at has been placed. Lookups compare role, side, finger and joint, so
 * they work alike for both families whatever the bones are called.
 */
#include "tools/chargen/rig.h"

#include <cmath>

#include "game/content/rig_bones.h"

namespace chargen {

using engine::Vector3;

namespace {

const char* _game_name(Role role) {
    switch (role) {
        case Role::Pelvis: return "Pelvis";
        case Role::Spine1: return "Spine1";
        case Role::Spine2: return "Spine2";
        case Role::Neck: return "Neck";
        case Role::Head: return "Head";
        case Role::UpperArm: return "UpperArm";
        case Role::Forearm: return "Forearm";
        case Role::Hand: return "Hand";
        case Role::Thigh: return "Thigh";
        case Role::Calf: return "Calf";
        case Role::Foot: return "Foot";
        case Role::Toe: return "Toe0";
        default: return "";
    }
}

// Face and finger roles get their names directly; the others are first spelled in one common form,
// such as "R Calf" for side 1, which bone_name() then turns into the family's own.
std::string _name(Family family, Role role, int side, int finger, int joint) {
    const char sc = side == 0 ? 'L' : 'R';
    const bool as = family == Family::NamedJoint;
    switch (role) {
        case Role::Top: return std::string(game::rig::BIP_ROOT);
        // In the named-joint family the index finger (1) becomes 0, the pinky (4) becomes 3 and
        // the thumb (0) becomes 4, with joints counted from 1 instead of 0.
        case Role::Finger:
            // Our fingers run thumb 0 .. pinky 4; the named-joint family lists the thumb last.
            return as ? game::rig::as_finger_bone(finger == 0 ? 4 : finger - 1, joint + 1, sc)
                      : game::rig::bip_finger_bone(finger, joint, sc);
        case Role::Jaw: return "Jaw_M";
        case Role::Corner: return side == 0 ? "Corner_L" : "Corner_R";
        case Role::Blink: return side == 0 ? "Blink_L" : "Blink_R";
        case Role::Eye:
            if (as) return side == 0 ? "Eye_L" : "Eye_R";
            return std::string(game::rig::BIP_EYE_BONES[size_t(side)]);
        default: break;
    }
    std::string game_name = _game_name(role);
    if (side >= 0) game_name = std::string(side == 0 ? "L " : "R ") + game_name;
    return game::rig::bone_name(game_name, as);
}

struct FingerShape {
    float across;  // knuckle offset across the palm (+ toward the index side)
    float along;   // knuckle distance from the wrist along the hand
    float len[3];  // proximal, middle and distal segments
};

// Index, middle, ring, pinky.
constexpr FingerShape FINGERS[4] = {
    {0.027f, 0.085f, {0.042f, 0.026f, 0.021f}},
    {0.009f, 0.088f, {0.046f, 0.029f, 0.022f}},
    {-0.010f, 0.084f, {0.043f, 0.027f, 0.021f}},
    {-0.026f, 0.077f, {0.033f, 0.021f, 0.019f}},
};
constexpr float THUMB_LEN[3] = {0.038f, 0.032f, 0.027f};

}  // namespace

// The four keys must match exactly, with -1 as a value and not a wildcard: asking for Role::Hand
// without a side finds nothing.
int Rig::find(Role role, int side, int finger, int joint) const {
    for (size_t i = 0; i < bones.size(); ++i) {
        const Bone& b = bones[i];
        if (b.role == role && b.side == side && b.finger == finger && b.joint == joint) return int(i);
    }
    return -1;
}

// Stores indices into the rig's bone list, so they hold only while that list keeps its order.
Limbs::Limbs(const Rig& r) {
    pelvis = r.find(Role::Pelvis);
    spine1 = r.find(Role::Spine1);
    spine2 = r.find(Role::Spine2);
    neck = r.find(Role::Neck);
    head = r.find(Role::Head);
    for (int s = 0; s < 2; ++s) {
        ua[s] = r.find(Role::UpperArm, s);
        fa[s] = r.find(Role::Forearm, s);
        hand[s] = r.find(Role::Hand, s);
        th[s] = r.find(Role::Thigh, s);
        ca[s] = r.find(Role::Calf, s);
        ft[s] = r.find(Role::Foot, s);
        toe[s] = r.find(Role::Toe, s);
        eye[s] = r.find(Role::Eye, s);
    }
}

Rig build_rig(Family family, const Proportions& p) {
    Rig rig;
    rig.family = family;
    rig.body = p;
    const float k = p.height / 1.75f;  // everything below is laid out for a 1.75 m body
    auto add = [&](Role role, int side, int parent, Vector3 rest, int finger = -1, int joint = -1) {
        Bone b;
        b.name = _name(family, role, side, finger, joint);
        b.parent = parent;
        b.rest = rest;
        // Until set_end() runs, the bone points at its own joint and has no length.
        b.end = rest;
        b.role = role;
        b.side = side;
        b.finger = finger;
        b.joint = joint;
        rig.bones.push_back(b);
        return int(rig.bones.size()) - 1;
    };
    auto set_end = [&](int bone, Vector3 end) { rig.bones[size_t(bone)].end = end; };
    auto v = [&](float x, float y, float z) { return Vector3(x, y, z) * k; };

    // Without a top bone, -1 is passed on as the pelvis's parent and the pelvis becomes the root.
    const int top = family == Family::Bip01 ? add(Role::Top, -1, -1, Vector3(0.0f)) : -1;
    const int pelvis = add(Role::Pelvis, -1, top, v(0, 0.97f, -0.005f));
    if (top >= 0) set_end(top, rig.rest(pelvis));
    const int spine1 = add(Role::Spine1, -1, pelvis, v(0, 1.07f, -0.015f));
    set_end(pelvis, rig.rest(spine1));
    const int spine2 = add(Role::Spine2, -1, spine1, v(0, 1.20f, -0.02f));
    set_end(spine1, rig.rest(spine2));
    const int neck = add(Role::Neck, -1, spine2, v(0, 1.44f, -0.025f));
    set_end(spine2, rig.rest(neck));
    const int head = add(Role::Head, -1, neck, v(0, 1.535f, -0.005f));
    set_end(neck, rig.rest(head));
    // Scaled by k, 1.75 comes out as exactly p.height: a height of 1.925 gives k = 1.1 and a head
    // top at 1.925.
    set_end(head, v(0, 1.75f, 0.0f));

    if (family == Family::NamedJoint) {
        const int jaw = add(Role::Jaw, -1, head, v(0, 1.585f, 0.012f));
        set_end(jaw, v(0, 1.535f, 0.085f));
        for (int s = 0; s < 2; ++s) {
            const float x = s == 0 ? 1.0f : -1.0f;
            const int c = add(Role::Corner, s, head, v(0.024f * x, 1.566f, 0.094f));
            set_end(c, v(0.03f * x, 1.566f, 0.1f));
        }
        for (int s = 0; s < 2; ++s) {
            const float x = s == 0 ? 1.0f : -1.0f;
            // Same rest position as the eye bone added below, so lid and eyeball turn about one
            // point.
            const int b = add(Role::Blink, s, head, v(0.033f * x, 1.645f, 0.074f));
            set_end(b, v(0.033f * x, 1.645f, 0.1f));
        }
    }
    for (int s = 0; s < 2; ++s) {
        const float x = s == 0 ? 1.0f : -1.0f;
        const int e = add(Role::Eye, s, head, v(0.033f * x, 1.645f, 0.074f));
        set_end(e, v(0.033f * x, 1.645f, 0.1f));
    }

    for (int s = 0; s < 2; ++s) {
        const float x = s == 0 ? 1.0f : -1.0f;
        // A unit vector: at the default 0.5 rad the left arm runs along about (0.479, -0.878, 0).
        // `across` and `inward` are perpendicular to it and to each other, so offsets in the hand
        // follow the arm's angle.
        const Vector3 d(x * std::sin(p.arm_out), -std::cos(p.arm_out), 0.0f);  // down the arm
        const Vector3 across(0.0f, 0.0f, 1.0f);                                 // toward the index
        const Vector3 inward(-x * std::cos(p.arm_out), -std::sin(p.arm_out), 0.0f);  // the palm side
        // shoulder_half is already in metres, so dividing by k cancels the scaling in v(): height
        // does not widen the shoulders. The hips below do the same.
        const Vector3 sh = v(x * p.shoulder_half / k * 1.0f, 1.42f, -0.03f);
        const int ua = add(Role::UpperArm, s, spine2, sh);
        const int fa = add(Role::Forearm, s, ua, sh + d * (0.29f * k));
        set_end(ua, rig.rest(fa));
        const Vector3 wrist = rig.rest(fa) + d * (0.245f * k);
        const int hand = add(Role::Hand, s, fa, wrist);
        set_end(fa, wrist);
        // hand_scale enlarges the palm and fingers only; the arm lengths above use k alone.
        const float h = k * p.hand_scale;
        // Entry 1 is the middle finger, so the hand points at that knuckle.
        set_end(hand, wrist + d * (FINGERS[1].along * h) + across * (FINGERS[1].across * h));
        const int joints = rig.finger_joints();
        for (int f = 0; f < 5; ++f) {
            Vector3 at, dir;
            const float* len;
            if (f == 0) {
                // The thumb starts close to the wrist and leans out of the palm, while the other
                // fingers start at their knuckles and continue the arm's line.
                at = wrist + d * (0.02f * h) + across * (0.022f * h) + inward * (0.012f * h);
                dir = glm::normalize(d * 0.55f + across * 0.7f + inward * 0.45f);
                len = THUMB_LEN;
            } else {
                const FingerShape& fs = FINGERS[f - 1];
                at = wrist + d * (fs.along * h) + across * (fs.across * h);
                dir = d;
                len = fs.len;
            }
            int parent = hand;
            // `at` steps from joint to joint. At scale 1 the middle finger's joints lie 0, 0.046,
            // 0.075 and 0.097 past its knuckle; the fourth exists only in the four-joint family
            // and sits on the fingertip.
            for (int j = 0; j < joints; ++j) {
                const int b = add(Role::Finger, s, parent, at, f, j);
                // At j = 0 the parent is the hand, whose end must stay on the middle knuckle.
                if (j > 0) set_end(parent, at);
                if (j < 3) at += dir * (len[j] * h);
                // len has three entries, so a fourth joint gets a short fixed stub to keep a
                // direction.
                set_end(b, j < 3 ? at : at + dir * (0.01f * h));
                parent = b;
            }
        }
    }

    for (int s = 0; s < 2; ++s) {
        const float x = s == 0 ? 1.0f : -1.0f;
        const float hx = p.hip_half / k;
        const int th = add(Role::Thigh, s, pelvis, v(x * hx, 0.925f, 0.0f));
        const int ca = add(Role::Calf, s, th, v(x * (hx + 0.005f), 0.505f, 0.015f));
        set_end(th, rig.rest(ca));
        const int ft = add(Role::Foot, s, ca, v(x * (hx + 0.01f), 0.085f, -0.005f));
        set_end(ca, rig.rest(ft));
        const int toe = add(Role::Toe, s, ft, v(x * (hx + 0.015f), 0.025f, 0.125f));
        set_end(ft, rig.rest(toe));
        set_end(toe, v(x * (hx + 0.015f), 0.02f, 0.2f));
    }
    return rig;
}

}  // namespace chargen
