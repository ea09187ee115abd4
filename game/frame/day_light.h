#pragma once
// The light of the day: the key table over a day, its interpolation, and the lighting that the day
// cycle derives from the time of day, storms, lightning, dry spells and moonlight. Pure data and
// maths; the environment, sun and sky objects receive the result through DayLightTarget.
#include <array>

#include "engine/core/math_types.h"

namespace game {

// One key of the day's light; fraction 0 is dawn.
struct LightKey {
    double fraction = 0.0;
    double sky = 0.0;       // sky energy
    double sun = 0.0;       // sun energy
    engine::Color sun_color;
    engine::Color fog_color;
    double exposure = 1.0;
    double ambient = 1.0;   // ambient energy
};

inline constexpr std::array<LightKey, 7> LIGHT_KEYS = {{
    {0.0, 0.45, 0.25, {1.0f, 0.86f, 0.76f}, {0.56f, 0.57f, 0.6f}, 0.95, 0.8},
    {0.1, 0.85, 0.45, {0.88f, 0.9f, 0.94f}, {0.64f, 0.67f, 0.69f}, 0.86, 1.0},
    {0.55, 0.85, 0.45, {0.88f, 0.9f, 0.94f}, {0.64f, 0.67f, 0.69f}, 0.86, 1.0},
    {0.7, 0.38, 0.18, {1.0f, 0.7f, 0.5f}, {0.46f, 0.43f, 0.43f}, 0.95, 0.75},
    {0.8, 0.09, 0.04, {0.6f, 0.7f, 0.9f}, {0.09f, 0.11f, 0.14f}, 1.25, 0.45},
    {0.97, 0.09, 0.04, {0.6f, 0.7f, 0.9f}, {0.09f, 0.11f, 0.14f}, 1.25, 0.45},
    {1.0, 0.45, 0.25, {1.0f, 0.86f, 0.76f}, {0.56f, 0.57f, 0.6f}, 0.95, 0.8},
}};

// What the light inputs are at one moment (fields of DayCycle).
struct LightInputs {
    double fraction = 0.0;  // t / DAY_LENGTH
    double storm = 0.0;
    double flash = 0.0;
    double dry = 0.0;
    double moon_k = 0.0;    // eased moonlight
    double indoor = 0.0;
    double fog_base = 0.0085;
    double fog_extra = 0.0;
};

// The lighting to apply.
struct DayLight {
    double sky_energy = 0.0;
    double sun_energy = 0.0;
    engine::Color sun_color;
    engine::Color fog_color;        // fog light colour
    double fog_density = 0.0;
    double fog_height_density = 0.0;
    double exposure = 1.0;          // tone-mapping exposure
    double ambient_energy = 0.0;
    engine::Vector3 sun_rotation_deg{0.0f};  // pitch, yaw, roll in degrees
    double shadow_blur = 0.0;
};

// The day fraction at which the sun is down (the night keys start).
inline constexpr double SUN_SETS = 0.8;

// The key table sampled at a day fraction (clamped to 0..1) with a smoothstep between keys.
LightKey sample_light_keys(double fraction);
DayLight compute_day_light(const LightInputs& in);

// The objects that show the light: the world environment (fog, exposure, ambient, sky rotation), the
// sun light and the panorama sky material. The renderer's environment implements it.
class DayLightTarget {
public:
    virtual ~DayLightTarget() = default;
    virtual bool has_sky() const = 0;               // the environment has a sky that can turn
    virtual double sky_rotation() const = 0;        // radians about the vertical axis
    virtual void set_sky_rotation(double radians) = 0;
    virtual bool has_sky_material() const = 0;
    virtual void set_sky_energy(double energy) = 0;
    virtual void apply_light(const DayLight& light) = 0;  // sun, fog, exposure, ambient
};

}  // namespace game
