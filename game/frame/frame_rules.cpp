/*
 * Computes the surge, water, waypoint and debris values from the arguments alone and changes
 * nothing outside its results. surge_front builds on surge_progress and snapped, while the
 * waypoint and push tests share ground_distance, which ignores height. Arithmetic runs in doubles
 * and narrows to float when a vector is written.
 */
#include "game/frame/frame_rules.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/os.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"

namespace game {

namespace {
constexpr double PI = 3.14159265358979323846;

double ground_distance(const engine::Vector3& a, const engine::Vector3& b) {
    const double dx = double(a.x) - double(b.x);
    const double dz = double(a.z) - double(b.z);
    return std::sqrt(dx * dx + dz * dz);
}
}  // namespace

// Halves round upward: with a step of 1, 1.5 gives 2 and -1.5 gives -1. A zero step returns the
// value instead of dividing by it.
double snapped(double value, double step) { return step != 0.0 ? std::floor(value / step + 0.5) * step : value; }

double surge_progress(const DayCycle& day) {
    if (day.surging) return std::clamp(day.t / DayCycle::SURGE_TIME, 0.0, 1.0);
    if (day.final_t >= 0.0 && !day.final_done) return std::clamp(day.final_t / DayCycle::FINAL_SURGE_TIME, 0.0, 1.0);
    return 0.0;
}

engine::Vector2 surge_front(const DayCycle& day, std::string_view surgefront) {
    double k = surge_progress(day);
    double front = 0.0;
    // At k 0 the front stays at 0 rather than SURGE_FROM_Z, so the first instant of a surge looks
    // the same as no surge.
    if (k > 0.0) front = Main::SURGE_FROM_Z + (Main::SURGE_TO_Z - Main::SURGE_FROM_Z) * k;
    if (!surgefront.empty()) {
        k = 0.5;
        front = engine::parse_real_prefix(surgefront);
    }
    const double strength = k > 0.0 ? snapped(std::sin(PI * k), 0.01) : 0.0;
    return {float(snapped(front, 0.1)), float(strength)};
}

double player_water_y(double surface, double wave_here, double indoor_k) { return surface + wave_here * (1.0 - indoor_k); }

bool waypoint_reached(const engine::Vector3& survivor, const engine::Vector3& waypoint) {
    return ground_distance(survivor, waypoint) < Main::WAYPOINT_REACH &&
           std::abs(double(survivor.y) - double(waypoint.y)) < Main::WAYPOINT_HEIGHT;
}

bool debris_moves(uint64_t frame, size_t index, bool far) { return !far || (frame + index) % 4 == 0; }

DriftStep drift_step(const engine::Vector3& pos, double yaw, const engine::Vector3& drift, const engine::Vector3& current,
                     const engine::Vector3& survivor, bool push, double dt) {
    DriftStep out{pos, yaw};
    out.pos.x += float((double(drift.x) + double(current.x) * 0.5) * dt);
    out.pos.z += float((double(drift.z) + double(current.z) * 0.5) * dt);
    if (push) {
        const double d = ground_distance(out.pos, survivor);
        if (d < Main::DEBRIS_PUSH && d > 1e-6) {
            // Dividing by d turns the offset into a direction, so the push speed is (reach - d) *
            // 2.5, fading to nothing at the edge. The 1e-6 floor keeps d from being zero here.
            const double k = (Main::DEBRIS_PUSH - d) * 2.5 * dt / d;
            out.pos.x += float((double(out.pos.x) - double(survivor.x)) * k);
            out.pos.z += float((double(out.pos.z) - double(survivor.z)) * k);
            out.yaw += (Main::DEBRIS_PUSH - d) * dt * 1.5;
        }
    }
    return out;
}

bool drifting_off(const engine::Vector3& pos, const engine::Vector3& home, const engine::Vector3& drift) {
    const double ox = double(pos.x) - double(home.x);
    const double oz = double(pos.z) - double(home.z);
    // The dot product of offset and drift is positive while the piece moves outward, so one
    // already heading home is not turned again.
    return std::sqrt(ox * ox + oz * oz) > Main::DEBRIS_LEASH && ox * double(drift.x) + oz * double(drift.z) > 0.0;
}

}  // namespace game
