/*
 * Builds the junk in a small town of three blocks and one ladder, then checks placement, pushing
 * and the LOW thinning. The tests call _update directly with `all` set, so neither the alternating
 * frames nor the camera distance decides which pieces are handled.
 */
#include "game/city/floating_junk.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/city/district.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/services/quality.h"
#include "game/survivor/player.h"

namespace game {
namespace {

struct Junk : ::testing::Test {
    Main m;
    DayCycle day;
    Player player;
    FloatingJunk* junk = nullptr;
    void SetUp() override {
        m.day = &day;
        day.level = 3.0;
        for (const GroundRect& r : {GroundRect{-11, -9, 22, 18}, GroundRect{29, -20, 12, 30}, GroundRect{-11, -40, 14, 25}}) {
            m.rects.push_back({r, 12.0f});
            m.near_roofs.push_back({r, 12.0f});
        }
        LadderRecord l;
        l.valid = true;
        // On the first block's edge at x = 11, where the roof's own edge points could otherwise
        // land beside it.
        l.wall = {11.0f, 0.0f, -2.0f};
        m.ladders.push_back(l);
        junk = m.add_child(std::make_unique<FloatingJunk>());
        junk->build(m);
    }
    // The quality level is static and outlives the fixture; left on LOW it would carry over into
    // later tests.
    void TearDown() override { Quality::current = Quality::HIGH; }
};

TEST_F(Junk, PiecesClearOfBuildingsAndLaddersAllOnTheWaterAtOnce) {
    ASSERT_GT(junk->items.size(), 20u);
    for (const FloatingJunk::FloatingItem& it : junk->items) {
        EXPECT_FALSE(_inside_building(m, it.xz, FloatingJunk::FOOTPRINT_PAD));
        EXPECT_GE(std::hypot(it.xz.x - 11.0f, it.xz.y + 2.0f), FloatingJunk::LADDER_CLEAR);
        // Near or far, each stands on the water after the build.
        const engine::Vector3 p = it.node->get_position();
        // The clock is still 0 after the build, so just the phase terms of the heave remain.
        const float heave = 0.045f * std::sin(it.ph) + 0.03f * std::sin(2.1f * it.ph);
        EXPECT_NEAR(p.y, 3.0f + float(day.wave_at(it.xz.x, it.xz.y)) - it.draft + 0.7f * heave, 1e-4);
    }
    EXPECT_TRUE(m.all_props.empty());  // junk stays out of the flood's prop list
    EXPECT_EQ(FloatingJunk::pick_kind(0.0), 0);
    // 3.01 less the first weight of 3 leaves 0.01, still above 0, so the walk goes on to row 1.
    EXPECT_EQ(FloatingJunk::pick_kind(3.01 / 23.2), 1);
    EXPECT_EQ(FloatingJunk::pick_kind(0.9999), 12);
}

TEST_F(Junk, OnlyASwimmerNearTheSurfacePushes) {
    m.player = &player;
    FloatingJunk::FloatingItem& it = junk->items.front();
    const engine::Vector2 start = it.xz;
    struct Case {
        const char* what;
        int state;
        float dy;
        bool pushes;
    };
    const Case cases[] = {{"on a roof", Player::LAND, 0.0f, false},
                          {"swimming", Player::SWIM, 0.0f, true},
                          {"diving 1.6 m down", Player::DIVE, -1.6f, false},
                          {"wading", Player::WADE, 0.2f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A push lasts, so each case has to start from the same place again.
        it.xz = start;
        player.state = c.state;
        // Half a metre to the -x side, within REACH, so a push shows as a larger x. The surface is
        // at 3.0, and 1.6 m down is just past the 1.5 m limit.
        player.set_position({start.x - 0.5f, 3.0f + c.dy, start.y});
        junk->_update(0.1, true);
        EXPECT_EQ(it.xz.x > start.x + 1e-5f, c.pushes);
    }
}

TEST_F(Junk, LowKeepsEveryThirdPieceAndKeepsThemMoving) {
    Quality::current = Quality::LOW;
    junk->_update(0.0, true);
    for (size_t i = 0; i < junk->items.size(); ++i) EXPECT_EQ(junk->items[i].node->is_visible(), i % 3 == 0) << i;
    Quality::current = Quality::HIGH;
    // Going back to HIGH must show the hidden pieces again, not just stop hiding more.
    junk->_update(0.0, true);
    for (const auto& it : junk->items) EXPECT_TRUE(it.node->is_visible());
}

}  // namespace
}  // namespace game
