#pragma once
// MultiMeshInstance3D: draws a MultiMesh in one instanced call. Its bounds are the set's bounds
// (custom box or the instances), so a holder at the origin with far instances culls correctly.
#include <memory>

#include "engine/render/geometry_instance_3d.h"
#include "engine/render/multimesh.h"

namespace engine {

class MultiMeshInstance3D : public GeometryInstance3D {
public:
    MultiMeshInstance3D() = default;
    explicit MultiMeshInstance3D(std::string name) : GeometryInstance3D(std::move(name)) {}
    const char* get_class() const override { return "MultiMeshInstance3D"; }

    std::shared_ptr<MultiMesh> multimesh;

    // The material of surface i: the node's override, else the mesh surface's own.
    std::shared_ptr<Material> get_active_material(int surface) const;
    AABB get_aabb() const override { return multimesh ? multimesh->get_aabb() : AABB(); }
    const Mesh* get_render_mesh() const override { return multimesh ? multimesh->mesh.get() : nullptr; }
    const MultiMesh* get_render_multimesh() const override { return multimesh.get(); }
    std::shared_ptr<Material> get_render_material(int surface) const override { return get_active_material(surface); }
};

}  // namespace engine
