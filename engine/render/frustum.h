#pragma once
// Camera projection and frustum tests, with no scene and no GPU.
#include <array>

#include "engine/core/math_types.h"
#include "engine/render/aabb.h"

namespace engine {

// A right-handed perspective projection looking down -Z, clip depth -1..1 (GL).
// fov_y_degrees is the vertical field of view.
glm::mat4 perspective_projection(float fov_y_degrees, float aspect, float z_near, float z_far);
glm::mat4 orthographic_projection(float size, float aspect, float z_near, float z_far);

// Six planes (left, right, bottom, top, near, far) facing inwards: dot(n, p) + d >= 0 inside.
struct Frustum {
    std::array<Vector4, 6> planes{};
    std::array<Vector3, 8> corners{};  // of the near and far rectangles, world space
    bool has_corners = false;

    static Frustum from_matrix(const glm::mat4& view_projection);
    bool contains_point(const Vector3& p) const;
    // False when the box lies wholly outside one plane, or the whole frustum lies beyond one face
    // of the box (which removes most boxes the planes alone would keep beside a corner).
    bool intersects_aabb(const AABB& box) const;
    bool intersects_sphere(const Vector3& centre, float radius) const;
};

}  // namespace engine
