// The main node's per-frame loop: ties the world to the water, counts down the end of a run,
// offers boons at nightfall, floats the debris and calls the other parts' per-frame routines, in
// this fixed order. Steps 1 and 2 also run while the world is being built.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/math.h"

#include "engine/render/environment.h"
#include "engine/render/material.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/translation.h"
#include "game/city/currents.h"
#include "game/city/district.h"
#include "game/city/environment_builder.h"
#include "game/frame/day_cycle.h"
#include "game/frame/frame_rules.h"
#include "game/frame/main_node.h"
#include "game/frame/run_save.h"
#include "game/life/roof_life.h"
#include "game/services/haptics.h"
#include "game/services/service_lookup.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"
#include "game/ui/hud.h"
#include "game/ui/waypoint.h"

namespace game {

namespace {
constexpr double PI = 3.14159265358979323846;
constexpr double REFLECTION_STEP = 0.4;  // m of water before the reflections are captured again
}  // namespace

void Main::_frame(double delta) {
    engine::SceneTree* tree = get_tree();
    const uint64_t frame = tree ? tree->get_frame() : 0;

    // 1. The beacons blink by day.
    if (beacon_mat && day && day->day != _beacon_day) {
        _beacon_day = day->day;
        beacon_mat->set_shader_parameter("day", float(_beacon_day));
    }
    // 2. The district reflections follow the water once it has moved.
    if (day && !day->surging && std::abs(day->level - _refl_level) > REFLECTION_STEP && has_routine(MainRoutine::RecaptureReflections)) {
        _refl_level = day->level;
        _routine(MainRoutine::RecaptureReflections);
    }
    // 3. The rest waits for the world.
    if (!built) return;
    // 4, 5. Clocks.
    t += delta;
    if (!in_menu && run_over_t < 0.0 && !(tree && tree->is_paused())) run_clock += delta;

    if (day) {
        // 6. The sea plane at the surface.
        set_water_height(*this, float(day->surface()));
        // 7, 8. The water and the current at the survivor.
        if (player) {
            const engine::Vector3 at = player->get_global_position();
            const double indoor = rig ? rig->indoor_k : 0.0;
            player->set_water(float(player_water_y(day->surface(), day->wave_at(at.x, at.z), indoor)));
            player->set_current(player->state == Player::SWIM ? current_at(*this, at) * float(1.0 - indoor)
                                                              : engine::Vector3(0.0f));
        }
        // 9, 10. The surge front and how the surge feels.
        _update_surge_front();
        _surge_feel();
        // 11. The fog lies on the water.
        if (env) {
            const float h = float(snapped(day->surface() + 1.2, 0.02));
            if (std::abs(env->fog_height - h) > 1e-4f) env->fog_height = h;
        }
    }
    // 12 .. 14.
    _routine(MainRoutine::UpdateUnderwater, delta);
    _routine(MainRoutine::DiveHint);
    if (frame % 6 == 0) _routine(MainRoutine::RainTint);
    _routine(MainRoutine::UpdateRipples, delta);
    _routine(MainRoutine::UpdateWake, delta);
    _routine(MainRoutine::UpdateEntryFoam, delta);

    // 15. The end of a run counts down to the summary (or a fresh run in testing mode).
    if (run_over_t >= 0.0) {
        run_over_t += delta;
        if (run_over_t > run_over_delay) {
            if (auto_restart) {
                restart_run();
            } else if (!summary_shown) {
                summary_shown = true;
                if (hud) hud->show_summary();
            }
        }
    } else if (!auto_restart && revive_offer.empty()) {
        _check_boon_offer();
    }

    // 16. Floating debris.
    _drift_debris(delta);

    // 17 .. 19.
    _routine(MainRoutine::UpdateStructures, delta);
    _update_warnings();
    _routine(MainRoutine::UpdateFishing, delta);
    _routine(MainRoutine::UpdateSleep, delta);
    _routine(MainRoutine::UpdateSupplyCrate, delta);
    if (day) RoofLife::update_flood(*this, day->level);
    _update_menu_cam();
    if (run_over_t < 0.0 && !in_menu) _routine(MainRoutine::UpdateAmbience, delta);
    _routine(MainRoutine::UpdateFarHeli, delta);
    _routine(MainRoutine::WeatherFx, delta);
    _routine(MainRoutine::UpdateRainSplash, delta);
    _routine(MainRoutine::UpdateTorch, delta);
    _routine(MainRoutine::UpdateFloatingDrops, delta);

    // 20, 21.
    _check_waypoint();
    _routine(MainRoutine::LanternFlicker, delta);
    // 22. A run save the disk refused is told once.
    if (const std::string notice = RunSave::take_failure_notice(); !notice.empty() && hud) hud->toast_next(notice);
}

void Main::_update_surge_front() {
    if (!day) return;
    surge_front_sent = surge_front(*day, _env_surgefront);
    _shading.set(ShadingValue::SurgeFront, surge_front_sent);
}

void Main::_surge_feel() {
    if (!day) return;
    if (day->surging) {
        const double k = std::clamp(day->t / DayCycle::SURGE_TIME, 0.0, 1.0);
        if (rig) rig->shake = std::max(rig->shake, 0.55 * std::sin(PI * k) * (0.85 + 0.15 * std::sin(23.0 * t)));
        const int stage = k < 0.5 ? 1 : 2;
        if (_surge_buzz != stage) {
            _surge_buzz = stage;
            if (Haptics* h = service<Haptics>(this)) h->pulse("surge", stage == 1 ? 0.7 : 1.0);
        }
    } else {
        _surge_buzz = 0;
    }
    // The swell follows the surge chop, and is written once more when the chop has died away; a
    // storm sets the swell itself.
    if (threats && threats->storm_t < 0.0 && (day->chop > 0.001 || _chop_on)) {
        _chop_on = day->chop > 0.001;
        day->swell = 0.06 + 0.2 * day->chop;
    }
}

void Main::_drift_debris(double delta) {
    if (debris.empty() || !day) return;
    const uint64_t frame = get_tree() ? get_tree()->get_frame() : 0;
    const engine::Vector3 survivor = player ? player->get_global_position() : engine::Vector3(0.0f);
    engine::Vector3 cam = survivor;
    if (rig && rig->camera) cam = rig->camera->get_global_position();
    const double y0 = day->surface();
    const bool push = player && (player->state == Player::SWIM || player->state == Player::WADE);

    for (size_t i = 0; i < debris.size(); ++i) {
        engine::Node3D* node = debris[i].get();
        if (!node) continue;
        engine::Transform3D xf = node->get_global_transform();
        const engine::Vector3 p0 = xf.origin;
        const double dx = double(p0.x) - double(cam.x), dz = double(p0.z) - double(cam.z);
        const bool far = std::sqrt(dx * dx + dz * dz) > DEBRIS_FAR;
        if (!debris_moves(frame, i, far)) continue;
        const double dt = far ? 4.0 * delta : delta;

        const engine::Vector3 drift = node->get_meta("drift", engine::Vector3(0.0f)).as_vector3();
        const double phase = node->get_meta("phase", 0.0).as_float();
        const double sink = node->get_meta("sink", 0.0).as_float();
        const engine::Vector3 rot = node->get_rotation();
        const engine::Vector3 scale = node->get_scale();
        const engine::Vector3 current = current_at(*this, p0);

        DriftStep step = drift_step(p0, rot.y, drift, current, survivor, push, dt);
        engine::Vector3 p = step.pos;
        p.y = float(y0 + day->wave_at(p.x, p.z) - sink + 0.03 * std::sin(1.1 * t + phase));
        const engine::Vector3 euler(rot.x, float(step.yaw), float(0.06 * std::sin(0.8 * t + phase)));
        engine::Basis basis = engine::basis_from_euler_yxz(euler);
        basis[0] *= scale.x;
        basis[1] *= scale.y;
        basis[2] *= scale.z;
        xf = engine::Transform3D(basis, p);
        node->set_global_transform(xf);

        // Every 20th frame a piece that strays too far from home, or into a building, turns back.
        if ((frame + i) % 20 == 0) {
            const engine::Vector3 home = node->get_meta("home", p).as_vector3();
            const bool in_building = _inside_building(*this, engine::Vector2(p.x, p.z), 0.4f);
            if (drifting_off(p, home, drift) || in_building) {
                node->set_meta("drift", -drift);
                node->set_global_position(p - drift * 0.5f);
            }
        }
    }
}

void Main::set_waypoint(const std::optional<engine::Vector3>& at, const std::string& name) {
    waypoint_set = at.has_value();
    waypoint = at.value_or(engine::Vector3(std::numeric_limits<float>::infinity()));
    waypoint_name = name;
    waypoint::place(*this);
}

void Main::_check_waypoint() {
    if (!waypoint_set || in_menu || run_over_t >= 0.0 || !player) return;
    if (!waypoint_reached(player->get_global_position(), waypoint)) return;
    const std::string name = waypoint_name;
    set_waypoint(std::nullopt, "");
    if (hud) hud->toast(name.empty() ? engine::tr("Waypoint reached") : engine::tr_format("Reached %s", {name}));
}

}  // namespace game
