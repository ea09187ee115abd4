/*
 * Drives the sleep functions against real clock, survival, player, threat and HUD objects, without
 * running the game loop. The tests set the day and the dangers directly, call _start_sleep and
 * _update_sleep by hand, and check that speeds, freezing, overlay and toast change together and
 * are put back on waking.
 */
#include "game/city/sleep.h"

#include <gtest/gtest.h>

#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"
#include "game/ui/hud.h"

namespace game {
namespace {

// A survivor standing by a cosy camp at night on day 3.
struct Camp : ::testing::Test {
    Main m;
    DayCycle day;
    Survival survival;
    Player player;
    Threats threats;
    Hud hud;
    void SetUp() override {
        m.day = &day;
        m.survival = &survival;
        m.player = &player;
        m.threats = &threats;
        m.hud = &hud;
        m.camp_cosy = true;
        at(3, 0.8);
    }
    // Takes the time as a fraction of the day, the same measure the sleep rules use.
    void at(int d, double f) {
        day.day = d;
        day.t = f * DayCycle::DAY_LENGTH;
    }
};

TEST_F(Camp, SleepIsOfferedOnlyAtNightByTheFireAndOffTheWater) {
    struct Case {
        const char* what;
        int day;
        double fraction;
        bool surging, cosy;
        int state;
        bool storm, expect;
    };
    const Case cases[] = {
        {"evening from 0.74", 3, 0.74, false, true, Player::LAND, false, true},
        {"just before 0.74", 3, 0.7399, false, true, Player::LAND, false, false},
        {"after midnight, before 0.02", 4, 0.015, false, true, Player::LAND, false, true},
        {"at 0.02", 4, 0.02, false, true, Player::LAND, false, false},
        {"during a surge", 4, 0.01, true, true, Player::LAND, false, false},
        {"the last day", 7, 0.8, false, true, Player::LAND, false, false},
        {"day 6", 6, 0.8, false, true, Player::LAND, false, true},
        {"away from the lean-to", 3, 0.8, false, false, Player::LAND, false, false},
        {"wading", 3, 0.8, false, true, Player::WADE, false, false},
        {"in a storm", 3, 0.8, false, true, Player::LAND, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row sets all the inputs again, so nothing carries over from the row before.
        at(c.day, c.fraction);
        day.surging = c.surging;
        m.camp_cosy = c.cosy;
        player.state = c.state;
        threats.storm_t = c.storm ? 5.0 : -1.0;
        EXPECT_EQ(can_sleep(m), c.expect);
    }
}

TEST_F(Camp, NightPassesFastAndTheDawnSurgeWakes) {
    at(3, 0.74);
    player.move_input = {0.5f, 0.5f};
    _start_sleep(m);
    ASSERT_TRUE(m.sleeping);
    // A running sleep blocks a new one, so a second start would do nothing.
    EXPECT_FALSE(can_sleep(m));
    EXPECT_EQ(day.speed, 15.0);
    EXPECT_EQ(survival.time_mult, 15.0);
    EXPECT_TRUE(player.frozen);
    EXPECT_EQ(player.move_input, engine::Vector2(0.0f));
    // 78 s of day time to dawn pass in 5.2 s; the overlay is dark after 0.67 s.
    EXPECT_NEAR((1.0 - 0.74) * DayCycle::DAY_LENGTH / day.speed, 5.2, 1e-9);
    // 40 frames of 1/60 s at 1.5 per second add up to exactly 1.
    for (int i = 0; i < 40; ++i) _update_sleep(m, 1.0 / 60.0);
    EXPECT_NEAR(hud.sleep_k, 1.0, 1e-9);
    day.surging = true;
    // Fraction 0 is not yet daylight, which leaves the surge as the only reason to wake.
    at(4, 0.0);
    _update_sleep(m, 1.0 / 60.0);
    EXPECT_FALSE(m.sleeping);
    EXPECT_EQ(day.speed, 1.0);
    EXPECT_EQ(survival.time_mult, 1.0);
    EXPECT_FALSE(player.frozen);
    EXPECT_EQ(hud.last_toast, "You wake as the water comes up at dawn");
    for (int i = 0; i < 40; ++i) _update_sleep(m, 1.0 / 60.0);
    EXPECT_NEAR(hud.sleep_k, 0.0, 1e-9);
}

TEST_F(Camp, DangerWakesWithAStartAndDeathWithoutAWord) {
    _start_sleep(m);
    // Zero is the first moment of a storm and must already wake the sleeper.
    threats.storm_t = 0.0;
    _update_sleep(m, 0.016);
    EXPECT_FALSE(m.sleeping);
    EXPECT_EQ(hud.last_toast, "You wake with a start");

    // The storm has to be cleared first, or can_sleep would refuse the second start.
    threats.storm_t = -1.0;
    _start_sleep(m);
    ASSERT_TRUE(m.sleeping);
    // Starting to sleep shows a toast of its own; clearing it lets the empty text below prove that
    // death adds none.
    hud.last_toast.clear();
    survival.dead = true;
    _update_sleep(m, 0.016);
    EXPECT_FALSE(m.sleeping);
    // Death resets the clocks but does not give movement back.
    EXPECT_TRUE(player.frozen);
    EXPECT_EQ(hud.last_toast, "");
    // A restart's wake with no sleeper says nothing.
    _wake(m);
    EXPECT_EQ(hud.last_toast, "");
}

}  // namespace
}  // namespace game
