#pragma once
// The flood current: a weak drift inland everywhere, faster down the north-south streets (faster
// still in narrow ones), sideways along the cross streets, stronger in a storm, breathing slowly over
// time and place, and the dawn surge's push on top. Pure and allocation-free: the swimmer and every
// floating piece ask it each frame.
#include <array>

#include "engine/core/math_types.h"

namespace game {

class DayCycle;
class Main;

inline constexpr double CURRENT_BASE = 0.07;  // m/s toward -z everywhere
inline constexpr double SURGE_PUSH = 1.3;     // peak push of a dawn surge toward -z; the final surge 1.2 times it

struct Band {
    double from, to;
};
inline constexpr std::array<Band, 8> STREETS_X = {{
    {-109, -97}, {-73, -61}, {-39, -25}, {-14, -11}, {11, 29}, {47, 59}, {81, 93}, {115, 127},
}};
inline constexpr std::array<Band, 4> CROSS_Z = {{{12, 26}, {-110, -96}, {-222, -206}, {-330, -316}}};

// What the current depends on besides the place.
struct CurrentState {
    bool has_day = false;
    double storm = 0.0;      // 0 calm .. 1 full storm
    bool surging = false;    // a dawn surge runs
    double surge_t = 0.0;    // seconds into it
    double final_t = -1.0;   // seconds into the final surge, negative before it
    bool final_done = false;
    double t = 0.0;          // the main node's running time (s)
};
CurrentState current_state(const DayCycle* day, double t);

double surge_push(const CurrentState& s);
engine::Vector3 current_at(const engine::Vector3& p, const CurrentState& s);

// The same for the live world (the main node's day cycle and clock).
double surge_push(const Main& m);
engine::Vector3 current_at(const Main& m, const engine::Vector3& p);

}  // namespace game
