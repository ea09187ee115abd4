/*
 * Turns a moment of the day and its weather into one set of lighting values. sample_light_keys
 * blends the two table keys around the day fraction; compute_day_light then dims that base for
 * storms, brightens it for dry spells and moonlight, adds lightning and works out the sun's
 * angles. Nothing is stored between calls, so equal inputs give equal light.
 */
#include "game/frame/day_light.h"

#include <algorithm>
#include <numbers>

#include "engine/core/math.h"

namespace game {

namespace {

using engine::lerp;
using engine::smoothstep;

engine::Color color_lerp(const engine::Color& a, const engine::Color& b, double k) { return a.lerp(b, float(k)); }

// Alpha is left alone, since brightness scales colour only.
engine::Color color_scale(const engine::Color& c, double s) {
    return {float(c.r * s), float(c.g * s), float(c.b * s), c.a};
}

}  // namespace

LightKey sample_light_keys(double fraction) {
    const double f = std::clamp(fraction, 0.0, 1.0);
    const LightKey* a = &LIGHT_KEYS.front();
    const LightKey* b = &LIGHT_KEYS.back();
    // A fraction exactly on an inner key matches the earlier pair first, at its end, which gives
    // the same values as the later pair's start.
    for (size_t i = 0; i + 1 < LIGHT_KEYS.size(); ++i) {
        if (LIGHT_KEYS[i].fraction <= f && f <= LIGHT_KEYS[i + 1].fraction) {
            a = &LIGHT_KEYS[i];
            b = &LIGHT_KEYS[i + 1];
            break;
        }
    }
    const double span = b->fraction - a->fraction;
    const double k = smoothstep(0.0, 1.0, span == 0.0 ? 0.0 : (f - a->fraction) / span);
    LightKey out;
    out.fraction = f;
    out.sky = lerp(a->sky, b->sky, k);
    out.sun = lerp(a->sun, b->sun, k);
    out.sun_color = color_lerp(a->sun_color, b->sun_color, k);
    out.fog_color = color_lerp(a->fog_color, b->fog_color, k);
    out.exposure = lerp(a->exposure, b->exposure, k);
    out.ambient = lerp(a->ambient, b->ambient, k);
    return out;
}

DayLight compute_day_light(const LightInputs& in) {
    const LightKey key = sample_light_keys(in.fraction);
    const double f = key.fraction;
    const double dark = 1.0 - 0.55 * in.storm;
    // Rises from 0 to 1 over 0.72..0.8 and falls back over 0.97..1, so dry-spell brightening and
    // moonlight fade in and out with the dark instead of switching.
    const double night = smoothstep(0.72, 0.8, f) * (1.0 - smoothstep(0.97, 1.0, f));
    const double clear = in.dry * (1.0 - night);
    const double mk = in.moon_k * night;

    DayLight out;
    out.sky_energy = key.sky * dark * (1.0 + 0.14 * clear + 0.4 * mk) + 1.5 * in.flash;
    // Lightning is added after the storm factor, so a storm does not dim its own flashes.
    out.sun_energy = key.sun * (1.0 - 0.6 * in.storm) * (1.0 + 0.4 * clear) + 0.07 * mk + 2.5 * in.flash;

    engine::Color sun = key.sun_color;
    sun = color_lerp(sun, {1.0f, 0.95f, 0.86f}, 0.35 * clear);
    sun = color_lerp(sun, {0.72f, 0.8f, 1.0f}, 0.7 * mk);
    sun = color_lerp(sun, {0.75f, 0.82f, 0.95f}, 0.6 * in.storm + in.flash);
    out.sun_color = sun;

    const engine::Color fog = color_scale(key.fog_color, dark * (1.0 + 0.08 * clear + 0.6 * mk));
    const engine::Color flash_fog = color_scale({0.5f, 0.55f, 0.65f}, 0.6 * in.flash);
    out.fog_color = {fog.r + flash_fog.r, fog.g + flash_fog.g, fog.b + flash_fog.b, key.fog_color.a};

    out.fog_density = in.fog_base * (1.0 - 0.4 * in.dry) + 0.012 * in.storm + in.fog_extra;
    out.fog_height_density = 0.05 + 3.0 * in.fog_extra;
    out.exposure = key.exposure;
    out.ambient_energy = (key.ambient * dark * (1.0 + 0.5 * mk) + 1.5 * in.flash) * lerp(1.0, 0.45, in.indoor);

    // The sun crosses the sky over the daylight keys (dawn to the start of night at 0.8), so it
    // hangs low and warm at dusk; over the night it swings back low round to its dawn bearing.
    double pitch = -12.0, yaw = lerp(260.0, 460.0, (f - SUN_SETS) / (1.0 - SUN_SETS));
    if (f < SUN_SETS) {
        const double d = f / SUN_SETS;
        pitch = lerp(-12.0, -55.0, std::sin(std::numbers::pi * d));
        yaw = lerp(100.0, 260.0, d);
    }
    if (mk > 0.01) {
        // The light reaches the moon's bearing at a third of full moonlight: mk 0.2 gives 0.6 of
        // the way, 0.34 and above all of it.
        const double m = std::clamp(3.0 * mk, 0.0, 1.0);
        pitch = lerp(pitch, -38.0, m);
        yaw = lerp(yaw, 140.0, m);
    }
    out.sun_rotation_deg = {float(pitch), float(yaw), 0.0f};
    out.shadow_blur = lerp(3.0, 1.8, clear);
    return out;
}

}  // namespace game
