#include "game/city/rain.h"

#include <algorithm>
#include <cmath>

#include "engine/render/image_gen.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/particles.h"
#include "engine/render/primitives.h"
#include "engine/render/texture.h"
#include "game/frame/main_node.h"
#include "game/survivor/camera_rig.h"

namespace game {

namespace {

constexpr engine::Color RAIN_COLOUR{0.80f, 0.83f, 0.86f, 0.16f};

engine::StandardMaterial* rain_material(Main& m) {
    engine::Particles3D* rain = m.rain.get();
    return rain ? dynamic_cast<engine::StandardMaterial*>(rain->material_override.get()) : nullptr;
}

}  // namespace

std::shared_ptr<engine::Texture> _soft_dot() {
    const engine::Gradient g{{0.0f, {1, 1, 1, 1}}, {1.0f, {1, 1, 1, 0}}};
    return engine::Texture::from_image(engine::make_radial_gradient(64, 64, g, {0.5f, 0.5f}, 0.5f));
}

void _build_rain(Main& m) {
    if (!m.rig || m.rain.get()) return;
    auto node = std::make_unique<engine::Particles3D>("Rain");
    engine::Particles3D* r = node.get();
    r->layers = 1u << 1;  // layer 2: the reflection capture leaves it out
    r->set_amount(2400);
    r->lifetime = 1.1f;
    r->preprocess = 1.1f;
    r->local_coords = false;
    r->visibility_aabb = engine::AABB({-20.0f, -25.0f, -20.0f}, {40.0f, 40.0f, 40.0f});
    r->emission_shape = engine::EmissionShape::Box;
    r->emission_box_extents = {16.0f, 1.0f, 16.0f};
    r->direction = {0.08f, -1.0f, 0.03f};
    r->spread = 2.0f;
    r->initial_velocity_min = 16.0f;
    r->initial_velocity_max = 19.0f;
    r->gravity = engine::Vector3(0.0f);
    engine::PlaneParams quad;
    quad.size = {0.012f, 0.6f};
    quad.orientation = engine::PlaneOrientation::FaceZ;
    r->draw_mesh = engine::PlaneMesh::make(quad);
    auto mat = std::make_shared<engine::StandardMaterial>();
    mat->transparency = engine::Transparency::Alpha;
    mat->shading_mode = engine::ShadingMode::Unshaded;
    mat->billboard_mode = engine::BillboardMode::FixedY;
    mat->billboard_keep_scale = true;
    mat->albedo_color = RAIN_COLOUR;
    mat->disable_receive_shadows = true;
    mat->distance_fade_mode = engine::DistanceFadeMode::PixelAlpha;
    mat->distance_fade_min_distance = 2.0f;
    mat->distance_fade_max_distance = 7.0f;
    r->material_override = mat;
    r->cast_shadow = engine::ShadowCasting::Off;
    r->set_position({0.0f, 9.0f, 0.0f});
    m.rain = m.rig->add_child(std::move(node));
}

float rain_lum(float sun_energy) {
    const float lum = std::clamp(sun_energy / 0.45f, 0.12f, 1.0f);
    return std::round(lum / 0.02f) * 0.02f;
}

void _rain_tint(Main& m) {
    engine::StandardMaterial* mat = rain_material(m);
    engine::DirectionalLight3D* sun = m.sun.get();
    if (!mat || !sun) return;
    const float lum = rain_lum(sun->energy);
    if (std::abs(mat->albedo_color.r - 0.8f * lum) < 1e-4f) return;
    mat->albedo_color = engine::Color(0.8f * lum, 0.83f * lum, 0.86f * lum, RAIN_COLOUR.a);
}

void register_rain() {
    Main::register_builder("_build_rain", [](Main& m, engine::Node*) {
        _build_rain(m);
        return Main::BuildResult{};
    });
    Main::register_routine("_rain_tint", [](Main& m, double) { _rain_tint(m); });
}

}  // namespace game
