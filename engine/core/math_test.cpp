#include "engine/core/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine {
namespace {

void expect_near(const Vector3& a, const Vector3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

void expect_near(const Basis& a, const Basis& b, float eps = 1e-5f) {
    for (int c = 0; c < 3; ++c) expect_near(a[c], b[c], eps);
}

TEST(MathScalar, SmoothstepIncludingReversedAndEqualEdges) {
    struct Row {
        double e0, e1, x, expected;
    };
    const Row rows[] = {
        {0, 1, -1, 0},     {0, 1, 0, 0},    {0, 1, 0.5, 0.5}, {0, 1, 0.25, 0.15625}, {0, 1, 2, 1},
        {1, 0, 0, 1},      {1, 0, 1, 0},    {1, 0, 0.25, 0.84375}, {1, 0, -3, 1},      {1, 0, 3, 0},
        {2, 2, 1.9, 0},    {2, 2, 2, 1},
    };
    for (const Row& r : rows) EXPECT_DOUBLE_EQ(smoothstep(r.e0, r.e1, r.x), r.expected) << r.e0 << " " << r.e1 << " " << r.x;
}

TEST(MathScalar, LerpAngleTakesTheShortWayAcrossPi) {
    struct Row {
        double from, to, t, expected;
    };
    const Row rows[] = {
        {3.0, -3.0, 0.5, PI},                 // across +pi: halfway is pi itself, not 0
        {-3.0, 3.0, 0.5, -PI},
        {0.1, -0.1, 0.5, 0.0},
        {0.0, 1.5 * PI, 1.0, -0.5 * PI},      // three quarters forward is a quarter back
        {0.0, 4.0 * PI + 0.2, 1.0, 0.2},      // whole turns are dropped
    };
    for (const Row& r : rows) EXPECT_NEAR(lerp_angle(r.from, r.to, r.t), r.expected, 1e-9) << r.from << " -> " << r.to;
}

TEST(MathScalar, PosModNegativesAndZero) {
    struct Row {
        int64_t a, n, expected;
    };
    const Row rows[] = {
        {-1, 4, 3}, {-4, 4, 0}, {-5, 4, 3}, {7, 4, 3}, {0, 4, 0}, {5, 0, 0}, {5, -3, -1},
        {std::numeric_limits<int64_t>::min(), -1, 0}, {std::numeric_limits<int64_t>::min(), 3, 1},
    };
    for (const Row& r : rows) EXPECT_EQ(pos_mod(r.a, r.n), r.expected) << r.a << " mod " << r.n;
    EXPECT_EQ(pos_mod(-3, 8), 5);  // plain int works too
}

TEST(MathScalar, WrapAndFposmodStayInsideTheRange) {
    EXPECT_DOUBLE_EQ(fposmod(-1.0, 4.0), 3.0);
    EXPECT_DOUBLE_EQ(fposmod(5.0, 0.0), 0.0);
    const double r = fposmod(-1e-20, 1.0);  // would round to 1.0 itself
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);
    EXPECT_DOUBLE_EQ(wrapf(370.0, 0.0, 360.0), 10.0);
    EXPECT_DOUBLE_EQ(wrapf(-10.0, 0.0, 360.0), 350.0);
    EXPECT_DOUBLE_EQ(wrapf(360.0, 0.0, 360.0), 0.0);
    EXPECT_DOUBLE_EQ(wrapf(5.0, 2.0, 2.0), 2.0);
}

TEST(MathScalar, ClampMoveTowardAndDecay) {
    EXPECT_EQ(clampf(std::numeric_limits<double>::quiet_NaN(), 1.0, 2.0), 1.0);
    EXPECT_EQ(clampf(5.0, 3.0, 1.0), 1.0);  // reversed bounds: hi wins, no undefined behaviour
    EXPECT_DOUBLE_EQ(move_toward(0.0, 1.0, 0.3), 0.3);
    EXPECT_DOUBLE_EQ(move_toward(0.0, 0.2, 0.3), 0.2);  // never overshoots
    EXPECT_DOUBLE_EQ(move_toward(0.0, -1.0, 0.3), -0.3);
    // Easing is frame-rate independent: two half steps cover what one whole step covers.
    const double one = ease_toward(0.0, 1.0, 3.0, 0.1);
    const double two = ease_toward(ease_toward(0.0, 1.0, 3.0, 0.05), 1.0, 3.0, 0.05);
    EXPECT_NEAR(one, two, 1e-12);
    EXPECT_DOUBLE_EQ(inverse_lerp(2.0, 2.0, 5.0), 0.0);
}

TEST(MathVector, SafeNormalizeNeverGivesNan) {
    expect_near(safe_normalize(Vector3(0.0f)), Vector3(0.0f));
    expect_near(safe_normalize(Vector3(1e-7f, 0.0f, 0.0f)), Vector3(0.0f));
    expect_near(safe_normalize(Vector3(0.0f, 0.0f, 1e-5f)), Vector3(0, 0, 1));
    expect_near(safe_normalize(Vector3(std::numeric_limits<float>::infinity(), 0, 0)), Vector3(0.0f));
    const Vector2 v2 = safe_normalize(Vector2(0.0f));
    EXPECT_EQ(v2, Vector2(0.0f));
    EXPECT_NEAR(glm::length(safe_normalize(Vector2(3, 4))), 1.0f, 1e-6f);
    // A point straight below: its flat direction is zero and stays usable.
    const Vector3 flat = safe_normalize(Vector3(0, -5, 0) * Vector3(1, 0, 1));
    EXPECT_TRUE(is_finite(flat));
    expect_near(move_toward(Vector3(0.0f), Vector3(0.0f), 1.0f), Vector3(0.0f));
}

TEST(MathRotation, YawFacesSinZeroCos) {
    expect_near(yaw_direction(0.0f), Vector3(0, 0, 1));
    expect_near(yaw_direction(static_cast<float>(PI / 2)), Vector3(1, 0, 0));
    // The yaw of the Euler basis turns +z onto the same direction.
    expect_near(basis_from_euler_yxz(Vector3(0, 0.7f, 0)) * Vector3(0, 0, 1), yaw_direction(0.7f));
}

TEST(MathRotation, EulerYxzRoundTripAndOrder) {
    const Vector3 angles[] = {{0.3f, -1.2f, 0.5f}, {-1.0f, 2.5f, -2.9f}, {0.0f, 0.0f, 0.0f}, {1.4f, 0.1f, 0.2f}};
    for (const Vector3& e : angles) {
        const Basis b = basis_from_euler_yxz(e);
        expect_near(euler_yxz_from_basis(b), e);
        // Roll first, then pitch, then yaw.
        const Basis composed = basis_from_axis_angle({0, 1, 0}, e.y) * basis_from_axis_angle({1, 0, 0}, e.x) *
                               basis_from_axis_angle({0, 0, 1}, e.z);
        expect_near(b, composed);
    }
    // Straight up: yaw and roll merge but the basis is still reproduced.
    const Basis up = basis_from_euler_yxz({static_cast<float>(PI / 2), 0.4f, 0.0f});
    expect_near(basis_from_euler_yxz(euler_yxz_from_basis(up)), up);
}

TEST(MathRotation, ShortestArcIncludingOppositeVectors) {
    struct Row {
        Vector3 from, to;
    };
    const Row rows[] = {
        {{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, -1}}, {{1, 0, 0}, {-1, 0, 0}}, {{0, 2, 0}, {0, -3, 0}},
        {{1, 1, 0}, {1, 1, 0}}, {{0.3f, -0.2f, 0.9f}, {-0.3f, 0.2f, -0.9f}},
    };
    for (const Row& r : rows) {
        const Quaternion q = shortest_arc(r.from, r.to);
        EXPECT_TRUE(is_finite(q));
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
        expect_near(q * safe_normalize(r.from), safe_normalize(r.to), 1e-5f);
    }
    const Quaternion none = shortest_arc(Vector3(0.0f), Vector3(1, 0, 0));
    EXPECT_EQ(none, Quaternion(1, 0, 0, 0));
}

TEST(MathRotation, SlerpTakesShorterPath) {
    const Quaternion a = glm::angleAxis(0.1f, Vector3(0, 1, 0));
    const Quaternion b = -glm::angleAxis(0.3f, Vector3(0, 1, 0));  // same rotation, other sign
    const Quaternion mid = slerp(a, b, 0.5f);
    expect_near(mid * Vector3(0, 0, 1), yaw_direction(0.2f));
}

TEST(MathRotation, LookingAlongAndMirrorTest) {
    const Basis cam = looking_along({1, 0, 0});
    expect_near(cam * Vector3(0, 0, -1), Vector3(1, 0, 0));
    expect_near(cam[1], Vector3(0, 1, 0));
    const Basis model = looking_along({1, 0, 0}, {0, 1, 0}, true);
    expect_near(model * Vector3(0, 0, 1), Vector3(1, 0, 0));
    // Looking straight down along the up axis still gives a proper rotation.
    const Basis down = looking_along({0, -1, 0});
    EXPECT_TRUE(is_finite(down));
    EXPECT_NEAR(glm::determinant(down), 1.0f, 1e-5f);
    expect_near(down * Vector3(0, 0, -1), Vector3(0, -1, 0));

    EXPECT_FALSE(is_mirrored(cam));
    Basis mirrored = cam;
    mirrored[0] = -mirrored[0];
    EXPECT_TRUE(is_mirrored(mirrored));
    EXPECT_TRUE(is_mirrored(Basis(Vector3(-2, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1))));
}

TEST(MathRotation, OrthonormalizeAndNormalMatrix) {
    const Basis skewed(Vector3(2, 0, 0), Vector3(1, 3, 0), Vector3(0.5f, 0.5f, 4));
    const Basis o = orthonormalize(skewed);
    EXPECT_NEAR(glm::determinant(o), 1.0f, 1e-5f);
    expect_near(o * glm::transpose(o), Basis(1.0f));
    // A surface tilted in a box squashed along y keeps its normal perpendicular after transform.
    const Basis squash(Vector3(1, 0, 0), Vector3(0, 0.25f, 0), Vector3(0, 0, 1));
    const Vector3 tangent = squash * safe_normalize(Vector3(1, 1, 0));
    const Vector3 normal = normal_matrix(squash) * safe_normalize(Vector3(1, -1, 0));
    EXPECT_NEAR(glm::dot(tangent, normal), 0.0f, 1e-6f);
    expect_near(normal_matrix(Basis(0.0f)), Basis(1.0f));
}

TEST(MathRotation, RotationAboutPivotLine) {
    const Vector3 p = rotated_about(Vector3(2, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), static_cast<float>(PI / 2));
    expect_near(p, Vector3(1, 0, -1));
    const Transform3D door(Basis(1.0f), Vector3(2, 0, 0));
    const Transform3D opened = rotated_about(door, Vector3(1, 0, 0), Vector3(0, 1, 0), static_cast<float>(PI / 2));
    expect_near(opened.origin, Vector3(1, 0, -1));
    expect_near(opened.basis * Vector3(1, 0, 0), Vector3(0, 0, -1));
}

TEST(MathBox, TransformedBoxAndNearestPoint) {
    const AABB unit(Vector3(-1.0f), Vector3(2.0f));
    const Transform3D spin(basis_from_axis_angle({0, 1, 0}, static_cast<float>(PI / 4)), Vector3(10, 0, 0));
    const AABB w = unit.transformed(spin);
    const float r = std::sqrt(2.0f);
    expect_near(w.position, Vector3(10 - r, -1, -r));
    expect_near(w.size, Vector3(2 * r, 2, 2 * r));
    // A mirrored, scaled frame still yields a box of non-negative size around the corners.
    const Transform3D mirror(Basis(Vector3(-3, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)), Vector3(0.0f));
    const AABB m = AABB(Vector3(0.0f), Vector3(1.0f)).transformed(mirror);
    expect_near(m.position, Vector3(-3, 0, 0));
    expect_near(m.size, Vector3(3, 1, 1));

    // Distances are to the nearest point of the box, not its origin.
    const AABB far(Vector3(50, 0, 50), Vector3(20, 5, 20));
    EXPECT_NEAR(far.distance_to(Vector3(0.0f)), std::sqrt(50.0f * 50.0f * 2.0f), 1e-3f);
    EXPECT_FLOAT_EQ(far.distance_to(Vector3(60, 2, 60)), 0.0f);

    const AABB merged = unit.merge(AABB(Vector3(3, 3, 3), Vector3(-1, -1, -1)));  // negative size
    expect_near(merged.position, Vector3(-1.0f));
    expect_near(merged.end(), Vector3(3.0f));
    // Gathering bounds from the empty box does not drag in the origin.
    const AABB gathered = AABB().merge(AABB(Vector3(5, 5, 5), Vector3(1.0f)));
    expect_near(gathered.position, Vector3(5.0f));
    EXPECT_TRUE(unit.intersects(AABB(Vector3(1, 1, 1), Vector3(1.0f))));  // touching corner
    EXPECT_FALSE(unit.intersects(AABB(Vector3(1.01f, 0, 0), Vector3(1.0f))));
}

TEST(MathShader, BreezeStaysSmoothAfterLongPlay) {
    // A double clock at a million seconds, one frame apart: as plain floats the two times are
    // the same value (float spacing there is 1/16 s); reduced by the period they differ by a frame.
    const double t0 = 1e6;
    const double t1 = 1e6 + 1.0 / 60.0;
    EXPECT_EQ(static_cast<float>(t0), static_cast<float>(t1));
    const float w0 = wrap_for_shader(t0);
    const float w1 = wrap_for_shader(t1);
    EXPECT_NEAR(w1 - w0, 1.0f / 60.0f, 1e-4f);
    const float b0 = std::sin(0.71f * w0), b1 = std::sin(0.71f * w1);
    EXPECT_NEAR(b1 - b0, 0.71f * std::cos(0.71f * w0) / 60.0f, 1e-4f);
    EXPECT_EQ(wrap_for_shader(std::numeric_limits<double>::quiet_NaN()), 0.0f);
    EXPECT_FLOAT_EQ(wrap_for_shader(7200.5), 0.5f);
}

}  // namespace
}  // namespace engine
