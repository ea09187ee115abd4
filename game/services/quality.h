#pragma once
// Quality: the graphics presets LOW, MEDIUM and HIGH, their names, the one in force, and the rule
// that picks a phone's default preset from its GPU name and memory size.
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/ui/translation.h"

namespace game {

struct QualityPreset {
    float render_scale = 1.0f;     // 3D render scale, also the governor's ceiling
    int msaa = 0;                  // samples; 0 = off
    bool shadows = true;
    float shadow_distance = 40.0f; // m
    bool glow = true;
    int rain_drops = 2400;
    float prop_range = 70.0f;      // m, where far props end
};

class Quality {
public:
    static constexpr int LOW = 0;
    static constexpr int MEDIUM = 1;
    static constexpr int HIGH = 2;
    static constexpr std::array<QualityPreset, 3> PRESETS = {{
        {0.67f, 0, false, 25.0f, false, 700, 35.0f},
        {0.8f, 2, true, 28.0f, true, 1500, 55.0f},
        {1.0f, 2, true, 40.0f, true, 2400, 70.0f},
    }};
    static constexpr std::array<const char*, 3> NAMES = {engine::tr_noop("Low"), engine::tr_noop("Medium"),
                                                         engine::tr_noop("High")};

    // The preset in force: HIGH until the main node applies one.
    static inline int current = HIGH;

    // The device's default: HIGH off phones; on a phone the lower of the GPU's and the memory's.
    static int default_preset();
    static int preset_for_gpu(std::string_view gpu_name);
    static int preset_for_memory(uint64_t bytes);  // 0 = not reported

    // The preset index a stored setting asks for: below 0 the device default, above the table
    // the last preset.
    static int preset_for(int stored) {
        if (stored < 0) return default_preset();
        return stored > HIGH ? HIGH : stored;
    }
    // The row for any index (clamped into the table).
    static const QualityPreset& preset(int index) {
        return PRESETS[static_cast<size_t>(index < LOW ? LOW : index > HIGH ? HIGH : index)];
    }
    static const char* name(int index) {
        return NAMES[static_cast<size_t>(index < LOW ? LOW : index > HIGH ? HIGH : index)];
    }
};

}  // namespace game
