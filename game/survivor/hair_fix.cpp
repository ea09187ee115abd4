/*
 * Walks the mesh instances below a node and swaps the material of hair surfaces through
 * per-surface overrides. Each source material is copied once into a process-wide map, and later
 * surfaces with that source reuse the copy. Hiding bypasses the map and puts one shared shader
 * material on the surfaces instead.
 */
#include "game/survivor/hair_fix.h"

#include <string>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/shader.h"
#include "engine/scene/node.h"

namespace game {

namespace {

// Collapses every vertex to one point far below the world, so the surface never covers a pixel
// in any pass.
constexpr const char* HIDDEN_SHADER = R"(render_mode unshaded, cull_disabled, shadows_disabled, world_vertex_coords;
void vertex() { VERTEX = vec3(0.0, -1.0e7, 0.0); }
void fragment() { ALBEDO = vec3(0.0); }
)";

}  // namespace

std::map<const engine::Material*, HairFix::Fixed>& HairFix::_cache() {
    static std::map<const engine::Material*, Fixed> cache;
    return cache;
}

std::shared_ptr<engine::Material> HairFix::_hidden() {
    static std::shared_ptr<engine::ShaderMaterial> hidden = [] {
        auto m = std::make_shared<engine::ShaderMaterial>();
        m->shader = std::make_shared<engine::Shader>();
        m->shader->set_code(HIDDEN_SHADER);
        m->name = "hidden";
        return m;
    }();
    return hidden;
}

// The length test comes first because size() - 4 would wrap on a shorter name and compare would
// then throw. "long_hair" and plain "hair" match, "Hair" does not.
bool HairFix::is_hair(const std::string& n) { return n.size() >= 4 && n.compare(n.size() - 4, 4, "hair") == 0; }

void HairFix::apply(engine::Node* root, bool hide_short) {
    if (!root) return;
    root->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* m) {
        if (!m->mesh) return;
        for (int i = 0; i < m->mesh->get_surface_count(); ++i) {
            const std::shared_ptr<engine::Material> active = m->get_active_material(i);
            // The cast also yields null for an empty slot, so one test drops surfaces without a
            // material and those of another material type.
            auto* src = dynamic_cast<engine::StandardMaterial*>(active.get());
            if (!src || !is_hair(src->name)) continue;
            if (hide_short) {
                m->set_surface_override_material(i, _hidden());
                continue;
            }
            // operator[] adds an empty entry the first time a material is met, so a null copy
            // means it still has to be built.
            Fixed& fixed = _cache()[src];
            if (!fixed.copy) {
                fixed.source = active;  // kept, so its address is never another material's
                fixed.copy = src->duplicate_standard();
                auto& slot = fixed.copy;
                slot->roughness = 0.38f;
                slot->metallic_specular = 0.65f;
                slot->alpha_scissor_threshold = 0.42f;
                slot->cull_mode = engine::CullMode::Disabled;
            }
            m->set_surface_override_material(i, fixed.copy);
        }
    });
}

}  // namespace game
