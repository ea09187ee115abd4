// The line icons: unknown ids, the sick heart and unscaled stroke widths, from the draw lists.
#include "game/ui/ui_icons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/ui/control.h"

namespace game {
namespace {

class IconCanvas : public engine::Control {
public:
    std::string id;
    float scale = 1.0f;
    float width = 2.5f;
    void _draw() override { UiIcons::draw(*this, id, {100, 100}, scale, engine::Color(1, 1, 1, 1), width); }
};

std::vector<engine::CanvasVertex> drawn(const std::string& id, float scale = 1.0f, float width = 2.5f) {
    IconCanvas c;
    c.id = id;
    c.scale = scale;
    c.width = width;
    c._redraw_now();
    return c.get_canvas().vertices;
}

engine::Rect2 bounds(const std::vector<engine::CanvasVertex>& v) {
    engine::Vector2 lo(1e9f), hi(-1e9f);
    for (const auto& p : v) {
        lo = glm::min(lo, p.pos);
        hi = glm::max(hi, p.pos);
    }
    return {lo, hi - lo};
}

TEST(UiIcons, UnknownIdsDrawADot) {
    const auto dot = drawn("no_such_icon", 1.5f);
    ASSERT_FALSE(dot.empty());
    const engine::Rect2 b = bounds(dot);
    EXPECT_NEAR(b.size.x, 24.0f, 2.5f);  // radius 8 units at 1.5 px, plus the anti-aliased rim
    EXPECT_NEAR(b.center().x, 100.0f, 0.01f);
    EXPECT_EQ(drawn("", 1.5f).size(), dot.size());
    // Every drawn icon is more than the dot.
    for (const char* id : {"axe", "spear", "fishing_spear", "torch", "campfire", "boiler", "lean_to", "flare", "food",
                           "water", "health", "sick", "warmth", "cold", "raft", "bolt", "map", "gear", "lungs", "bag",
                           "stomach", "plank", "wave", "eye", "shield", "hourglass", "boot", "fist", "wrench", "crate",
                           "lock", "journal"}) {
        EXPECT_TRUE(UiIcons::known(id)) << id;
        const auto v = drawn(id);
        EXPECT_FALSE(v.empty()) << id;
        EXPECT_NE(v.size(), drawn("no_such_icon").size()) << id;
    }
}

TEST(UiIcons, SickHoldsTheWholeHealthHeart) {
    const auto heart = drawn("health", 1.2f);
    const auto sick = drawn("sick", 1.2f);
    ASSERT_GT(sick.size(), heart.size());
    for (size_t i = 0; i < heart.size(); ++i) {
        EXPECT_EQ(sick[i].pos, heart[i].pos) << i;
    }
}

TEST(UiIcons, StrokesKeepTheirWidthAtAnyScale) {
    // The map's outline spans 30 units high; what the strokes add beyond it must not scale.
    const float small = bounds(drawn("map", 0.36f, 2.0f)).size.y - 30.0f * 0.36f;
    const float big = bounds(drawn("map", 1.5f, 2.0f)).size.y - 30.0f * 1.5f;
    EXPECT_NEAR(small, big, 0.05f);
    const float wide = bounds(drawn("map", 1.5f, 5.0f)).size.y - 30.0f * 1.5f;
    EXPECT_GT(wide, big + 2.0f);
}

}  // namespace
}  // namespace game
