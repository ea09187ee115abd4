#pragma once
// GeometryInstance3D: the base of every drawable node (meshes, multimeshes, and later 3D text
// and particles). It carries what the renderer needs beyond the geometry itself: the material
// override and overlay, shadow casting, render layers, the visibility range and per-instance
// shader values.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/render/aabb.h"
#include "engine/render/material.h"
#include "engine/render/render_registry.h"
#include "engine/render/visibility.h"
#include "engine/scene/node_3d.h"

namespace engine {

class Mesh;
class MultiMesh;

enum class ShadowCasting : uint8_t {
    Off,
    On,
    DoubleSided,  // casts from both faces (thin walls, leaves)
    ShadowsOnly,  // casts but is not drawn (shadow proxies)
};

class GeometryInstance3D : public Node3D {
public:
    GeometryInstance3D() = default;
    explicit GeometryInstance3D(std::string name) : Node3D(std::move(name)) {}
    ~GeometryInstance3D() override;

    const char* get_class() const override { return "GeometryInstance3D"; }

    // Draws every surface with this material, above the surface overrides and the mesh's own.
    std::shared_ptr<Material> material_override;
    // An extra pass drawn over every surface after its material.
    std::shared_ptr<Material> material_overlay;
    ShadowCasting cast_shadow = ShadowCasting::On;
    uint32_t layers = 1;  // drawn by cameras whose cull mask shares a bit
    VisibilityRange visibility_range;
    float extra_cull_margin = 0.0f;  // metres added around the bounds for culling only

    // Per-instance shader values ("instance uniform" in a shader); readable back.
    void set_instance_shader_parameter(const std::string& name, ShaderValue value);
    const ShaderValue& get_instance_shader_parameter(const std::string& name) const;
    const std::map<std::string, ShaderValue>& get_instance_shader_parameters() const { return _instance_params; }

    // Local bounds of what is drawn.
    virtual AABB get_aabb() const { return {}; }
    // What the renderer draws: the mesh (and the multimesh for instanced drawables) and the
    // material of each surface, overrides applied.
    virtual const Mesh* get_render_mesh() const { return nullptr; }
    virtual const MultiMesh* get_render_multimesh() const { return nullptr; }
    virtual std::shared_ptr<Material> get_render_material(int /*surface*/) const { return material_override; }
    // The render list's word on this frame: `_about_to_draw` when a pass will draw it (in view, or
    // casting a shadow), `_left_out` when every pass culled it. A drawable whose per-frame writes
    // only matter to a picture (particles) may put them off while it is left out.
    virtual void _about_to_draw() {}
    virtual void _left_out() {}
    // Bounds in world space (through the global transform, shear and mirroring included); kept
    // until the node moves or its local bounds change.
    AABB get_world_aabb() const;
    // True when the layer is set (1-based layer numbers, 1..32).
    bool get_layer_mask_value(int layer) const { return layer >= 1 && layer <= 32 && (layers >> (layer - 1)) & 1u; }
    void set_layer_mask_value(int layer, bool on);
    // The SubViewport whose world this belongs to (null: the main view); set on entering a tree.
    const SubViewport* get_world_owner() const { return _world; }

protected:
    void _on_tree_attach() override;
    void _on_tree_detach() override;

private:
    std::map<std::string, ShaderValue> _instance_params;
    size_t _registry_slot = NodeRegistry<GeometryInstance3D>::NONE;
    const SubViewport* _world = nullptr;
    mutable AABB _world_box;
    mutable AABB _world_box_local;
    mutable uint32_t _world_box_serial = 0;  // the global transform's serial it was made at (0: none)
};

// World bounds of every visible drawable at or under `root` (icon framing, size checks); the
// empty box when there is none.
AABB visual_aabb_of(Node* root);

}  // namespace engine
