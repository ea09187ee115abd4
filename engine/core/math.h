#pragma once
// Math helpers on top of GLM, shared by every system.
//
// Conventions: angles in radians unless a name says degrees; +z is forward and yaw a faces
// (sin a, 0, cos a); Euler angles are (pitch x, yaw y, roll z) applied roll, then pitch, then
// yaw: R = Ry * Rx * Rz. Normalising a vector shorter than 1e-6 gives the zero vector, never NaN.
#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <numbers>

#include "engine/core/math_types.h"

namespace engine {

constexpr double PI = std::numbers::pi;
constexpr double TAU = 2.0 * std::numbers::pi;
constexpr float NORMALIZE_EPSILON = 1e-6f;  // shorter vectors normalise to zero
// Time values sent to shaders wrap with this period by default (one seam per hour of play).
constexpr double SHADER_TIME_PERIOD = 3600.0;

// ---- Scalars. Mixed float/double arguments do not compile; cast at the call. ----

template <std::floating_point F>
constexpr F lerp(F a, F b, F t) { return a + (b - a) * t; }

// Where v sits between a and b (0 at a, 1 at b); 0 when a == b.
template <std::floating_point F>
constexpr F inverse_lerp(F a, F b, F v) { return a == b ? F(0) : (v - a) / (b - a); }

// The shader's smoothstep: 0 at e0, 1 at e1, also for reversed edges (e0 > e1 falls from 1 to 0).
// Equal edges act as a step: 0 below the edge, 1 at or above it.
template <std::floating_point F>
constexpr F smoothstep(F e0, F e1, F x) {
    if (e0 == e1) return x < e0 ? F(0) : F(1);
    F t = (x - e0) / (e1 - e0);
    t = t < F(0) ? F(0) : (t > F(1) ? F(1) : t);
    return t * t * (F(3) - F(2) * t);
}

// Clamp that tolerates lo > hi (hi wins) and maps NaN to lo, so bad input never spreads.
template <std::floating_point F>
constexpr F clampf(F v, F lo, F hi) {
    if (!(v >= lo)) v = lo;  // also catches NaN
    return v > hi ? hi : v;
}

// Steps from `from` toward `to` by at most `delta`, never overshooting.
template <std::floating_point F>
constexpr F move_toward(F from, F to, F delta) {
    const F d = to - from;
    if ((d < F(0) ? -d : d) <= delta) return to;
    return from + (d < F(0) ? -delta : delta);
}

// Result in [lo, hi); lo when the range is empty.
template <std::floating_point F>
F wrapf(F v, F lo, F hi) {
    const F range = hi - lo;
    if (range == F(0)) return lo;
    F r = v - range * std::floor((v - lo) / range);
    return r >= hi ? lo : r;  // rounding can land exactly on hi
}

// Interpolates angles along the shorter way round, across the +-pi seam.
template <std::floating_point F>
F lerp_angle(F from, F to, F t) {
    const F tau = static_cast<F>(TAU);
    const F diff = std::fmod(to - from, tau);
    const F dist = std::fmod(F(2) * diff, tau) - diff;
    return from + dist * t;
}

// Modulo whose result has the sign of n: in [0, n) for n > 0. n == 0 gives 0.
template <std::integral I>
constexpr I pos_mod(I a, I n) {
    if (n == 0) return 0;
    if constexpr (std::signed_integral<I>) {
        if (n == -1) return 0;  // INT_MIN % -1 would overflow
    }
    I r = a % n;
    if ((r < 0 && n > 0) || (r > 0 && n < 0)) r += n;
    return r;
}

// Real modulo with the sign of y: in [0, y) for y > 0. y == 0 gives 0.
template <std::floating_point F>
F fposmod(F x, F y) {
    if (y == F(0)) return F(0);
    F r = std::fmod(x, y);
    if ((r < F(0) && y > F(0)) || (r > F(0) && y < F(0))) r += y;
    return r == y ? F(0) : r;  // a tiny negative x can round up to y itself
}

// The fraction of the remaining distance covered in dt when easing at `rate` per second:
// independent of the frame rate (two steps of dt equal one step of 2 dt).
template <std::floating_point F>
F exp_decay(F rate, F dt) { return F(1) - std::exp(-rate * dt); }

// Eases `current` toward `target` at `rate` per second for dt seconds.
template <std::floating_point F>
F ease_toward(F current, F target, F rate, F dt) { return lerp(current, target, exp_decay(rate, dt)); }

template <std::floating_point F>
constexpr F deg_to_rad(F deg) { return deg * static_cast<F>(PI / 180.0); }
template <std::floating_point F>
constexpr F rad_to_deg(F rad) { return rad * static_cast<F>(180.0 / PI); }

// A double clock reduced by its period before the cast, so a float uniform keeps its precision
// after hours of play (float steps reach 1/8 s after a day). Period SHADER_TIME_PERIOD unless the
// shader's motion repeats with another; a non-positive period casts unchanged.
float wrap_for_shader(double t, double period = SHADER_TIME_PERIOD);

// ---- Vectors ----

inline Vector2 lerp(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * t; }
inline Vector3 lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
Vector2 safe_normalize(const Vector2& v);
Vector3 safe_normalize(const Vector3& v);
Vector3 move_toward(const Vector3& from, const Vector3& to, float delta);
inline Vector3 yaw_direction(float yaw) { return {std::sin(yaw), 0.0f, std::cos(yaw)}; }

bool is_finite(float v);
bool is_finite(double v);
bool is_finite(const Vector2& v);
bool is_finite(const Vector3& v);
bool is_finite(const Vector4& v);
bool is_finite(const Quaternion& q);
bool is_finite(const Basis& b);
bool is_finite(const Transform3D& t);

// ---- Rotations and bases ----

Basis basis_from_euler_yxz(const Vector3& euler);  // (pitch x, yaw y, roll z) -> Ry * Rx * Rz
Vector3 euler_yxz_from_basis(const Basis& b);      // inverse; pitch in [-pi/2, pi/2]
Basis basis_from_axis_angle(const Vector3& axis, float angle);  // zero axis -> identity
inline Basis basis_from_axes(const Vector3& x, const Vector3& y, const Vector3& z) { return Basis(x, y, z); }
inline Basis basis_from_quat(const Quaternion& q) { return glm::mat3_cast(q); }
Quaternion quat_from_basis(const Basis& b);  // scale removed first
Basis orthonormalize(const Basis& b);        // Gram-Schmidt on x, then y, then z
// Rotation taking direction `from` onto `to` along the shorter arc. Opposite vectors turn half a
// circle about an axis perpendicular to `from`; a zero vector gives the identity.
Quaternion shortest_arc(const Vector3& from, const Vector3& to);
Quaternion slerp(const Quaternion& a, const Quaternion& b, float t);  // shorter path, unit result
// A basis whose -z looks along `dir` (camera convention), or whose +z does with model_front.
// An `up` parallel to dir is replaced by another axis; a zero dir gives the identity.
Basis looking_along(const Vector3& dir, const Vector3& up = {0.0f, 1.0f, 0.0f}, bool model_front = false);
// `from` turned in place to look at `target`.
Transform3D looking_at(const Transform3D& from, const Vector3& target, const Vector3& up = {0.0f, 1.0f, 0.0f},
                       bool model_front = false);
// The matrix that carries normals: inverse transpose; the identity for a singular basis.
Basis normal_matrix(const Basis& b);
inline bool is_mirrored(const Basis& b) { return glm::determinant(b) < 0.0f; }
// `t` rotated by `angle` about the line through `pivot` along `axis` (world space).
Transform3D rotated_about(const Transform3D& t, const Vector3& pivot, const Vector3& axis, float angle);
Vector3 rotated_about(const Vector3& p, const Vector3& pivot, const Vector3& axis, float angle);

// ---- Boxes ----

// An axis-aligned box: the corner with the smallest coordinates and a non-negative size.
// The default box (zero position and size) counts as empty: merging ignores it, so bounds can be
// gathered starting from AABB().
struct AABB {
    Vector3 position{0.0f};
    Vector3 size{0.0f};

