/*
 * Does the plane geometry on small value types that are copied freely and compared member by
 * member. A rectangle is a corner plus an extent, and its far corner is computed on demand. A
 * transform is two basis columns plus an origin; points go through xform, while directions go
 * through basis_xform and ignore the origin. Composition and inversion are built from those two.
 */
#pragma once
// 2D value types shared by the UI and the render device's 2D pass: rectangles and affine transforms.
#include <algorithm>
#include <cmath>

#include "engine/core/math_types.h"

namespace engine {

// Nothing normalises the size; with a negative width or height has_point is false everywhere.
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
    // Moves the corner by `by` and widens by twice that, so the centre stays: (10, 10, 20, 20)
    // grown by 5 is (5, 5, 30, 30).
    Rect2 grow(float by) const { return {position - Vector2(by), size + Vector2(2.0f * by)}; }
    Rect2 intersection(const Rect2& o) const {
        const Vector2 a = glm::max(position, o.position);
        const Vector2 b = glm::min(end(), o.end());
        // When the two are disjoint, b - a is negative on some axis and is raised to zero there.
        return {a, glm::max(b - a, Vector2(0.0f))};
    }
    bool intersects(const Rect2& o) const {
        // Strict comparisons: rectangles that merely share an edge do not intersect, in keeping
        // with has_point.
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
    // Applies `o` first: (A * B).xform(p) equals A.xform(B.xform(p)), up to rounding.
    Transform2D operator*(const Transform2D& o) const { return {basis_xform(o.x), basis_xform(o.y), xform(o.origin)}; }
    Transform2D affine_inverse() const {
        const float det = x.x * y.y - x.y * y.x;
        // A determinant of zero has no inverse; the result then sends every point to zero instead
        // of dividing by zero.
        const float inv = det != 0.0f ? 1.0f / det : 0.0f;
        Transform2D r;
        r.x = Vector2(y.y, -x.y) * inv;
        r.y = Vector2(-y.x, x.x) * inv;
        // Needs r.x and r.y already set. For a scale of 2 with origin (4, 0), the inverse has
        // scale 0.5 and origin (-2, 0).
        r.origin = -r.basis_xform(origin);
        return r;
    }
    // Lengths carry no sign, so a mirrored axis reads as positive.
    Vector2 get_scale() const { return {glm::length(x), glm::length(y)}; }
    static Transform2D translation(Vector2 t) { return {{1.0f, 0.0f}, {0.0f, 1.0f}, t}; }
    static Transform2D scaling(Vector2 s) { return {{s.x, 0.0f}, {0.0f, s.y}, {0.0f, 0.0f}}; }
    friend bool operator==(const Transform2D&, const Transform2D&) = default;
};

}  // namespace engine
