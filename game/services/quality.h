#pragma once
// Quality: the graphics presets LOW, MEDIUM and HIGH and the one in force.
#include <array>

namespace game {

struct QualityPreset {
    float render_scale = 1.0f;
    int msaa = 0;              // samples; 0 = off
    bool shadows = true;
    float shadow_distance = 60.0f;
    bool glow = true;
    int rain_drops = 1200;
    float prop_range = 70.0f;  // m
};

class Quality {
public:
    static constexpr int LOW = 0;
    static constexpr int MEDIUM = 1;
    static constexpr int HIGH = 2;
    static constexpr std::array<const char*, 3> NAMES = {"Low", "Medium", "High"};
    static constexpr std::array<QualityPreset, 3> PRESETS = {{
        {0.7f, 0, false, 0.0f, false, 400, 35.0f},
        {0.85f, 2, true, 40.0f, false, 800, 55.0f},
        {1.0f, 4, true, 60.0f, true, 1200, 70.0f},
    }};

    // The preset in force: HIGH until the main node applies one.
    static inline int current = HIGH;

    // The device's default preset; desktops take HIGH until the crash guard measures the device.
    static int default_preset() { return HIGH; }

    // The preset index a stored setting asks for: below 0 the device default, above the table
    // the last preset (a stored value from a newer build never indexes past the table).
    static int preset_for(int stored) {
        if (stored < 0) return default_preset();
        return stored > HIGH ? HIGH : stored;
    }
};

}  // namespace game
