/*
 * Mirrors a scene node as a body in the physics world of its tree. Entering the tree creates the
 * body from settings stored on the node, and leaving frees it; the setters store first and forward
 * while a body exists, so values set outside a tree are used at the next entry. Shape children
 * register through _attach_shape, and their positions in the node's list match the shape indices
 * in the world. sync_transform pushes the node's place to the body and _pull_transform goes the
 * other way; both record it in _pushed, so an unchanged place is not sent again.
 */
#include "engine/physics/collision_object_3d.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_space.h"

namespace engine {

CollisionObject3D::CollisionObject3D(BodyType type, std::string name) : Node3D(std::move(name)), _type(type) {
    // Bodies moved by code are drawn blended between steps (a node may turn this off again).
    if (type == BodyType::KINEMATIC) set_physics_interpolated(true);
}

CollisionObject3D::~CollisionObject3D() {
    // Normally the body left with the tree; a node destroyed without leaving must not stay listed.
    if (PhysicsSpace* space = _space.get()) {
        std::erase(space->_bodies, this);
        space->world.free_body(_body);
    }
    // A shape node may outlive this one; with its back pointer cleared, its later set_shape or
    // detach does not call into a destroyed body.
    for (CollisionShape3D* s : _shapes) {
        s->_body = nullptr;
        s->_index = -1;
    }
}

PhysicsWorld* CollisionObject3D::get_world() const {
    PhysicsSpace* space = _space.get();
    // Null is the signal used throughout this class that there is no body yet, and that a change
    // should stay on the node.
    return space && !_body.is_null() ? &space->world : nullptr;
}

CollisionShape3D* CollisionObject3D::get_shape_owner(int index) const {
    return index >= 0 && size_t(index) < _shapes.size() ? _shapes[index] : nullptr;
}

void CollisionObject3D::set_collision_layer(uint32_t layer) {
    _layer = layer;
    if (PhysicsWorld* w = get_world()) w->set_layer(_body, layer);
}

void CollisionObject3D::set_collision_mask(uint32_t mask) {
    _mask = mask;
    if (PhysicsWorld* w = get_world()) w->set_mask(_body, mask);
}

void CollisionObject3D::set_collision_enabled(bool enabled) {
    _enabled = enabled;
    if (PhysicsWorld* w = get_world()) {
        w->set_collision_enabled(_body, enabled);
        _space.get()->queue_flush();
    }
}

void CollisionObject3D::add_collision_exception_with(CollisionObject3D* other) {
    if (!other || other == this) return;
    const NodeRef<CollisionObject3D> ref(other);
    // Both nodes record the pair, so whichever enters a space last finds it in _apply_exceptions.
    // The search keeps a repeated call from storing it twice.
    if (std::find(_exceptions.begin(), _exceptions.end(), ref) == _exceptions.end()) _exceptions.push_back(ref);
    const NodeRef<CollisionObject3D> self(this);
    if (std::find(other->_exceptions.begin(), other->_exceptions.end(), self) == other->_exceptions.end())
        other->_exceptions.push_back(self);
    PhysicsWorld* w = get_world();
    if (w && w == other->get_world()) w->add_collision_exception(_body, other->_body);
}

void CollisionObject3D::remove_collision_exception_with(CollisionObject3D* other) {
    if (!other) return;
    std::erase(_exceptions, NodeRef<CollisionObject3D>(other));
    std::erase(other->_exceptions, NodeRef<CollisionObject3D>(this));
    PhysicsWorld* w = get_world();
    if (w && w == other->get_world()) w->remove_collision_exception(_body, other->_body);
}

void CollisionObject3D::_apply_exceptions() {
    PhysicsWorld* w = get_world();
    if (!w) return;
    // References to freed nodes are dropped first, which is why the loop below can use ref.get()
    // without a null check.
    std::erase_if(_exceptions, [](const NodeRef<CollisionObject3D>& r) { return !r.get(); });
    for (const auto& ref : _exceptions) {
        CollisionObject3D* other = ref.get();
        if (other->get_world() == w) w->add_collision_exception(_body, other->_body);
    }
}

namespace {

// Column lengths carry no sign, so a mirrored basis yields a positive scale.
Vector3 scale_of(const Basis& b) { return {glm::length(b[0]), glm::length(b[1]), glm::length(b[2])}; }

}  // namespace

Transform3D CollisionObject3D::_shape_local(const CollisionShape3D* shape) const {
    const Transform3D& t = shape->get_transform();
    // The world keeps only a body's rotation and position, so its scale is moved into the shape's
    // placement. With scale 2, a child at (1, 0, 0) lands at (2, 0, 0) and its basis columns get
    // length 2, which replace_shape turns into shape scaling.
    const Basis s(Vector3(_scale.x, 0, 0), Vector3(0, _scale.y, 0), Vector3(0, 0, _scale.z));
    return {s * t.basis, s * t.origin};
}

void CollisionObject3D::_rebuild_shape(CollisionShape3D* shape) {
    PhysicsWorld* w = get_world();
    if (!w || shape->_index < 0) return;
    w->replace_shape(_body, shape->_index, shape->_shape, _shape_local(shape));
}

void CollisionObject3D::sync_transform() {
    PhysicsWorld* w = get_world();
    if (!w) return;
    const Transform3D& g = get_global_transform();
    if (g == _pushed) return;
    w->set_body_transform(_body, g);
    _pushed = g;
    const Vector3 scale = scale_of(g.basis);
    // The tolerance keeps rounding in a rotated basis from rebuilding the shapes at each turn.
    if (glm::any(glm::greaterThan(glm::abs(scale - _scale), Vector3(1e-5f)))) {
        _scale = scale;  // a rescaled body rebuilds its shapes (rare: props are scaled once)
        for (CollisionShape3D* s : _shapes) _rebuild_shape(s);
    }
}

void CollisionObject3D::_pull_transform() {
    PhysicsWorld* w = get_world();
    if (!w) return;
    // Only the position is taken from the body; the node keeps its own rotation and scale.
    set_global_position(w->get_body_transform(_body).origin);
    _pushed = get_global_transform();
    w->set_body_transform(_body, _pushed);  // the same place, in the node's own rounding
}

void CollisionObject3D::_on_tree_attach() {
    Node3D::_on_tree_attach();
    PhysicsSpace* space = PhysicsSpace::of(this);
    if (!space) {
        log_once("physics.no_space", "physics: a body entered a tree without a PhysicsSpace service; it collides with nothing");
        return;
    }
    _space = space;
    _pushed = get_global_transform();
    _scale = scale_of(_pushed.basis);
    _body = space->world.create_body({.type = _type,
                                      .transform = _pushed,
                                      .layer = _layer,
                                      .mask = _mask,
                                      .owner = get_instance_id(),
                                      .collision_enabled = _enabled});
    space->_bodies.push_back(this);
    _apply_exceptions();
}

void CollisionObject3D::_on_tree_detach() {
    if (PhysicsSpace* space = _space.get()) {
        std::erase(space->_bodies, this);
        space->world.free_body(_body);
    }
    _space.reset();
    _body = {};
    Node3D::_on_tree_detach();
}

void CollisionObject3D::_attach_shape(CollisionShape3D* shape) {
    shape->_body = this;
    shape->_index = int(_shapes.size());
    _shapes.push_back(shape);
    // This may rebuild the listed shapes for a new scale, including the one just appended; the
    // world does not have that index yet, so replace_shape refuses it, and add_shape below then
    // uses the updated scale.
    sync_transform();  // a body placed after it entered the tree is seen there by the next query
    if (PhysicsWorld* w = get_world()) {
        w->add_shape(_body, shape->_shape, _shape_local(shape), shape->_disabled);
    }
}

void CollisionObject3D::_detach_shape(CollisionShape3D* shape) {
    const auto it = std::find(_shapes.begin(), _shapes.end(), shape);
    if (it == _shapes.end()) return;
    const int index = int(it - _shapes.begin());
    _shapes.erase(it);
    // Later shapes move down by one, as remove_shape does in the world: after removing index 1 of
    // 3, the former index 2 is 1 on both sides.
    for (size_t i = size_t(index); i < _shapes.size(); ++i) _shapes[i]->_index = int(i);
    if (PhysicsWorld* w = get_world()) w->remove_shape(_body, index);
    shape->_body = nullptr;
    shape->_index = -1;
}

CollisionObject3D* collider_of(ObjectId owner) { return NodeRef<CollisionObject3D>::from_id(owner).get(); }

}  // namespace engine
