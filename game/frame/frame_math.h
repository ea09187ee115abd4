#pragma once
// The few scalar helpers the frame rules need, in doubles (game clocks and running integrals are
// doubles). smoothstep clamps, so reversed edges give a falling step.
#include <algorithm>
#include <cmath>

namespace game::frame_math {

inline double lerp(double a, double b, double k) { return a + (b - a) * k; }

inline double smoothstep(double a, double b, double x) {
    if (a == b) return x < a ? 0.0 : 1.0;
    const double s = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return s * s * (3.0 - 2.0 * s);
}

// Moves at most `step` toward `target`, never past it.
inline double move_toward(double from, double target, double step) {
    if (std::abs(target - from) <= step) return target;
    return from + (target > from ? step : -step);
}

// x wrapped into [lo, hi).
inline double wrapf(double x, double lo, double hi) {
    const double range = hi - lo;
    if (range == 0.0) return lo;
    double r = std::fmod(x - lo, range);
    if (r < 0.0) r += range;
    return lo + r;
}

// x rounded to the nearest multiple of `step`.
inline double snapped(double x, double step) { return step == 0.0 ? x : std::floor(x / step + 0.5) * step; }

}  // namespace game::frame_math
