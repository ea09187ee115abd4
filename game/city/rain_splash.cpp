/*
 * Keeps one small splash emitter at the survivor and makes late effects ahead of play.
 * `_update_rain_splash` builds the emitter if it is missing, then sets its strength, whether it
 * emits and its place from the rain and the player's state. `_prewarm_fx` calls the effects' own
 * builders, or triggers them far below the world, and puts back the game state it borrowed for
 * that.
 */
#include "game/city/rain_splash.h"

#include <algorithm>
#include <memory>

#include "engine/render/particles.h"
#include "game/city/fx_kit.h"
#include "game/city/rain.h"
#include "game/city/underwater.h"
#include "game/city/wet_prints.h"
#include "game/frame/main_node.h"
#include "game/services/quality.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"

namespace game {

void _build_rain_splash(Main& m) {
    if (m.rain_splash.get()) return;
    auto node = std::make_unique<engine::Particles3D>("RainSplash");
    engine::Particles3D* s = node.get();
    s->set_amount(18);
    s->lifetime = 0.16f;
    // Splashes stay where they struck while the emitter moves on with the survivor.
    s->local_coords = false;
    s->visibility_aabb = engine::AABB({-6.0f, -1.0f, -6.0f}, {12.0f, 3.0f, 12.0f});
    s->emission_shape = engine::EmissionShape::Box;
    // Half extents with no height: a flat sheet 10 m square at the emitter's level.
    s->emission_box_extents = {5.0f, 0.0f, 5.0f};
    s->direction = {0.0f, 1.0f, 0.0f};
    s->spread = 25.0f;
    s->initial_velocity_min = 0.4f;
    s->initial_velocity_max = 0.9f;
    s->gravity = {0.0f, -6.0f, 0.0f};
    s->scale_min = 0.6f;
    s->scale_max = 1.1f;
    s->scale_curve.add(0.0f, 0.4f);
    s->scale_curve.add(0.3f, 1.0f);
    s->scale_curve.add(1.0f, 0.0f);
    s->draw_mesh = particle_quad({0.03f, 0.03f}, particle_material(_soft_dot(), {0.62f, 0.66f, 0.68f, 0.22f}));
    s->cast_shadow = engine::ShadowCasting::Off;
    s->emitting = false;
    m.rain_splash = m.add_child(std::move(node));
}

void _update_rain_splash(Main& m) {
    if (!m.rain_splash.get()) _build_rain_splash(m);
    engine::Particles3D* s = m.rain_splash.get();
    if (!s) return;
    // A `rain_k` of 0.55 or more is full strength and 0.22 gives 0.4. Without `Threats` it counts
    // as full rain.
    const double k = m.threats ? std::clamp(m.threats->rain_k / 0.55, 0.0, 1.0) : 1.0;
    Player* p = m.player;
    const int st = p ? p->state : -1;
    const bool on_water = st == Player::SWIM || st == Player::WADE || st == Player::RAFT;
    engine::Particles3D* rain = m.rain.get();
    // A missing rain emitter does not hold the splashes back, but a hidden one does. The last test
    // needs `rain_k` above 0.055.
    const bool run = p && (st == Player::LAND || on_water) && !m.underwater && (!rain || rain->is_visible()) && k > 0.1;
    s->amount_ratio = float(k);
    s->emitting = run;
    if (!run) return;
    const engine::Vector3 at = p->get_global_position();
    // On water the height comes from the water level and not from the body, which may be below it;
    // the small lifts keep the splashes clear of the surface.
    s->set_global_position({at.x, on_water ? p->water_y + 0.02f : at.y + 0.03f, at.z});
}

void _prewarm_fx(Main& m) {
    if (!m.rig || !m.rig->camera) return;
    if (!m.dive_lamp.get()) _build_dive_fx(m);
    if (!m.rain_splash.get()) _build_rain_splash(m);
    _silt_puff(m, {0.0f, -400.0f, 0.0f});
    // Prints are made by a real step, so the player is briefly wet, on land and outdoors, with
    // quality at least MEDIUM; a higher tier is kept.
    if (!m._prints_mm.get() && m.player) {
        Player& p = *m.player;
        const float wet = p.wet;
        const int tier = Quality::current;
        const int state = p.state;
        const double indoor = m.rig->indoor_k;
        Quality::current = std::max(tier, int(Quality::MEDIUM));
        p.wet = 1.0f;
        p.state = Player::LAND;
        m.rig->indoor_k = 0.0;
        _on_stepped(m, {0.0f, -400.0f, 0.0f}, 0.0f, 0);
        // Every borrowed value must be put back before returning, so add no early exit above this.
        p.wet = wet;
        p.state = state;
        m.rig->indoor_k = indoor;
        Quality::current = tier;
        // Drops the trial print from the records, so the first real step starts at index 0.
        m._prints.clear();
        m._print_i = 0;
    }
}

void register_rain_splash() {
    Main::register_routine(MainRoutine::UpdateRainSplash, [](Main& m, double) { _update_rain_splash(m); });
    Main::register_builder("_prewarm_fx", [](Main& m, engine::Node*) {
        _prewarm_fx(m);
        return Main::BuildResult{};
    });
}

}  // namespace game
