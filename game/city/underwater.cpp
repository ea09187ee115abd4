/*
 * Switches the view between the air and the flood, and keeps the water's colour in step with the
 * week and the weather. One builder makes the hidden environment, underside plane and wall; the
 * lamp, silt and shafts follow once a rig camera exists. Each update hands over the indoor factor
 * and works out the murk, then compares the camera with the local surface and flips visibility
 * only on a crossing. While submerged it goes on to refresh the shafts, the light and the loot
 * glints. The state between frames is kept on Main.
 */
#include "game/city/underwater.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/math.h"
#include "engine/core/rng.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/particles.h"
#include "engine/render/primitives.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/render/world_environment.h"
#include "engine/resource/resource_loader.h"
#include "game/city/environment_builder.h"
#include "game/city/fx_kit.h"
#include "game/city/looks.h"
#include "game/city/rain.h"
#include "game/city/wet_prints.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/services/quality.h"
#include "game/survivor/camera_rig.h"

namespace game {

using engine::Vector3;

namespace {

constexpr float PI = 3.14159265358979f;

float snap(float v, float step) { return std::round(v / step) * step; }

engine::Color mix(const engine::Color& a, const engine::Color& b, float k) {
    return {engine::lerp(a.r, b.r, k), engine::lerp(a.g, b.g, k), engine::lerp(a.b, b.b, k), engine::lerp(a.a, b.a, k)};
}

engine::ShaderMaterial* shader_mat(engine::GeometryInstance3D* g) {
    return g ? dynamic_cast<engine::ShaderMaterial*>(g->material_override.get()) : nullptr;
}

}  // namespace

// The sum can pass 1 and is held there: a full storm in a fresh surge gives 0.6 + 0.7 = 1.3, hence
// 1.
float water_churn(double storm, double surge_silt) { return float(std::clamp(0.6 * storm + 0.7 * surge_silt, 0.0, 1.0)); }

// Day 1 is the base and day 7 the far end; days outside hold the nearer one. Week and churn
// multiply: a calm day 4 gives 0.07 * 1.175 = 0.082, and day 7 in full churn 0.07 * 1.35 * 1.6 =
// 0.151.
float under_fog_density(int day, float churn) {
    const float wk = std::clamp(float(day - 1) / 6.0f, 0.0f, 1.0f);
    return 0.07f * (1.0f + 0.35f * wk) * (1.0f + 0.6f * churn);
}

// Zero up to a light level of 0.3, then linear: 0.65 gives 0.5 outdoors, which a full storm cuts
// to 0.15.
float shaft_strength(float lum, float indoor, float storm) {
    return std::clamp((lum - 0.3f) / 0.7f, 0.0f, 1.0f) * (1.0f - indoor) * (1.0f - 0.7f * storm);
}

void _build_underwater(Main& m) {
    if (m.env_under) return;
    auto e = std::make_shared<engine::Environment>();
    // The background is taken over as it stands now, so the main environment has to be built first
    // for the same sky to show from below.
    if (m.env) {
        e->background_mode = m.env->background_mode;
        e->sky_panorama = m.env->sky_panorama;
        e->sky_rotation = m.env->sky_rotation;
        e->sky_energy = m.env->sky_energy;
        e->background_color = m.env->background_color;
    }
    e->ambient_source = engine::AmbientSource::Color;
    e->ambient_color = {0.35f, 0.5f, 0.46f, 1.0f};
    e->ambient_energy = 1.0f;
    e->reflection_source = engine::ReflectionSource::None;
    e->tonemap = engine::ToneMapper::AgX;
    e->exposure = 1.0f;
    e->fog_enabled = true;
    // Density, fog colour, ambient energy and sky energy are starting values here; the updates
    // overwrite them, so a lasting change belongs in their formulas.
    e->fog_density = 0.07f;
    e->fog_height_density = 0.15f;
    e->fog_light_color = {0.11f, 0.2f, 0.18f, 1.0f};
    e->fog_sky_affect = 0.55f;
    e->adjustments_enabled = true;
    e->saturation = 0.75f;
    e->contrast = 1.05f;
    m.env_under = e;

    auto under = std::make_unique<engine::MeshInstance3D>("WaterUnder");
    under->mesh = flat_quad({900.0f, 900.0f});
    auto umat = std::make_shared<engine::ShaderMaterial>();
    umat->shader = shader_at(WATER_UNDER_SHADER);
    if (engine::ResourceLoader::exists("assets/fx/water/wave_under.png")) {
        umat->set_shader_parameter("wave_a", engine::ResourceLoader::load_as<engine::Texture>("assets/fx/water/wave_under.png"));
    }
    under->material_override = umat;
    under->cast_shadow = engine::ShadowCasting::Off;
    under->set_visible(false);
    under->set_physics_interpolation(false);
    m.water_under = m.add_child(std::move(under));

    engine::CylinderParams c;
    // At 41 m the wall stands inside the 45 m far plane, so it closes the view before the clipping
    // does.
    c.top_radius = c.bottom_radius = MURK_RADIUS;
    c.height = 80.0f;
    c.radial_segments = 24;
    c.rings = 1;
    c.cap_top = false;
    auto wall = std::make_unique<engine::MeshInstance3D>("MurkWall");
    wall->mesh = engine::CylinderMesh::make(c);
    auto wmat = std::make_shared<engine::StandardMaterial>();
    wmat->shading_mode = engine::ShadingMode::Unshaded;
    // The camera stands inside the cylinder, so its inner faces have to be drawn.
    wmat->cull_mode = engine::CullMode::Disabled;
    wmat->albedo_color = {0.05f, 0.09f, 0.08f, 1.0f};
    wall->material_override = wmat;
    wall->cast_shadow = engine::ShadowCasting::Off;
    wall->set_visible(false);
    wall->set_physics_interpolation(false);
    m.murk_wall = m.add_child(std::move(wall));
}

void _build_dive_fx(Main& m) {
    // The lamp stands for the whole set: silt and shafts are made in the same call. Without a
    // camera nothing is made, and the next update tries again.
    if (!m.rig || !m.rig->camera || m.dive_lamp.get()) return;
    engine::Camera3D* cam = m.rig->camera;
    auto lamp = std::make_unique<engine::SpotLight3D>("DiveLamp");
    lamp->set_position({0.2f, -0.15f, 0.0f});
    lamp->range = 14.0f;
    lamp->spot_angle = 34.0f;
    lamp->attenuation = 0.8f;
    lamp->energy = 4.0f;
    lamp->color = {1.0f, 0.93f, 0.8f, 1.0f};
    lamp->set_visible(false);
    m.dive_lamp = cam->add_child(std::move(lamp));

    auto silt = std::make_unique<engine::Particles3D>("Silt");
    engine::Particles3D* s = silt.get();
    s->set_amount(180);
    s->lifetime = 5.0f;
    // A whole lifetime is simulated in advance, so the cloud is full as soon as a dive restarts
    // it.
    s->preprocess = 5.0f;
    // Grains stay put in the world although the emitter hangs on the camera, so a moving camera
    // passes them.
    s->local_coords = false;
    s->visibility_aabb = engine::AABB({-8.0f, -8.0f, -8.0f}, {16.0f, 16.0f, 16.0f});
    s->emission_shape = engine::EmissionShape::Box;
    s->emission_box_extents = {5.0f, 3.0f, 5.0f};
    s->gravity = {0.0f, -0.02f, 0.0f};
    s->direction = {0.0f, 1.0f, 0.0f};
    s->spread = 180.0f;
    s->initial_velocity_min = 0.02f;
    s->initial_velocity_max = 0.08f;
    s->draw_mesh = particle_quad({0.025f, 0.025f}, particle_material(_soft_dot(), {0.7f, 0.75f, 0.62f, 0.45f}));
    s->cast_shadow = engine::ShadowCasting::Off;
    s->emitting = false;
    s->set_visible(false);
    m.silt = cam->add_child(std::move(silt));

    // Seven shafts hanging from the surface round the camera, each with its own phase.
    auto mm = std::make_shared<engine::MultiMesh>();
    mm->mesh = flat_quad({1.0f, 1.0f});
    {
        engine::PlaneParams q;
        q.size = {1.0f, 1.0f};
        q.orientation = engine::PlaneOrientation::FaceZ;
        q.center_offset = {0.0f, -0.5f, 0.0f};  // hanging down from its origin
        mm->mesh = engine::PlaneMesh::make(q);
    }
    mm->use_custom_data = true;
    mm->set_instance_count(7);
    engine::Rng rng(965);
    for (int i = 0; i < 7; ++i) {
        // Shafts sit 0.898 rad apart before the jitter, and 0.3 either way still leaves 0.298
        // between neighbours, so they cannot swap places.
        const float ang = 2.0f * PI * float(i) / 7.0f + float(rng.randf_range(-0.3, 0.3));
        const float rad = float(rng.randf_range(2.5, 9.0));
        const float wide = float(rng.randf_range(0.6, 1.5));
        const float len = float(rng.randf_range(5.0, 9.0));
        const float phase = float(rng.randf_range(0.0, 1.0));
        const engine::Basis face = engine::basis_from_axis_angle({0.0f, 1.0f, 0.0f}, -ang);
        const engine::Basis scale(Vector3(wide, 0, 0), Vector3(0, len, 0), Vector3(0, 0, 1));
        mm->set_instance_transform(i, {face * scale, {std::cos(ang) * rad, 0.0f, std::sin(ang) * rad}});
        mm->set_instance_custom_data(i, {phase, 0.0f, 0.0f, 0.0f});
    }
    // Covers the farthest case: a radius of 9 plus half a width of 0.75 sideways, and a length of
    // 9 downwards.
    mm->set_custom_aabb(engine::AABB({-12.0f, -12.0f, -12.0f}, {24.0f, 14.0f, 24.0f}));
    auto shafts = std::make_unique<engine::MultiMeshInstance3D>("LightShafts");
    shafts->multimesh = mm;
    m.shaft_mat = std::make_shared<engine::ShaderMaterial>();
    m.shaft_mat->shader = shader_at(LIGHT_SHAFT_SHADER);
    m.shaft_mat->set_shader_parameter("amount", 0.0f);
    shafts->material_override = m.shaft_mat;
    shafts->cast_shadow = engine::ShadowCasting::Off;
    shafts->set_visible(false);
    m.shafts = m.add_child(std::move(shafts));
}

void _update_murk(Main& m, double delta) {
    DayCycle* day = m.day;
    if (!day) return;
    const bool final_running = day->final_t >= 0.0 && !day->final_done;
    if (day->surging || final_running) {
        m._surge_silt = 1.0;
    } else {
        // Falls linearly from 1 to 0 in 90 seconds. This has to run ahead of the throttle below,
        // or the time of the skipped frames would be lost.
        m._surge_silt = std::max(0.0, m._surge_silt - delta / 90.0);
    }
    // Lets every tenth call through, starting with a counter of 0, so resetting the counter forces
    // a refresh.
    if (m._murk_tick++ % 10 != 0) return;
    const float wk = std::clamp(float(day->day - 1) / 6.0f, 0.0f, 1.0f);
    const float churn = water_churn(day->storm, m._surge_silt);
    const Look& look = LOOKS[size_t(std::clamp(m.look, 0, 2))];
    // A calm day 4 has `wk` = 0.5, which blends the deep colour by 0.4 and the murk by 0.35. Day 7
    // in full churn reaches 1.1 and 1.2, clamped to the end colours.
    set_water_colours(m, mix(look.deep, look.deep7, std::clamp(0.8f * wk + 0.3f * churn, 0.0f, 1.0f)),
                      mix(look.murk, look.murk7, std::clamp(0.7f * wk + 0.5f * churn, 0.0f, 1.0f)));
    if (engine::ShaderMaterial* water = water_material(m)) water->set_shader_parameter("oil_k", wk);
    if (m.env_under) m.env_under->fog_density = under_fog_density(day->day, churn);
}

void _update_underwater(Main& m, double delta) {
    if (!m.rig || !m.rig->camera) return;
    engine::Camera3D* cam = m.rig->camera;
    DayCycle* day = m.day;
    // Runs before this frame's surface test, so on the frame of a crossing the day still gets the
    // value for the side just left.
    if (day) day->indoor = m.underwater ? 0.0 : m.rig->indoor_k;
    if (day && m.has_meta("review_indoor")) day->indoor = 1.0;
    _update_murk(m, delta);
    _update_prints(m, delta);
    if (Quality::current != Quality::LOW) _check_silt(m, delta);
    // Comes before the swap, so that a first dive already finds the parts it has to show.
    if (!m.dive_lamp.get()) _build_dive_fx(m);
    if (!day) return;

    const Vector3 cp = cam->get_global_position();
    const float surface = float(day->surface());
    // The crossing is judged by the surface at the camera's own spot, while the plane, the wall,
    // the shafts and the fog height follow the day's general surface.
    const bool under = camera_under(cp.y, float(day->surface_at(cp)));
    if (engine::MeshInstance3D* u = m.water_under.get()) u->set_global_position({cp.x, surface - 0.01f, cp.z});
    if (under) {
        // The cylinder is 80 m high about its centre, so lowering it by 40.05 m puts the rim 5 cm
        // below the surface.
        if (engine::MeshInstance3D* w = m.murk_wall.get()) w->set_global_position({cp.x, surface - 0.05f - 40.0f, cp.z});
    }
    // Must run on a crossing only: restarting the silt every frame would never let it drift.
    if (under != m.underwater) {
        m.underwater = under;
        if (engine::WorldEnvironment* we = m.world_env.get()) we->environment = under ? m.env_under : m.env;
        if (auto* u = m.water_under.get()) u->set_visible(under);
        if (auto* w = m.murk_wall.get()) w->set_visible(under);
        if (auto* wp = m.water_plane.get()) wp->set_visible(!under);
        if (auto* l = m.dive_lamp.get()) l->set_visible(under);
        cam->far = under ? UNDER_FAR : ABOVE_FAR;
        if (engine::Particles3D* s = m.silt.get()) {
            s->set_visible(under);
            s->emitting = under;
            if (under) s->restart();
        }
        if (!under) {
            if (auto* sh = m.shafts.get()) sh->set_visible(false);
        }
        if (auto* r = m.rain.get()) r->set_visible(!under);
    }
    if (m.underwater) {
        const float energy = m.sun.get() ? m.sun.get()->energy : 1.0f;
        // An energy of 0.45 counts as full light. 0.18 gives 0.4, and 0.04 is raised to the floor
        // of 0.15, so the water never goes black. A missing sun counts as full light.
        const float lum = std::clamp(energy / 0.45f, 0.15f, 1.0f);
        const float indoor = float(m.rig->indoor_k);
        // Loses 6 % a metre down to a floor of 0.5, then up to 60 % more indoors: 3 m down at an
        // indoor factor of 0.5 gives 0.82 * 0.7 = 0.574.
        const float dk = std::clamp(1.0f - 0.06f * (surface - cp.y), 0.5f, 1.0f) * engine::lerp(1.0f, 0.4f, indoor);
        if (Quality::current != Quality::LOW) {
            if (auto* sh = m.shafts.get()) {
                sh->set_global_position({cp.x, surface, cp.z});
                const float sk = shaft_strength(lum, indoor, float(day->storm));
                sh->set_visible(sk > 0.02f);
                if (m.shaft_mat) m.shaft_mat->set_shader_parameter("amount", snap(sk, 0.02f));
            }
        }
        // The environment is rewritten only when a rounded input moves. A new input to the block
        // below has to join this key, or its changes would wait until another one moves.
        const std::array<float, 3> key{snap(lum, 0.01f), snap(dk, 0.01f), snap(surface, 0.02f)};
        if (key != m._under_key && m.env_under) {
            m._under_key = key;
            engine::Environment& e = *m.env_under;
            e.fog_light_color = {0.15f * lum * dk, 0.25f * lum * dk, 0.22f * lum * dk, 1.0f};
            e.fog_height = surface;
            e.ambient_energy = lum * dk;
            e.sky_energy = lum;
            if (engine::ShaderMaterial* um = shader_mat(m.water_under.get())) um->set_shader_parameter("light", lum);
        }
        for (auto& ref : m.loot) {
            engine::Node3D* item = ref.get();
            if (!item) continue;
            auto* glint = dynamic_cast<engine::Node3D*>(item->find_child("Glint", false));
            if (!glint) continue;
            // Pulses between 0.4 and 1.1; the item's x shifts the phase, so glints at different x
            // do not beat together.
            const float s = 0.75f + 0.35f * std::sin(3.0f * float(m.t) + item->get_global_position().x);
            glint->set_scale(Vector3(s));
        }
    }
}

void register_underwater() {
    Main::register_builder("_build_underwater", [](Main& m, engine::Node*) {
        _build_underwater(m);
        return Main::BuildResult{};
    });
    // Routines are handed the frame's delta; the lambda below drops it, since building has no use
    // for it.
    Main::register_routine(MainRoutine::UpdateUnderwater, _update_underwater);
    Main::register_routine(MainRoutine::BuildDiveFx, [](Main& m, double) { _build_dive_fx(m); });
}

}  // namespace game
