#pragma once
// The waypoint's place in the world: `Main::set_waypoint` stores the point and its name and calls
// `waypoint::place`, which lifts the point to the highest near roof under it (at least the water
// surface of that moment) and stands the beacon there: a faint glowing column 60 m high, the main
// node's child "WaypointBeacon", shown exactly while a waypoint is set. The HUD draws the pin or
// the edge arrow; the main loop tests the arrival.
#include <span>

#include "engine/core/math_types.h"

namespace game {

class Main;
struct NearRoof;

namespace waypoint {

constexpr double BEACON_HEIGHT = 60.0;  // m
constexpr float BEACON_RADIUS = 0.35f;  // m

// The water surface, raised to the highest roof whose footprint holds the point.
double height_at(float x, float z, double surface, std::span<const NearRoof> roofs);
// Lifts a set waypoint of `m` to its height and shows the beacon there; hides it when none is set.
void place(Main& m);

}  // namespace waypoint
}  // namespace game
