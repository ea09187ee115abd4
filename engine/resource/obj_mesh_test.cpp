/*
 * Parses short OBJ texts held in the tests and checks the resulting arrays, or the message when a
 * text is refused. The good cases cover fanning, welding, the flipped v and generated normals; the
 * bad ones match only part of the message.
 */
#include "engine/resource/obj_mesh.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(ObjMesh, FacesBecomeTrianglesWithTheirNormalsAndTextureCoordinates) {
    const char* quad = R"(# a quad
o quad
v 0 0 0
v 1 0 0
v 1 0 1
v 0 0 1
vt 0 0
vt 1 1
vn 0 1 0
f 1/1/1 2/2/1 3/2/1 4/1/1
)";
    SurfaceArrays a;
    ASSERT_TRUE(parse_obj(quad, a));
    EXPECT_EQ(a.indices.size(), 6u);  // the quad fanned into two triangles
    EXPECT_EQ(a.vertex_count(), 4u);  // equal corners welded
    EXPECT_EQ(a.normals[0], Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(a.uvs[1], Vector2(1.0f, 0.0f));  // v flipped to the top-left origin

    SurfaceArrays b;
    // Relative indices -3, -2, -1 name the three positions in order. Their edges (1, 0, 0) and (0,
    // 0, -1) have the cross product (0, 1, 0), so the normal points up.
    ASSERT_TRUE(parse_obj("v 0 0 0\nv 1 0 0\nv 0 0 -1\nf -3 -2 -1\n", b));  // no normals: made
    EXPECT_NEAR(b.normals[0].y, 1.0f, 1e-5f);
}

TEST(ObjMesh, DamagedFilesAreRefusedWithTheLine) {
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {{"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "line 3: a face refers"},
                 {"v 0 0 0\nv 1 0\n", "line 2: a position"},
                 {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\n", "fewer than three"},
                 {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/9 2 3\n", "does not exist"},
                 {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 2 3\n", "does not exist"},
                 {"v 0 0 0\nv 1 x 0\n", "does not read"}};
    for (const Case& c : cases) {
        SurfaceArrays a;
        std::string error;
        EXPECT_FALSE(parse_obj(c.text, a, &error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // A missing file gives null, not an exception.
    EXPECT_EQ(load_obj_mesh("assets/no/such.obj"), nullptr);
}

}  // namespace
}  // namespace engine
