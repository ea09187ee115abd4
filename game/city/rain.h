#pragma once
// The rain around the survivor, the camp smoke and the soft dot every particle effect draws with.
//
// `_build_rain` hangs one emitter on the camera rig, 9 m above its origin; the drops live in world
// space once emitted, so they keep falling where they were born as the rig moves. The weather
// steers whether it emits, how much and how it slants (`_weather_fx`); `_rain_tint` darkens the
// streaks with the sun. `_build_smoke` raises a plume over the camp fire that the wind pushes.
#include <memory>

#include "engine/core/math_types.h"

namespace engine {
class Node3D;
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

// The camp smoke at `pos` under `parent`, kept in `smoke`; it rises from the build on, lit or not.
void _build_smoke(Main& m, const engine::Vector3& pos, engine::Node3D* parent);

// What the weather does to the particles, every frame: the rain emits while it rains and the
// camera is not indoors, with a share of its drops by the rain's strength; every 0.2 s the drops
// slant and the smoke drifts with the wind; in a storm the drops fall faster.
void _weather_fx(Main& m, double delta);

// The quality preset's share of the world: the rain's drop count and the flotsam (hidden at LOW).
void _apply_quality_world(Main& m);

void register_rain();

}  // namespace game
