/*
 * Places one box-projected reflection probe around the district and re-arms its capture, and
 * builds flat dark skirts that fade out around object footprints. The build ends by calling the
 * recapture, which takes the height from the current water level and can be called again later; it
 * finds the probe through the main node's reference and does nothing without one. The skirts of
 * one call share a single mesh, and every call uses the one material cached on the main node.
 */
#include "game/scavenge/reflections.h"

#include "engine/core/os.h"
#include "engine/core/rng.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/reflection_probe.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/view_settings.h"

namespace game {

using engine::Vector3;

namespace {
constexpr float PROBE_W = 240.0f, PROBE_H = 70.0f;  // m, the probe's box
// m above the surface: clear of the 3 cm within which a level face shimmers through the one under it
constexpr float SKIRT_LIFT = 0.032f;
}  // namespace

void _build_reflections(Main& m) {
    if (engine::OS::env_flag("NOPROBE")) return;
    auto probe = std::make_unique<engine::ReflectionProbe>("DistrictReflections");
    probe->size = {PROBE_W, PROBE_H, PROBE_W};
    probe->box_projection = true;
    probe->interior = false;
    probe->enable_shadows = false;
    probe->max_distance = 320.0f;
    probe->intensity = 1.0f;
    probe->ambient_from_probe = false;
    probe->cull_mask = 1u;  // render layer 1 only
    // The reference must be set before the recapture below, which looks the probe up through it.
    m.refl_probe = m.add_child(std::move(probe));
    recapture_reflections(m);
}

void recapture_reflections(Main& m) {
    auto* probe = dynamic_cast<engine::ReflectionProbe*>(m.refl_probe.get());
    if (!probe) return;
    const bool low = view_settings().low;
    probe->set_visible(!low);
    // At LOW the probe keeps its last place and size, so it takes another call after leaving LOW
    // to show it and bring it up to the present water level.
    if (low) return;
    const double level = m.day ? m.day->level : DayCycle::BASE_LEVEL;
    // Two metres over the water: level 6 puts the probe at y = 8. Without a day cycle the base
    // level stands in.
    probe->set_position({0.0f, float(level) + 2.0f, 10.0f});
    // A slightly different size each time makes the on-demand probe capture once more.
    probe->size = {PROBE_W, PROBE_H + float(engine::global_rng().randf_range(0.0, 0.01)), PROBE_W};
    probe->request_capture();
}

std::shared_ptr<engine::Material> _ao_mat(Main& m) {
    if (m._ao_material) return m._ao_material;
    auto mat = std::make_shared<engine::StandardMaterial>();
    mat->shading_mode = engine::ShadingMode::Unshaded;
    mat->vertex_color_use_as_albedo = true;
    mat->transparency = engine::Transparency::Alpha;
    mat->albedo_color = engine::Color(0.0f, 0.0f, 0.0f, 1.0f);  // black: the vertex alpha darkens
    mat->cull_mode = engine::CullMode::Disabled;
    // Skirts write no depth, so these transparent strips do not hide what is drawn after them.
    mat->depth_draw_mode = engine::DepthDrawMode::Disabled;
    mat->render_priority = -1;
    m._ao_material = mat;
    return mat;
}

// Each footprint becomes four strips, one per side, running from the rectangle's edge to a copy
// pushed out by the width. A 2 by 1 m footprint with width 0.3 and fade 0.25 has inner corners at
// x = ±1, z = ±0.5 with alpha 0.75, and outer ones at ±1.3, ±0.8 with alpha 0.
engine::MeshInstance3D* _ao_rings(Main& m, const std::vector<SkirtEntry>& entries, engine::Node* parent) {
    engine::SurfaceArrays a;
    const Vector3 up(0.0f, 1.0f, 0.0f);
    for (const SkirtEntry& e : entries) {
        const float y = e.centre.y + SKIRT_LIFT;
        const float hx = e.size.x * 0.5f, hz = e.size.y * 0.5f, w = e.width;
        // The rectangle's corners counter-clockwise seen from above, and each one pushed out diagonally.
        const Vector3 in[4] = {{e.centre.x - hx, y, e.centre.z - hz}, {e.centre.x - hx, y, e.centre.z + hz},
                               {e.centre.x + hx, y, e.centre.z + hz}, {e.centre.x + hx, y, e.centre.z - hz}};
        const Vector3 out[4] = {in[0] + Vector3(-w, 0.0f, -w), in[1] + Vector3(-w, 0.0f, w), in[2] + Vector3(w, 0.0f, w),
                                in[3] + Vector3(w, 0.0f, -w)};
        const engine::Color inner(1.0f, 1.0f, 1.0f, 1.0f - e.fade), outer(1.0f, 1.0f, 1.0f, 0.0f);
        for (int s = 0; s < 4; ++s) {
            const int t = (s + 1) % 4;
            // Indices count from the vertices already stored, as all entries go into the same
            // arrays; strips share no vertices, so an entry adds 16 vertices and 24 indices.
            const uint32_t base = uint32_t(a.positions.size());
            for (const auto& [p, c] : {std::pair{in[s], inner}, std::pair{in[t], inner}, std::pair{out[t], outer}, std::pair{out[s], outer}}) {
                a.positions.push_back(p);
                a.normals.push_back(up);
                a.colors.push_back(c);
            }
            a.indices.insert(a.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        }
    }
    auto node = std::make_unique<engine::MeshInstance3D>("GroundSkirts");
    // With no entries the node is still added and returned, only without a mesh.
    if (!a.positions.empty()) {
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->add_surface(std::move(a));
        node->mesh = mesh;
    }
    node->material_override = _ao_mat(m);
    node->cast_shadow = engine::ShadowCasting::Off;
    return (parent ? parent : static_cast<engine::Node*>(&m))->add_child(std::move(node));
}

}  // namespace game
