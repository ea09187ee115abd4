/*
 * Finds the closest pair of points on two segments by solving for both parameters, clamping them
 * to 0..1, and measuring the gap between the points.
 */
#include "engine/core/segments.h"

#include <algorithm>

namespace engine {

float segment_distance(const Vector3& a0, const Vector3& a1, const Vector3& b0, const Vector3& b1) {
    // The closest points' parameters s on a and t on b, each clamped to its segment in turn.
    const Vector3 d1 = a1 - a0, d2 = b1 - b0, r = a0 - b0;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    constexpr float TINY = 1e-12f;
    float s = 0.0f, t = 0.0f;
    // Segments this short count as points, which keeps a and e from being zero divisors below.
    if (a <= TINY && e <= TINY) return glm::length(r);
    if (a <= TINY) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= TINY) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2), denom = a * e - b * b;
            // Parallel segments have no unique closest pair, so s starts at 0 and t follows from
            // it.
            s = denom > TINY ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                // Clamping t moves the point on b, so s must be solved again for that end.
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return glm::length((a0 + d1 * s) - (b0 + d2 * t));
}

}  // namespace engine
