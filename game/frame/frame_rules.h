#pragma once
// The pure rules of the main node's per-frame loop: the surge front the shaders see, the survivor's
// water height, when a waypoint counts as reached and which frames move a floating piece. The loop
// (frame_loop.cpp) applies them to the world.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/math_types.h"

namespace game {

class DayCycle;

// `value` rounded to the nearest multiple of `step`.
double snapped(double value, double step);

// The surge's progress 0..1: of the dawn surge while one runs, else of the final surge while it
// runs, else 0.
double surge_progress(const DayCycle& day);

// The shared shading value `surge_front`: (z of the front snapped to 0.1 m, strength sin(pi k)
// snapped to 0.01; (0, 0) without a surge). `surgefront` is the SURGEFRONT switch's text: when set,
// the front stands there at half strength's k (strength 1).
engine::Vector2 surge_front(const DayCycle& day, std::string_view surgefront);

// The water height at the survivor: the surface plus the local wave, the wave damped under a roof
// (indoor_k 1 = no wave).
double player_water_y(double surface, double wave_here, double indoor_k);

// A waypoint is reached closer than 3.5 m on the ground plane and less than 4 m in height.
bool waypoint_reached(const engine::Vector3& survivor, const engine::Vector3& waypoint);

// Far floating pieces move on one frame in four, staggered by their index; near ones every frame.
bool debris_moves(uint64_t frame, size_t index, bool far);

// The drift step of one floating piece, before its height and turn: the new position and yaw, given
// its drift (m/s) and the current there, the survivor's position and whether the survivor pushes
// (swimming or wading).
struct DriftStep {
    engine::Vector3 pos;
    double yaw = 0.0;
};
DriftStep drift_step(const engine::Vector3& pos, double yaw, const engine::Vector3& drift, const engine::Vector3& current,
                     const engine::Vector3& survivor, bool push, double dt);

// Whether a piece turns back: more than 16 m from its home and still drifting away from it.
bool drifting_off(const engine::Vector3& pos, const engine::Vector3& home, const engine::Vector3& drift);

}  // namespace game
