#pragma once
// PhysicsSpace: the tree's collision world as a service node. Body nodes find it through their tree
// and make their bodies in it; it steps the world once per fixed step, before the scene's own
// _physics_process, after pushing the transforms of body nodes that were moved since the last step.
//
//   tree.add_service(std::make_unique<PhysicsSpace>());
//   PhysicsSpace* space = PhysicsSpace::of(node);       // null when the tree has none
//   RayHit hit = space->world.intersect_ray(from, to, {.mask = 1});
//   if (auto* body = collider_of(hit.owner)) ...         // the body node that was hit
//
// Enabling and disabling shapes or bodies takes effect at the end of the frame in which it was asked
// (or, for a change made during a step, at the start of the next step, whichever comes first).
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/scene/node.h"

namespace engine {

class CollisionObject3D;

class PhysicsSpace : public Node {
public:
    PhysicsSpace() : Node("PhysicsSpace") {}
    const char* get_class() const override { return "PhysicsSpace"; }

    PhysicsWorld world;

    // The space of the tree that `node` is in, or null (no tree, or no space service in it).
    static PhysicsSpace* of(const Node* node);

    void _physics_process(double delta) override;

    // Applies pending enable/disable changes at the end of this frame (once, however often asked).
    void queue_flush();
    // Pushes every registered body node's global transform to its body, where it changed.
    void sync_transforms();

private:
    friend class CollisionObject3D;
    std::vector<CollisionObject3D*> _bodies;  // registered while inside the tree
    bool _flush_queued = false;
};

}  // namespace engine
