/*
 * Keeps a node's local transform in two forms, a basis and Euler angles with scale, and converts
 * between them only when the stale form is needed. Every local setter ends in _local_changed,
 * which marks the global transforms that depend on it; the next read brings the parents up to date
 * first. Visibility and the interpolated chain are cached in the same way, marked downwards and
 * worked out upwards. Interpolated roots also hold two physics snapshots, and nodes below them are
 * placed relative to the blend.
 */
#include "engine/scene/node_3d.h"

#include <cassert>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/scene/scene_tree.h"

namespace engine {

namespace {

constexpr float SCALE_EPSILON = 1e-8f;

// Column lengths, all negated for a mirrored basis, so that rotation * scale gives the basis back.
Vector3 basis_scale(const Basis& b) {
    Vector3 s(glm::length(b[0]), glm::length(b[1]), glm::length(b[2]));
    // Negating all three axes turns the sign of the determinant, so dividing them out of an
    // unsheared basis leaves a pure rotation. Columns (-1,0,0), (0,2,0), (0,0,1) read as scale
    // (-1,-2,-1) and a half turn about x.
    if (glm::determinant(b) < 0.0f) s = -s;
    return s;
}

Basis scaled(const Basis& rotation, const Vector3& s) {
    Basis b = rotation;
    b[0] *= s.x;
    b[1] *= s.y;
    b[2] *= s.z;
    return b;
}

}  // namespace

// Rebuilds the blend from rotation, scale and origin, so shear in a basis is not kept, even at t =
// 0.
Transform3D interpolate_transform(const Transform3D& a, const Transform3D& b, float t) {
    const Vector3 sa = basis_scale(a.basis);
    const Vector3 sb = basis_scale(b.basis);
    const Quaternion q = slerp(quat_from_basis(a.basis), quat_from_basis(b.basis), t);
    return {scaled(glm::mat3_cast(q), lerp(sa, sb, t)), lerp(a.origin, b.origin, t)};
}

// ---- Local transform ----

void Node3D::_update_euler() const {
    if (!_euler_dirty) return;
    _scale = basis_scale(_local.basis);
    Basis r = _local.basis;
    for (int i = 0; i < 3; ++i) {
        // A column of almost no length stays as it is, since dividing by a zero length would put
        // NaN into the angles. Negative scales are divided out too, hence the absolute value.
        if (std::abs(_scale[i]) > SCALE_EPSILON) r[i] /= _scale[i];
    }
    _rotation = euler_yxz_from_basis(r);
    _euler_dirty = false;
}

const Transform3D& Node3D::get_transform() const {
    // At most one of the two dirty flags is set at a time, so there is a valid form to rebuild the
    // other from.
    if (_basis_dirty) {
        _local.basis = scaled(basis_from_euler_yxz(_rotation), _scale);
        _basis_dirty = false;
    }
    return _local;
}

void Node3D::_local_changed() {
#ifndef NDEBUG
    _check_finite();
#endif
    _mark_global_dirty(false);
}

void Node3D::_check_finite() const {
    bool ok = is_finite(_local.origin) && is_finite(_rotation) && is_finite(_scale);
    for (int c = 0; c < 3; ++c) ok = ok && is_finite(_local.basis[c]);
    if (ok) return;
    log_error("Node3D " + get_path() + ": transform set to a value that is not finite");
    assert(ok && "a transform must stay finite: find the NaN or inf where it was computed");
}

void Node3D::set_position(const Vector3& p) {
    _local.origin = p;
    _local_changed();
}

void Node3D::set_rotation(const Vector3& euler_yxz) {
    // The current scale may exist only in a basis written earlier. Without this step the basis
    // would be rebuilt with an old scale, and a later _update_euler could overwrite the new
    // angles.
    _update_euler();
    _rotation = euler_yxz;
    _basis_dirty = true;
    _local_changed();
}

Vector3 Node3D::get_rotation() const {
    _update_euler();
    return _rotation;
}

void Node3D::set_scale(const Vector3& s) {
    _update_euler();
    _scale = s;
    _basis_dirty = true;
    _local_changed();
}

Vector3 Node3D::get_scale() const {
    _update_euler();
    return _scale;
}

// Stores b as given, shear included. A later set_rotation, set_scale or set_quaternion rebuilds
// the basis from angles and scale, which drops the shear.
void Node3D::set_basis(const Basis& b) {
    _local.basis = b;
    _basis_dirty = false;
    _euler_dirty = true;
    _local_changed();
}

void Node3D::set_quaternion(const Quaternion& q) {
    _update_euler();
    _rotation = euler_yxz_from_basis(glm::mat3_cast(glm::normalize(q)));
    _basis_dirty = true;
    _local_changed();
}

Quaternion Node3D::get_quaternion() const { return quat_from_basis(get_basis()); }

void Node3D::set_transform(const Transform3D& t) {
    _local = t;
    _basis_dirty = false;
    _euler_dirty = true;
    _local_changed();
}

// ---- Global transform ----

void Node3D::_mark_global_dirty(bool force) {
    // A dirty node's dependants are dirty already, so the walk stops there.
    if (_global_dirty && !force) return;
    _global_dirty = true;
    for (const auto& c : _child_list()) {
        if (!c->_is_3d) continue;
        auto* n = static_cast<Node3D*>(c.get());
        if (!n->_top_level) n->_mark_global_dirty(false);
    }
}

const Transform3D& Node3D::get_global_transform() const {
    if (_global_dirty) {
        const Node3D* p = _top_level ? nullptr : _parent_3d();
        // The parent is brought up to date before this node, so a clean node is not left under a
        // dirty one in its space. _mark_global_dirty depends on that when it stops early.
        _global = p ? p->get_global_transform() * get_transform() : get_transform();
        _global_dirty = false;
        // Rises even when the result equals the old one, so a changed serial does not prove a
        // move.
        ++_global_serial;
    }
    return _global;
}

void Node3D::set_global_transform(const Transform3D& t) {
    const Node3D* p = _top_level ? nullptr : _parent_3d();
    // Solves parent * local = t for local: under an unrotated, unscaled parent at x = 10, a target
    // at x = 12 is stored as x = 2. The parent's basis must be invertible.
    set_transform(p ? p->get_global_transform().affine_inverse() * t : t);
}

void Node3D::set_global_position(const Vector3& pos) {
    const Node3D* p = _top_level ? nullptr : _parent_3d();
    set_position(p ? p->get_global_transform().affine_inverse().xform(pos) : pos);
}

void Node3D::look_at(const Vector3& target, const Vector3& up, bool use_model_front) {
    const Transform3D& g = get_global_transform();
    if (glm::length(target - g.origin) < 1e-6f) return;
    set_global_transform(looking_at(g, target, up, use_model_front));
}

void Node3D::set_top_level(bool on) {
    if (_top_level == on) return;
    _top_level = on;
    _mark_global_dirty(true);
    _mark_chain_dirty();
}

// The parent, or a node further up, moved: the space, the visibility above and the interpolated
// chain may all differ now.
void Node3D::_on_parent_changed() {
    const Node* parent = get_parent();
    _parent3d = parent && parent->_is_3d ? static_cast<const Node3D*>(parent) : nullptr;
    _mark_global_dirty(true);
    _mark_visibility_dirty();
    _mark_chain_dirty();
}

// Has to run while the old parent is still in place; _after_reparent then turns the kept global
// into a local transform under the new one.
void Node3D::_before_reparent() { _reparent_global = get_global_transform(); }

void Node3D::_after_reparent() { set_global_transform(_reparent_global); }

// ---- Visibility ----

void Node3D::set_visible(bool on) {
    if (_visible == on) return;
    _visible = on;
    _emit_visibility_changed();
}

void Node3D::_emit_visibility_changed() {
    // All caches are marked before the first signal, so a handler that asks is_visible_in_tree
    // gets the new answer.
    _mark_visibility_dirty();
    visibility_changed.emit();
    auto walk = [](auto&& self, const Node* n) -> void {
        for (const Node* c : n->get_children()) {
            if (c->_is_3d) {
                auto* c3 = const_cast<Node3D*>(static_cast<const Node3D*>(c));
                if (!c3->_visible) continue;  // still hidden by its own flag
                c3->visibility_changed.emit();
            }
            self(self, c);
        }
    };
    walk(walk, this);
}

void Node3D::_mark_visibility_dirty() {
    auto walk = [](auto&& self, Node* n) -> void {
        // Unlike _mark_global_dirty, this does not stop at dirty nodes: a node hidden by its own
        // flag turns clean without asking its parent, so clean nodes can sit under dirty ones.
        if (n->_is_3d) static_cast<Node3D*>(n)->_vis_dirty = true;
        for (const auto& c : n->_children) self(self, c.get());
    };
    walk(walk, this);
}

bool Node3D::is_visible_in_tree() const {
    if (!is_inside_tree()) return false;
    if (_vis_dirty) {
        bool visible = _visible;
        for (const Node* n = get_parent(); visible && n; n = n->get_parent()) {
            if (!n->_is_3d) continue;  // a plain node is looked through
            // The nearest Node3D above keeps its own answer, so siblings asked later climb one
            // level only.
            visible = static_cast<const Node3D*>(n)->is_visible_in_tree();
            break;
        }
        _vis_in_tree = visible;
        _vis_dirty = false;
    }
    return _vis_in_tree;
}

// ---- Physics interpolation ----

void Node3D::set_physics_interpolation(bool on) { _interp_on = on; }

void Node3D::set_physics_interpolated(bool on) {
    if (_interp_root == on) return;
    _interp_root = on;
    _interp_fresh = true;
    _mark_chain_dirty();
    if (SceneTree* t = get_tree()) {
        if (on) {
            t->_register_interpolated(this);
        } else {
            t->_unregister_interpolated(this);
        }
    }
}

void Node3D::_on_tree_attach() {
    if (_interp_root) {
        // Snapshots from an earlier stay in a tree would make the node sweep in from its old
        // place.
        _interp_fresh = true;
        get_tree()->_register_interpolated(this);
    }
}

void Node3D::_on_tree_detach() {
    if (_interp_root) get_tree()->_unregister_interpolated(this);
}

void Node3D::_physics_snapshot() {
    if (_interp_fresh) {
        _curr = get_global_transform();
        _prev = _curr;
        _interp_fresh = false;
        return;
    }
    // Snapshots at x = 0 and then x = 4 give a blend at x = 2 for a physics fraction of 0.5.
    _prev = _curr;
    _curr = get_global_transform();
}

Transform3D Node3D::get_global_transform_interpolated() const {
    const SceneTree* t = get_tree();
    if (!t || !t->is_physics_interpolation_enabled() || !_interp_on) return get_global_transform();
    if (_interp_root) {
        if (_interp_fresh) return get_global_transform();
        return interpolate_transform(_prev, _curr, static_cast<float>(t->get_physics_fraction()));
    }
    // With no interpolated root above it in its space the blend is the global transform itself
    // (the same products in the same order), so the common case climbs nothing.
    if (!_interpolated_chain()) return get_global_transform();
    const Node3D* p = _top_level ? nullptr : _parent_3d();
    if (!p) return get_global_transform();
    return p->get_global_transform_interpolated() * get_transform();
}

bool Node3D::_interpolated_chain() const {
    if (_chain_dirty) {
        const Node3D* p = _top_level ? nullptr : _parent_3d();
        _under_interp = _interp_root || (p && p->_interpolated_chain());
        _chain_dirty = false;
    }
    return _under_interp;
}

void Node3D::_mark_chain_dirty() {
    _chain_dirty = true;
    for (const auto& c : _child_list())
        if (c->_is_3d) static_cast<Node3D*>(c.get())->_mark_chain_dirty();
}

void Node3D::reset_physics_interpolation() {
    if (_interp_root) {
        _curr = get_global_transform();
        _prev = _curr;
        _interp_fresh = false;
    }
    // The walk ends at plain nodes: what lies below them is in its own space and did not move
    // along.
    for (const auto& c : _child_list())
        if (c->_is_3d) static_cast<Node3D*>(c.get())->reset_physics_interpolation();
}

}  // namespace engine
