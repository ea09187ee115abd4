#pragma once
// CollisionObject3D: a node that owns a body in the tree's PhysicsSpace, made of its CollisionShape3D
// children (in the order they entered the tree). The body exists while the node is inside a tree that
// has a space; it is placed at the node's global transform, whose scale scales the shapes (uniform
// scale for spheres and capsules).
//
// Moving the node moves the body at the start of the next physics step, or at once with
// sync_transform(); a shape joining the body also takes the node's current place first, so a body
// built and placed in one go is seen where it stands by the very next query. Layers, masks and exceptions apply at once; set_collision_enabled at the end of
// the frame.
#include <string>
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/scene/node_3d.h"

namespace engine {

class CollisionShape3D;
class PhysicsSpace;

class CollisionObject3D : public Node3D {
public:
    explicit CollisionObject3D(BodyType type, std::string name = "CollisionObject3D");
    ~CollisionObject3D() override;
    const char* get_class() const override { return "CollisionObject3D"; }

    void set_collision_layer(uint32_t layer);
    uint32_t get_collision_layer() const { return _layer; }
    void set_collision_mask(uint32_t mask);
    uint32_t get_collision_mask() const { return _mask; }
    void set_collision_enabled(bool enabled);  // the whole body; applied at the end of the frame
    bool is_collision_enabled() const { return _enabled; }

    // This body and `other` ignore each other (kept while both live, also across re-entering).
    void add_collision_exception_with(CollisionObject3D* other);
    void remove_collision_exception_with(CollisionObject3D* other);

    BodyType get_body_type() const { return _type; }
    BodyId get_body_id() const { return _body; }  // null outside a tree with a space
    PhysicsWorld* get_world() const;              // null likewise
    int get_shape_count() const { return int(_shapes.size()); }
    CollisionShape3D* get_shape_owner(int index) const;

    // Pushes the node's global transform to the body now, when it changed since the last push.
    void sync_transform();

protected:
    void _on_tree_attach() override;
    void _on_tree_detach() override;
    // Places the node where its body was moved to (a character after its move) without a push back.
    void _pull_transform();

private:
    friend class CollisionShape3D;

    BodyType _type;
    uint32_t _layer = 1;
    uint32_t _mask = 1;
    bool _enabled = true;
    NodeRef<PhysicsSpace> _space;
    BodyId _body{};
    Transform3D _pushed;
    Vector3 _scale{1.0f};  // the global scale the shapes were built with
    std::vector<CollisionShape3D*> _shapes;  // index order; each removes itself when it leaves
    std::vector<NodeRef<CollisionObject3D>> _exceptions;

    void _attach_shape(CollisionShape3D* shape);
    Transform3D _shape_local(const CollisionShape3D* shape) const;  // with the body's scale baked in
    void _rebuild_shape(CollisionShape3D* shape);
    void _detach_shape(CollisionShape3D* shape);
    void _apply_exceptions();
};

// The body node a query hit (RayHit::owner, SweepHit::owner, OverlapHit::owner), or null when it has
// been freed or the body has no node.
CollisionObject3D* collider_of(ObjectId owner);

class StaticBody3D : public CollisionObject3D {
public:
    explicit StaticBody3D(std::string name = "StaticBody3D") : CollisionObject3D(BodyType::STATIC, std::move(name)) {}
    const char* get_class() const override { return "StaticBody3D"; }
};

// A body moved by code every step (floated props, collapsing buildings). Characters standing on it
// are carried by its motion. Drawn interpolated between steps.
class AnimatableBody3D : public CollisionObject3D {
public:
    explicit AnimatableBody3D(std::string name = "AnimatableBody3D")
        : CollisionObject3D(BodyType::KINEMATIC, std::move(name)) {}
    const char* get_class() const override { return "AnimatableBody3D"; }
};

}  // namespace engine
