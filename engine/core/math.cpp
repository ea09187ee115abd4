/*
 * Implements the vector, rotation and box helpers on top of GLM, with bad input turned into a
 * usable result instead of NaN. The rotation code leans on safe_normalize: it returns exactly zero
 * for a vector without a direction, and callers compare with zero to fall back to the identity or
 * another axis. Matrices are stored by column, so b[c] is the image of axis c. The box methods
 * call abs() before comparing corners, so a negative size is accepted. Nothing here keeps state
 * between calls.
 */
#include "engine/core/math.h"

namespace engine {

namespace {

// The arguments are columns, the images of x, y and z. A quarter turn gives c = 0, s = 1, so y
// goes to (0, 0, 1): positive angles turn y toward z.
Basis rotation_x(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return Basis(Vector3(1, 0, 0), Vector3(0, c, s), Vector3(0, -s, c));
}
Basis rotation_y(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return Basis(Vector3(c, 0, -s), Vector3(0, 1, 0), Vector3(s, 0, c));
}
Basis rotation_z(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return Basis(Vector3(c, s, 0), Vector3(-s, c, 0), Vector3(0, 0, 1));
}

// Any unit vector perpendicular to v (v need not be unit, but must not be zero).
Vector3 any_perpendicular(const Vector3& v) {
    // Crossing with a nearly parallel axis would give almost zero, so x is used unless v lies
    // mostly along it. For v = (1, 0, 0) the y axis is taken and the result is (0, 0, 1).
    const Vector3 other = std::abs(v.x) < 0.9f * glm::length(v) ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    return safe_normalize(glm::cross(v, other));
}

}  // namespace

float wrap_for_shader(double t, double period) {
    if (!std::isfinite(t)) return 0.0f;
    // Written as a negation so that a NaN period also lands here.
    if (!(period > 0.0) || !std::isfinite(period)) return static_cast<float>(t);
    return static_cast<float>(fposmod(t, period));
}

Vector2 safe_normalize(const Vector2& v) {
    const float len = glm::length(v);
    // The negated test catches a NaN length as well as a short one; the second catches an infinite
    // one, where the division would give zeros or NaN.
    if (!(len >= NORMALIZE_EPSILON) || !std::isfinite(len)) return Vector2(0.0f);
    return v / len;
}

Vector3 safe_normalize(const Vector3& v) {
    const float len = glm::length(v);
    if (!(len >= NORMALIZE_EPSILON) || !std::isfinite(len)) return Vector3(0.0f);
    return v / len;
}

Vector3 move_toward(const Vector3& from, const Vector3& to, float delta) {
    const Vector3 d = to - from;
    const float len = glm::length(d);
    // The second test keeps the division below from a near-zero length when delta is smaller
    // still. From the origin toward (3, 4, 0) with delta 1, the length is 5 and the step ends at
    // (0.6, 0.8, 0).
    if (len <= delta || len < NORMALIZE_EPSILON) return to;
    return from + d / len * delta;
}

bool is_finite(float v) { return std::isfinite(v); }
bool is_finite(double v) { return std::isfinite(v); }
bool is_finite(const Vector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool is_finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool is_finite(const Vector4& v) { return is_finite(Vector3(v)) && std::isfinite(v.w); }
bool is_finite(const Quaternion& q) { return is_finite(Vector4(q.x, q.y, q.z, q.w)); }
bool is_finite(const Basis& b) { return is_finite(b[0]) && is_finite(b[1]) && is_finite(b[2]); }
bool is_finite(const Transform3D& t) { return is_finite(t.basis) && is_finite(t.origin); }

Basis basis_from_euler_yxz(const Vector3& e) { return rotation_y(e.y) * rotation_x(e.x) * rotation_z(e.z); }

Vector3 euler_yxz_from_basis(const Basis& b) {
    // With R = Ry Rx Rz (row r, column c = b[c][r]):
    //   R12 = -sin x;  R02 = sin y cos x, R22 = cos y cos x;  R10 = cos x sin z, R11 = cos x cos z.
    const float m12 = b[2][1];
    // Rounding can push the entry slightly past 1, where asin returns NaN.
    const float x = std::asin(clampf(-m12, -1.0f, 1.0f));
    // Near the poles cos x is almost zero, so both arguments of each atan2 vanish and the angles
    // would be noise. The fallback keeps the rotation but not the split: pitch pi/2, yaw 0.4, roll
    // 0.1 comes back as yaw 0.3, roll 0.
    if (std::abs(m12) < 0.99999f) {
        return {x, std::atan2(b[2][0], b[2][2]), std::atan2(b[0][1], b[1][1])};
    }
    // Looking straight up or down: yaw and roll share one axis; put it all in yaw.
    return {x, std::atan2(-b[0][2], b[0][0]), 0.0f};
}

Basis basis_from_axis_angle(const Vector3& axis, float angle) {
    const Vector3 a = safe_normalize(axis);
    if (a == Vector3(0.0f)) return Basis(1.0f);
    return glm::mat3_cast(glm::angleAxis(angle, a));
}

// quat_cast expects a pure rotation, so scale and skew have to go first.
Quaternion quat_from_basis(const Basis& b) { return glm::normalize(glm::quat_cast(orthonormalize(b))); }

Basis orthonormalize(const Basis& b) {
    const Vector3 x = safe_normalize(b[0]);
    // Removes the part of y that lies along x; z then loses its parts along both. With columns (2,
    // 0, 0) and (1, 3, 0), x becomes (1, 0, 0) and y loses 1 along it, leaving (0, 1, 0). x keeps
    // its direction, so the order decides which axis is trusted most.
    const Vector3 y = safe_normalize(b[1] - x * glm::dot(x, b[1]));
    const Vector3 z = safe_normalize(b[2] - x * glm::dot(x, b[2]) - y * glm::dot(y, b[2]));
    return Basis(x, y, z);
}

Quaternion shortest_arc(const Vector3& from, const Vector3& to) {
    const Vector3 a = safe_normalize(from);
    const Vector3 b = safe_normalize(to);
    if (a == Vector3(0.0f) || b == Vector3(0.0f)) return Quaternion(1, 0, 0, 0);
    const float d = glm::dot(a, b);
    if (d >= 1.0f - 1e-6f) return Quaternion(1, 0, 0, 0);
    // Near opposite directions both 1 + d and the cross product below approach zero and leave no
    // axis to normalise.
    if (d <= -1.0f + 1e-6f) {
        const Vector3 axis = any_perpendicular(a);
        return Quaternion(0.0f, axis.x, axis.y, axis.z);  // half a turn
    }
    const Vector3 c = glm::cross(a, b);
    // With w = 1 + cos and a vector part of length sin, normalising gives the half-angle
    // quaternion without trigonometry. From x to y, d = 0 and c = (0, 0, 1), so the result is (1,
    // 0, 0, 1) / sqrt(2), a quarter turn about z.
    return glm::normalize(Quaternion(1.0f + d, c.x, c.y, c.z));
}

Quaternion slerp(const Quaternion& a, const Quaternion& b, float t) {
    return glm::normalize(glm::slerp(a, b, t));  // glm negates one end to take the shorter path
}

Basis looking_along(const Vector3& dir, const Vector3& up, bool model_front) {
    const Vector3 f = safe_normalize(dir);
    if (f == Vector3(0.0f)) return Basis(1.0f);
    const Vector3 z = model_front ? f : -f;
    Vector3 x = safe_normalize(glm::cross(up, z));
    // The cross product is zero when up is parallel to z or is itself zero; any perpendicular then
    // serves as up.
    if (x == Vector3(0.0f)) x = safe_normalize(glm::cross(any_perpendicular(z), z));
    // Needs no normalising, as z and x are unit vectors at right angles.
    const Vector3 y = glm::cross(z, x);
    return Basis(x, y, z);
}

Transform3D looking_at(const Transform3D& from, const Vector3& target, const Vector3& up, bool model_front) {
    // looking_along returns unit axes, so the column lengths are saved here and put back
    // afterwards. A target at from's own origin gives the identity rotation with that scale.
    const Vector3 scale(glm::length(from.basis[0]), glm::length(from.basis[1]), glm::length(from.basis[2]));
    Basis b = looking_along(target - from.origin, up, model_front);
    b[0] *= scale.x;
    b[1] *= scale.y;
    b[2] *= scale.z;
    return {b, from.origin};
}

Basis normal_matrix(const Basis& b) {
    const float det = glm::determinant(b);
    if (!(std::abs(det) > 1e-12f)) return Basis(1.0f);
    // A squash of y by 0.25 scales a normal's y by 4, which keeps it perpendicular to the surface.
    // The result is generally not unit length.
    return glm::transpose(glm::inverse(b));
}

Transform3D rotated_about(const Transform3D& t, const Vector3& pivot, const Vector3& axis, float angle) {
    const Basis r = basis_from_axis_angle(axis, angle);
    // The pivot is moved to the origin for the turn and back again. A quarter turn about y through
    // (1, 0, 0) takes (2, 0, 0) to (1, 0, -1).
    return {r * t.basis, r * (t.origin - pivot) + pivot};
}

Vector3 rotated_about(const Vector3& p, const Vector3& pivot, const Vector3& axis, float angle) {
    return basis_from_axis_angle(axis, angle) * (p - pivot) + pivot;
}

AABB AABB::abs() const {
    // With position 3 and size -1 the low corner is 2 and the size 1.
    return {glm::min(position, position + size), glm::abs(size)};
}

bool AABB::contains(const Vector3& p) const {
    const AABB a = abs();
    const Vector3 e = a.end();
    return p.x >= a.position.x && p.y >= a.position.y && p.z >= a.position.z && p.x <= e.x && p.y <= e.y &&
           p.z <= e.z;
}

bool AABB::intersects(const AABB& o) const {
    const AABB a = abs(), b = o.abs();
    const Vector3 ae = a.end(), be = b.end();
    // Boxes overlap when, on all three axes, each starts no later than the other ends.
    return a.position.x <= be.x && b.position.x <= ae.x && a.position.y <= be.y && b.position.y <= ae.y &&
           a.position.z <= be.z && b.position.z <= ae.z;
}

AABB AABB::merge(const AABB& o) const {
    // A zero-size box away from the origin is not empty and still counts as a point.
    if (is_empty()) return o.abs();
    if (o.is_empty()) return abs();
    const AABB a = abs(), b = o.abs();
    const Vector3 lo = glm::min(a.position, b.position);
    const Vector3 hi = glm::max(a.end(), b.end());
    return {lo, hi - lo};
}

AABB AABB::expand(const Vector3& p) const {
    // Unlike merge, this does not skip the empty box: expanding AABB() keeps the origin inside.
    const AABB a = abs();
    const Vector3 lo = glm::min(a.position, p);
    const Vector3 hi = glm::max(a.end(), p);
    return {lo, hi - lo};
}

Vector3 AABB::nearest_point(const Vector3& p) const {
    // glm::clamp needs its lower bound below the upper one, which abs() ensures.
    const AABB a = abs();
    return glm::clamp(p, a.position, a.end());
}

AABB AABB::transformed(const Transform3D& t) const {
    // Arvo: the new half-extent along each world axis is the box's half-extents weighted by the
    // absolute basis, so a rotated box gets the tight box around its eight corners.
    const AABB a = abs();
    const Vector3 half = a.size * 0.5f;
    const Vector3 c = t.xform(a.get_center());
    Basis m = t.basis;
    for (int i = 0; i < 3; ++i) m[i] = glm::abs(m[i]);
    // For half-extents of 1 turned by pi/4 about y, x and z each get 0.707 + 0.707 = 1.414 while y
    // stays 1. Without the absolute values, terms of opposite sign would cancel and shrink the
    // box.
    const Vector3 h = m * half;
    return {c - h, h * 2.0f};
}

}  // namespace engine
