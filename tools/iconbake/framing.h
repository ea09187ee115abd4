#pragma once
// Framing of an item icon: a fixed three-quarter view from the front right and above, and the
// camera distance at which a model's world box fills the square picture up to a margin.
#include "engine/core/math.h"

namespace iconbake {

constexpr float ICON_FOV_DEG = 30.0f;  // vertical (and, the picture being square, horizontal)
constexpr float ICON_MARGIN = 0.12f;   // share of the half picture left empty on every side
constexpr float ICON_YAW = 0.6f;       // radians from +z (the model's front) toward +x
constexpr float ICON_PITCH = 0.5f;     // radians above the horizon

struct IconView {
    engine::Vector3 eye{0.0f};
    engine::Vector3 target{0.0f};
    float distance = 0.0f;
};

// Unit vector from the model toward the eye of the fixed three-quarter view.
engine::Vector3 view_direction();

// The smallest distance from the box centre along `to_eye` (unit) at which every corner of `box`
// lies inside a square frustum of `fov_deg` shrunk by `margin` on each side, and in front of the
// eye by at least `near`. An empty or flat box still gets a distance (that of its corners).
float fit_distance(const engine::AABB& box, const engine::Vector3& to_eye, float fov_deg, float margin,
                   float near = 0.05f);

// The camera of the fixed view for a box, looking at its centre.
IconView frame_box(const engine::AABB& box, float fov_deg = ICON_FOV_DEG, float margin = ICON_MARGIN);

}  // namespace iconbake
