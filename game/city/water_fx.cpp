/*
 * Splashes, rings, foam and wake are nodes held by Main: the event functions restart ones that
 * already exist, and the update routines then age them. _build_water_fx has to run first, because
 * splash, ripple and splash_entry show nothing while their pools or references are empty. A ring
 * carries its age and final size as metadata on its own node, while the foam's age and size and
 * the wake's strength are fields of Main. The wake has no event; it is worked out from the
 * player's state and velocity.
 */
#include "game/city/water_fx.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/particles.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "game/city/environment_builder.h"
#include "game/city/fx_kit.h"
#include "game/city/rain.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/scavenge/raft.h"
#include "game/scavenge/scavenge_hooks.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/survivor/player.h"

namespace game {

using engine::Vector3;

namespace {

constexpr float PI = 3.14159265358979f;

double level_of(const Main& m) { return m.day ? m.day->level : DayCycle::BASE_LEVEL; }

// A burst of drops: one shot per restart, idle until the first.
engine::Particles3D* burst(Main& m, const char* name, int amount, float life, float explosive,
                           std::shared_ptr<engine::Mesh> drop) {
    auto node = std::make_unique<engine::Particles3D>(name);
    engine::Particles3D* p = node.get();
    p->set_amount(amount);
    p->lifetime = life;
    p->explosiveness = explosive;
    p->one_shot = true;
    p->emitting = false;
    p->local_coords = false;
    p->direction = {0.0f, 1.0f, 0.0f};
    p->gravity = {0.0f, -9.8f, 0.0f};
    p->draw_mesh = std::move(drop);
    p->cast_shadow = engine::ShadowCasting::Off;
    return m.add_child(std::move(node));
}

void _build_entry_fx(Main& m, const std::shared_ptr<engine::Mesh>& drop) {
    engine::Particles3D* c = burst(m, "EntryColumn", 110, 1.4f, 0.85f, drop);
    c->emission_shape = engine::EmissionShape::Sphere;
    c->emission_sphere_radius = 0.18f;
    c->spread = 9.0f;
    c->initial_velocity_min = 3.5f;
    // splash_entry overwrites the maximum on each plunge; its lowest value there is 5.25, so it
    // stays above the 3.5 minimum.
    c->initial_velocity_max = 8.5f;
    c->damping_min = 0.5f;
    c->damping_max = 1.5f;
    c->scale_min = 1.0f;
    c->scale_max = 3.2f;
    c->color_ramp.add(0.0f, {0.93f, 0.95f, 0.96f, 0.9f});
    c->color_ramp.add(1.0f, {0.85f, 0.88f, 0.90f, 0.0f});
    m.entry_column = c;

    auto foam = std::make_unique<engine::MeshInstance3D>("EntryFoam");
    foam->mesh = flat_quad({1.0f, 1.0f});
    auto mat = std::make_shared<engine::StandardMaterial>();
    mat->transparency = engine::Transparency::Alpha;
    mat->shading_mode = engine::ShadingMode::Unshaded;
    mat->albedo_texture = _soft_dot();
    mat->albedo_color = {0.90f, 0.93f, 0.94f, 0.0f};
    foam->material_override = mat;
    foam->cast_shadow = engine::ShadowCasting::Off;
    foam->set_visible(false);
    m.entry_foam = m.add_child(std::move(foam));
}

engine::StandardMaterial* foam_material(Main& m) {
    engine::MeshInstance3D* f = m.entry_foam.get();
    return f ? dynamic_cast<engine::StandardMaterial*>(f->material_override.get()) : nullptr;
}

// Rebuilds the basis as a plain scale, so any rotation of the node is lost. The old y length is
// kept, or 1 if it was zero, which stops the basis from collapsing in y.
void set_width(engine::Node3D* n, float w) {
    const engine::Basis b = n->get_basis();
    const float y = glm::length(b[1]);
    n->set_basis(engine::Basis(Vector3(w, 0, 0), Vector3(0, y > 0.0f ? y : 1.0f, 0), Vector3(0, 0, w)));
}

}  // namespace

float ripple_size(float speed) { return std::clamp(1.2f + 0.6f * speed, 1.2f, 3.0f); }

// The floor holds up to 6.5 m/s, 9 gives 0.5 and 14 or more gives 1.
float plunge_k(float speed) { return std::clamp((speed - 4.0f) / 10.0f, 0.25f, 1.0f); }

float foam_alpha(float age) { return 0.85f * (1.0f - age) * engine::smoothstep(0.0f, 0.05f, age); }

void _build_water_fx(Main& m) {
    if (!m.splash_emitters.empty()) return;
    auto drop = particle_quad({0.09f, 0.09f}, particle_material(_soft_dot()));
    for (int i = 0; i < SPLASH_POOL; ++i) {
        engine::Particles3D* s = burst(m, "Splash", 70, 1.1f, 0.9f, drop);
        s->emission_shape = engine::EmissionShape::Ring;
        s->emission_ring_radius = 0.5f;
        s->emission_ring_inner_radius = 0.1f;
        s->emission_ring_height = 0.05f;
        s->spread = 28.0f;
        s->initial_velocity_min = 2.5f;
        s->initial_velocity_max = 6.0f;
        s->scale_min = 0.6f;
        s->scale_max = 2.2f;
        s->color_ramp.add(0.0f, {0.90f, 0.92f, 0.93f, 0.85f});
        s->color_ramp.add(1.0f, {0.85f, 0.88f, 0.90f, 0.0f});
        m.splash_emitters.emplace_back(s);
    }
    _build_entry_fx(m, drop);

    // The rings share one material; each one's age reaches the shader as an instance parameter, so
    // rings of different ages can show together.
    auto ring_mat = std::make_shared<engine::ShaderMaterial>();
    ring_mat->shader = shader_at(RIPPLE_SHADER);
    auto ring_mesh = flat_quad({1.0f, 1.0f});
    for (int i = 0; i < RIPPLE_POOL; ++i) {
        auto ring = std::make_unique<engine::MeshInstance3D>("Ripple");
        ring->mesh = ring_mesh;
        ring->material_override = ring_mat;
        ring->cast_shadow = engine::ShadowCasting::Off;
        ring->set_visible(false);
        ring->set_instance_shader_parameter("age", 1.0f);
        ring->set_meta("age", 1.0);
        ring->set_meta("size", 1.2);
        ring->set_physics_interpolation(false);
        m.ripple_pool.emplace_back(m.add_child(std::move(ring)));
    }
}

void splash(Main& m, const Vector3& pos, bool big) {
    if (m.splash_emitters.empty()) return;
    engine::Particles3D* s = m.splash_emitters[size_t(m.splash_i % SPLASH_POOL)].get();
    // The counter advances even if this emitter is gone, so the next splash tries the next one.
    // Sound and rings follow in either case.
    ++m.splash_i;
    if (s) {
        s->set_global_position(pos + Vector3(0.0f, 0.05f, 0.0f));
        s->amount_ratio = big ? 1.0f : 0.3f;
        s->restart();
    }
    if (GameAudio* audio = service<GameAudio>(&m)) {
        if (big) {
            audio->play_at("splash_jump", pos, -1.0, 40.0);
        } else {
            audio->play_at("splash_big", pos, -9.0, 40.0);
        }
    }
    // Speeds 2 and 3 give final widths of 2.4 and 3.0 m, so a big splash uses two of the twelve
    // rings.
    ripple(m, pos, 2.0f);
    if (big) ripple(m, pos, 3.0f);
}

void ripple(Main& m, const Vector3& pos, float speed) {
    if (m.ripple_pool.empty()) return;
    // Taking the rings in turn means a thirteenth ripple takes the oldest one back, even if it is
    // still visible.
    engine::MeshInstance3D* r = m.ripple_pool[size_t(m.ripple_i % RIPPLE_POOL)].get();
    ++m.ripple_i;
    if (!r) return;
    // pos.y is ignored. The height is set once here, so a ring does not follow the level if it
    // changes while the ring spreads.
    r->set_global_position({pos.x, float(level_of(m)) + 0.07f, pos.z});
    r->set_meta("age", 0.0);
    r->set_meta("size", double(ripple_size(speed)));
    set_width(r, 0.4f);
    r->set_instance_shader_parameter("age", 0.0f);
    r->set_visible(true);
}

void _update_ripples(Main& m, double delta) {
    for (auto& ref : m.ripple_pool) {
        engine::MeshInstance3D* r = ref.get();
        if (!r || !r->is_visible()) continue;
        // Age is a fraction of the life, not seconds: 0.7 s adds 0.5.
        const float age = float(r->get_meta("age", 1.0).as_float(1.0) + delta / RIPPLE_LIFE);
        r->set_meta("age", double(age));
        if (age >= 1.0f) {
            r->set_visible(false);
            continue;
        }
        set_width(r, engine::lerp(0.4f, float(r->get_meta("size", 1.2).as_float(1.2)), age));
        r->set_instance_shader_parameter("age", age);
    }
}

// Makes neither sound nor rings. There is one column and one foam patch, so a new plunge restarts
// both even while the last still shows.
void splash_entry(Main& m, const Vector3& pos, float speed) {
    const float k = plunge_k(speed);
    if (engine::Particles3D* c = m.entry_column.get()) {
        c->set_global_position(pos + Vector3(0.0f, 0.05f, 0.0f));
        c->amount_ratio = k;
        // At 9 m/s k is 0.5, which gives a top drop speed of 6.5 and a foam width of 2.3 m.
        c->initial_velocity_max = engine::lerp(4.0f, 9.0f, k);
        c->restart();
    }
    if (engine::MeshInstance3D* f = m.entry_foam.get()) {
        m.entry_foam_age = 0.0f;
        m.entry_foam_size = engine::lerp(1.4f, 3.2f, k);
        f->set_global_position({pos.x, float(level_of(m)) + 0.06f, pos.z});
        set_width(f, 0.6f);
        // Clears the alpha an earlier plunge left, which would otherwise show until the next
        // update.
        if (engine::StandardMaterial* mat = foam_material(m)) mat->albedo_color.a = 0.0f;
        f->set_visible(true);
    }
}

void _update_entry_foam(Main& m, double delta) {
    engine::MeshInstance3D* f = m.entry_foam.get();
    if (!f || !f->is_visible()) return;
    m.entry_foam_age += float(delta) / FOAM_LIFE;
    const float age = m.entry_foam_age;
    if (age >= 1.0f) {
        f->set_visible(false);
        return;
    }
    // The square root makes the patch spread fast and then slow: a quarter into its life it has
    // done half its growth.
    set_width(f, engine::lerp(0.6f, m.entry_foam_size, std::sqrt(age)));
    Vector3 p = f->get_global_position();
    // The height is read again on each update, so the foam follows a changing level, unlike the
    // rings.
    p.y = float(level_of(m)) + 0.06f;
    f->set_global_position(p);
    if (engine::StandardMaterial* mat = foam_material(m)) mat->albedo_color.a = foam_alpha(age);
}

void _update_wake(Main& m, double delta) {
    Player* p = m.player;
    if (!p) return;
    auto* raft = dynamic_cast<Raft*>(m.raft.get());
    const bool on_raft = p->state == Player::RAFT && raft;
    const bool in_water = ((p->state == Player::SWIM || p->state == Player::WADE) && !m.underwater) || on_raft;
    Vector3 hv = on_raft ? raft->velocity : p->velocity;
    hv.y = 0.0f;
    const float speed = glm::length(hv);
    const float factor = std::clamp(speed / (on_raft ? Raft::SPEED : Player::SWIM_SPRINT), 0.0f, 1.0f);
    // A rate of 2.5 per second takes the strength from 0 to 1, or back, in 0.4 s, so leaving the
    // water fades the wake out.
    m._swake_k = engine::move_toward(m._swake_k, in_water ? 1.0f : 0.0f, 2.5f * float(delta));

    engine::MeshInstance3D* w = m._swake.get();
    if (!w) {
        if (m._swake_k <= 0.0f) return;
        auto node = std::make_unique<engine::MeshInstance3D>("Wake");
        // The offset puts the node's origin near the front of the quad, which runs from z -0.8 to
        // 2.7 and so trails along +z.
        node->mesh = flat_quad({2.4f, 3.5f}, {0.0f, 0.0f, 0.95f});
        auto mat = std::make_shared<engine::ShaderMaterial>();
        mat->shader = shader_at(WAKE_SHADER);
        std::shared_ptr<engine::Texture> noise;
        if (engine::ShaderMaterial* water = water_material(m)) {
            if (auto* t = std::get_if<std::shared_ptr<engine::Texture>>(&water->get_shader_parameter("foam_noise"))) noise = *t;
        }
        if (!noise) noise = engine::Texture::from_image(_foam_noise());
        mat->set_shader_parameter("noise", noise);
        node->material_override = mat;
        node->cast_shadow = engine::ShadowCasting::Off;
        node->set_physics_interpolation(false);
        w = m.add_child(std::move(node));
        m._swake = w;
    }
    const bool shown = m._swake_k > 0.01f;
    w->set_visible(shown);
    if (!shown) return;
    m._swake_t += float(delta);

    // Below 0.15 m/s the direction of motion means little, so the player's facing is used.
    float heading = speed > 0.15f ? std::atan2(hv.x, hv.z) : p->vis_yaw;
    Vector3 at;
    float scale = 1.0f;
    if (on_raft) {
        const Vector3 fwd = raft->forward();
        // A raft that is still or has any forward motion points its wake along the hull; one
        // moving backwards or straight sideways points it along the motion.
        heading = (speed <= 0.15f || glm::dot(hv, fwd) > 0.0f) ? std::atan2(fwd.x, fwd.z) : std::atan2(hv.x, hv.z);
        const Vector3 rp = raft->get_global_position();
        const double wave = m.day ? m.day->wave_at(rp.x, rp.z) : 0.0;
        at = {rp.x, float(double(raft->level) + wave) + 0.035f, rp.z};
        scale = 1.75f;
    } else {
        const Vector3 pp = p->get_global_position();
        at = {pp.x, p->water_y + 0.035f, pp.z};
    }
    // The mesh trails along +z, so the half turn puts its tail behind the heading.
    const engine::Basis turn = engine::basis_from_axis_angle({0.0f, 1.0f, 0.0f}, heading + PI);
    w->set_global_transform({turn * engine::Basis(scale), at});
    if (auto* mat = dynamic_cast<engine::ShaderMaterial*>(w->material_override.get())) {
        // Any other state, such as a dive during the fade, gets the wader's 0.6. Both strengths
        // are multiplied by _swake_k, so they sink to zero with it.
        const float collar = p->state == Player::SWIM ? 1.0f : on_raft ? 0.75f : 0.6f;
        mat->set_shader_parameter("speed", factor * m._swake_k);
        mat->set_shader_parameter("collar", collar * m._swake_k);
        mat->set_shader_parameter("wet_t", m._swake_t);
    }
}

// The builder ignores its node argument, as the pools hang from Main itself. splash and ripple
// also go into the water_fx() table; splash_entry does not.
void register_water_fx() {
    Main::register_builder("_build_water_fx", [](Main& m, engine::Node*) {
        _build_water_fx(m);
        return Main::BuildResult{};
    });
    Main::register_routine(MainRoutine::UpdateRipples, _update_ripples);
    Main::register_routine(MainRoutine::UpdateWake, _update_wake);
    Main::register_routine(MainRoutine::UpdateEntryFoam, _update_entry_foam);
    water_fx().splash = [](Main& m, const Vector3& at, bool big) { splash(m, at, big); };
    water_fx().ripple = [](Main& m, const Vector3& at, float speed) { ripple(m, at, speed); };
}

}  // namespace game
