#include "game/city/shallows.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/label_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "game/frame/main_node.h"

namespace game {
namespace {

TEST(Shallows, TheCarParkDeckLiesUnderTheSecondDaysWaterWithItsBollardsAndSign) {
    Main m;
    _build_shallows(m);
    ASSERT_EQ(m.shallows.size(), 1u);
    const GroundRect& r = m.shallows[0];
    EXPECT_FLOAT_EQ(r.x, -9.0f);
    EXPECT_FLOAT_EQ(r.z, 12.6f);
    EXPECT_FLOAT_EQ(r.x + r.w, 7.0f);
    EXPECT_FLOAT_EQ(r.z + r.d, 22.0f);

    auto* deck = dynamic_cast<engine::MeshInstance3D*>(m.find_child("SunkenCarPark"));
    ASSERT_NE(deck, nullptr);
    const engine::AABB box = deck->get_aabb().transformed(deck->get_global_transform());
    const float top = box.position.y + box.size.y;
    EXPECT_NEAR(top, 5.3f, 1e-4f);
    EXPECT_NEAR(box.position.y, -2.0f, 1e-4f);
    EXPECT_EQ(deck->cast_shadow, engine::ShadowCasting::Off);
    // Dry over the first day's water, wading deep on the second, over the head on the third.
    struct Day {
        float level, over;
    } days[] = {{3.0f, -2.3f}, {6.0f, 0.7f}, {8.0f, 2.7f}};
    for (const Day& d : days) EXPECT_NEAR(d.level - top, d.over, 1e-4f);

    // Six yellow posts stand 0.4 m in from the corners and the middles of the long edges, on the deck.
    int posts = 0;
    for (engine::Node* n : m.get_children()) {
        auto* mi = dynamic_cast<engine::MeshInstance3D*>(n);
        if (!mi || mi == deck) continue;
        const engine::AABB b = mi->get_aabb().transformed(mi->get_global_transform());
        if (std::abs(b.size.y - 1.15f) > 1e-3f) continue;
        ++posts;
        EXPECT_NEAR(b.position.y, top, 1e-3f);
        const engine::Vector3 c = b.get_center();
        const bool on_x = std::abs(c.x + 8.6f) < 1e-3f || std::abs(c.x - 6.6f) < 1e-3f || std::abs(c.x + 1.0f) < 1e-3f;
        const bool on_z = std::abs(c.z - 13.0f) < 1e-3f || std::abs(c.z - 21.6f) < 1e-3f;
        EXPECT_TRUE(on_x && on_z) << c.x << " " << c.z;
    }
    EXPECT_EQ(posts, 6);

    auto* sign = dynamic_cast<engine::Label3D*>(m.find_child("CarParkSign"));
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->text, "P");
    const engine::Vector3 faces = sign->get_global_transform().basis * engine::Vector3(0, 0, 1);
    EXPECT_GT(faces.x, 0.999f);  // toward the main street
    EXPECT_GT(sign->get_global_position().x, 5.8f + 0.025f);  // in front of the board's east face
}

}  // namespace
}  // namespace game
