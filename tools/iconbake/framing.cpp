#include "tools/iconbake/framing.h"

#include <algorithm>
#include <cmath>

namespace iconbake {

using engine::Vector3;

Vector3 view_direction() {
    return {std::sin(ICON_YAW) * std::cos(ICON_PITCH), std::sin(ICON_PITCH), std::cos(ICON_YAW) * std::cos(ICON_PITCH)};
}

float fit_distance(const engine::AABB& box, const Vector3& to_eye, float fov_deg, float margin, float near) {
    const Vector3 back = glm::normalize(to_eye);  // the camera looks along -back
    const Vector3 right = glm::normalize(glm::cross(Vector3(0, 1, 0), back));
    const Vector3 up = glm::cross(back, right);
    // A corner q (from the centre) sits at depth d - q·back in front of an eye at distance d; it
    // is inside the shrunk frustum when max(|q·right|, |q·up|) <= t (d - q·back).
    const float t = std::tan(glm::radians(std::clamp(fov_deg, 1.0f, 170.0f)) * 0.5f) *
                    (1.0f - std::clamp(margin, 0.0f, 0.9f));
    const Vector3 c = box.get_center();
    float d = 0.0f;
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner = box.position + box.size * Vector3(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
        const Vector3 q = corner - c;
        const float along = glm::dot(q, back);
        const float side = std::max(std::abs(glm::dot(q, right)), std::abs(glm::dot(q, up)));
        d = std::max({d, side / t + along, near + along});
    }
    return d;
}

IconView frame_box(const engine::AABB& box, float fov_deg, float margin) {
    const Vector3 dir = view_direction();
    IconView v;
    v.target = box.get_center();
    v.distance = fit_distance(box, dir, fov_deg, margin);
    v.eye = v.target + dir * v.distance;
    return v;
}

}  // namespace iconbake
