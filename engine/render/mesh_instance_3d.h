#pragma once
// MeshInstance3D: draws a mesh. The material of surface i is, highest first: the node's
// material_override, the node's surface override i, the mesh surface's own material
// (get_active_material answers which one draws).
#include <memory>
#include <vector>

#include "engine/render/geometry_instance_3d.h"
#include "engine/render/mesh.h"

namespace engine {

class MeshInstance3D : public GeometryInstance3D {
public:
    MeshInstance3D() = default;
    explicit MeshInstance3D(std::string name) : GeometryInstance3D(std::move(name)) {}
    const char* get_class() const override { return "MeshInstance3D"; }

    std::shared_ptr<Mesh> mesh;

    // Out-of-range surfaces are ignored on write and read null.
    void set_surface_override_material(int surface, std::shared_ptr<Material> material);
    std::shared_ptr<Material> get_surface_override_material(int surface) const;
    int get_surface_override_material_count() const { return mesh ? mesh->get_surface_count() : 0; }
    std::shared_ptr<Material> get_active_material(int surface) const;

    // Skinning: bone matrices (model space, bind pose removed) written by a skeleton each frame;
    // empty when the mesh is not skinned.
    std::vector<glm::mat4> bone_matrices;

    // Blend shape weights by the mesh's shape index (blended on the CPU; also headless).
    std::vector<float> blend_shape_weights;
    void set_blend_shape_value(int shape, float weight);
    float get_blend_shape_value(int shape) const;
    int find_blend_shape_by_name(const std::string& shape_name) const { return mesh ? mesh->find_blend_shape(shape_name) : -1; }
    bool has_active_blend_shapes() const;
    // The arrays of a surface as drawn now (base arrays when no shape is active).
    SurfaceArrays get_blended_arrays(int surface) const;

    AABB get_aabb() const override { return mesh ? mesh->get_aabb() : AABB(); }
    const Mesh* get_render_mesh() const override { return mesh.get(); }
    std::shared_ptr<Material> get_render_material(int surface) const override { return get_active_material(surface); }

private:
    std::vector<std::shared_ptr<Material>> _surface_overrides;
};

}  // namespace engine
