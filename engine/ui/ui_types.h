#pragma once
// 2D value types of the UI: rectangles, affine transforms and colour helpers.
#include <algorithm>
#include <cmath>

#include "engine/core/math_types.h"

namespace engine {

struct Rect2 {
    Vector2 position{0.0f};
    Vector2 size{0.0f};

    Rect2() = default;
    Rect2(Vector2 p, Vector2 s) : position(p), size(s) {}
    Rect2(float x, float y, float w, float h) : position(x, y), size(w, h) {}

    Vector2 end() const { return position + size; }
    Vector2 center() const { return position + size * 0.5f; }
    // Half-open: the right and bottom edges are outside.
    bool has_point(Vector2 p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x && p.y < position.y + size.y;
    }
    Rect2 grow(float by) const { return {position - Vector2(by), size + Vector2(2.0f * by)}; }
    Rect2 intersection(const Rect2& o) const {
        const Vector2 a = glm::max(position, o.position);
        const Vector2 b = glm::min(end(), o.end());
        return {a, glm::max(b - a, Vector2(0.0f))};
    }
    bool intersects(const Rect2& o) const {
        return position.x < o.end().x && o.position.x < end().x && position.y < o.end().y && o.position.y < end().y;
    }
    friend bool operator==(const Rect2&, const Rect2&) = default;
};

// x' = columns[0] * x + columns[1] * y + origin.
struct Transform2D {
    Vector2 x{1.0f, 0.0f};
    Vector2 y{0.0f, 1.0f};
    Vector2 origin{0.0f};

    Vector2 xform(Vector2 p) const { return x * p.x + y * p.y + origin; }
    Vector2 basis_xform(Vector2 v) const { return x * v.x + y * v.y; }
    Transform2D operator*(const Transform2D& o) const { return {basis_xform(o.x), basis_xform(o.y), xform(o.origin)}; }
    Transform2D affine_inverse() const {
        const float det = x.x * y.y - x.y * y.x;
        const float inv = det != 0.0f ? 1.0f / det : 0.0f;
        Transform2D r;
        r.x = Vector2(y.y, -x.y) * inv;
        r.y = Vector2(-y.x, x.x) * inv;
        r.origin = -r.basis_xform(origin);
        return r;
    }
    Vector2 get_scale() const { return {glm::length(x), glm::length(y)}; }
    static Transform2D translation(Vector2 t) { return {{1.0f, 0.0f}, {0.0f, 1.0f}, t}; }
    static Transform2D scaling(Vector2 s) { return {{s.x, 0.0f}, {0.0f, s.y}, {0.0f, 0.0f}}; }
    friend bool operator==(const Transform2D&, const Transform2D&) = default;
};

// ---- Colour helpers ----
inline Color color_lightened(const Color& c, float k) {
    return {c.r + (1.0f - c.r) * k, c.g + (1.0f - c.g) * k, c.b + (1.0f - c.b) * k, c.a};
}
inline Color color_darkened(const Color& c, float k) { return {c.r * (1.0f - k), c.g * (1.0f - k), c.b * (1.0f - k), c.a}; }
inline Color color_with_alpha(const Color& c, float a) { return {c.r, c.g, c.b, a}; }
// Rec. 709 luminance of the colour's channels as given.
inline float color_luminance(const Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }
inline Color color_mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// From 0xRRGGBBAA.
constexpr Color color_hex(uint32_t rgba) {
    return {static_cast<float>((rgba >> 24) & 0xFF) / 255.0f, static_cast<float>((rgba >> 16) & 0xFF) / 255.0f,
            static_cast<float>((rgba >> 8) & 0xFF) / 255.0f, static_cast<float>(rgba & 0xFF) / 255.0f};
}

enum class Side : int { Left = 0, Top = 1, Right = 2, Bottom = 3 };
enum class Corner : int { TopLeft = 0, TopRight = 1, BottomRight = 2, BottomLeft = 3 };

}  // namespace engine
