/*
 * Turns a place and a snapshot of the day cycle into a water velocity. The snapshot holds what the
 * flow depends on, so the calculation reads only its arguments, and the overloads taking the main
 * node build a new one per call. Street, storm and swell terms scale together; the surge is
 * subtracted after them.
 */
#include "game/city/currents.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/math.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"

namespace game {

CurrentState current_state(const DayCycle* day, double t) {
    CurrentState s;
    s.t = t;
    if (!day) return s;
    s.has_day = true;
    s.storm = day->storm;
    s.surging = day->surging;
    s.surge_t = day->t;
    s.final_t = day->final_t;
    s.final_done = day->final_done;
    return s;
}

double surge_push(const CurrentState& s) {
    if (!s.has_day) return 0.0;
    const double pi = std::numbers::pi;
    // Half a sine wave, peaking midway; the clamp keeps a late time from turning the push
    // negative.
    if (s.surging) return SURGE_PUSH * std::sin(pi * std::clamp(s.surge_t / DayCycle::SURGE_TIME, 0.0, 1.0));
    if (s.final_t >= 0.0 && !s.final_done) {
        return SURGE_PUSH * 1.2 * std::sin(pi * std::clamp(s.final_t / DayCycle::FINAL_SURGE_TIME, 0.0, 1.0));
    }
    return 0.0;
}

engine::Vector3 current_at(const engine::Vector3& p, const CurrentState& s) {
    double cx = 0.0, cz = -CURRENT_BASE;
    for (const Band& b : STREETS_X) {
        if (b.from < p.x && p.x < b.to) {
            const double w = b.to - b.from;
            const double mid = 1.0 - std::abs(p.x - (b.from + b.to) * 0.5) / (w * 0.5);
            // Widths of 4 m or less add 0.3, 20 m or more 0.12; 18 m gives 0.12 + 0.18 * 0.125 =
            // 0.1425. Just inside the edge 40% of that applies.
            cz -= engine::lerp(0.12, 0.3, std::clamp((20.0 - w) / 16.0, 0.0, 1.0)) * (0.4 + 0.6 * mid);
            break;
        }
    }
    for (const Band& b : CROSS_Z) {
        if (b.from < p.z && p.z < b.to) {
            const long whole = long(b.from);
            cx += (whole % 2 == 0) ? 0.12 : -0.12;
            break;
        }
    }
    const double storm = s.has_day ? s.storm : 0.0;
    const double k = (1.0 + 0.6 * storm) * (0.85 + 0.15 * std::sin(0.11 * s.t + 0.03 * p.z));
    cx *= k;
    cz *= k;
    cz -= surge_push(s);
    return {float(cx), 0.0f, float(cz)};
}

double surge_push(const Main& m) { return surge_push(current_state(m.day, m.t)); }

engine::Vector3 current_at(const Main& m, const engine::Vector3& p) { return current_at(p, current_state(m.day, m.t)); }

}  // namespace game
