/*
 * Runs small surfaces through SurfaceTool and Mesh and compares the results with values that can
 * be worked out by hand. The SurfaceTool cases feed vertices or whole primitive meshes in, apply
 * one or two steps such as index() or generate_normals(), and read the outcome from
 * commit_to_arrays() or a committed Mesh. The Mesh cases cover what add_surface() accepts, index
 * width, material slots and blending on the CPU. Nothing is shared between the cases except the
 * two small helpers at the top.
 */
#include "engine/render/surface_tool.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"

namespace engine {
namespace {

// The normal that the winding of triangle `tri` gives, taken from positions alone, so it can be
// held against the stored normals. Corners are looked up through corner(), not read straight from
// the positions.
Vector3 face_normal(const SurfaceArrays& a, size_t tri) {
    const Vector3 p0 = a.positions[a.corner(tri * 3)], p1 = a.positions[a.corner(tri * 3 + 1)],
                  p2 = a.positions[a.corner(tri * 3 + 2)];
    // For (0,0,0), (0,0,1), (1,0,0) the edges are +z and +x, and cross(+z, +x) is +y. A triangle
    // without area would give NaN, which fails the greater-than checks made on it.
    return glm::normalize(glm::cross(p1 - p0, p2 - p0));
}

// A unit quad in XZ facing up, as two triangles of separate corners (six vertices).
void add_quad_corners(SurfaceTool& st) {
    const Vector3 p[4] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    const Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Corners 0 and 2 lie on the diagonal and are emitted twice with the same UV, so the six
    // vertices hold four distinct ones. The UV has to be set before add_vertex(), which takes the
    // current attributes.
    for (int k : {0, 1, 2, 0, 2, 3}) {
        st.set_uv(uv[k]);
        st.add_vertex(p[k]);
    }
}

TEST(SurfaceTool, IndexWeldsOnlyEqualVertices) {
    SurfaceTool st;
    add_quad_corners(st);
    st.index();
    // Six corners less the two repeats on the diagonal leave four vertices, while the index list
    // keeps one entry per corner.
    EXPECT_EQ(st.vertex_count(), 4u);
    EXPECT_EQ(st.index_count(), 6u);

    // The same position with a different UV (a seam) must stay two vertices.
    SurfaceTool seam;
    seam.set_uv({0, 0});
    seam.add_vertex({0, 0, 0});
    seam.set_uv({1, 0});
    seam.add_vertex({0, 0, 0});
    // The UV stays at (1, 0) from the call before, so this vertex differs from the second one by
    // position. All three are distinct and none may be welded.
    seam.add_vertex({0, 0, 1});
    seam.index();
    EXPECT_EQ(seam.vertex_count(), 3u);

    // -0 and +0 are the same position.
    SurfaceTool zeros;
    zeros.add_vertex({0.0f, 0, 0});
    // The two zeros compare equal but differ in their sign bit, so a weld that matched raw bytes
    // would keep three vertices here.
    zeros.add_vertex({-0.0f, 0, 0});
    zeros.add_vertex({1, 0, 0});
    zeros.index();
    EXPECT_EQ(zeros.vertex_count(), 2u);
}

TEST(SurfaceTool, SmoothAndFlatNormals) {
    // Two triangles folded along the z axis at 90°: smooth normals at the shared edge average
    // the faces, flat ones keep them.
    auto build = [](SurfaceTool& st) {
        // The floor's edges +z and +x cross to +y, the wall's edges +y and +z cross to +x. Both
        // triangles have area 0.5, so neither outweighs the other in the mean.
        st.add_vertex({0, 0, 0});
        st.add_vertex({0, 0, 1});
        st.add_vertex({1, 0, 0});  // floor, facing +y
        st.add_vertex({0, 0, 0});
        st.add_vertex({0, 1, 0});
        st.add_vertex({0, 0, 1});  // wall, facing +x
    };
    SurfaceTool smooth;
    build(smooth);
    // Only positions were set, so the other attributes hold equal defaults and the two points of
    // the shared edge weld: six corners become four vertices.
    smooth.index();
    smooth.generate_normals();
    const SurfaceArrays a = smooth.commit_to_arrays();
    ASSERT_EQ(a.positions.size(), 4u);
    for (size_t i = 0; i < a.positions.size(); ++i) {
        if (a.positions[i] == Vector3(0, 0, 0)) {
            // Equal areas give the sum (0.5, 0.5, 0), which normalises to about (0.707, 0.707, 0).
            EXPECT_NEAR(glm::dot(a.normals[i], glm::normalize(Vector3(1, 1, 0))), 1.0f, 1e-5f);
        }
        if (a.positions[i] == Vector3(1, 0, 0)) {
            EXPECT_NEAR(a.normals[i].y, 1.0f, 1e-5f);
        }
    }

    SurfaceTool flat;
    build(flat);
    flat.generate_normals(true);
    const SurfaceArrays f = flat.commit_to_arrays();
    ASSERT_EQ(f.positions.size(), 6u);
    // The edges are unit steps along the axes, so the face normals come out exact and can be
    // compared without a tolerance.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(f.normals[i], Vector3(0, 1, 0));
    for (size_t i = 3; i < 6; ++i) EXPECT_EQ(f.normals[i], Vector3(1, 0, 0));
}

TEST(SurfaceTool, TangentsFollowUAndHandedness) {
    SurfaceTool st;
    add_quad_corners(st);
    st.generate_normals();
    st.generate_tangents();
    SurfaceArrays a = st.commit_to_arrays();
    // u runs along +x.
    for (const Vector4& t : a.tangents) EXPECT_NEAR(t.x, 1.0f, 1e-5f);
    // The sign itself is not pinned here; it is kept to be compared with the mirrored quad below.
    const float w = a.tangents[0].w;

    // Mirroring the UVs in u flips the tangent and keeps the bitangent: the handedness flips.
    SurfaceTool mirrored;
    const Vector3 p[4] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    // Here u is 1 - x while v is still z. Positions and winding match add_quad_corners(), so the
    // direction of u is the one thing that changes.
    const Vector2 uv[4] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (int k : {0, 1, 2, 0, 2, 3}) {
        mirrored.set_uv(uv[k]);
        mirrored.add_vertex(p[k]);
    }
    mirrored.generate_normals();
    mirrored.generate_tangents();
    SurfaceArrays m = mirrored.commit_to_arrays();
    EXPECT_NEAR(m.tangents[0].x, -1.0f, 1e-5f);
    // With n = +y and t = +x, cross(n, t) is -z while v runs along +z, which takes w = -1. With t
    // = -x the cross is +z already and w is +1.
    EXPECT_EQ(m.tangents[0].w, -w);
}

TEST(SurfaceTool, MergeWithTransformsKeepsFacesOutward) {
    auto box = BoxMesh::make({.size = {1, 1, 1}});
    struct Row {
        Transform3D xform;
        const char* what;
    };
    const Basis turn = Basis(glm::rotate(glm::mat4(1.0f), 0.7f, Vector3(0, 1, 0)));
    // The turned row scales first and rotates after. The last two rows have determinants -1 and
    // -2, so both need their winding reversed; they mirror one axis and three.
    const Row rows[] = {
        {Transform3D(Basis(1.0f), {5, 0, 0}), "moved"},
        {Transform3D(turn * Basis(glm::scale(glm::mat4(1.0f), Vector3(2, 1, 0.5f))), {0, 3, 0}), "turned, scaled"},
        {Transform3D(Basis(glm::scale(glm::mat4(1.0f), Vector3(-1, 1, 1))), {0, 0, 0}), "mirrored in x"},
        {Transform3D(Basis(glm::scale(glm::mat4(1.0f), Vector3(-1, -1, -2))), {1, 0, 0}), "mirrored in all three"},
    };
    for (const Row& r : rows) {
        SurfaceTool st;
        st.append_from(*box, -1, r.xform);
        const SurfaceArrays a = st.commit_to_arrays();
        ASSERT_EQ(a.primitive_count(), 12u) << r.what;
        // The transform's origin stands in for the centre of the box. The dot product below is
        // then the distance of the face's plane from it: 1, 0.5 and 0.25 for the three pairs of
        // faces in the turned, scaled row.
        const Vector3 centre = r.xform.origin;
        for (size_t t = 0; t < a.primitive_count(); ++t) {
            const Vector3 g = face_normal(a, t);
            const Vector3 p0 = a.positions[a.corner(t * 3)];
            EXPECT_GT(glm::dot(g, p0 - centre), 0.0f) << r.what << " triangle " << t << " faces inwards";
            // Winding and normals are transformed by separate steps, so reversing one without the
            // matching change in the other shows up here.
            EXPECT_GT(glm::dot(g, a.normals[a.corner(t * 3)]), 0.99f) << r.what << " normal disagrees";
        }
        // Tangent frame stays consistent: cross(n, t) * w points along +v on the surface, so the
        // handedness of a mirrored copy flips.
        const bool mirrored = glm::determinant(r.xform.basis) < 0.0f;
        EXPECT_EQ(a.tangents[0].w, mirrored ? -box->surface_get_arrays(0).tangents[0].w
                                            : box->surface_get_arrays(0).tangents[0].w)
            << r.what;
    }
}

TEST(SurfaceTool, MergeSeveralMeshesIntoOneSurface) {
    auto box = BoxMesh::make();
    auto plane = PlaneMesh::make();
    SurfaceTool st;
    st.append_from(*box, -1, Transform3D(Basis(1.0f), {0, 0, 0}));
    st.append_from(*plane, -1, Transform3D(Basis(1.0f), {10, 0, 0}));
    auto merged = st.commit(nullptr, std::make_shared<StandardMaterial>());
    EXPECT_FALSE(merged->is_primitive());
    EXPECT_EQ(merged->get_primitive_count(), 12u + 2u);
    // The plane was moved by 10 and reaches 1 further, past the box that stayed at the origin.
    EXPECT_EQ(merged->get_aabb().end().x, 11.0f);
    EXPECT_TRUE(merged->surface_get_arrays(0).is_valid());
}

TEST(SurfaceTool, MergeAfterLooseVerticesKeepsThemIndexed) {
    SurfaceTool st;
    st.add_vertex({0, 0, 0});
    st.add_vertex({1, 0, 0});
    st.add_vertex({0, 0, -1});
    // Once a surface has indices, corners are read from the index list alone. The three loose
    // vertices must therefore get indices of their own before the box's are added, or their
    // triangle would be lost and the count would be 12, not 13.
    st.append_from(*BoxMesh::make(), -1, Transform3D());
    const SurfaceArrays a = st.commit_to_arrays();
    EXPECT_TRUE(a.is_valid());
    EXPECT_EQ(a.primitive_count(), 13u);
}

TEST(Mesh, RejectsMismatchedArraysAndReadsOutOfRangeSafely) {
    LogCapture log;
    Mesh m;
    SurfaceArrays bad;
    bad.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    bad.normals = {{0, 0, 1}};
    EXPECT_EQ(m.add_surface(bad), -1);
    SurfaceArrays out_of_range;
    out_of_range.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Three positions allow indices 0 to 2, so 3 is the first one out of range.
    out_of_range.indices = {0, 1, 3};
    EXPECT_EQ(m.add_surface(out_of_range), -1);
    SurfaceArrays positions_only;
    positions_only.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The refused surfaces took no slot, so the first accepted one gets index 0.
    EXPECT_EQ(m.add_surface(positions_only), 0);
    EXPECT_TRUE(m.surface(7).arrays.positions.empty());
    EXPECT_EQ(m.surface_get_material(-1), nullptr);
    // One error for each refused surface; the two out-of-range reads just above add none.
    EXPECT_EQ(log.count(LogLevel::Error), 2u);
}

TEST(Mesh, IndicesAreThirtyTwoBit) {
    // A batch past 65,535 vertices must still address its last vertex.
    SurfaceArrays a;
    a.positions.resize(70000, Vector3(0.0f));
    a.positions.back() = {1, 2, 3};
    // Cut to 16 bits, 69999 would become 4463, a vertex at the origin.
    a.indices = {0, 1, 69999};
    Mesh m;
    ASSERT_EQ(m.add_surface(a), 0);
    EXPECT_EQ(m.surface_get_arrays(0).indices[2], 69999u);
    EXPECT_EQ(m.get_aabb().end(), Vector3(1, 2, 3));
}

TEST(Mesh, DuplicateWithMaterialsReplacesOnlyGivenSlots) {
    auto a = std::make_shared<StandardMaterial>();
    auto b = std::make_shared<StandardMaterial>();
    auto c = std::make_shared<StandardMaterial>();
    Mesh m;
    SurfaceArrays tri;
    tri.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.add_surface(tri, a, "head");
    m.add_surface(tri, b, "jacket");
    // The null entry keeps the first slot's material and c replaces the second, in the copy alone.
    auto copy = m.duplicate_with_materials({nullptr, c});
    EXPECT_EQ(copy->surface_get_material(0), a);
    EXPECT_EQ(copy->surface_get_material(1), c);
    EXPECT_EQ(m.surface_get_material(1), b);
    EXPECT_EQ(copy->find_surface("jacket"), 1);
    // The copy has a rid of its own, so it does not pass for the original where things are keyed
    // by rid.
    EXPECT_NE(copy->rid(), m.rid());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(Mesh, BlendShapesBlendOnTheCpu) {
    auto mesh = std::make_shared<Mesh>();
    SurfaceArrays tri;
    tri.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    tri.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh->add_surface(tri);
    const int smile = mesh->add_blend_shape("smile");
    const int blink = mesh->add_blend_shape("blink");
    EXPECT_TRUE(mesh->surface_set_blend_shape(0, smile, {.positions = {{0, 0, 0}, {0, 2, 0}, {0, 0, 0}}}));
    // The normal delta (1, 0, -1) turns vertex 0's normal from (0, 0, 1) to (1, 0, 0) at full
    // weight. The smile shape has no normal deltas.
    EXPECT_TRUE(mesh->surface_set_blend_shape(0, blink, {.positions = {{0, 0, 1}, {0, 0, 0}, {0, 0, 0}},
                                                         .normals = {{1, 0, -1}, {0, 0, 0}, {0, 0, 0}}}));
    {
        LogCapture log;
        EXPECT_FALSE(mesh->surface_set_blend_shape(0, smile, {.positions = {{0, 0, 0}}}));  // wrong length
    }
    EXPECT_FALSE(mesh->surface_set_blend_shape(0, 7, {}));
    EXPECT_EQ(mesh->find_blend_shape("blink"), 1);

    MeshInstance3D node;
    node.mesh = mesh;
    EXPECT_FALSE(node.has_active_blend_shapes());
    node.set_blend_shape_value(node.find_blend_shape_by_name("smile"), 0.5f);
    node.set_blend_shape_value(blink, 1.0f);
    node.set_blend_shape_value(9, 1.0f);  // no such shape: ignored
    EXPECT_TRUE(node.has_active_blend_shapes());
    const SurfaceArrays a = node.get_blended_arrays(0);
    // (1, 0, 0) + 0.5 * (0, 2, 0) + 1 * (0, 0, 0) = (1, 1, 0). Vertex 0 is moved by blink alone.
    EXPECT_EQ(a.positions[1], Vector3(1, 1, 0));
    EXPECT_EQ(a.positions[0], Vector3(0, 0, 1));
    EXPECT_NEAR(glm::length(a.normals[0]), 1.0f, 1e-5f);  // re-normalised
    EXPECT_NEAR(a.normals[0].x, 1.0f, 1e-5f);
    // The mesh's own arrays are untouched.
    EXPECT_EQ(mesh->surface_get_arrays(0).positions[1], Vector3(1, 0, 0));
    // A surface added after the shapes gets empty deltas for them.
    mesh->add_surface(tri);
    EXPECT_EQ(mesh->surface(1).blend_shapes.size(), 2u);
}

}  // namespace
}  // namespace engine
