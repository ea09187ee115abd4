#pragma once
// FaceRig: a skeleton modifier that animates a face from a few inputs (effort, panting, a held
// breath, cold, a decaying wince and smile, and for the town's other people four moods, a gaze and
// a head turned toward a point), with blinks (now and then double) and small eye darts of its own.
// Bone mode drives the jaw, mouth corners, eyelids and eyes of the survivor's rig family; blend-shape
// mode drives the "Face" mesh's shapes and the eye bones of the other family. Every expressive value
// is eased, so a wince or a smile shows briefly and fades.
//
// NpcFace gives the other characters a rig with a turning head (`attach`) and aims it (`aim`);
// FACELEVEL sets how much of it they get (0-1 still head, 2 turning head, 3 moods too).
#include <map>
#include <string>
#include <vector>

#include "engine/anim/skeleton_modifier_3d.h"
#include "engine/core/math_types.h"
#include "engine/core/rng.h"

namespace engine {
class MeshInstance3D;
class Node;
class Skeleton3D;
}  // namespace engine

namespace game {

class FaceRig : public engine::SkeletonModifier3D {
public:
    FaceRig() : engine::SkeletonModifier3D("FaceRig") {}
    const char* get_class() const override { return "FaceRig"; }

    // ---- Inputs ----
    float effort = 0.0f, pant = 0.0f, under = 0.0f, cold = 0.0f;
    float hurt = 0.0f, smile = 0.0f;  // raised by wince / flash_smile, decaying on their own
    float fear = 0.0f, shout = 0.0f, worry = 0.0f, anger = 0.0f;
    engine::Vector2 look{0.0f};       // rad: x toward the character's left, y up
    engine::Vector2 head_look{0.0f};  // rad
    float head_w = 0.0f;
    int level = 3;
    bool skip = false;
    bool ok = false;

    void wince(float k = 1.0f) { hurt = std::max(hurt, k); }
    void flash_smile(float k = 0.8f) { smile = std::max(smile, k); }

    // The eased inputs by name ("effort", "pant", "under", "cold", "hurt", "smile", "fear", "shout",
    // "worry", "anger").
    std::map<std::string, float> _s;
    // Setting an input by the name of its field; false for an unknown name.
    bool set_input(const std::string& name, float value);

    struct Bone {
        int index = -1;
        engine::Quaternion rest{1.0f, 0.0f, 0.0f, 0.0f};
        engine::Vector3 rest_pos{0.0f};
        engine::Vector3 left{1.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};  // body axes in the bone's rest frame
        engine::Vector3 p_left{1, 0, 0}, p_up{0, 1, 0}, p_fwd{0, 0, 1};  // in its parent's rest frame
    };
    enum BoneRole { JAW, CORNER_L, CORNER_R, BLINK_L, BLINK_R, EYE_L, EYE_R };
    std::vector<Bone> bones;       // bone mode: the seven, in role order; blend-shape mode: the two eyes
    std::vector<Bone> head_bones;  // head, then neck
    bool shape_mode = false;
    engine::MeshInstance3D* face_mesh = nullptr;
    std::map<std::string, int> shape_index;
    engine::Basis body{1.0f};  // columns left, up, forward in skeleton space

    // Blink and gaze state.
    float blink_t = 2.0f, blink_ph = -1.0f, blink = 0.0f;
    bool blink_double = false;
    float sacc_t = 1.0f;
    engine::Vector2 sacc{0.0f}, gaze{0.0f};
    engine::Vector2 head_aim{0.0f};
    float head_wk = 0.0f;
    double clock = 0.0;
    engine::Rng rng{7};

    void setup(engine::Skeleton3D& skel, const engine::Basis& body_basis);
    void setup_shapes(engine::Skeleton3D& skel, const engine::Basis& body_basis, engine::MeshInstance3D* face);
    void setup_head(engine::Skeleton3D& skel, const engine::Basis& body_basis);

    void _process_modification(engine::Skeleton3D& skel, double delta) override;

    // The weight of a shape written this frame (0 when the mesh lacks it).
    float shape(const std::string& name) const;

private:
    bool _bone(engine::Skeleton3D& s, const std::string& name, const engine::Basis& body_basis, Bone& out) const;
    void _turn(engine::Skeleton3D& s, const Bone& b, float about_up, float about_left) const;
    void _set_shape(const std::string& name, float v);
    void _add_shape(const std::string& name, float v);
    void _pair(const std::string& name, float v, float a);
    void _add_pair(const std::string& name, float v);
};

namespace NpcFace {
int& level();
// A face rig with a turning head for a character of the second rig family; null for one without a
// "Face" mesh with shapes or without the four body bones.
FaceRig* attach(engine::Node* model);
// Turns the head toward a world point with weight w (none for a point behind the head).
void aim(FaceRig* rig, engine::Node* model, const engine::Vector3& target, float w);
}  // namespace NpcFace

}  // namespace game
