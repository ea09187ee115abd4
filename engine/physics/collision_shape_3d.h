#pragma once
// CollisionShape3D: one shape of the CollisionObject3D that is its parent, placed by the node's own
// transform relative to that body. The placement is read when the shape enters the tree and on
// set_shape(); disabling is applied at the end of the frame.
#include <string>

#include "engine/physics/physics_types.h"
#include "engine/scene/node_3d.h"

namespace engine {

class CollisionObject3D;

class CollisionShape3D : public Node3D {
public:
    explicit CollisionShape3D(ShapeDesc shape = ShapeDesc::box(Vector3(0.5f)), std::string name = "CollisionShape3D")
        : Node3D(std::move(name)), _shape(std::move(shape)) {}
    const char* get_class() const override { return "CollisionShape3D"; }

    void set_shape(ShapeDesc shape);  // also re-reads the node's placement
    const ShapeDesc& get_shape() const { return _shape; }
    void set_disabled(bool disabled);
    bool is_disabled() const { return _disabled; }
    int get_index() const { return _index; }  // within its body; -1 when not part of one

protected:
    void _on_tree_attach() override;
    void _on_tree_detach() override;

private:
    friend class CollisionObject3D;
    ShapeDesc _shape;
    bool _disabled = false;
    CollisionObject3D* _body = nullptr;  // the parent that holds this shape, while both are in the tree
    int _index = -1;
};

}  // namespace engine
