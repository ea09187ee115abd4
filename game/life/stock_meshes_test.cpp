/*
 * Checks the generated meshes through their vertex arrays and bounds. The first test covers name
 * fallbacks, caching, zone codes and winding for the five shapes at both detail levels; the other
 * two compare label coordinates and box extents with values worked out from the profiles and
 * chamfer sizes.
 */
#include "game/life/stock_meshes.h"

#include <gtest/gtest.h>

#include "engine/render/mesh.h"

namespace game {
namespace {

using engine::Vector3;

// The result can be used after a temporary pointer passed in is gone, because the cache behind
// near() and far() still owns the mesh.
const engine::SurfaceArrays& arrays(const std::shared_ptr<engine::Mesh>& m) { return m->surface_get_arrays(0); }

TEST(StockMeshes, ShapesByNameAndOneMeshEach) {
    EXPECT_EQ(StockMeshes::near("bottle"), StockMeshes::near("jar"));  // any other name: the bottle
    EXPECT_EQ(StockMeshes::far("can"), StockMeshes::far("tin"));       // any other name: the 6-sided can
    // Comparing pointers shows that the second request returned the cached mesh and not an equal
    // copy.
    EXPECT_EQ(StockMeshes::near("can"), StockMeshes::near("can"));
    EXPECT_NE(StockMeshes::near("can"), StockMeshes::near("tin"));
    for (const char* shape : {"box", "sack", "can", "tin", "bottle"}) {
        for (const auto& m : {StockMeshes::near(shape), StockMeshes::far(shape)}) {
            const engine::SurfaceArrays& a = arrays(m);
            // These are assertions that stop the test, because the loops below index the arrays in
            // parallel.
            ASSERT_TRUE(a.is_valid()) << shape;
            ASSERT_EQ(a.colors.size(), a.positions.size());
            ASSERT_EQ(a.uv2s.size(), a.positions.size());
            for (size_t i = 0; i < a.positions.size(); ++i) {
                const engine::Color c = a.colors[i];
                EXPECT_FLOAT_EQ(a.uv2s[i].x, c.r + 2.0f * c.g + 4.0f * c.b) << shape;  // the zone code
            }
            // Every triangle is wound to face the side its normals point to.
            for (size_t t = 0; t + 2 < a.indices.size(); t += 3) {
                const uint32_t i0 = a.indices[t], i1 = a.indices[t + 1], i2 = a.indices[t + 2];
                const Vector3 face = glm::cross(a.positions[i1] - a.positions[i0], a.positions[i2] - a.positions[i0]);
                // Lathe quads that touch the axis contain a triangle with no area, which has no
                // facing to check.
                if (glm::length(face) < 1e-8f) continue;
                EXPECT_GT(glm::dot(face, a.normals[i0] + a.normals[i1] + a.normals[i2]), 0.0f) << shape << " triangle " << t / 3;
            }
        }
    }
}

TEST(StockMeshes, CanLabelBandAndFront) {
    const engine::SurfaceArrays& a = arrays(StockMeshes::near("can"));
    // Each flag needs just one matching vertex, and also proves that such a vertex exists.
    bool low = false, top = false, front = false;
    for (size_t i = 0; i < a.positions.size(); ++i) {
        if (a.colors[i] != engine::Color(1, 0, 0, 1)) continue;  // label vertices only
        const Vector3 p = a.positions[i];
        // The label range starts at 0.06, so the strip's lower edge at 0.035 lies past the
        // picture's end: 1 + 0.025 / 0.88 = 1.0284.
        if (std::abs(p.y - 0.035f) < 1e-4f) low = low || std::abs(a.uvs[i].y - 1.0284f) < 1e-3f;
        if (std::abs(p.y - 0.94f) < 1e-4f) top = top || std::abs(a.uvs[i].y) < 1e-5f;
        // With 14 sides, step 7 lands exactly on +z, where u is 7 / 14 = 0.5.
        if (std::abs(p.x) < 1e-4f && p.z > 0.49f) front = front || std::abs(a.uvs[i].x - 0.5f) < 1e-5f;
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(top);
    EXPECT_TRUE(front);
}

TEST(StockMeshes, CartonAndSackFaces) {
    const engine::AABB carton = StockMeshes::near("box")->get_aabb();
    EXPECT_NEAR(carton.position.x, -0.5f, 1e-5f);
    EXPECT_NEAR(carton.end().y, 1.0f, 1e-5f);
    const engine::AABB sack = StockMeshes::near("sack")->get_aabb();
    // The pillow factor brings the upright faces to 0.5 * 0.82 = 0.41, while the top stays at full
    // height.
    EXPECT_NEAR(sack.end().x, 0.41f, 1e-5f);
    EXPECT_NEAR(sack.end().y, 1.0f, 1e-5f);
    // The near carton's bevels: no vertex on a face's corner; the far one has plain corners.
    auto has_corner = [](const engine::SurfaceArrays& a) {
        for (const Vector3& p : a.positions) {
            // Height is ignored. On the near carton an x of 0.5 goes with a z of at most 0.45, so
            // no vertex passes.
            if (std::abs(std::abs(p.x) - 0.5f) < 1e-5f && std::abs(std::abs(p.z) - 0.5f) < 1e-5f) return true;
        }
        return false;
    };
    EXPECT_FALSE(has_corner(arrays(StockMeshes::near("box"))));
    const engine::SurfaceArrays& far = arrays(StockMeshes::far("box"));
    EXPECT_TRUE(has_corner(far));
    // Fronts and backs map to u 0.18..1, ends to 0..0.18.
    for (size_t i = 0; i < far.positions.size(); ++i) {
        const Vector3 n = far.normals[i];
        // The far box has no bevels, so its normals lie along the axes. Top and bottom match
        // neither branch and go unchecked.
        if (std::abs(n.z) > 0.9f) {
            EXPECT_GE(far.uvs[i].x, StockMeshes::SIDE - 1e-5f);
            EXPECT_LE(far.uvs[i].x, 1.0f + 1e-5f);
        } else if (std::abs(n.x) > 0.9f) {
            EXPECT_LE(far.uvs[i].x, StockMeshes::SIDE + 1e-5f);
        }
    }
}

}  // namespace
}  // namespace game
