/*
 * Finds the height of a waypoint and keeps one beacon node standing there. `place` creates the
 * beacon on its first call and afterwards only shows, hides or moves it. The height is worked out
 * from the roofs and water of that moment, so it stays as it is until `place` runs again.
 */
#include "game/ui/waypoint.h"

#include <algorithm>

#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "game/city/town_data.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"

namespace game::waypoint {

namespace {

std::unique_ptr<engine::Node3D> make_beacon() {
    auto beacon = std::make_unique<engine::Node3D>();
    beacon->set_name("WaypointBeacon");
    auto column = std::make_unique<engine::MeshInstance3D>();
    column->set_name("Column");
    engine::CylinderParams p;
    p.top_radius = p.bottom_radius = BEACON_RADIUS;
    p.height = static_cast<float>(BEACON_HEIGHT);
    p.radial_segments = 12;
    p.cap_top = p.cap_bottom = false;
    column->mesh = engine::CylinderMesh::make(p);
    auto mat = std::make_shared<engine::StandardMaterial>();
    // Unshaded and free of fog, the column keeps its colour at night and in haze; additive
    // blending lets it brighten what lies behind it.
    mat->shading_mode = engine::ShadingMode::Unshaded;
    mat->transparency = engine::Transparency::Alpha;
    mat->blend_mode = engine::BlendMode::Add;
    // The tube has no caps, and with culling off its inner wall is drawn too, so it stays visible
    // from inside.
    mat->cull_mode = engine::CullMode::Disabled;
    mat->disable_fog = true;
    mat->albedo_color = engine::Color(0.95f, 0.62f, 0.25f, 0.28f);
    column->material_override = mat;
    column->cast_shadow = engine::ShadowCasting::Off;
    // The column stands from the base point up.
    column->set_position({0.0f, static_cast<float>(BEACON_HEIGHT / 2.0), 0.0f});
    beacon->add_child(std::move(column));
    return beacon;
}

}  // namespace

double height_at(float x, float z, double surface, std::span<const NearRoof> roofs) {
    double h = surface;
    for (const NearRoof& r : roofs) {
        // Edges count as inside, so a point on the border of two roofs gets the higher one.
        if (x >= r.rect.x && x <= r.rect.x + r.rect.w && z >= r.rect.z && z <= r.rect.z + r.rect.d) {
            h = std::max(h, static_cast<double>(r.h));
        }
    }
    return h;
}

void place(Main& m) {
    if (!m.waypoint_beacon) m.waypoint_beacon = m.add_child(make_beacon());
    m.waypoint_beacon->set_visible(m.waypoint_set);
    if (!m.waypoint_set) return;
    const double surface = m.day ? m.day->surface() : Main::WATER_Y;
    // Only x and z of the stored point matter; whatever y it came with is overwritten.
    m.waypoint.y = static_cast<float>(height_at(m.waypoint.x, m.waypoint.z, surface, m.near_roofs));
    m.waypoint_beacon->set_position(m.waypoint);
}

}  // namespace game::waypoint
