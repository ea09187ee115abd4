/*
 * Keeps a ring of footprints and fires one shared silt emitter, with the state held on Main.
 * _on_stepped writes a print into the ring; _update_prints ages the ring and copies the visible
 * prints into the multimesh, so a new print shows only after that next step. _check_silt compares
 * the diver with the previous call and asks _silt_puff for a puff. Both nodes are built on first
 * use.
 */
#include "game/city/wet_prints.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/particles.h"
#include "game/city/fx_kit.h"
#include "game/city/rain.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/services/quality.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"

namespace game {

using engine::Vector3;

namespace {

// Without a camera rig the survivor counts as outdoors.
double indoor_of(const Main& m) { return m.rig ? m.rig->indoor_k : 0.0; }

void build_print_pool(Main& m) {
    auto mat = std::make_shared<engine::StandardMaterial>();
    mat->transparency = engine::Transparency::Alpha;
    mat->albedo_texture = _soft_dot();
    mat->albedo_color = {0.02f, 0.02f, 0.02f, 1.0f};
    // The instance colour scales the albedo, which lets prints fade one by one though they share a
    // material.
    mat->vertex_color_use_as_albedo = true;
    mat->roughness = 0.15f;
    mat->render_priority = 1;
    auto mm = std::make_shared<engine::MultiMesh>();
    mm->mesh = flat_quad({0.13f, 0.3f});
    mm->use_colors = true;
    mm->set_instance_count(WaterLookFields::PRINTS);
    // Nothing is drawn until _update_prints has written transforms and raised this count.
    mm->set_visible_instance_count(0);
    mm->set_custom_aabb(engine::AABB({-400.0f, -20.0f, -500.0f}, {800.0f, 120.0f, 1000.0f}));
    auto node = std::make_unique<engine::MultiMeshInstance3D>("WetPrints");
    node->multimesh = mm;
    node->material_override = mat;
    node->cast_shadow = engine::ShadowCasting::Off;
    m._prints_mm = m.add_child(std::move(node));
}

}  // namespace

// No rain gives 40 s, 0.55 gives 40 / 3 = 13.3 s, and from 0.99 up the ratio stays at 1.8, giving
// 40 / 4.6 = 8.7 s.
float print_life_s(double rain_k) {
    const double ra = std::clamp(rain_k / 0.55, 0.0, 1.8);
    return float(40.0 / (1.0 + 2.0 * ra));
}

float print_alpha(float life, float wet) { return 0.45f * life * std::clamp(wet, 0.4f, 1.0f); }

void _on_stepped(Main& m, const Vector3& at, float yaw, int /*foot*/) {
    Player* p = m.player;
    if (Quality::current == Quality::LOW || !p || p->wet < 0.4f || p->state != Player::LAND || indoor_of(m) > 0.5) return;
    if (!m._prints_mm.get()) build_print_pool(m);
    const WetPrint print{at + Vector3(0.0f, 0.012f, 0.0f), yaw, 1.0f, p->wet};
    if (int(m._prints.size()) < WaterLookFields::PRINTS) {
        m._prints.push_back(print);
    } else {
        // _print_i goes on counting past the pool size. Counted from zero, the 25th print has
        // index 24 and lands in slot 0, the oldest.
        m._prints[size_t(m._print_i % WaterLookFields::PRINTS)] = print;
    }
    ++m._print_i;
}

void _update_prints(Main& m, double delta) {
    engine::MultiMeshInstance3D* node = m._prints_mm.get();
    if (m._prints.empty() || !node || !node->multimesh) return;
    m._prints_dt += delta;
    if (m._prints_dt < 0.1) return;
    // The whole gathered time is spent, not a flat 0.1, so a slow frame still fades prints by the
    // right amount.
    const double step = m._prints_dt;
    m._prints_dt = 0.0;
    const double rain_k = m.threats ? m.threats->rain_k : 0.55;
    const float fade = float(step) / print_life_s(rain_k);
    const double surface = m.day ? m.day->surface() : -1e9;
    engine::MultiMesh& mm = *node->multimesh;
    int shown = 0;
    for (WetPrint& p : m._prints) {
        p.life -= fade;
        // Spent prints keep their slot until the ring overwrites it, and flooded ones go on
        // ageing. shown moves only for drawn prints, so the visible instances stay packed from
        // index 0.
        if (p.life <= 0.0f || double(p.at.y) < surface) continue;
        mm.set_instance_transform(shown, {engine::basis_from_axis_angle({0.0f, 1.0f, 0.0f}, p.yaw), p.at});
        mm.set_instance_color(shown, {1.0f, 1.0f, 1.0f, print_alpha(p.life, p.wet)});
        ++shown;
    }
    mm.set_visible_instance_count(shown);
}

void _check_silt(Main& m, double delta) {
    m._puff_cd -= delta;
    Player* p = m.player;
    if (!p) return;
    const bool indoor = indoor_of(m) > 0.5;
    if (p->state != Player::DIVE) {
        // Tracked outside a dive too, so that diving while already indoors is not taken for
        // passing a doorway.
        m._was_indoor = indoor;
        return;
    }
    const Vector3 pos = p->get_global_position();
    const float floor_y = p->water_y - p->depth;
    const bool near_floor = pos.y - floor_y < 0.7f && p->depth < 90.0f;
    // A doorway passed during the cooldown makes no puff later, because _was_indoor is updated
    // below either way.
    if (m._puff_cd <= 0.0 && ((near_floor && glm::length(p->velocity) > 0.5f) || indoor != m._was_indoor)) {
        m._puff_cd = 1.2;
        _silt_puff(m, {pos.x, near_floor ? floor_y + 0.2f : pos.y, pos.z});
    }
    m._was_indoor = indoor;
}

void _silt_puff(Main& m, const Vector3& at) {
    engine::Particles3D* puff = m._puff.get();
    if (!puff) {
        auto node = std::make_unique<engine::Particles3D>("SiltPuff");
        // Taken before the move: ownership goes to m, but the emitter itself stays at the same
        // address.
        puff = node.get();
        puff->set_amount(36);
        puff->lifetime = 4.0f;
        puff->explosiveness = 0.85f;
        puff->one_shot = true;
        puff->emitting = false;
        puff->local_coords = false;
        puff->visibility_aabb = engine::AABB({-4.0f, -2.0f, -4.0f}, {8.0f, 5.0f, 8.0f});
        puff->emission_shape = engine::EmissionShape::Sphere;
        puff->emission_sphere_radius = 0.35f;
        puff->direction = {0.0f, 1.0f, 0.0f};
        puff->spread = 75.0f;
        puff->initial_velocity_min = 0.15f;
        puff->initial_velocity_max = 0.55f;
        puff->damping_min = 0.4f;
        puff->damping_max = 0.8f;
        puff->gravity = {0.0f, -0.015f, 0.0f};
        puff->scale_min = 0.6f;
        puff->scale_max = 1.6f;
        puff->scale_curve.add(0.0f, 0.4f);
        puff->scale_curve.add(1.0f, 1.8f);
        puff->color_ramp.add(0.0f, {1.0f, 1.0f, 1.0f, 0.55f});
        puff->color_ramp.add(1.0f, {1.0f, 1.0f, 1.0f, 0.0f});
        puff->draw_mesh = particle_quad({0.45f, 0.45f}, particle_material(_soft_dot(), {0.36f, 0.33f, 0.24f, 0.5f}));
        puff->cast_shadow = engine::ShadowCasting::Off;
        m._puff = m.add_child(std::move(node));
    }
    puff->set_global_position(at);
    puff->restart();
}

}  // namespace game
