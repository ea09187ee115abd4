/*
 * Pins the scale that placement gives a tank and the way build groups tanks into instanced sets.
 * The second test reads the holder's children back, tells detail levels apart by node name, then
 * checks range, shadow and triangle count.
 */
#include "game/city/water_tanks.h"

#include <gtest/gtest.h>

#include "engine/render/mesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "game/frame/main_node.h"

namespace game {
namespace {

TEST(WaterTanks, ScaleAcrossAndInHeight) {
    struct Case {
        float radius, across, height;
    };
    // With R = 1.25 the scale across is radius / 1.25: 2.0 gives 1.6 while the height is held at
    // 1.1, and 0.8 gives 0.64 with the height held at 0.9.
    const Case cases[] = {{1.3f, 1.04f, 1.04f}, {2.0f, 1.6f, 1.1f}, {0.8f, 0.64f, 0.9f}, {1.25f, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        // The turn of 0.7 must leave lengths alone, so the basis columns show the scale by itself.
        const engine::Transform3D t = WaterTanks::placement({{3, 4, 5}, c.radius, 0}, 0.7f);
        EXPECT_NEAR(glm::length(t.basis[0]), c.across, 1e-5);
        EXPECT_NEAR(glm::length(t.basis[2]), c.across, 1e-5);
        EXPECT_NEAR(glm::length(t.basis[1]), c.height, 1e-5);
        EXPECT_EQ(t.origin, engine::Vector3(3, 4, 5));
    }
}

TEST(WaterTanks, DetailLevelsAndCells) {
    Main m;
    engine::Node3D* holder = m.add_child(std::make_unique<engine::Node3D>("WaterTanks"));
    WaterTanks::build(m, {}, holder);
    EXPECT_EQ(holder->get_child_count(), 0);  // an empty list makes no node
    std::vector<TankRecord> tanks;
    for (int i = 0; i < 12; ++i) tanks.push_back({{float(i) * 30.0f, 12, 0}, 1.3f, i % 2});
    WaterTanks::build(m, tanks, holder);
    int near = 0, far = 0;
    for (engine::Node* c : holder->get_children()) {
        auto* set = dynamic_cast<engine::MultiMeshInstance3D*>(c);
        ASSERT_NE(set, nullptr);
        const std::string& n = c->get_name();
        // rfind from position 0 is a prefix test, so whatever follows the prefix is ignored.
        const bool level0 = n.rfind("WaterTanks_wood0_", 0) == 0 || n.rfind("WaterTanks_steel0_", 0) == 0;
        if (level0) {
            near += set->multimesh->get_instance_count();
            EXPECT_EQ(set->visibility_range.end, 160.0f);
            EXPECT_EQ(set->cast_shadow, engine::ShadowCasting::On);
        } else {
            far += set->multimesh->get_instance_count();
            EXPECT_EQ(set->visibility_range.end, 0.0f);
            EXPECT_EQ(set->cast_shadow, engine::ShadowCasting::Off);
        }
    }
    EXPECT_EQ(near, 6);
    EXPECT_EQ(far, 6);
    // Distant tanks are the lighter model: no ladder or cage, 12 segments.
    auto full = WaterTanks::build_mesh(m, false, 0), lite = WaterTanks::build_mesh(m, false, 1);
    // Comparing shared pointers compares addresses, so this proves the cached mesh is handed out
    // again, not an equal copy.
    EXPECT_EQ(full, WaterTanks::build_mesh(m, false, 0));
    EXPECT_EQ(full->get_surface_count(), 3);
    EXPECT_LT(lite->get_primitive_count(), full->get_primitive_count() / 2);
}

}  // namespace
}  // namespace game
