/*
 * Carries the computed lighting into the engine's environment and sun light. Either may be absent:
 * without an environment the queries answer false or zero and the setters do nothing.
 */
#include "game/frame/engine_day_light.h"

#include "engine/core/math.h"

namespace game {

bool EngineDayLight::has_sky() const {
    return environment && environment->sky_panorama && environment->background_mode == engine::BackgroundMode::Sky;
}

double EngineDayLight::sky_rotation() const {
    // The environment keeps degrees while the interface speaks radians; the setter converts back.
    return environment ? engine::deg_to_rad(double(environment->sky_rotation.y)) : 0.0;
}

void EngineDayLight::set_sky_rotation(double radians) {
    if (environment) environment->sky_rotation.y = float(engine::rad_to_deg(radians));
}

// The panorama is the sky's material: its energy is what the sky shows.
bool EngineDayLight::has_sky_material() const { return environment && environment->sky_panorama; }

void EngineDayLight::set_sky_energy(double energy) {
    if (environment) environment->sky_energy = float(energy);
}

void EngineDayLight::apply_light(const DayLight& light) {
    // The sun is handled before the environment check, so it is still lit when there is no
    // environment.
    if (engine::DirectionalLight3D* s = sun.get()) {
        s->energy = float(light.sun_energy);
        s->color = light.sun_color;
        // The day light gives degrees, but set_rotation is passed radians.
        s->set_rotation(glm::radians(light.sun_rotation_deg));
        s->shadow_blur = float(light.shadow_blur);
    }
    if (!environment) return;
    environment->fog_light_color = light.fog_color;
    environment->fog_density = float(light.fog_density);
    environment->fog_height_density = float(light.fog_height_density);
    environment->exposure = float(light.exposure);
    environment->ambient_energy = float(light.ambient_energy);
}

}  // namespace game
