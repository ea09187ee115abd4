/*
 * Keeps each bone's local pose as position, rotation and scale, and derives skeleton-space
 * transforms from it on demand. Pose writes only mark the caches stale; the next read of a global
 * pose rebuilds them in one pass. The modification stage saves the local poses, lets the modifiers
 * change them, copies the result to _final and restores what it saved. Attachments and skins then
 * read _final. Whoever caches bone indices compares _generation to know when to look names up
 * again.
 */
#include "engine/anim/skeleton_3d.h"

#include <cmath>

#include "engine/anim/bone_attachment_3d.h"
#include "engine/anim/skeleton_modifier_3d.h"
#include "engine/core/math.h"
#include "engine/render/mesh_instance_3d.h"

namespace engine {

// Scaling the columns applies scale along the bone's own axes, before the rotation. A quarter turn
// about z with scale (2, 1, 1) takes (1, 0, 0) to (0, 2, 0).
Transform3D compose_pose(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    Basis b = glm::mat3_cast(rotation);
    b[0] *= scale.x;
    b[1] *= scale.y;
    b[2] *= scale.z;
    return {b, position};
}

void decompose_transform(const Transform3D& t, Vector3& position, Quaternion& rotation, Vector3& scale) {
    position = t.origin;
    scale = Vector3(glm::length(t.basis[0]), glm::length(t.basis[1]), glm::length(t.basis[2]));
    // Column lengths are never negative, so a mirrored basis shows only in the determinant. A flip
    // of y alone comes out as scale (-1, 1, 1) with a half turn about z, which composes back to
    // the same basis.
    if (glm::determinant(t.basis) < 0.0f) scale.x = -scale.x;
    Basis r = t.basis;
    // Dividing by the signed scale takes the mirroring out, leaving a proper rotation. A
    // zero-length axis becomes a zero vector instead of a division by zero.
    for (int i = 0; i < 3; ++i) r[i] = scale[i] != 0.0f ? r[i] / scale[i] : Vector3(0.0f);
    rotation = quat_from_basis(orthonormalize(r));
}

Skeleton3D::~Skeleton3D() = default;

int Skeleton3D::add_bone(std::string name, int parent, const Transform3D& rest) {
    // _names also holds aliases, so a bone cannot take a name already used as one. Requiring an
    // existing parent gives each parent a lower index than its children, which _update_global()
    // relies on.
    if (name.empty() || _names.count(name) || (parent != -1 && !_valid(parent))) return -1;
    Bone b;
    b.name = name;
    b.parent = parent;
    b.rest = rest;
    decompose_transform(rest, b.position, b.rotation, b.scale);
    _bones.push_back(std::move(b));
    _names.emplace(std::move(name), int(_bones.size()) - 1);
    ++_generation;
    _pose_changed();
    return int(_bones.size()) - 1;
}

void Skeleton3D::clear_bones() {
    _bones.clear();
    _names.clear();
    ++_generation;
    _pose_changed();
}

int Skeleton3D::find_bone(std::string_view name) const {
    const auto it = _names.find(std::string(name));
    return it == _names.end() ? -1 : it->second;
}

void Skeleton3D::set_bone_alias(std::string alias, int bone) {
    if (!_valid(bone) || alias.empty()) return;
    // An existing entry is overwritten, even a bone's own name. The generation rises because a
    // cached lookup of this alias may now give another bone.
    _names[std::move(alias)] = bone;
    ++_generation;
}

const std::string& Skeleton3D::get_bone_name(int bone) const {
    static const std::string none;
    return _valid(bone) ? _bones[size_t(bone)].name : none;
}

int Skeleton3D::get_bone_parent(int bone) const { return _valid(bone) ? _bones[size_t(bone)].parent : -1; }

std::vector<int> Skeleton3D::get_bone_children(int bone) const {
    std::vector<int> out;
    for (size_t i = 0; i < _bones.size(); ++i) {
        // Root bones have parent -1, so without the bone >= 0 test an index of -1 would list them
        // as children.
        if (_bones[i].parent == bone && bone >= 0) out.push_back(int(i));
    }
    return out;
}

Transform3D Skeleton3D::get_bone_rest(int bone) const {
    return _valid(bone) ? _bones[size_t(bone)].rest : Transform3D();
}

void Skeleton3D::set_bone_rest(int bone, const Transform3D& rest) {
    // The current pose stays as it is, and so do the pose caches. The new rest reaches the pose
    // only through a reset.
    if (_valid(bone)) _bones[size_t(bone)].rest = rest;
}

Transform3D Skeleton3D::get_bone_global_rest(int bone) const {
    if (!_valid(bone)) return {};
    Transform3D t = _bones[size_t(bone)].rest;
    // Each ancestor multiplies from the left, ending at the root. This is worked out on each call,
    // as rests have no cache.
    for (int p = _bones[size_t(bone)].parent; p >= 0; p = _bones[size_t(p)].parent) t = _bones[size_t(p)].rest * t;
    return t;
}

Vector3 Skeleton3D::get_bone_pose_position(int bone) const {
    return _valid(bone) ? _bones[size_t(bone)].position : Vector3(0.0f);
}
Quaternion Skeleton3D::get_bone_pose_rotation(int bone) const {
    return _valid(bone) ? _bones[size_t(bone)].rotation : Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
}
Vector3 Skeleton3D::get_bone_pose_scale(int bone) const {
    return _valid(bone) ? _bones[size_t(bone)].scale : Vector3(1.0f);
}

void Skeleton3D::set_bone_pose_position(int bone, const Vector3& p) {
    if (!_valid(bone)) return;
    _bones[size_t(bone)].position = p;
    _pose_changed();
}
void Skeleton3D::set_bone_pose_rotation(int bone, const Quaternion& q) {
    if (!_valid(bone)) return;
    // compose_pose() turns the quaternion straight into a matrix, and one that is not unit length
    // would distort the bone.
    _bones[size_t(bone)].rotation = glm::normalize(q);
    _pose_changed();
}
void Skeleton3D::set_bone_pose_scale(int bone, const Vector3& s) {
    if (!_valid(bone)) return;
    _bones[size_t(bone)].scale = s;
    _pose_changed();
}

Transform3D Skeleton3D::get_bone_pose(int bone) const {
    if (!_valid(bone)) return {};
    const Bone& b = _bones[size_t(bone)];
    return compose_pose(b.position, b.rotation, b.scale);
}

void Skeleton3D::set_bone_pose(int bone, const Transform3D& pose) {
    if (!_valid(bone)) return;
    Bone& b = _bones[size_t(bone)];
    decompose_transform(pose, b.position, b.rotation, b.scale);
    _pose_changed();
}

void Skeleton3D::reset_bone_pose(int bone) {
    if (!_valid(bone)) return;
    Bone& b = _bones[size_t(bone)];
    decompose_transform(b.rest, b.position, b.rotation, b.scale);
    _pose_changed();
}

void Skeleton3D::reset_bone_poses() {
    for (Bone& b : _bones) decompose_transform(b.rest, b.position, b.rotation, b.scale);
    _pose_changed();
}

Transform3D Skeleton3D::get_bone_global_pose(int bone) const {
    if (!_valid(bone)) return {};
    _update_global();
    return _global[size_t(bone)];
}

void Skeleton3D::set_bone_global_pose(int bone, const Transform3D& pose) {
    if (!_valid(bone)) return;
    const int parent = _bones[size_t(bone)].parent;
    // Cancels the parent's skeleton-space pose, which is brought up to date first. With an
    // unrotated parent at (0, 1, 0), a wanted origin of (0, 3, 0) gives the local position (0, 2,
    // 0). When setting several bones, set parents before children, or the children are carried off
    // again.
    const Transform3D local = parent >= 0 ? get_bone_global_pose(parent).affine_inverse() * pose : pose;
    set_bone_pose(bone, local);
}

Transform3D Skeleton3D::get_bone_global_pose_final(int bone) const {
    if (!_valid(bone)) return {};
    // Once a modifier writes a pose during the stage, _final is no longer valid, so modifiers
    // running after it get the live pose here.
    if (_final_valid && _final.size() == _bones.size()) return _final[size_t(bone)];
    return get_bone_global_pose(bone);
}

Transform3D Skeleton3D::get_bone_world_transform(int bone) const {
    return get_global_transform_interpolated() * get_bone_global_pose_final(bone);
}

// Called after each pose write and bone list change. Nothing is recomputed here, so many writes in
// a row cost one rebuild.
void Skeleton3D::_pose_changed() {
    _global_dirty = true;
    _final_valid = false;
}

void Skeleton3D::_update_global() const {
    if (!_global_dirty && _global.size() == _bones.size()) return;
    _global.resize(_bones.size());
    // Parents always come before their children (add_bone only accepts existing parents).
    for (size_t i = 0; i < _bones.size(); ++i) {
        const Bone& b = _bones[i];
        const Transform3D local = compose_pose(b.position, b.rotation, b.scale);
        _global[i] = b.parent >= 0 ? _global[size_t(b.parent)] * local : local;
    }
    _global_dirty = false;
}

// ---- Modifiers, attachments, skins ----

std::vector<SkeletonModifier3D*> Skeleton3D::get_modifiers() const {
    std::vector<SkeletonModifier3D*> out;
    for (const auto& c : _child_list()) {
        if (auto* m = dynamic_cast<SkeletonModifier3D*>(c.get())) out.push_back(m);
    }
    return out;
}

void Skeleton3D::set_modifiers_active(bool on) {
    for (SkeletonModifier3D* m : get_modifiers()) m->active = on;
}

void Skeleton3D::run_modification_stage(double delta) {
    // Walks the children in place (no list is built per frame), by index so a modifier that adds
    // or removes a child of the skeleton cannot break the walk.
    auto each_modifier = [this](auto&& fn) {
        const auto& children = _child_list();
        for (size_t i = 0; i < children.size(); ++i) {
            if (auto* m = dynamic_cast<SkeletonModifier3D*>(children[i].get())) fn(*m);
        }
    };
    bool any = false;
    each_modifier([&any](SkeletonModifier3D&) { any = true; });
    if (any) {
        _base.resize(_bones.size());
        // Saves the separate parts, not a matrix, so the restore is exact and needs no
        // decomposition.
        for (size_t i = 0; i < _bones.size(); ++i) _base[i] = {_bones[i].position, _bones[i].rotation, _bones[i].scale};
        // Runs for inactive modifiers too, and for all of them before the first one processes.
        each_modifier([&](SkeletonModifier3D& m) { m._pre_modification(*this, delta); });
        each_modifier([&](SkeletonModifier3D& m) {
            if (m.active) m._process_modification(*this, delta);
        });
    }
    _update_global();
    _final = _global;
    // The sizes differ if a modifier added or cleared bones. The saved poses then no longer match
    // the indices and are not written back.
    if (any && _base.size() == _bones.size()) {
        // Back to the pose the modifiers started from, so their changes never pile up; the drawn
        // pose stays in _final.
        for (size_t i = 0; i < _bones.size(); ++i) {
            _bones[i].position = _base[i].position;
            _bones[i].rotation = _base[i].rotation;
            _bones[i].scale = _base[i].scale;
        }
        // _global still holds the modified pose. Without this, get_bone_global_pose() would return
        // it instead of the restored one.
        _global_dirty = true;
    }
    // Must come before the two calls below: they read get_bone_global_pose_final(), which would
    // otherwise fall back to the restored pose and lose the modifiers' work.
    _final_valid = true;
    _update_attachments();
    update_skins();
}

void Skeleton3D::_update_attachments() {
    for (const auto& c : _child_list()) {
        if (auto* a = dynamic_cast<BoneAttachment3D*>(c.get())) a->update_from(*this);
    }
}

void Skeleton3D::bind_skin(MeshInstance3D* mesh, std::shared_ptr<Skin> skin) {
    if (!mesh || !skin) return;
    for (SkinBinding& b : _skins) {
        if (b.mesh.get() == mesh) {
            b.skin = std::move(skin);
            // Generations start at 1, so 0 makes update_skins() look up the new skin's joints.
            b.joints_generation = 0;
            return;
        }
    }
    SkinBinding b;
    b.mesh = mesh;
    b.skin = std::move(skin);
    _skins.push_back(std::move(b));
}

std::shared_ptr<Skin> Skeleton3D::get_skin_of(const MeshInstance3D* mesh) const {
    for (const SkinBinding& b : _skins) {
        if (b.mesh.get() == mesh) return b.skin;
    }
    return nullptr;
}

void Skeleton3D::update_skins() {
    // Bindings of freed meshes go first, because the loop below dereferences each mesh without a
    // check.
    std::erase_if(_skins, [](const SkinBinding& b) { return !b.mesh.is_valid(); });
    if (_skins.empty()) return;
    const Transform3D& skel_global = get_global_transform();
    for (SkinBinding& b : _skins) {
        MeshInstance3D* mesh = b.mesh.get();
        const Skin& skin = *b.skin;
        if (b.joints_generation != _generation) {
            b.joints.resize(skin.joint_count());
            for (size_t j = 0; j < skin.joint_count(); ++j) b.joints[j] = find_bone(skin.joint_names[j]);
            b.joints_generation = _generation;
        }
        // Model space of the mesh: vertex -> bind-pose bone space -> posed skeleton space -> world
        // -> the mesh node's own space.
        const glm::mat4 to_mesh = (mesh->get_global_transform().affine_inverse() * skel_global).to_mat4();
        mesh->bone_matrices.resize(skin.joint_count());
        for (size_t j = 0; j < skin.joint_count(); ++j) {
            const int bone = b.joints[j];
            // A joint without an inverse bind matrix uses identity, which treats its vertices as
            // already being in bone space.
            const glm::mat4 ibm = j < skin.inverse_binds.size() ? skin.inverse_binds[j] : glm::mat4(1.0f);
            // A joint whose name matches no bone gets identity, so its vertices stay at their
            // unskinned place in the mesh.
            mesh->bone_matrices[j] =
                bone >= 0 ? to_mesh * get_bone_global_pose_final(bone).to_mat4() * ibm : glm::mat4(1.0f);
        }
    }
}

void Skeleton3D::_on_tree_attach() {
    Node3D::_on_tree_attach();
    _hook = get_tree()->add_post_process_hook(
        [this](double delta) {
            // While can_process() is false the stage is skipped, and attachments and bone matrices
            // keep their last values.
            if (can_process()) run_modification_stage(delta);
        },
        this);
}

void Skeleton3D::_on_tree_detach() {
    if (_hook) get_tree()->remove_hook(_hook);
    _hook = 0;
    Node3D::_on_tree_detach();
}

// ---- Attachments and modifiers ----

void BoneAttachment3D::update_from(const Skeleton3D& skeleton) {
    // Looks the name up only when the bones or bone_name changed. The stored generation starts at
    // 0, so the first call always searches.
    if (_generation != skeleton.get_generation() || _looked_up != bone_name) {
        _bone = skeleton.find_bone(bone_name);
        _generation = skeleton.get_generation();
        _looked_up = bone_name;
    }
    // The pose is in skeleton space and is set as the local transform, which is right because the
    // skeleton passes only its direct children.
    if (_bone >= 0) set_transform(skeleton.get_bone_global_pose_final(_bone));
}

// Null when the parent is not a skeleton, or when there is none.
Skeleton3D* SkeletonModifier3D::get_skeleton() const { return dynamic_cast<Skeleton3D*>(get_parent()); }

}  // namespace engine
