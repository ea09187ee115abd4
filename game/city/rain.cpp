/*
 * Makes the rain and smoke emitters once, then steers them from routines registered with `Main`.
 * The handles `m.rain` and `m.smoke` are the state shared between building and steering; each
 * routine tests them first, so it may run before the emitters exist. The tint follows the sun's
 * energy, while emission, slant and drift follow the values in `Threats`.
 */
#include "game/city/rain.h"

#include <algorithm>
#include <cmath>

#include "engine/render/image_gen.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/particles.h"
#include "engine/render/primitives.h"
#include "engine/render/texture.h"
#include "game/city/fx_kit.h"
#include "game/frame/main_node.h"
#include "game/frame/view_settings.h"
#include "game/survivor/camera_rig.h"
#include "game/threats/threats.h"

namespace game {

namespace {

// The colour at full light. `_rain_tint` multiplies the same three factors by the light level, so
// a change here must be made there too; the alpha is read from here.
constexpr engine::Color RAIN_COLOUR{0.80f, 0.83f, 0.86f, 0.16f};

// Null without an emitter, or when its override is another kind of material; `_rain_tint` then
// does nothing.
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
    // One whole lifetime is run ahead, so the rain starts with drops at every height instead of a
    // front coming down from the emitter.
    r->preprocess = 1.1f;
    r->local_coords = false;
    // Given as corner and size: 20 m to each side, from 25 m below the emitter to 15 m above. A
    // drop falls at most 19 × 1.1 = 20.9 m, which stays inside.
    r->visibility_aabb = engine::AABB({-20.0f, -25.0f, -20.0f}, {40.0f, 40.0f, 40.0f});
    r->emission_shape = engine::EmissionShape::Box;
    r->emission_box_extents = {16.0f, 1.0f, 16.0f};
    r->direction = {0.08f, -1.0f, 0.03f};
    r->spread = 2.0f;
    r->initial_velocity_min = 16.0f;
    r->initial_velocity_max = 19.0f;
    // Without gravity the drops keep their starting speed and direction, so the slant is set by
    // `direction` alone.
    r->gravity = engine::Vector3(0.0f);
    r->align_y_to_velocity = true;  // the streaks lean with the wind they fall along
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

// An energy of 0.3 gives 0.667, snapped to 0.66. Zero stays at the 0.12 floor, so the streaks
// never go black, and 0.45 or more gives 1. Snapping lets small changes of the sun pass without a
// new colour.
float rain_lum(float sun_energy) {
    const float lum = std::clamp(sun_energy / 0.45f, 0.12f, 1.0f);
    return std::round(lum / 0.02f) * 0.02f;
}

void _rain_tint(Main& m) {
    engine::StandardMaterial* mat = rain_material(m);
    engine::DirectionalLight3D* sun = m.sun.get();
    if (!mat || !sun) return;
    const float lum = rain_lum(sun->energy);
    // Red stands for all three channels, as they scale together. One step of 0.02 moves it by
    // 0.016, far more than this tolerance.
    if (std::abs(mat->albedo_color.r - 0.8f * lum) < 1e-4f) return;
    mat->albedo_color = engine::Color(0.8f * lum, 0.83f * lum, 0.86f * lum, RAIN_COLOUR.a);
}

void _build_smoke(Main& m, const engine::Vector3& pos, engine::Node3D* parent) {
    if (!parent || m.smoke.get()) return;
    auto node = std::make_unique<engine::Particles3D>("CampSmoke");
    engine::Particles3D* s = node.get();
    s->set_amount(24);
    s->lifetime = 5.0f;
    s->direction = {0.15f, 1.0f, 0.0f};
    s->spread = 10.0f;
    s->initial_velocity_min = 0.4f;
    s->initial_velocity_max = 0.7f;
    s->gravity = {0.12f, 0.05f, 0.0f};
    s->scale_min = 0.6f;
    s->scale_max = 1.2f;
    // Puffs grow from 0.3 to 1.6 times their size as they age. The ramp below fades them in over
    // the first 15 % of life, 0.75 s of 5, and out again by the end, so none pops in or out.
    s->scale_curve.add(0.0f, 0.3f);
    s->scale_curve.add(1.0f, 1.6f);
    s->color_ramp.add(0.0f, {0.35f, 0.34f, 0.33f, 0.0f});
    s->color_ramp.add(0.15f, {0.38f, 0.37f, 0.36f, 0.35f});
    s->color_ramp.add(1.0f, {0.5f, 0.5f, 0.5f, 0.0f});
    auto mat = particle_material(_soft_dot());
    mat->shading_mode = engine::ShadingMode::PerPixel;  // the puffs take the light of the hour
    mat->roughness = 1.0f;
    mat->metallic_specular = 0.0f;
    s->draw_mesh = particle_quad({0.9f, 0.9f}, mat);
    s->cast_shadow = engine::ShadowCasting::Off;
    s->set_position(pos);
    m.smoke = parent->add_child(std::move(node));
}

void _weather_fx(Main& m, double delta) {
    Threats* th = m.threats;
    if (!th || !m.built) return;
    // Without a rig the camera counts as outdoors.
    const double indoor = m.rig ? m.rig->indoor_k : 0.0;
    engine::Particles3D* rain = m.rain.get();
    if (rain) {
        // Strength reaches its full share at `DRIZZLE` already; heavier rain adds no drops here.
        // Half of `DRIZZLE` with `indoor` at 0.5 gives 0.5 × 0.5 = 0.25 of the drops.
        rain->amount_ratio = float(std::clamp(th->rain_k / Threats::DRIZZLE, 0.02, 1.0) * (1.0 - indoor));
        rain->emitting = th->rain_k > 0.02 && indoor < 0.95;
        rain->speed_scale = float(1.0 + 0.6 * th->_storm_k());
    }
    th->_fx_t -= delta;
    if (th->_fx_t > 0.0) return;
    // Set afresh and not added to, so a long frame leads to one update and not to several in a
    // row.
    th->_fx_t = 0.2;
    const engine::Vector2 w = th->wind_dir2 * float(th->wind_str);
    // Full wind along x gives (0.34, -1, 0), a lean of about 19 degrees.
    if (rain) rain->direction = {w.x * 0.34f, -1.0f, w.y * 0.34f};
    if (engine::Particles3D* smoke = m.smoke.get()) smoke->gravity = {w.x * 0.45f, 0.05f, w.y * 0.45f};
}

void _apply_quality_world(Main& m) {
    const ViewSettings& v = view_settings();
    if (engine::Particles3D* rain = m.rain.get()) {
        if (rain->get_amount() != v.rain_drops) rain->set_amount(v.rain_drops);
    }
    if (engine::MultiMeshInstance3D* f = m.flotsam.get()) f->set_visible(!v.low);
    // Comes after the flotsam is switched, so the new capture is taken with its present
    // visibility.
    m._routine(MainRoutine::RecaptureReflections);  // hidden at LOW, shown and captured again otherwise
}

// `_weather_fx` is registered directly because it needs the frame time for its 0.2 s timer; the
// other two are wrapped to drop it.
void register_rain() {
    Main::register_builder("_build_rain", [](Main& m, engine::Node*) {
        _build_rain(m);
        return Main::BuildResult{};
    });
    Main::register_routine(MainRoutine::RainTint, [](Main& m, double) { _rain_tint(m); });
    Main::register_routine(MainRoutine::WeatherFx, _weather_fx);
    Main::register_routine(MainRoutine::ApplyQualityWorld, [](Main& m, double) { _apply_quality_world(m); });
}

}  // namespace game
