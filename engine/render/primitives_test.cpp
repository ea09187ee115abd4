/*
 * Builds each primitive through its mesh class and checks the arrays of surface 0 against counts,
 * bounds and normals worked out by hand. Each shape goes through expect_outward, which compares
 * winding with the stored normals; the box and the round sphere also pass expect_convex_outward,
 * because two errors that agree with each other would slip past the first check. expect_aabb then
 * compares the mesh bounds with the given parameters. The last two tests cover a rebuild with new
 * parameters and segment counts outside the accepted range.
 */
#include "engine/render/primitives.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/material.h"

namespace engine {
namespace {

// Every triangle's geometric normal must agree with its vertices' normals: catches a flipped
// winding (back-face culled from outside) and normals pointing into the solid.
void expect_outward(const SurfaceArrays& a, const char* what) {
    // These checks must come before the loops, which index normals and tangents by vertex number.
    // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
    ASSERT_TRUE(a.is_valid()) << what;
    ASSERT_EQ(a.normals.size(), a.positions.size()) << what;
    ASSERT_EQ(a.tangents.size(), a.positions.size()) << what;
    ASSERT_EQ(a.uvs.size(), a.positions.size()) << what;
    int wrong = 0;
    // Written as t + 2 < count because the count is unsigned: count - 2 would wrap round to a huge
    // number for an empty mesh.
    for (size_t t = 0; t + 2 < a.corner_count(); t += 3) {
        const uint32_t i0 = a.corner(t), i1 = a.corner(t + 1), i2 = a.corner(t + 2);
        const Vector3 g = glm::cross(a.positions[i1] - a.positions[i0], a.positions[i2] - a.positions[i0]);
        // The length of the cross product is twice the triangle's area, so slivers without a
        // usable direction are left out.
        if (glm::length(g) < 1e-9f) continue;  // degenerate (cone tip, pole)
        const Vector3 n = a.normals[i0] + a.normals[i1] + a.normals[i2];
        // Only the sign matters, so neither vector is normalised. A result of exactly zero counts
        // as wrong too.
        if (glm::dot(g, n) <= 0.0f) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << what;
    for (size_t i = 0; i < a.normals.size(); ++i) {
        EXPECT_NEAR(glm::length(a.normals[i]), 1.0f, 1e-4f) << what << " normal " << i;
        EXPECT_NEAR(glm::dot(a.normals[i], Vector3(a.tangents[i])), 0.0f, 1e-3f) << what << " tangent " << i;
    }
}

// Normals point away from the centre of a convex primitive.
void expect_convex_outward(const SurfaceArrays& a, const char* what) {
    // For a convex solid around the origin this dot product is the distance from the centre to the
    // vertex's tangent plane, so it can't be negative. A torus would fail here: normals on its
    // inner wall point towards the axis.
    for (size_t i = 0; i < a.positions.size(); ++i)
        EXPECT_GE(glm::dot(a.normals[i], a.positions[i]), -1e-4f) << what << " vertex " << i;
}

void expect_aabb(const Mesh& m, Vector3 lo, Vector3 hi, const char* what) {
    const AABB b = m.get_aabb();
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(b.position[k], lo[k], 1e-4f) << what << " axis " << k;
        EXPECT_NEAR(b.end()[k], hi[k], 1e-4f) << what << " axis " << k;
    }
}

TEST(Primitives, BoxArraysAndBounds) {
    // The size is the full extent, so 2 x 1 x 4 must give bounds of ±1, ±0.5 and ±2.
    BoxMesh box({.size = {2.0f, 1.0f, 4.0f}});
    EXPECT_EQ(box.primitive_kind(), PrimitiveKind::Box);
    EXPECT_TRUE(box.is_primitive());
    ASSERT_EQ(box.get_surface_count(), 1);
    const SurfaceArrays& a = box.surface_get_arrays(0);
    EXPECT_EQ(a.positions.size(), 24u);  // four per face: hard edges
    EXPECT_EQ(a.primitive_count(), 12u);
    expect_outward(a, "box");
    expect_convex_outward(a, "box");
    expect_aabb(box, {-1, -0.5f, -2}, {1, 0.5f, 2}, "box");
}

TEST(Primitives, CylinderConeAndCaps) {
    struct Row {
        CylinderParams p;
        // For the first row, 8 sides without rings give 9 * 2 = 18 wall vertices and 10 for each
        // of two caps, 38 in all. The cone has 13 * 4 = 52 on the wall and 14 for its only cap, 66
        // in all.
        size_t expected_vertices;
        const char* what;
    };
    // Side grid (sides+1) x (rings+2) plus (sides+2) per cap.
    const Row rows[] = {
        {{.top_radius = 0.5f, .bottom_radius = 0.5f, .height = 2.0f, .radial_segments = 8, .rings = 0}, 9 * 2 + 10 * 2,
         "cylinder"},
        {{.top_radius = 0.0f, .bottom_radius = 1.0f, .height = 1.0f, .radial_segments = 12, .rings = 2}, 13 * 4 + 14,
         "cone: no top cap at radius 0"},
        {{.top_radius = 41.0f, .bottom_radius = 41.0f, .height = 80.0f, .radial_segments = 24, .cap_top = false},
         25 * 2 + 26, "open wall"},
        {{.top_radius = 0.35f, .bottom_radius = 0.35f, .height = 60.0f, .radial_segments = 12, .cap_top = false,
          .cap_bottom = false},
         13 * 2, "open beacon"},
    };
    for (const Row& r : rows) {
        CylinderMesh m(r.p);
        const SurfaceArrays& a = m.surface_get_arrays(0);
        EXPECT_EQ(a.positions.size(), r.expected_vertices) << r.what;
        expect_outward(a, r.what);
        // The wider end sets the bounds. The side counts used here are multiples of four, so
        // vertices can lie on both X and Z at full radius; a six-sided wall would fall short on
        // one axis and fail the check.
        const float rmax = std::max(r.p.top_radius, r.p.bottom_radius);
        expect_aabb(m, {-rmax, -r.p.height / 2, -rmax}, {rmax, r.p.height / 2, rmax}, r.what);
        EXPECT_EQ(m.params().radial_segments, r.p.radial_segments) << r.what;
    }
}

TEST(Primitives, ConeSideNormalsLeanUp) {
    CylinderMesh cone({.top_radius = 0.0f, .bottom_radius = 1.0f, .height = 1.0f, .radial_segments = 8});
    // Vertex 0 has to belong to the wall, so this test depends on the wall being written before
    // the caps.
    const SurfaceArrays& a = cone.surface_get_arrays(0);
    // The side normal tilts up by atan(r / h) = 45° for this cone.
    EXPECT_NEAR(a.normals[0].y, std::sqrt(0.5f), 1e-4f);
}

TEST(Primitives, PlaneOrientationsAndOffset) {
    struct Row {
        PlaneParams p;
        Vector3 normal, lo, hi;
    };
    // The rows also fix which way the size runs: for FaceZ the width follows X and the depth Y,
    // for FaceX the width follows Z and the depth Y. The offset applies after orientation, so with
    // 0.5 in Y the range -2..2 becomes -1.5..2.5.
    const Row rows[] = {
        {{.size = {2, 4}}, {0, 1, 0}, {-1, 0, -2}, {1, 0, 2}},
        {{.size = {2, 4}, .flip_faces = true}, {0, -1, 0}, {-1, 0, -2}, {1, 0, 2}},
        {{.size = {2, 4}, .orientation = PlaneOrientation::FaceZ}, {0, 0, 1}, {-1, -2, 0}, {1, 2, 0}},
        {{.size = {2, 4}, .center_offset = {0, 0.5f, 1}, .orientation = PlaneOrientation::FaceZ},
         {0, 0, 1},
         {-1, -1.5f, 1},
         {1, 2.5f, 1}},
        {{.size = {2, 4}, .orientation = PlaneOrientation::FaceX}, {1, 0, 0}, {0, -2, -1}, {0, 2, 1}},
    };
    for (const Row& r : rows) {
        PlaneMesh m(r.p);
        const SurfaceArrays& a = m.surface_get_arrays(0);
        expect_outward(a, "plane");
        // Exact comparison works because the expected normals are unit axes, and a negative zero
        // equals zero.
        for (const Vector3& n : a.normals) EXPECT_EQ(n, r.normal);
        expect_aabb(m, r.lo, r.hi, "plane");
    }
    PlaneMesh sub({.size = {1, 1}, .subdivide_width = 3, .subdivide_depth = 5});
    // Three extra rows across the width make 5 columns and five across the depth make 7, so 35
    // vertices and 4 * 6 quads of two triangles.
    EXPECT_EQ(sub.surface_get_arrays(0).positions.size(), size_t(5 * 7));
    EXPECT_EQ(sub.get_primitive_count(), size_t(4 * 6 * 2));
}

TEST(Primitives, SphereTorusPrism) {
    SphereMesh sphere({.radius = 1.0f, .height = 2.0f, .radial_segments = 16, .rings = 8});
    expect_outward(sphere.surface_get_arrays(0), "sphere");
    expect_convex_outward(sphere.surface_get_arrays(0), "sphere");
    expect_aabb(sphere, {-1, -1, -1}, {1, 1, 1}, "sphere");

    SphereMesh egg({.radius = 0.5f, .height = 2.0f, .radial_segments = 16, .rings = 8});
    expect_outward(egg.surface_get_arrays(0), "ellipsoid");
    expect_aabb(egg, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, "ellipsoid");

    TorusMesh torus({.inner_radius = 0.5f, .outer_radius = 1.0f, .rings = 16, .ring_segments = 6});
    expect_outward(torus.surface_get_arrays(0), "torus");
    EXPECT_EQ(torus.surface_get_arrays(0).positions.size(), size_t(17 * 7));
    // Six tube segments: the highest vertex sits at 60° round the tube.
    const float tube_top = 0.25f * std::sin(3.14159265f / 3.0f);
    // The tube radius is (1 - 0.5) / 2 = 0.25, but six segments have no vertex at 90°, so the
    // height reaches only about 0.217.
    expect_aabb(torus, {-1, -tube_top, -1}, {1, tube_top, 1}, "torus");

    PrismMesh prism({.left_to_right = 0.0f, .size = {2, 2, 2}});
    expect_outward(prism.surface_get_arrays(0), "prism");
    expect_aabb(prism, {-1, -1, -1}, {1, 1, 1}, "prism");
    // Two triangular ends and three quad sides: 2 + 3 * 2 = 8 triangles.
    EXPECT_EQ(prism.get_primitive_count(), 8u);
}

TEST(Primitives, MaterialSurvivesNewParameters) {
    auto mat = std::make_shared<StandardMaterial>();
    BoxMesh box;
    box.set_material(mat);
    // Read after set_material, so that only set_params can account for the rise checked below.
    const uint32_t v = box.version();
    box.set_params({.size = {3, 3, 3}});
    EXPECT_GT(box.version(), v);  // the device must re-upload
    EXPECT_EQ(box.surface_get_material(0), mat);
    expect_aabb(box, {-1.5f, -1.5f, -1.5f}, {1.5f, 1.5f, 1.5f}, "rebuilt box");
}

TEST(Primitives, AbsurdSegmentCountsAreClamped) {
    CylinderMesh c({.radial_segments = -5, .rings = -1});
    // -5 sides become 3 and -1 rings become 0: 4 columns in 2 rows plus 5 vertices for each cap,
    // 18 in all.
    EXPECT_EQ(c.surface_get_arrays(0).positions.size(), size_t(4 * 2 + 5 * 2));  // 3 sides
    SphereMesh s({.radial_segments = 100000, .rings = 0});
    EXPECT_LE(s.surface_get_arrays(0).positions.size(), size_t(257 * 2));
}

}  // namespace
}  // namespace engine
