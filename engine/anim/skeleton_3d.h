#pragma once
// Skeleton3D: a hierarchy of bones, each with a rest transform and a pose (position, rotation,
// scale) relative to its parent bone. "Global" poses are in the skeleton's own space (a bone's
// pose composed with its parents'); world transforms go through the skeleton node's drawn
// (interpolated) transform, scale included.
//
// Setting a bone's skeleton-space pose moves the bones below it along: their local poses stay, so
// they follow their parent.
//
// Frame: players write poses in the animation stage; the skeleton runs its modifiers (children of
// type SkeletonModifier3D, in child order) in the post-process stage, keeps the result as the
// drawn pose, updates its bone attachments and skinned meshes from it and restores the pose the
// modifiers started from (see skeleton_modifier_3d.h). Out of a tree, run_modification_stage()
// does the same by hand.
//
// Bone names: find_bone also answers aliases, so one model family's names ("Bip01 Head") and
// another's ("Head") can be used alike once mapped with set_bone_alias.
//
// Bad bone indices are ignored on write and read as identity / -1 / "".
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/anim/skin.h"
#include "engine/core/math_types.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/scene_tree.h"

namespace engine {

class MeshInstance3D;
class SkeletonModifier3D;

class Skeleton3D : public Node3D {
public:
    static constexpr double DETACHED_DELTA = 0.016;  // seconds; the stage's delta outside a tree

    Skeleton3D() = default;
    explicit Skeleton3D(std::string name) : Node3D(std::move(name)) {}
    ~Skeleton3D() override;
    const char* get_class() const override { return "Skeleton3D"; }

    // ---- Bones ----
    // Adds a bone whose pose starts at its rest. The parent must be an existing bone (or -1) and
    // the name new; otherwise nothing is added and -1 returned.
    int add_bone(std::string name, int parent = -1, const Transform3D& rest = {});
    void clear_bones();
    int get_bone_count() const { return int(_bones.size()); }
    // Index of the bone with that name or alias, or -1.
    int find_bone(std::string_view name) const;
    void set_bone_alias(std::string alias, int bone);
    const std::string& get_bone_name(int bone) const;
    int get_bone_parent(int bone) const;
    std::vector<int> get_bone_children(int bone) const;
    // Rises whenever bones are added or cleared; caches of bone indices compare against it.
    uint32_t get_generation() const { return _generation; }

    Transform3D get_bone_rest(int bone) const;
    void set_bone_rest(int bone, const Transform3D& rest);
    Transform3D get_bone_global_rest(int bone) const;

    // ---- Local poses (relative to the parent bone) ----
    Vector3 get_bone_pose_position(int bone) const;
    Quaternion get_bone_pose_rotation(int bone) const;
    Vector3 get_bone_pose_scale(int bone) const;
    void set_bone_pose_position(int bone, const Vector3& p);
    void set_bone_pose_rotation(int bone, const Quaternion& q);
    void set_bone_pose_scale(int bone, const Vector3& s);
    Transform3D get_bone_pose(int bone) const;
    void set_bone_pose(int bone, const Transform3D& pose);
    void reset_bone_pose(int bone);  // back to rest
    void reset_bone_poses();

    // ---- Skeleton-space poses ----
    Transform3D get_bone_global_pose(int bone) const;
    // Sets the bone's local pose so its skeleton-space pose becomes `pose`; children follow.
    void set_bone_global_pose(int bone, const Transform3D& pose);
    // The drawn pose: after the last modification stage, or the current pose once it was changed
    // since.
    Transform3D get_bone_global_pose_final(int bone) const;
    // The drawn pose in world space, through the skeleton's interpolated transform.
    Transform3D get_bone_world_transform(int bone) const;

    // ---- Modifiers, attachments, skins ----
    std::vector<SkeletonModifier3D*> get_modifiers() const;
    void set_modifiers_active(bool on);  // every modifier child at once (off beyond some distance)
    // Runs the modifiers and updates attachments and skins (the tree does this each frame).
    void run_modification_stage(double delta = DETACHED_DELTA);
    // The mesh is skinned by this skeleton: its bone_matrices are written at every stage. The
    // binding ends when the mesh is freed.
    void bind_skin(MeshInstance3D* mesh, std::shared_ptr<Skin> skin);
    std::shared_ptr<Skin> get_skin_of(const MeshInstance3D* mesh) const;
    // Writes the bone matrices of every bound mesh from the drawn pose.
    void update_skins();

protected:
    void _on_tree_attach() override;
    void _on_tree_detach() override;

private:
    struct Bone {
        std::string name;
        int parent = -1;
        Transform3D rest;
        Vector3 position{0.0f};
        Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
        Vector3 scale{1.0f};
    };
    struct Pose {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    struct SkinBinding {
        NodeRef<MeshInstance3D> mesh;
        std::shared_ptr<Skin> skin;
        std::vector<int> joints;  // bone per joint, for _joints_generation
        uint32_t joints_generation = 0;
    };

    std::vector<Bone> _bones;
    std::unordered_map<std::string, int> _names;  // names and aliases
    mutable std::vector<Transform3D> _global;
    mutable bool _global_dirty = true;
    std::vector<Transform3D> _final;
    bool _final_valid = false;
    std::vector<Pose> _base;  // scratch: the pose the modifiers start from
    std::vector<SkinBinding> _skins;
    uint32_t _generation = 1;
    SceneTree::HookId _hook = 0;

    bool _valid(int bone) const { return bone >= 0 && bone < int(_bones.size()); }
    void _pose_changed();
    void _update_global() const;
    void _update_attachments();
};

// The local transform of a pose: rotation and scale in the basis, position as origin.
Transform3D compose_pose(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
// Splits an affine transform into position, unit rotation and scale (a mirrored basis puts the
// sign in the x scale).
void decompose_transform(const Transform3D& t, Vector3& position, Quaternion& rotation, Vector3& scale);

}  // namespace engine
