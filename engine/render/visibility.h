#pragma once
// Visibility ranges: a geometry is drawn only while the camera's distance to the nearest point
// of its world bounding box lies inside [begin, end). With self fade it fades out over the end
// margin beyond `end` (and in over the begin margin below `begin`) by screen-door dither.
#include <cstdint>

#include "engine/render/aabb.h"

namespace engine {

enum class VisibilityFade : uint8_t { Disabled, Self };

struct VisibilityRange {
    float begin = 0.0f;         // 0 = from the camera on
    float begin_margin = 0.0f;
    float end = 0.0f;           // 0 = no far limit
    float end_margin = 0.0f;
    VisibilityFade fade = VisibilityFade::Disabled;

    bool is_limited() const { return begin > 0.0f || end > 0.0f; }
};

struct VisibilityResult {
    bool visible = true;
    float opacity = 1.0f;  // 1 = fully drawn; below 1 the dither removes that share of pixels
};

VisibilityResult evaluate_visibility(const VisibilityRange& range, float distance);

// The distance the range is measured at: camera to the nearest point of the world box.
inline float visibility_distance(const AABB& world_box, const Vector3& camera) { return world_box.distance_to(camera); }

}  // namespace engine
