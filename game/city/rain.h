#pragma once
// The rain around the survivor and the soft dot every particle effect draws with.
//
// `_build_rain` hangs one emitter on the camera rig, 9 m above its origin; the drops live in world
// space once emitted, so they keep falling where they were born as the rig moves. The weather
// steers whether it emits, how much and how it slants; `_rain_tint` darkens the streaks with the sun.
#include <memory>

namespace engine {
class Texture;
}

namespace game {

class Main;

// A new 64 × 64 texture on every call: opaque white at the centre fading to transparent white at
// half the texture's width and beyond.
std::shared_ptr<engine::Texture> _soft_dot();

// Builds `rain` under the camera rig (nothing without the rig, or when it exists already).
void _build_rain(Main& m);

// The streak colour for a sun energy: lum = energy / 0.45 in 0.12..1, snapped to 0.02.
float rain_lum(float sun_energy);
// Tints the rain by the sun; a colour already at the level is left alone.
void _rain_tint(Main& m);

void register_rain();

}  // namespace game
