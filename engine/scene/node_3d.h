#pragma once
// Node3D: a node with a place in 3D space.
//
// The local transform is position, rotation and scale. Rotation is Euler angles in radians applied
// in the order Y, X, Z (R = Ry * Rx * Rz: roll about z, then pitch about x, then yaw about y). The
// basis, quaternion and transform setters set the same state; reading the Euler angles back after
// setting a basis gives pitch in [-pi/2, pi/2].
//
// Global transforms are computed lazily: moving a node marks it and every Node3D below it (through
// Node3D parents only; a plain Node parent starts a new space) as dirty, and the next read
// recomputes. A top_level node ignores its parent's transform: its local transform is global.
// Each recomputation counts on global_transform_serial(), so what is derived from the global
// transform (a drawable's world box) can be kept until it moves.
//
// Visibility: own `visible` and is_visible_in_tree() (inside a tree, and every Node3D ancestor
// visible; plain Node ancestors are looked through). visibility_changed fires on the node whose
// flag changed and on descendants whose visibility in the tree changed with it. The answer is
// kept until a flag above it changes or its parent chain does, so the renderer's per-frame asks
// cost no walk up the tree.
//
// Physics interpolation. A node opts in with set_physics_interpolated(true) (physics bodies do):
// after every physics step the tree snapshots its global transform, and
// get_global_transform_interpolated() blends the last two snapshots by the tree's physics fraction.
// Descendants are drawn relative to the blended parent. Such nodes should move only in
// _physics_process; after a teleport call reset_physics_interpolation(). The per-node flag
// set_physics_interpolation(false) turns smoothing off for a node (it is drawn at its physics
// transform, and so are its descendants relative to it), and the tree has a scene-wide switch.
#include "engine/core/math_types.h"
#include "engine/core/signal.h"
#include "engine/scene/node.h"

namespace engine {

class Node3D : public Node {
public:
    Node3D() { _is_3d = true; }
    explicit Node3D(std::string name) : Node(std::move(name)) { _is_3d = true; }

    const char* get_class() const override { return "Node3D"; }

    Signal<> visibility_changed;

    // ---- Local transform ----
    void set_position(const Vector3& p);
    Vector3 get_position() const { return _local.origin; }
    void set_rotation(const Vector3& euler_yxz);  // radians
    Vector3 get_rotation() const;
    void set_scale(const Vector3& s);
    Vector3 get_scale() const;
    void set_basis(const Basis& b);
    Basis get_basis() const { return get_transform().basis; }
    void set_quaternion(const Quaternion& q);  // keeps the scale
    Quaternion get_quaternion() const;
    void set_transform(const Transform3D& t);
    const Transform3D& get_transform() const;

    // ---- Global transform ----
    const Transform3D& get_global_transform() const;
    // Counts the recomputations of the global transform: equal serials, the same transform.
    uint32_t global_transform_serial() const {
        get_global_transform();
        return _global_serial;
    }
    void set_global_transform(const Transform3D& t);
    Vector3 get_global_position() const { return get_global_transform().origin; }
    void set_global_position(const Vector3& p);
    // Turns so that -z looks at `target` (camera convention), or +z with use_model_front (the
    // model's front). Nothing happens when the target is at the node's own position.
    void look_at(const Vector3& target, const Vector3& up = Vector3(0.0f, 1.0f, 0.0f), bool use_model_front = false);

    void set_top_level(bool on);
    bool is_top_level() const { return _top_level; }

    // ---- Visibility ----
    void set_visible(bool on);
    bool is_visible() const { return _visible; }
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    bool is_visible_in_tree() const;

    // ---- Physics interpolation ----
    void set_physics_interpolation(bool on);  // per node, default on
    bool get_physics_interpolation() const { return _interp_on; }
    void set_physics_interpolated(bool on);   // opt in as a node moved by physics steps
    bool is_physics_interpolated_root() const { return _interp_root; }
    // The transform to draw: blended between physics steps where interpolation applies, else the
    // global transform.
    Transform3D get_global_transform_interpolated() const;
    // Forgets the previous step (previous = current = now), so a teleport is not drawn as a sweep.
    // Applies to this node and the interpolated nodes below it.
    void reset_physics_interpolation();
    const Transform3D& get_physics_previous_transform() const { return _prev; }
    const Transform3D& get_physics_current_transform() const { return _curr; }

protected:
    void _before_reparent() override;
    void _after_reparent() override;
    void _on_tree_attach() override;
    void _on_tree_detach() override;
    void _on_parent_changed() override;

private:
    friend class SceneTree;

    mutable Transform3D _local;   // basis valid unless _basis_dirty; origin always valid
    mutable Transform3D _global;  // valid unless _global_dirty
    mutable Vector3 _rotation{0.0f};
    mutable Vector3 _scale{1.0f};
    mutable bool _basis_dirty = false;  // basis must be rebuilt from rotation and scale
    mutable bool _euler_dirty = false;  // rotation and scale must be read back from the basis
    mutable bool _global_dirty = true;
    bool _top_level = false;
    bool _visible = true;
    bool _interp_on = true;
    bool _interp_root = false;
    bool _interp_fresh = true;  // no snapshot yet: draw the plain global transform
    mutable bool _vis_dirty = true;       // _vis_in_tree must be worked out again
    mutable bool _vis_in_tree = false;    // own flag and every Node3D above visible
    mutable bool _chain_dirty = true;     // _under_interp must be worked out again
    mutable bool _under_interp = false;   // this node or one above it in its space is an interpolated root
    mutable uint32_t _global_serial = 0;  // counts recomputations of _global
    const Node3D* _parent3d = nullptr;    // the parent when it is a Node3D
    Transform3D _prev;
    Transform3D _curr;
    Transform3D _reparent_global;

    const Node3D* _parent_3d() const { return _parent3d; }
    bool _interpolated_chain() const;
    void _mark_visibility_dirty();
    void _mark_chain_dirty();
    void _update_euler() const;
    void _local_changed();
    void _check_finite() const;  // debug builds: a NaN or inf in a transform is a bug, caught where it is set
    void _mark_global_dirty(bool force);
    void _emit_visibility_changed();
    void _physics_snapshot();
};

// Blends two transforms: positions and scales linearly, rotations along the shorter arc.
Transform3D interpolate_transform(const Transform3D& a, const Transform3D& b, float t);

}  // namespace engine
