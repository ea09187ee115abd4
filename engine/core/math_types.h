#pragma once
// The engine's value types for geometry and colour. GLM underneath; the names are the ones the
// rest of the engine and the game use.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Vector2i = glm::ivec2;
using Quaternion = glm::quat;  // w, x, y, z
using Basis = glm::mat3;       // columns are the x, y and z axes

// An affine transform: x' = basis * x + origin.
struct Transform3D {
    Basis basis{1.0f};
    Vector3 origin{0.0f};

    Transform3D() = default;
    Transform3D(const Basis& b, const Vector3& o) : basis(b), origin(o) {}

    Vector3 xform(const Vector3& p) const { return basis * p + origin; }
    Vector3 xform_dir(const Vector3& v) const { return basis * v; }
    Transform3D operator*(const Transform3D& o) const { return {basis * o.basis, basis * o.origin + origin}; }
    Transform3D affine_inverse() const {
        const Basis inv = glm::inverse(basis);
        return {inv, inv * -origin};
    }
    glm::mat4 to_mat4() const {
        glm::mat4 m(basis);
        m[3] = glm::vec4(origin, 1.0f);
        return m;
    }
    friend bool operator==(const Transform3D&, const Transform3D&) = default;
};

struct Color {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    Color lerp(const Color& to, float t) const {
        return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
    }
    Vector4 to_vec4() const { return {r, g, b, a}; }
    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace engine
