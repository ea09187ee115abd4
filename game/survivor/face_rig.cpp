/*
 * Poses a face every time the skeleton runs its modifiers. A setup call first finds the bones and
 * stores the body's axes in each bone's own rest frame, so one turning routine works however a
 * bone is oriented; until that succeeds `ok` stays false and frames are skipped. Each frame then
 * eases the raw inputs into `_s`, advances blinks, head and gaze, and ends by writing either
 * blend-shape weights or jaw and mouth-corner bones. `NpcFace` builds the blend-shape variant for
 * a model and stores aim targets, which the next frames ease toward.
 */
#include "game/survivor/face_rig.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/anim/skeleton_3d.h"
#include "engine/core/math.h"
#include "engine/core/os.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "game/content/rig_bones.h"

namespace game {

using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float PI = 3.14159265358979f;
// The order is shared by index with `fields` in `set_input` and `target` in
// `_process_modification`; a new input has to take the same place in all three.
const char* const EASED[] = {"effort", "pant", "under", "cold", "hurt", "smile", "fear", "shout", "worry", "anger"};

// Orthonormalizing drops any scale, which is what makes the transpose a true inverse. A negative
// index, as for the parent of a root bone, gives the identity.
engine::Basis rest_inverse(const engine::Skeleton3D& s, int bone) {
    if (bone < 0) return engine::Basis(1.0f);
    return glm::transpose(engine::orthonormalize(s.get_bone_global_rest(bone).basis));
}

// A near-zero axis yields the identity rotation instead of a division by zero.
engine::Quaternion about(const Vector3& axis, float angle) {
    const float l = glm::length(axis);
    return l > 1e-6f ? glm::angleAxis(angle, axis / l) : engine::Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace

// Writes the raw input, not the eased value in `_s`, so the face follows over later frames, and
// `hurt` and `smile` set this way still decay.
bool FaceRig::set_input(const std::string& n, float v) {
    float* fields[] = {&effort, &pant, &under, &cold, &hurt, &smile, &fear, &shout, &worry, &anger};
    for (size_t i = 0; i < std::size(EASED); ++i) {
        if (n == EASED[i]) return *fields[i] = v, true;
    }
    if (n == "head_w") return head_w = v, true;
    // `look` steers the eyes only on a rig without head bones; with them the gaze is derived from
    // `head_look`.
    if (n == "look_x") return look.x = v, true;
    if (n == "look_y") return look.y = v, true;
    return false;
}

// Returns false with `out.index` negative when the skeleton lacks the bone. `left` and `up` are in
// the bone's frame because turns are applied after its rest rotation; the `p_` axes are in the
// parent's frame because pose positions are relative to the parent.
bool FaceRig::_bone(engine::Skeleton3D& s, const std::string& name, const engine::Basis& b, Bone& out) const {
    out.index = s.find_bone(name);
    if (out.index < 0) return false;
    const engine::Transform3D rest = s.get_bone_rest(out.index);
    out.rest = engine::quat_from_basis(rest.basis);
    out.rest_pos = rest.origin;
    const engine::Basis inv = rest_inverse(s, out.index);
    // For a bone resting a quarter turn about +y, body left (1, 0, 0) becomes (0, 0, 1) here, the
    // local axis that points to the character's left.
    out.left = engine::safe_normalize(inv * b[0]);
    out.up = engine::safe_normalize(inv * b[1]);
    const engine::Basis pinv = rest_inverse(s, s.get_bone_parent(out.index));
    out.p_left = engine::safe_normalize(pinv * b[0]);
    out.p_up = engine::safe_normalize(pinv * b[1]);
    out.p_fwd = engine::safe_normalize(pinv * b[2]);
    return true;
}

void FaceRig::setup(engine::Skeleton3D& s, const engine::Basis& b) {
    ok = false;
    shape_mode = false;
    body = b;
    bones.clear();
    // Bones are stored in list order and later indexed by `BoneRole`, so the two orders must
    // agree. One absent bone ends the setup with `ok` false, leaving the whole face unposed.
    for (std::string_view n : rig::AS_FACE_BONES) {
        Bone bone;
        if (!_bone(s, std::string(n), b, bone)) return;
        bones.push_back(bone);
    }
    ok = true;
}

void FaceRig::setup_shapes(engine::Skeleton3D& s, const engine::Basis& b, engine::MeshInstance3D* face) {
    ok = false;
    shape_mode = true;
    body = b;
    face_mesh = face;
    shape_index.clear();
    if (face && face->mesh) {
        for (int i = 0; i < face->mesh->get_blend_shape_count(); ++i) shape_index[face->mesh->get_blend_shape_name(i)] = i;
    }
    // Seven blank entries let the eyes keep the same `EYE_L` and `EYE_R` indices as in bone mode.
    // The other roles hold index -1, which `_turn` skips.
    bones.assign(7, Bone{});
    for (int k = 0; k < 2; ++k) {
        Bone bone;
        if (!_bone(s, std::string(rig::BIP_EYE_BONES[size_t(k)]), b, bone)) return;
        bones[size_t(EYE_L + k)] = bone;
    }
    ok = true;
}

// Head comes before neck, matching the `share` weights used each frame. An absent bone ends the
// search without touching `ok`, so the rest of the face still works.
void FaceRig::setup_head(engine::Skeleton3D& s, const engine::Basis& b) {
    head_bones.clear();
    for (const char* n : {"Bip01 Head", "Bip01 Neck"}) {
        Bone bone;
        if (!_bone(s, n, b, bone)) return;
        head_bones.push_back(bone);
    }
}

// The rotation is built from the rest pose and replaces the current one, so turns do not add up
// from frame to frame.
void FaceRig::_turn(engine::Skeleton3D& s, const Bone& b, float about_up, float about_left) const {
    if (b.index < 0 || b.index >= s.get_bone_count()) return;
    s.set_bone_pose_rotation(b.index, b.rest * about(b.up, about_up) * about(b.left, about_left));
}

float FaceRig::shape(const std::string& name) const {
    auto it = shape_index.find(name);
    return it != shape_index.end() && face_mesh ? face_mesh->get_blend_shape_value(it->second) : 0.0f;
}

// Names the mesh lacks are ignored, so a mesh with only some of the shapes can still be driven.
void FaceRig::_set_shape(const std::string& name, float v) {
    auto it = shape_index.find(name);
    if (it == shape_index.end() || !face_mesh) return;
    face_mesh->set_blend_shape_value(it->second, std::clamp(v, 0.0f, 1.0f));
}

// Adds to the weight already on the mesh, so the same shape must have been set earlier in the
// frame; otherwise the amount would pile up frame after frame.
void FaceRig::_add_shape(const std::string& name, float v) { _set_shape(name, shape(name) + v); }

// `a` shifts strength from the right side to the left. With v = 1 and a = 0.12 the left would be
// 1.12, clamped to 1 by `_set_shape`, and the right 0.88.
void FaceRig::_pair(const std::string& name, float v, float a) {
    _set_shape(name + "Left", std::clamp(v, 0.0f, 1.0f) * (1.0f + a));
    _set_shape(name + "Right", std::clamp(v, 0.0f, 1.0f) * (1.0f - a));
}

void FaceRig::_add_pair(const std::string& name, float v) {
    _add_shape(name + "Left", v);
    _add_shape(name + "Right", v);
}

void FaceRig::_process_modification(engine::Skeleton3D& s, double delta) {
    if (!ok || skip) return;
    // A long stall counts as at most 0.1 s, which keeps timers and easing from jumping.
    const float dt = std::clamp(float(delta), 0.0f, 0.1f);
    clock += dt;
    // A full wince is spent after about 1.1 s and a smile of 0.8 after about 2.3 s.
    hurt = std::max(0.0f, hurt - 0.9f * dt);
    smile = std::max(0.0f, smile - 0.35f * dt);
    // Below level 3 the mood targets become zero, so their eased values fade out.
    const bool moods = level >= 3;
    const float target[] = {effort, pant, under, cold, hurt, smile, moods ? fear : 0.0f, moods ? shout : 0.0f,
                            moods ? worry : 0.0f, moods ? anger : 0.0f};
    for (size_t i = 0; i < std::size(EASED); ++i) {
        const std::string n = EASED[i];
        const float rate = (n == "hurt" || n == "shout") ? 9.0f : 4.0f;
        _s[n] = engine::ease_toward(_s[n], target[i], rate, dt);
    }
    const float e = _s["effort"], p = _s["pant"], u = _s["under"], c = _s["cold"], h = _s["hurt"];
    // A wince or held breath suppresses the smile: with `h` at 0.5 and `u` at 0, half of it
    // remains.
    const float sm = _s["smile"] * (1.0f - h) * (1.0f - u);

    // Blinks, three times as often when hurt.
    blink_t -= dt * (1.0f + 2.0f * h);
    // A negative `blink_ph` means no blink is running. The countdown restarts as the blink begins,
    // so the interval is measured from start to start; even at triple speed the shortest, 2 / 3 s,
    // outlasts a double blink of 0.32 s.
    if (blink_t <= 0.0f && blink_ph < 0.0f) {
        blink_ph = 0.0f;
        blink_double = rng.randf() < 0.18;
        blink_t = float(rng.randf_range(2.0, 6.0));
    }
    if (blink_ph >= 0.0f) {
        blink_ph += dt / 0.16f;
        // Half a sine wave closes and reopens the lid within 0.16 s, fully shut at phase 0.5.
        blink = std::sin(std::clamp(blink_ph, 0.0f, 1.0f) * PI);
        if (blink_ph >= 1.0f) {
            if (blink_double) {
                blink_ph = 0.0f;
                blink_double = false;
            } else {
                blink_ph = -1.0f;
                blink = 0.0f;
            }
        }
    }
    // The strongest of effort, held breath and pain counts, not their sum: full effort with full
    // pain gives 0.65, not 0.9. Cold is added on top.
    const float squint = std::max({0.25f * e, 0.75f * u, 0.65f * h}) + 0.15f * c - 0.1f * sm;
    const float lid = std::clamp(std::max(blink, squint), 0.0f, 1.0f);
    if (!shape_mode) {
        _turn(s, bones[BLINK_L], 0.0f, lid * 0.62f);
        _turn(s, bones[BLINK_R], 0.0f, lid * 0.62f);
    }

    // The head turns toward its aim; the eyes take the part of the turn the head does not.
    Vector2 eye_look = look;
    if (!head_bones.empty()) {
        // The weight itself is eased, so a head released by `aim` drifts back to its animated pose
        // instead of snapping.
        head_wk = engine::ease_toward(head_wk, level >= 2 ? head_w : 0.0f, 3.0f, dt);
        const Vector2 goal(std::clamp(head_look.x, -1.1f, 1.1f), std::clamp(head_look.y, -0.35f, 0.4f));
        const float rate = 4.0f + 5.0f * _s["fear"];
        head_aim = {engine::ease_toward(head_aim.x, goal.x, rate, dt), engine::ease_toward(head_aim.y, goal.y, rate, dt)};
        if (head_wk > 0.01f) {
            // The shares add up to 1: an aim of 1 rad turns the head bone by 0.6 and the neck by
            // 0.4.
            const float share[] = {0.6f, 0.4f};
            for (size_t i = 0; i < head_bones.size(); ++i) {
                const Bone& b = head_bones[i];
                if (b.index >= s.get_bone_count()) continue;
                // A positive turn about the left axis tips forward toward down, so an upward aim
                // is negated. The same sign lets positive angles lower the eyelids and open the
                // jaw.
                const engine::Quaternion aimed = b.rest * about(b.up, head_aim.x * share[i]) * about(b.left, -head_aim.y * share[i]);
                // Unlike `_turn`, this blends from the bone's current pose, and the cap of 0.9
                // keeps at least a tenth of it.
                s.set_bone_pose_rotation(b.index, engine::slerp(s.get_bone_pose_rotation(b.index), aimed, std::min(head_wk, 0.9f)));
            }
        }
        // With a target at 1 rad, the aim at 0.5 and a weight of 0.8, the eyes are left with 0.6,
        // which the clamp below cuts to 0.45.
        eye_look = level >= 2 ? head_look - head_aim * head_wk : Vector2(0.0f);
    }

    sacc_t -= dt;
    if (sacc_t <= 0.0f) {
        sacc_t = float(rng.randf_range(0.6, 2.8));
        sacc = Vector2(float(rng.randf_range(-0.12, 0.12)), float(rng.randf_range(-0.06, 0.05))) * (1.0f - 0.6f * e);
    }
    // The dart is added after the clamp, so the eyes keep moving even at the limit, reaching up to
    // 0.57 rad sideways.
    const Vector2 gaze_goal = Vector2(std::clamp(eye_look.x, -0.45f, 0.45f), std::clamp(eye_look.y, -0.3f, 0.3f)) + sacc;
    gaze = {engine::ease_toward(gaze.x, gaze_goal.x, 22.0f, dt), engine::ease_toward(gaze.y, gaze_goal.y, 22.0f, dt)};
    _turn(s, bones[EYE_L], gaze.x, -gaze.y);
    _turn(s, bones[EYE_R], gaze.x, -gaze.y);

    // Runs from 0 to 1, once in 4 s when calm and about once in 1.1 s at full panting.
    const float breath = 0.5f + 0.5f * std::sin(float(clock) * 2.0f * PI * engine::lerp(0.25f, 0.9f, p));
    const float chatter = 0.5f + 0.5f * std::sin(38.0f * float(clock));
    if (shape_mode) {
        // A slow drift of up to 0.12, with a period of about 9 s, keeps the two halves of the face
        // from matching exactly.
        const float asym = 0.12f * std::sin(0.7f * float(clock));
        _pair("EyeBlink", std::max(blink, 0.85f * u), 0.3f * asym);
        _pair("EyeSquint", std::clamp(0.45f * e + 0.5f * h + 0.25f * c + 0.4f * sm, 0.0f, 1.0f), asym);
        _pair("CheekSquint", 0.3f * e + 0.5f * h + 0.8f * sm, asym);
        _pair("EyeWide", std::max(0.0f, 0.25f * p - 0.2f * e) * (1.0f - u), 0.0f);
        _pair("BrowDown", 0.55f * e + 0.6f * h + 0.4f * u, asym);
        _set_shape("BrowInnerUp", 0.65f * h + 0.45f * c + 0.25f * p);
        _pair("BrowOuterUp", 0.2f * p * (1.0f - e), 0.0f);
        _pair("NoseSneer", 0.3f * e + 0.55f * h, -asym);
        float jaw = (p * (0.12f + 0.3f * breath) + 0.04f * e * breath + 0.09f * c * chatter) * (1.0f - u);
        // The wince is subtracted and floored at zero before the smile is added, so it cannot
        // cancel the smile's small opening.
        _set_shape("JawOpen", std::max(jaw - 0.1f * h, 0.0f) + 0.04f * sm);
        _set_shape("MouthClose", 0.3f * u);
        _set_shape("MouthFunnel", 0.18f * p * breath);
        _pair("MouthStretch", 0.35f * e + 0.5f * h + 0.25f * c, asym);
        _pair("MouthPress", 0.8f * u + 0.25f * e + 0.35f * c, 0.0f);
        _set_shape("MouthRollLower", 0.5f * u);
        _set_shape("MouthRollUpper", 0.35f * u);
        _set_shape("CheekPuff", 0.55f * u);
        _pair("MouthFrown", 0.5f * h + 0.3f * c + 0.1f * p, -asym);
        _pair("MouthLowerDown", 0.35f * h + 0.2f * p * breath, 0.0f);
        _pair("MouthUpperUp", 0.3f * h + 0.15f * e, asym);
        _pair("MouthSmile", sm, 0.5f * asym);
        _pair("MouthDimple", 0.4f * sm, 0.0f);
        if (level >= 3) {
            const float f = _s["fear"], sh = _s["shout"], wo = _s["worry"], an = _s["anger"];
            if (f + sh + wo + an >= 0.01f) {
                // The mouth calls during one half of each 1.3 s cycle and rests in the other.
                // Flooring at zero also matters for `pow`, which gives NaN for a negative base
                // with this exponent. The exponent widens the peak: 0.5 becomes about 0.66.
                const float call = std::pow(std::max(0.0f, std::sin(float(clock) * 2.0f * PI / 1.3f)), 0.6f);
                // The mood amounts go on top of the base weights written above, so this block has
                // to stay after them.
                _add_pair("EyeWide", 0.7f * f + 0.3f * sh * call);
                _add_pair("BrowOuterUp", 0.35f * f + 0.45f * sh);
                _add_pair("MouthStretch", 0.35f * f + 0.2f * sh * call);
                _add_pair("BrowDown", 1.0f * an);
                _add_pair("NoseSneer", 0.75f * an);
                _add_pair("MouthPress", 0.3f * an + 0.2f * wo);
                _add_pair("MouthFrown", 0.45f * wo + 0.45f * an + 0.2f * f);
                _add_pair("EyeSquint", 0.55f * an);
                _add_pair("CheekSquint", 0.35f * an);
                _add_pair("MouthLowerDown", 0.35f * sh * call + 0.15f * f);
                _add_pair("MouthUpperUp", 0.25f * sh * call + 0.45f * an);
                _add_shape("BrowInnerUp", 0.8f * f + 0.75f * wo + 0.5f * sh);
                _add_shape("JawOpen", 0.55f * sh * call + 0.12f * f + 0.06f * an);
                _add_shape("MouthFunnel", 0.2f * sh * call);
            }
        }
        // Jaw and mouth-corner entries are blank in blend-shape mode; the rest of the method is
        // for bone mode.
        return;
    }

    // Here the jaw is an angle in radians: full panting at the peak of a breath gives 0.15, and a
    // fully held breath leaves a tenth of that.
    float jaw = p * (0.05f + 0.1f * breath) + 0.015f * e * breath + 0.025f * c * chatter;
    jaw *= 1.0f - 0.9f * u;
    jaw = std::max(jaw - 0.05f * h, 0.0f) + 0.01f * sm;
    _turn(s, bones[JAW], 0.0f, jaw);
    for (int k = 0; k < 2; ++k) {
        const Bone& b = bones[size_t(CORNER_L + k)];
        if (b.index < 0 || b.index >= s.get_bone_count()) continue;
        const float sd = k == 0 ? 1.0f : -1.0f;
        // Offsets run along body left, up and forward, with `sd` mirroring the sideways part. A
        // full smile moves the left corner 0.003 outward, 0.004 up and 0.003 back. Starting from
        // `rest_pos` keeps them from accumulating.
        const Vector3 off = Vector3(0.0025f * sd, 0.0f, -0.002f) * e + Vector3(0.0035f * sd, -0.0015f, -0.003f) * h +
                            Vector3(-0.002f * sd, -0.001f, 0.001f) * u + Vector3(0.002f * sd, -0.0015f, -0.001f) * c +
                            Vector3(0.003f * sd, 0.004f, -0.003f) * sm;
        s.set_bone_pose_position(b.index, b.rest_pos + b.p_left * off.x + b.p_up * off.y + b.p_fwd * off.z);
    }
}

namespace NpcFace {

// The environment is read once, on the first call. Unset gives 3, and text that is not a number
// gives 0. The reference lets callers change the level, but `attach` copies it, so rigs already
// attached keep theirs.
int& level() {
    static int lv = [] {
        const std::string v = engine::OS::get_env("FACELEVEL");
        return v.empty() ? 3 : int(std::strtol(v.c_str(), nullptr, 10));
    }();
    return lv;
}

// The skeleton owns the new rig and the caller gets a plain pointer. If an eye bone is absent, the
// rig is still returned, with `ok` false.
FaceRig* attach(engine::Node* model) {
    if (!model) return nullptr;
    engine::Skeleton3D* s = nullptr;
    model->for_each_descendant<engine::Skeleton3D>([&](engine::Skeleton3D* k) {
        if (!s) s = k;
    });
    auto* face = dynamic_cast<engine::MeshInstance3D*>(model->find_child(std::string(rig::FACE_MESH), true));
    if (!s || !face || !face->mesh || face->mesh->get_blend_shape_count() == 0) return nullptr;
    const int pel = s->find_bone("Bip01 Pelvis"), head = s->find_bone("Bip01 Head");
    const int ual = s->find_bone("Bip01 L UpperArm"), uar = s->find_bone("Bip01 R UpperArm");
    if (pel < 0 || head < 0 || ual < 0 || uar < 0) return nullptr;
    const auto rest = [&](int b) { return s->get_bone_global_rest(b).origin; };
    const Vector3 up = engine::safe_normalize(rest(head) - rest(pel));
    Vector3 left = rest(ual) - rest(uar);
    // Removing the part along `up` makes the axes perpendicular: with up (0, 1, 0), a shoulder
    // line of (0.4, 0.04, 0) becomes (0.4, 0, 0) before normalizing. The body basis needs this,
    // because it is inverted by transposing in `aim`.
    left = engine::safe_normalize(left - up * glm::dot(left, up));
    const Vector3 fwd = engine::safe_normalize(glm::cross(left, up));
    const engine::Basis body(left, up, fwd);
    FaceRig* rig = s->add_child(std::make_unique<FaceRig>());
    rig->setup_shapes(*s, body, face);
    rig->setup_head(*s, body);
    rig->level = level();
    rig->body = body;
    return rig;
}

// Only stores the goal and weight; the head moves when the modifiers next run, so a moving target
// needs repeated calls.
void aim(FaceRig* rig, engine::Node* model, const Vector3& target, float w) {
    if (!rig) return;
    engine::Skeleton3D* s = rig->get_skeleton();
    if (!s) return;
    const int head = s->find_bone("Bip01 Head");
    if (head < 0) return;
    const Vector3 hp = s->get_bone_world_transform(head).origin;
    const engine::Basis frame = engine::orthonormalize(s->get_global_transform().basis) * rig->body;
    // Turns the world offset into left, up and forward parts. A target 1 to the left and 3 ahead
    // gives a yaw of atan2(1, 3), about 0.32 rad.
    const Vector3 v = glm::transpose(frame) * (target - hp);
    const float yaw = std::atan2(v.x, v.z);
    const float pitch = std::atan2(v.y, std::hypot(v.x, v.z));
    rig->head_look = {yaw, pitch};
    // Beyond 1.9 rad to either side the weight is zero and the head eases back. Between 1.1 and
    // 1.9 it stays at its turning limit, with the eyes covering part of the rest.
    rig->head_w = std::abs(yaw) > 1.9f ? 0.0f : w;
    (void)model;
}

}  // namespace NpcFace

}  // namespace game
