#pragma once
// Built structures and fire: lighting and putting out fire pits (their flames, light and looping
// sound), the per-frame run of every structure (fuel, light, the rain collectors, warmth and rest,
// the flood taking what stands too low) and the warmth rule.
#include <string>

#include "engine/core/math_types.h"

namespace engine {
class Node3D;
}  // namespace engine

namespace game {

class Main;

// The warmth and cold the survivor's surroundings give.
inline constexpr double COLD_SWIM = 0.42, COLD_WADE = 0.12, COLD_WET = 0.1, COLD_NIGHT = 0.12, COLD_STORM = 0.2,
                        COLD_WIND = 0.09, WARM_FIRE = 2.5, WARM_DRY = 0.06;

// Lights (fuel back to a full fire when it was out) or puts out a fire pit.
void _set_fire(Main& m, engine::Node3D* pit, bool lit);

// The three camp structures, each a root under the main node tagged `built`, its interactable a
// child listed in `structures`. A built campfire starts burning.
engine::Node3D* _place_campfire(Main& m, const engine::Vector3& at);
engine::Node3D* _place_boiler(Main& m, const engine::Vector3& at);
engine::Node3D* _place_lean_to(Main& m, const engine::Vector3& at, float yaw);
// A structure the water took: out of the lists (a trap to the traps), a lit pit put out, a build
// freed whole or, for the camp's own pit, only its light hidden; "The water took your %s".
void _flood_structure(Main& m, engine::Node3D* node, const std::string& kind);
// Every frame: fuel and light, rain collectors filling, warmth, rest and drying, the flood.
void _update_structures(Main& m, double delta);
// Warmth a second for a fire factor 0..1 and whether a lean-to is near.
double warmth_rate(const Main& m, double fire_k, bool near_lean_to);
// How fast a rain collector fills, as a share of drizzle: the rain's strength against drizzle
// (none in a dry spell), three times over while a storm blows hard.
double collector_rate(const Main& m);

}  // namespace game
