/*
 * Runs the day clock and derives the water level, surge effects and light from it. Each update
 * first moves what ignores the pause (flash, moon, waves, sky drift), then advances the clock, the
 * dawn surge, the last day's final surge and finally the light. Surges compute the level from
 * fixed day heights rather than adding to it, so no error builds up. Results leave through the
 * shading values, the environment and the signals; the first two may be absent.
 */
#include "game/frame/day_cycle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/math.h"
#include "engine/core/os.h"
#include "engine/ui/translation.h"
#include "engine/scene/scene_tree.h"

namespace game {

using engine::lerp;
using engine::move_toward;
using engine::smoothstep;
using engine::TAU;
using engine::wrapf;

namespace {
constexpr double SKY_DRIFT_MIN_STEP = 0.0035;  // rad: smaller drifts are not re-applied

// x rounded to the nearest multiple of `step`, so small drifts do not rewrite a shading value.
double snapped(double x, double step) { return std::floor(x / step + 0.5) * step; }
}  // namespace

// Days count from 1: day 0 reads the first entry, and a day past the end reads the last.
double DayCycle::level_for_day(int d) { return LEVELS[size_t(std::clamp(d, 1, DAYS) - 1)]; }

// An offset from the water level, within twice `swell` either way.
double DayCycle::wave_at(double x, double z) const {
    return std::sin(0.35 * x + 0.9 * wave_t) * swell + std::cos(0.27 * z + 0.7 * wave_t) * swell;
}

// The last day has no successor, so its forecast is the final surge's height.
double DayCycle::tomorrow_level() const {
    if (day >= DAYS) return level_for_day(DAYS) + FINAL_SURGE;
    return level_for_day(day + 1);
}

std::string DayCycle::phase_name() const {
    if (surging) return engine::tr("Water rising!");
    const double f = fraction();
    if (f < 0.1) return engine::tr("Dawn");
    if (f < 0.65) return engine::tr("Day");
    if (f < 0.8) return engine::tr("Dusk");
    return engine::tr("Night");
}

void DayCycle::start_run() {
    if (engine::OS::has_env("SURGESTYLE"))
        surge_style =
            SurgeStyle(std::clamp<int64_t>(engine::parse_int_prefix(engine::OS::get_env("SURGESTYLE")), -1000, 1000));
    day = 1;
    t = 0.1 * DAY_LENGTH;
    surging = false;
    final_done = false;
    // Negative means the final surge is not running.
    final_t = -1.0;
    slosh = 0.0;
    chop = 0.0;
    runup = NO_RUNUP;
    runup_wet = 0.0;
    _set_level(level_for_day(1));
    _apply_light();
}

void DayCycle::set_day(int d, double fraction_of_day) {
    day = std::clamp(d, 1, DAYS);
    t = DAY_LENGTH * fraction_of_day;
    surging = false;
    slosh = 0.0;
    runup = NO_RUNUP;
    runup_wet = 0.0;
    final_t = -1.0;
    // A jump to less than 0.12 of a day past the surge's start leaves it undone, so the next
    // unpaused update plays it from the beginning.
    final_done = day == DAYS && fraction_of_day >= FINAL_SURGE_AT + 0.12;
    _set_level(level_for_day(day) + (final_done ? FINAL_SURGE : 0.0));
    _apply_light();
}

void DayCycle::_gset(ShadingValue value, double x) {
    if (shading) shading->set(value, x);
}

void DayCycle::_set_level(double y) {
    level = y;
    _gset(ShadingValue::WaterLevel, y);
}

void DayCycle::_process(double delta) { update(engine::stepped_delta(*this, delta)); }

void DayCycle::update(double delta) {
    flash = move_toward(flash, 0.0, 9.0 * delta);
    _moon_k = move_toward(_moon_k, moon, delta / 8.0);

    wave_t = wrapf(wave_t + delta, 0.0, WAVE_T_WRAP);
    _gset(ShadingValue::WaveT, wave_t);
    _gset(ShadingValue::WaveSwell, swell);

    if (env && env->has_sky()) {
        // A negative angle means not yet read from the environment.
        if (_sky_rot < 0.0) _sky_rot = wrapf(env->sky_rotation(), 0.0, TAU);
        _sky_rot = wrapf(_sky_rot + delta * (0.0025 + 0.012 * storm), 0.0, TAU);
        // Wrapping takes the short way round: 0.01 against 6.28 differs by about 0.013, not 6.27.
        const double diff = wrapf(_sky_rot - env->sky_rotation(), -std::numbers::pi, std::numbers::pi);
        if (std::abs(diff) > SKY_DRIFT_MIN_STEP) env->set_sky_rotation(_sky_rot);
    }

    _gset(ShadingValue::WaterLevel, level + wave + slosh);

    if (paused) {
        // `_flash_was` allows one more pass after the flash reaches zero, to restore the unflashed
        // light.
        if (storm > 0.0 || flash > 0.0 || _flash_was > 0.0) _light_tick(delta);
        return;
    }

    const double dt = delta * speed;
    t += dt;
    if (t >= DAY_LENGTH) {
        if (day >= DAYS) {
            paused = true;
            run_complete.emit();
            return;
        }
        ++day;
        // State is set before the signal, so `dawn` listeners see the new day already surging.
        t = 0.0;
        surging = true;
        dawn.emit(day);
    }

    if (surging) {
        _surge_step();
    } else {
        chop = move_toward(chop, 0.0, 0.3 * dt);
        runup_wet = std::max(0.0, runup_wet - dt / (0.55 * DAY_LENGTH));
    }

    _gset(ShadingValue::RunupLevel, surge_style >= SurgeStyle::RunUp ? runup : NO_RUNUP);
    _gset(ShadingValue::RunupWet, snapped(runup_wet, 0.01));

    _final_surge_step(dt);
    _light_tick(delta);
}

void DayCycle::_surge_step() {
    const double from = level_for_day(day - 1);
    const double to = level_for_day(day);
    const double k = std::clamp(t / SURGE_TIME, 0.0, 1.0);
    _set_level(lerp(from, to, smoothstep(0.0, 1.0, k)));
    if (surge_style >= SurgeStyle::Slosh) {
        const double x = std::clamp((k - 0.35) / 0.65, 0.0, 1.0);
        // The visible water reaches today's height at k = 0.55, ahead of `level`, then swings
        // around it. `slosh` holds only the difference, and both meet again at k = 1.
        const double visible = lerp(from, to, smoothstep(0.0, 0.55, k)) +
                               SLOSH * std::sin(std::numbers::pi * x) * (1.0 - 0.25 * std::sin(3.0 * std::numbers::pi * x));
        slosh = visible - level;
        chop = std::sin(std::numbers::pi * k);
    }
    if (surge_style >= SurgeStyle::RunUp) {
        // Keeps the highest water reached; it does not fall back with the slosh.
        runup = std::max(runup, level + slosh);
        runup_wet = 1.0;
    }
    if (k >= 1.0) {
        surging = false;
        slosh = 0.0;
        surge_finished.emit(day);
    }
}

void DayCycle::_final_surge_step(double dt) {
    if (day != DAYS || final_done) return;
    // `final_t` turning non-negative makes the signal fire once; `final_done` later prevents a
    // restart.
    if (final_t < 0.0 && t >= DAY_LENGTH * FINAL_SURGE_AT) {
        final_t = 0.0;
        final_surge.emit();
    }
    if (final_t < 0.0) return;
    final_t += dt;
    const double kf = std::clamp(final_t / FINAL_SURGE_TIME, 0.0, 1.0);
    _set_level(level_for_day(DAYS) + FINAL_SURGE * smoothstep(0.0, 1.0, kf));
    if (kf >= 1.0) {
        final_done = true;
        final_t = -1.0;
    }
}

void DayCycle::_light_tick(double delta) {
    _light_t -= delta;
    // Light is recomputed about ten times a second, but on each tick during a flash or after a
    // clear indoor change.
    if (flash > 0.0 || _flash_was > 0.0 || _light_t <= 0.0 || std::abs(indoor - _indoor_done) > 0.02) {
        _indoor_done = indoor;
        _light_t = 0.1;
        _flash_was = flash;
        _apply_light();
    }
}

void DayCycle::_apply_light() {
    if (!env) return;
    LightInputs in;
    in.fraction = std::clamp(t / DAY_LENGTH, 0.0, 1.0);
    in.storm = storm;
    in.flash = flash;
    in.dry = dry;
    in.moon_k = _moon_k;
    in.indoor = indoor;
    in.fog_base = fog_base;
    in.fog_extra = fog_extra;
    const DayLight light = compute_day_light(in);

    if (env->has_sky_material()) {
        const double se = light.sky_energy;
        // Small changes are skipped: at energy 1.0 the threshold is 0.015, at 0.1 the floor of
        // 0.004 applies.
        if (flash > 0.0 || _sky_e < 0.0 || std::abs(se - _sky_e) > std::max(0.015 * _sky_e, 0.004)) {
            env->set_sky_energy(se);
            _sky_e = se;
        }
        _gset(ShadingValue::Daylight, snapped(se, 0.002));
    }
    env->apply_light(light);
}

}  // namespace game
