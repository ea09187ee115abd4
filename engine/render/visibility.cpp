/*
 * Turns a distance into a drawn-or-not flag and an opacity, testing the begin and end limits in
 * turn and skipping one that is 0 or less.
 */
#include "engine/render/visibility.h"

#include <algorithm>

namespace engine {

VisibilityResult evaluate_visibility(const VisibilityRange& r, float d) {
    VisibilityResult out;
    const bool fade = r.fade == VisibilityFade::Self;
    // Without self fade both margins are 0, which gives hard limits and skips the divisions below.
    const float begin_margin = fade ? std::max(r.begin_margin, 0.0f) : 0.0f;
    const float end_margin = fade ? std::max(r.end_margin, 0.0f) : 0.0f;
    if (r.begin > 0.0f) {
        if (d < r.begin - begin_margin) return {false, 0.0f};
        // With begin 9, margin 0.5 and distance 8.75: (8.75 - 8.5) / 0.5 = 0.5.
        if (begin_margin > 0.0f && d < r.begin) out.opacity = std::min(out.opacity, (d - (r.begin - begin_margin)) / begin_margin);
    }
    if (r.end > 0.0f) {
        if (d >= r.end + end_margin) return {false, 0.0f};
        if (end_margin > 0.0f && d > r.end) out.opacity = std::min(out.opacity, 1.0f - (d - r.end) / end_margin);
    }
    out.opacity = std::clamp(out.opacity, 0.0f, 1.0f);
    return out;
}

}  // namespace engine
