#pragma once
// The shared shading values as the renderer stores them: every custom shader reads them by name
// from one uniform block. `declare_shading_values()` runs once at start-up, before any shader is
// built; `EngineShadingGlobals` is what DayCycle and the other writers are given.
#include "game/frame/shading_globals.h"

namespace game {

// The names, in block order: water_level, wave_t, wave_swell, runup_level, runup_wet, daylight,
// surge_front (vec2), prop_fade_end, gfx_detail, rain_amount, surface_wet, wind_vec (vec4 =
// direction x, direction y, strength, 0) and wind_drift (vec2).
void declare_shading_values();

class EngineShadingGlobals : public ShadingGlobals {
public:
    // Reals and ints write a float, Vector2/Vector3 their components, Color a vec4 (r, g, b, a);
    // any other kind is ignored.
    void set_global(std::string_view name, const engine::Variant& value) override;
};

}  // namespace game
