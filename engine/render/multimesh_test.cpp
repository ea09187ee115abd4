/*
 * Checks the bounds a MultiMesh derives from its instances and the span of rewritten instances it
 * reports. Each test builds its own set, changes it through the setters and compares the result
 * with numbers worked out by hand. The box meshes are centred on their origin, so an instance
 * reaches half its size to each side.
 */
#include "engine/render/multimesh.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/primitives.h"

namespace engine {
namespace {

Transform3D at(Vector3 p) { return Transform3D(Basis(1.0f), p); }

TEST(MultiMesh, BoundsComeFromInstancesNotTheOrigin) {
    MultiMesh mm;
    mm.mesh = BoxMesh::make({.size = {2, 2, 2}});
    mm.set_instance_count(2);
    // A cell far from the origin, as batched sets are placed in world space.
    mm.set_instance_transform(0, at({60, 0, 60}));
    mm.set_instance_transform(1, at({70, 5, 62}));
    const AABB b = mm.get_aabb();
    // The box reaches 1 each way, so the lowest corner is (60, 0, 60) minus 1 and the highest (70,
    // 5, 62) plus 1.
    EXPECT_EQ(b.position, Vector3(59, -1, 59));
    EXPECT_EQ(b.end(), Vector3(71, 6, 63));
    EXPECT_FALSE(b.contains(Vector3(0.0f)));
}

TEST(MultiMesh, BoundsFollowRewritesVisibleCountAndHiddenInstances) {
    MultiMesh mm;
    mm.mesh = BoxMesh::make({.size = {1, 1, 1}});
    mm.set_instance_count(3);
    mm.set_instance_transform(0, at({0, 0, 0}));
    mm.set_instance_transform(1, at({10, 0, 0}));
    mm.set_instance_transform(2, at({-10, 0, 0}));
    // Centres run from -10 to 10, and half a unit on each side makes 20 + 1 = 21.
    EXPECT_EQ(mm.get_aabb().size.x, 21.0f);

    mm.set_visible_instance_count(2);  // only the first two are drawn
    EXPECT_EQ(mm.get_aabb().position.x, -0.5f);
    EXPECT_EQ(mm.get_drawn_instance_count(), 2);

    mm.set_instance_transform(1, Transform3D(Basis(0.0f), {10, 0, 0}));  // hidden by zero scale
    // The collapsed instance still has its origin at x = 10; counting that point would give a
    // width of 10.5 instead of 1.
    EXPECT_EQ(mm.get_aabb().size.x, 1.0f);

    // Shear widens the box.
    Basis shear(1.0f);
    // The first index is the column. A corner at y = 0.5 moves by 0.5, so x runs from -1 to 1.
    shear[1][0] = 1.0f;  // x += y
    mm.set_instance_transform(0, Transform3D(shear, {0, 0, 0}));
    EXPECT_EQ(mm.get_aabb().size.x, 2.0f);

    // A rebuilt mesh invalidates the cached bounds too.
    std::static_pointer_cast<BoxMesh>(mm.mesh)->set_params({.size = {3, 1, 1}});
    // Half of 3 plus the shear's 0.5 is 2 on each side, hence 4.
    EXPECT_EQ(mm.get_aabb().size.x, 4.0f);
}

TEST(MultiMesh, CustomAabbWinsAndOutOfRangeIsIgnored) {
    MultiMesh mm;
    mm.mesh = BoxMesh::make();
    mm.set_instance_count(1);
    mm.set_custom_aabb(AABB({-100, -1, -100}, {200, 20, 200}));
    mm.set_instance_transform(0, at({500, 0, 0}));
    EXPECT_EQ(mm.get_aabb().size.x, 200.0f);
    mm.clear_custom_aabb();
    EXPECT_EQ(mm.get_aabb().position.x, 499.5f);

    // An unchanged version shows that out-of-range writes are dropped without announcing a change.
    const uint32_t v = mm.instances_version();
    mm.set_instance_transform(5, at({1, 1, 1}));
    mm.set_instance_color(-1, Color(1, 0, 0));
    EXPECT_EQ(mm.instances_version(), v);
    EXPECT_EQ(mm.get_instance_color(9), Color(1, 1, 1, 1));
    EXPECT_EQ(mm.get_instance_custom_data(9), Vector4(0.0f));
    mm.set_instance_count(0);
    EXPECT_EQ(mm.get_aabb(), AABB());
}

TEST(MultiMesh, DirtyRangeCoversOnlyRewrittenInstances) {
    MultiMesh mm;
    mm.set_instance_count(100);
    int first = -1, last = -1;
    ASSERT_TRUE(mm.take_dirty_range(first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 99);
    EXPECT_FALSE(mm.take_dirty_range(first, last));  // taken
    mm.set_instance_transform(40, Transform3D());
    mm.set_instance_color(12, Color(1, 0, 0));
    mm.set_instance_custom_data(57, Vector4(1.0f));
    mm.set_instance_transform(500, Transform3D());  // out of range: not marked
    ASSERT_TRUE(mm.take_dirty_range(first, last));
    // One inclusive span covers all three writes, so untouched instances between 12 and 57 fall
    // inside it too.
    EXPECT_EQ(first, 12);
    EXPECT_EQ(last, 57);
    // Shrinking the set clamps a pending span to the remaining instances.
    mm.set_instance_transform(90, Transform3D());
    mm.set_instance_count(50);
    ASSERT_TRUE(mm.take_dirty_range(first, last));
    EXPECT_EQ(last, 49);
}

TEST(MultiMesh, EmptyOrMeshlessSetHasEmptyBounds) {
    MultiMesh mm;
    mm.set_instance_count(4);
    EXPECT_EQ(mm.get_aabb(), AABB());
}

}  // namespace
}  // namespace engine
