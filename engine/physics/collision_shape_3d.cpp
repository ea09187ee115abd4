/*
 * Ties a shape node to its parent body: it joins on entering the tree, leaves on exit, and
 * forwards shape and disabled changes in between.
 */
#include "engine/physics/collision_shape_3d.h"

#include "engine/physics/collision_object_3d.h"
#include "engine/physics/physics_space.h"

namespace engine {

void CollisionShape3D::set_shape(ShapeDesc shape) {
    _shape = std::move(shape);
    if (_body) _body->_rebuild_shape(this);
}

void CollisionShape3D::set_disabled(bool disabled) {
    _disabled = disabled;
    if (!_body) return;
    if (PhysicsWorld* w = _body->get_world()) {
        w->set_shape_disabled(_body->get_body_id(), _index, disabled);
        if (PhysicsSpace* space = PhysicsSpace::of(this)) space->queue_flush();
    }
}

void CollisionShape3D::_on_tree_attach() {
    Node3D::_on_tree_attach();
    // Under another kind of parent _body stays null, and the setters merely store their values.
    if (auto* body = dynamic_cast<CollisionObject3D*>(get_parent())) body->_attach_shape(this);
}

void CollisionShape3D::_on_tree_detach() {
    if (_body) _body->_detach_shape(this);
    Node3D::_on_tree_detach();
}

}  // namespace engine
