#pragma once
// What the graphics preset in force asks of the renderer and the lit world: the 3D render scale and
// multisampling (read by the game's render hook each frame), the sun's shadows, the glow, the rain
// count and the prop range. The main node's apply_quality writes it; RENDERLITE has already switched
// the shadows and the multisampling off here.
#include "game/services/quality.h"

namespace game {

struct ViewSettings {
    int preset = Quality::HIGH;
    float render_scale = 1.0f;
    int msaa = 0;
    bool shadows = true;
    float shadow_distance = 60.0f;
    bool glow = true;
    int rain_drops = 1200;
    float prop_range = 70.0f;
    bool low = false;  // the LOW preset: no water foam, no flotsam, no reflection probe

    // The settings of a preset (clamped to the table); `renderlite` switches shadows and
    // multisampling off whatever the preset says.
    static ViewSettings for_preset(int preset, bool renderlite);
};

// The settings in force for this process (HIGH until a preset is applied).
ViewSettings& view_settings();

}  // namespace game
