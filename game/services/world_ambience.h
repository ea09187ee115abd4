#pragma once
// World ambience: how the town sounds during a run. The loop targets follow the weather, the
// survivor's height above the water, shelter and diving; the main node's routines
// (_update_ambience, _update_far_heli, _craft_sound, written in world_ambience.cpp) add tarp
// drumming, indoor drips, wave slaps, far sounds by day and a helicopter passing in the distance.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

// Registers the main node's per-frame routines "_update_ambience" and "_update_far_heli".
void register_ambience_routines();

struct AmbienceInputs {
    double storm = 0.0;     // 0..1
    double height = 0.0;    // the survivor above the water surface (m)
    bool diving = false;    // the camera is below the water
    double rain = 1.0;      // rain strength, 0..1 (rain_k / 0.55)
    double indoor = 0.0;    // 0..1, under a roof
    double wind = 0.3;      // 0..1
};

struct AmbienceMix {
    // Loop id -> target level, in GameAudio::LOOP_IDS order less "radio_static".
    std::array<std::pair<const char*, double>, 7> loops{};
    double indoor = 0.0;  // what GameAudio's indoor muffling gets
    double level(std::string_view id) const;
};

AmbienceMix ambience_mix(const AmbienceInputs& in);

// The tarp drumming level (tk) and its volume: -9 dB + 20 log10(max(tk, 0.001)); paused below 0.03.
double tarp_level(double rain, double storm);
double tarp_volume_db(double tk);

// The far-sound candidates of a day ("heli" = the distant helicopter, only while none flies).
std::vector<std::string> far_candidates(int day, bool heli_flying);

// The sounds of a craft by recipe id, played 0.2 s apart.
const std::vector<std::string>& craft_sounds(std::string_view recipe);

}  // namespace game
