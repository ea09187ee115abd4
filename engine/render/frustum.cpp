/*
 * Builds clip matrices from camera settings and turns such a matrix back into planes and corners
 * for culling. The box and sphere tests are conservative: false means certainly outside, while
 * true may still be returned for something just out of view. They rely on from_matrix having
 * scaled the planes and set has_corners.
 */
#include "engine/render/frustum.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

glm::mat4 perspective_projection(float fov_y_degrees, float aspect, float z_near, float z_far) {
    // Finiteness is tested before the clamp because std::clamp returns NaN unchanged.
    const float fov = glm::radians(std::isfinite(fov_y_degrees) ? std::clamp(fov_y_degrees, 1.0f, 179.0f) : 75.0f);
    // A near plane at or behind the eye, or a far plane in front of it, would break the depth range.
    const float n = std::isfinite(z_near) ? std::max(z_near, 1e-4f) : 0.05f;
    // The far plane must clear the near one by 0.1 percent, or the depth division nears zero. With
    // near and far both 0.05, far becomes 50.
    const float f = std::isfinite(z_far) && z_far > n * 1.001f ? z_far : n * 1000.0f;
    return glm::perspective(fov, aspect > 0.0f && std::isfinite(aspect) ? aspect : 1.0f, n, f);
}

glm::mat4 orthographic_projection(float size, float aspect, float z_near, float z_far) {
    // The size is the full view height: size 10 at aspect 2 gives h = 5 and w = 10.
    const float h = (std::isfinite(size) && size > 0.0f ? size : 1.0f) * 0.5f;
    const float w = h * (aspect > 0.0f && std::isfinite(aspect) ? aspect : 1.0f);
    const float f = std::isfinite(z_far) && z_far > z_near ? z_far : z_near + 1000.0f;
    return glm::ortho(-w, w, -h, h, z_near, f);
}

Frustum Frustum::from_matrix(const glm::mat4& m) {
    // Gribb-Hartmann: rows of the matrix combined (glm is column-major: m[col][row]).
    auto row = [&m](int r) { return Vector4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    Frustum f;
    // A point is inside when -w <= x <= w in clip space, and likewise for y and z; each sum or
    // difference is one of those six inequalities.
    f.planes[0] = row(3) + row(0);
    f.planes[1] = row(3) - row(0);
    f.planes[2] = row(3) + row(1);
    f.planes[3] = row(3) - row(1);
    f.planes[4] = row(3) + row(2);
    f.planes[5] = row(3) - row(2);
    // The offset is divided along with the normal, so dot plus w is a true distance that
    // intersects_sphere can compare with a radius.
    for (Vector4& p : f.planes) {
        const float len = glm::length(Vector3(p));
        if (len > 0.0f) p /= len;
    }
    const glm::mat4 inv = glm::inverse(m);
    f.has_corners = true;
    int k = 0;
    for (float z : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f})
            for (float x : {-1.0f, 1.0f}) {
                const glm::vec4 c = inv * glm::vec4(x, y, z, 1.0f);
                // Skipping leaves later corners in the wrong slots, so the array may be used only
                // while has_corners is true.
                if (c.w == 0.0f || !std::isfinite(c.w)) {
                    f.has_corners = false;
                    continue;
                }
                f.corners[size_t(k++)] = Vector3(c) / c.w;
            }
    for (const Vector3& c : f.corners)
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) f.has_corners = false;
    return f;
}

bool Frustum::contains_point(const Vector3& p) const {
    for (const Vector4& pl : planes)
        if (glm::dot(Vector3(pl), p) + pl.w < 0.0f) return false;
    return true;
}

bool Frustum::intersects_aabb(const AABB& box) const {
    const Vector3 lo = box.position, hi = box.end();
    for (const Vector4& pl : planes) {
        // The box corner furthest along the plane normal.
        const Vector3 far_corner(pl.x >= 0 ? hi.x : lo.x, pl.y >= 0 ? hi.y : lo.y, pl.z >= 0 ? hi.z : lo.z);
        if (glm::dot(Vector3(pl), far_corner) + pl.w < 0.0f) return false;
    }
    // Without usable corners the planes' answer stands, since keeping a hidden box is cheaper than
    // losing a visible one.
    if (!has_corners) return true;
    for (int axis = 0; axis < 3; ++axis) {
        int above = 0, below = 0;
        for (const Vector3& c : corners) {
            above += c[axis] > hi[axis];
            below += c[axis] < lo[axis];
        }
        if (above == 8 || below == 8) return false;
    }
    return true;
}

bool Frustum::intersects_sphere(const Vector3& centre, float radius) const {
    for (const Vector4& pl : planes)
        if (glm::dot(Vector3(pl), centre) + pl.w < -radius) return false;
    return true;
}

}  // namespace engine
