#pragma once
// The far skyline: 110 seeded box towers 260 to 520 m out, one instanced mesh with the facade
// shader (game/city/facade.glsl), and blinking beacons on the tallest, one instanced mesh of quads
// with the beacon shader (game/city/beacon.glsl) whose `day` the per-frame loop sets.
#include <vector>

#include "engine/core/math_types.h"

namespace game {

class Main;

inline constexpr const char* FACADE_SHADER = "scripts/facade.glsl";
inline constexpr const char* BEACON_SHADER = "scripts/beacon.glsl";
inline constexpr int SKYLINE_TOWERS = 110;

struct SkylineBox {
    engine::Transform3D xform;  // a unit box carried to its place and size
    engine::Color color;
};
struct Skyline {
    std::vector<SkylineBox> boxes;        // towers, tiers and huts in the order made
    std::vector<engine::Vector3> beacons; // points above the tallest towers
};
// The seeded layout (the same at every launch).
Skyline skyline_layout();
// A colour from hue, saturation and value (0..1 each).
engine::Color hsv(float h, float s, float v, float a = 1.0f);

void _build_far_skyline(Main& m);
void _build_beacons(Main& m, const std::vector<engine::Vector3>& points);

}  // namespace game
