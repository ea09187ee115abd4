#pragma once
// Render-scale maths for the 3D view: the presets' scales, the governor's steps and the size the
// 3D view is drawn at. The 2D layer always draws at the full size.
#include <algorithm>
#include <cmath>

#include "engine/core/math_types.h"

namespace engine {

inline constexpr float RENDER_SCALE_MIN = 0.5f;
inline constexpr float RENDER_SCALE_MAX = 1.0f;
inline constexpr float RENDER_SCALE_STEP = 0.05f;  // one governor step

// `scale` brought into 0.5..1 (non-finite: 1).
inline float clamp_render_scale(float scale) {
    return std::isfinite(scale) ? std::clamp(scale, RENDER_SCALE_MIN, RENDER_SCALE_MAX) : RENDER_SCALE_MAX;
}

// One governor step up (`steps` > 0) or down, landing on the 0.05 grid and within 0.5..1.
inline float step_render_scale(float scale, int steps) {
    const float on_grid = std::round(clamp_render_scale(scale) / RENDER_SCALE_STEP);
    return clamp_render_scale((on_grid + float(steps)) * RENDER_SCALE_STEP);
}

// The 3D view's size for a full size and scale: each side rounded, never below 1 pixel.
inline Vector2i scaled_view_size(Vector2i full, float scale) {
    const float s = clamp_render_scale(scale);
    return Vector2i(std::max(1, int(std::lround(float(std::max(full.x, 1)) * s))),
                    std::max(1, int(std::lround(float(std::max(full.y, 1)) * s))));
}

}  // namespace engine