    AABB() = default;
    AABB(const Vector3& p, const Vector3& s) : position(p), size(s) {}

    Vector3 end() const { return position + size; }
    Vector3 get_center() const { return position + size * 0.5f; }
    float get_longest_axis_size() const { return std::max(size.x, std::max(size.y, size.z)); }
    AABB abs() const;  // the same box with a negative size flipped to a positive one
    bool has_volume() const { return size.x > 0.0f && size.y > 0.0f && size.z > 0.0f; }
    bool is_empty() const { return size == Vector3(0.0f) && position == Vector3(0.0f); }
    bool contains(const Vector3& p) const;  // end faces included
    bool intersects(const AABB& o) const;   // touching counts
    AABB merge(const AABB& o) const;        // an empty box on either side is ignored
    AABB expand(const Vector3& p) const;    // grown to include p
    AABB grow(float by) const { return {position - Vector3(by), size + Vector3(2.0f * by)}; }
    Vector3 nearest_point(const Vector3& p) const;  // p itself when inside
    float distance_to(const Vector3& p) const { return glm::length(nearest_point(p) - p); }  // 0 inside
    // The world box around this box carried by t: tight around the eight transformed corners,
    // for rotated, scaled, sheared and mirrored frames alike.
    AABB transformed(const Transform3D& t) const;
    friend bool operator==(const AABB&, const AABB&) = default;
};

// The bounds of a point list; an empty list gives the empty box.
template <class Points>
AABB aabb_of_points(const Points& pts) {
    if (pts.empty()) return {};
    Vector3 lo(pts[0]), hi(pts[0]);
    for (const auto& p : pts) {
        lo = glm::min(lo, Vector3(p));
        hi = glm::max(hi, Vector3(p));
    }
    return {lo, hi - lo};
}

}  // namespace engine
