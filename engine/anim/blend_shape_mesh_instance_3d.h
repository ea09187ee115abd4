#pragma once
// Blend shapes (morph targets) blended on the CPU.
//
// BlendShapeData holds a mesh's shapes: names and, per surface and shape, position and normal
// offsets for every vertex. It is shared by every instance of a model, as the base mesh is.
// BlendShapeMeshInstance3D draws the base mesh while every weight is 0, and otherwise a private
// mesh whose positions and normals are base + sum(weight * offset), rebuilt when a weight or the
// base mesh changed (at the frame's post-process stage, or by update_blend()). Materials stay
// the base mesh's own, so a material change reaches blended instances too.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"

namespace engine {

struct BlendShapeData {
    struct SurfaceShapes {
        // [shape][vertex]; an empty list means the shape does not move that attribute.
        std::vector<std::vector<Vector3>> positions;
        std::vector<std::vector<Vector3>> normals;
    };
    std::vector<std::string> names;
    std::vector<SurfaceShapes> surfaces;  // index = surface of the base mesh

    int get_count() const { return int(names.size()); }
    int find(std::string_view name) const;
};

class BlendShapeMeshInstance3D : public MeshInstance3D {
public:
    BlendShapeMeshInstance3D() = default;
    explicit BlendShapeMeshInstance3D(std::string name) : MeshInstance3D(std::move(name)) {}
    const char* get_class() const override { return "BlendShapeMeshInstance3D"; }

    // Sets the shared mesh and its shapes; every weight starts at 0.
    void set_base(std::shared_ptr<Mesh> base, std::shared_ptr<BlendShapeData> shapes);
    const std::shared_ptr<Mesh>& get_base_mesh() const { return _base; }
    const std::shared_ptr<BlendShapeData>& get_blend_shapes() const { return _shapes; }

    int get_blend_shape_count() const { return _shapes ? _shapes->get_count() : 0; }
    int find_blend_shape_by_name(std::string_view name) const { return _shapes ? _shapes->find(name) : -1; }
    // Out-of-range indices are ignored and read 0.
    void set_blend_shape_value(int index, float weight);
    float get_blend_shape_value(int index) const;
    // Applies the weights to the drawn mesh now.
    void update_blend();

protected:
    void _on_tree_attach() override;
    void _on_tree_detach() override;

private:
    std::shared_ptr<Mesh> _base;
    std::shared_ptr<BlendShapeData> _shapes;
    std::shared_ptr<Mesh> _blended;
    std::vector<float> _weights;
    uint32_t _base_version = 0;
    bool _dirty = false;
    SceneTree::HookId _hook = 0;
};

}  // namespace engine
