/*
 * Steps the tree's collision world after pushing moved nodes into it, and merges flush requests
 * into one deferred call.
 */
#include "engine/physics/physics_space.h"

#include "engine/physics/collision_object_3d.h"
#include "engine/scene/scene_tree.h"

namespace engine {

PhysicsSpace* PhysicsSpace::of(const Node* node) {
    const SceneTree* tree = node ? node->get_tree() : nullptr;
    return tree ? tree->get_service<PhysicsSpace>() : nullptr;
}

void PhysicsSpace::sync_transforms() {
    for (CollisionObject3D* body : _bodies) body->sync_transform();
}

void PhysicsSpace::_physics_process(double delta) {
    sync_transforms();
    world.step(delta);
}

void PhysicsSpace::queue_flush() {
    SceneTree* tree = get_tree();
    if (!tree) {
        // Without a tree there is nothing to defer to, so the changes apply at once.
        world.flush();
        return;
    }
    if (_flush_queued) return;
    _flush_queued = true;
    tree->call_deferred(this, [this] {
        _flush_queued = false;
        world.flush();
    });
}

}  // namespace engine
