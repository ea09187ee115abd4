/*
 * Runs the swimming, diving and breath code through whole simulated frames and compares speeds,
 * stamina, health and states with expected numbers. Each test builds a fresh world, puts the
 * survivor into a state, sets the stick or the scripted steering, and steps at 60 frames a second,
 * so 60 steps measure a rate per second. Several tests step a while before taking the first
 * reading, to let speeds settle or flags update. Loops that wait for a state have a frame limit,
 * so a failure ends the test instead of hanging it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/frame/survival.h"
#include "game/survivor/player_test_world.h"

namespace game {
namespace {

using engine::Vector2;
using engine::Vector3;
using test::PlayerWorldFixture;

// A swimmer in open water 10 m deep (floor at 0, surface at 10), at the swim line.
struct Pool : PlayerWorldFixture {
    // The water level is set before entering SWIM, and the body starts at the height the swim code
    // aims for, so no vertical settling disturbs the readings.
    Pool() : PlayerWorldFixture({0, 10.0f - Player::SWIM_ORIGIN, 0}) {
        floor(0.0f);
        player->water_y = 10.0f;
        player->_set_state(Player::SWIM);
        rig->yaw = 0.0f;
        rig->set_process(false);  // the tests hold the view
    }
};

TEST(PlayerSwim, SpeedAndDrainByStick) {
    struct Row {
        float stick;
        float speed, drain;
    };
    // The rows cover the three speed branches: 0.2 is held at the 0.4 floor, 0.5 scales by 0.71,
    // and 0.95 passes the sprint limit. The first is slow enough to drain only at the treading
    // rate.
    for (const Row& r : std::vector<Row>{{0.2f, 0.42f, 0.3f}, {0.5f, 0.75f, 0.7f}, {0.95f, 1.6f, 1.6f}}) {
        Pool w;
        w.player->move_input = {0.0f, -r.stick};
        // Two seconds bring the swimmer to a steady speed before stamina is read.
        w.steps(120);
        EXPECT_NEAR(w.hspeed(), r.speed, 0.02f) << "stick " << r.stick;
        const float s0 = w.player->stamina;
        w.steps(60);
        EXPECT_NEAR(s0 - w.player->stamina, r.drain, 0.02f) << "stick " << r.stick;
        EXPECT_EQ(w.player->state, Player::SWIM);
    }
}

TEST(PlayerSwim, FloatingStillRestsSlowerWhileExhausted) {
    for (const bool exhausted : {false, true}) {
        Pool w;
        w.player->stamina = exhausted ? 0.0f : 50.0f;
        // One frame lets the empty stamina set the exhausted flag. The second measured after it
        // regains only 3.6, below the 8 that would clear the flag and change the rate.
        w.steps(1);
        const float s0 = w.player->stamina;
        w.steps(60);
        EXPECT_NEAR(w.player->stamina - s0, exhausted ? 3.6f : 6.0f, 0.05f);
    }
}

// An exhausted swimmer who keeps pushing sinks, takes drowning damage below 0.95 m, earns stamina
// back while struggling, and rises again once the exhaustion ends.
TEST(PlayerSwim, ExhaustionSinksTheStrugglerThenLetsHimUp) {
    Pool w;
    Survival needs;
    w.player->survival = &needs;
    w.player->stamina = 0.0f;
    w.player->move_input = {0.0f, -1.0f};
    w.steps(60);
    EXPECT_NEAR(w.player->sink, 0.35f, 0.01f);
    EXPECT_EQ(w.world.toasts.size(), 1u) << "the float tip, once";
    EXPECT_LT(w.hspeed(), 0.36f) << "an exhausted swimmer crawls at 0.35 m/s";
    w.steps(120);  // 3 s in: below 0.95 m
    EXPECT_GT(w.player->sink, 0.95f);
    const double h0 = needs.health;
    // Stamina comes back during this second but stays under 8, so the swimmer remains below 0.95 m
    // and takes damage for all of it.
    w.steps(60);
    EXPECT_NEAR(h0 - needs.health, Player::SURFACE_DROWN_DMG * needs.dmg_mult, 0.5);
    int frames_to_recover = 0;
    // The stick is still pushed, so only the stamina earned below 0.95 m can end the sinking.
    while (w.player->sink > 0.0f && frames_to_recover < 1200) {
        w.steps(1);
        ++frames_to_recover;
    }
    EXPECT_LT(frames_to_recover, 1200) << "the exhaustion ends and the swimmer floats up";
    EXPECT_EQ(w.player->state, Player::SWIM);
    EXPECT_EQ(w.world.toasts.size(), 1u);
    // Locals are destroyed in reverse order, so needs goes before the player does. The pointer is
    // dropped first.
    w.player->survival = nullptr;
}

TEST(PlayerSwim, WithoutNeedsASunkSwimmerDrownsAfterTwoSeconds) {
    Pool w;
    int drowned = 0;
    w.player->drowned.connect([&] { ++drowned; });
    w.player->stamina = 0.0f;
    w.player->move_input = {0.0f, -1.0f};
    int n = 0;
    // With no survival object there is no health to lose, so only the time spent under can end
    // this loop in DROWN.
    while (w.player->state == Player::SWIM && n < 1000) {
        w.steps(1);
        ++n;
    }
    EXPECT_EQ(w.player->state, Player::DROWN);
    EXPECT_EQ(drowned, 1);
    // Sinking to 0.95 m takes about 2.7 s, then 2 s more under.
    EXPECT_NEAR(n / 60.0f, 0.95f / Player::SINK_RATE + Player::DROWN_AFTER, 0.2f);
}

TEST(PlayerSwim, ShallowWaterTurnsIntoWadingAndEndsTheExhaustion) {
    // Floor at 0 and surface at 1 give a depth of 1 m, too shallow to go on swimming.
    PlayerWorldFixture w({0, 0.4f, 0});
    w.floor(0.0f);
    w.player->water_y = 1.0f;
    w.player->_set_state(Player::SWIM);
    w.player->_exhausted = true;
    w.steps(1);
    EXPECT_EQ(w.player->state, Player::WADE);
    EXPECT_FALSE(w.player->_exhausted);
}

TEST(PlayerSwim, CurrentAndWindCarryAStillSwimmer) {
    Pool w;
    w.player->set_current({0, 0, -0.4f});
    w.player->wind = {0.3f, 0, 0};
    w.steps(240);
    EXPECT_NEAR(w.player->velocity.x, 0.3f, 0.01f);
    EXPECT_NEAR(w.player->velocity.z, -0.4f, 0.01f);
    // The NaN is only in x, yet the whole vector is refused: z keeps its earlier value.
    w.player->set_current({NAN, 0, 0});
    EXPECT_FLOAT_EQ(w.player->current.z, -0.4f) << "a non-finite current is ignored";
}

TEST(PlayerDive, ADuckDiveGoesDownThenDriftsBackUpToSwim) {
    Pool w;
    int splashes = 0;
    w.player->splashed.connect([&](Vector3, bool big) { splashes += big ? 0 : 1; });
    w.player->_start_dive();
    EXPECT_EQ(w.player->state, Player::DIVE);
    EXPECT_FLOAT_EQ(w.player->velocity.y, -1.8f);
    EXPECT_EQ(splashes, 1);
    float lowest = w.pos().y;
    int n = 0;
    // No input is given, so buoyancy alone has to turn the dive around and bring the body back.
    while (w.player->state == Player::DIVE && n < 1200) {
        w.steps(1);
        lowest = std::min(lowest, w.pos().y);
        ++n;
    }
    EXPECT_EQ(w.player->state, Player::SWIM);
    EXPECT_LT(lowest, 10.0f - Player::SWIM_ORIGIN - 0.3f);
    EXPECT_LE(w.pos().y, 10.0f - Player::SWIM_ORIGIN + 1e-3f);
    EXPECT_EQ(splashes, 2) << "coming up splashes once more";
}

TEST(PlayerDive, SurfaceGoesStraightUpAndTheStickTakesBack) {
    Pool w;
    // 6 m under water, so 40 frames at 1.2 m/s, under a metre of rise, cannot reach the surface
    // and end the dive.
    w.teleport_to({0, 4.0f, 0});
    w.player->_set_state(Player::DIVE);
    w.player->auto_surface = true;
    w.steps(40);
    EXPECT_NEAR(w.player->velocity.y, 1.2f, 0.01f);
    EXPECT_NEAR(w.hspeed(), 0.0f, 0.01f);
    w.player->move_input = {0.0f, -0.5f};
    w.steps(1);
    EXPECT_FALSE(w.player->auto_surface);
}

TEST(PlayerDive, LookingDownAndPushingForwardSwimsDown) {
    Pool w;
    w.player->_start_dive();
    // A pitch of -1 splits a full push into 0.84 down and 0.54 forward, hence the looser limit on
    // z.
    w.rig->pitch = -1.0f;
    w.player->move_input = {0.0f, -1.0f};
    w.steps(60);
    EXPECT_LT(w.player->velocity.y, -1.0f);
    EXPECT_LT(w.player->velocity.z, -0.6f) << "forward, with the camera yaw at 0";
    w.player->move_input = {};
    w.player->steer_3d = {1, 0, 0};
    w.steps(90);
    EXPECT_NEAR(w.player->velocity.x, Player::DIVE_SPRINT, 0.05f) << "the scripted steering replaces the stick";
}

TEST(PlayerBreath, DrainsUnderWaterRefillsAboveAndHurtsWhenGone) {
    struct Row {
        const char* what;
        Vector3 steer;
        float per_s;
    };
    for (const Row& r : std::vector<Row>{{"still", {}, 1.0f}, {"sprinting", {0, -1, 0}, 1.4f}}) {
        Pool w;
        w.box({0, 8.0f, 0}, {40, 0.2f, 40});  // a slab over the diver keeps him down
        w.teleport_to({0, 5.0f, 0});
        w.player->_set_state(Player::DIVE);
        w.player->steer_3d = r.steer;
        // Half a second to get up to speed, since the 1.4 rate applies only above DIVE_SPEED +
        // 0.2.
        w.steps(30);
        const float b0 = w.player->breath;
        w.steps(60);
        EXPECT_NEAR(b0 - w.player->breath, r.per_s, 0.03f) << r.what;
    }
    // Out of air: 10 health a second through the needs.
    Pool w;
    Survival needs;
    w.player->survival = &needs;
    w.box({0, 8.0f, 0}, {40, 0.2f, 40});
    w.teleport_to({0, 5.0f, 0});
    w.player->_set_state(Player::DIVE);
    w.player->breath = 0.0f;
    w.steps(1);
    const double h0 = needs.health;
    w.steps(60);
    EXPECT_NEAR(h0 - needs.health, 10.0 * needs.dmg_mult, 0.3);
    EXPECT_FLOAT_EQ(w.player->breath, 0.0f);
    w.player->survival = nullptr;
}

TEST(PlayerBreath, SurfacingShortOfAirGaspsAndCostsStamina) {
    struct Row {
        float stamina_before;
        float breath_before;
        float stamina_after;
    };
    // In order: the loss stops at 5, stamina already under 5 is left alone, the full 10 is taken,
    // and a diver with plenty of air pays nothing.
    for (const Row& r : std::vector<Row>{{12.0f, 5.0f, 5.0f}, {3.0f, 5.0f, 3.0f}, {50.0f, 5.0f, 40.0f}, {50.0f, 30.0f, 50.0f}}) {
        PlayerWorldFixture w({0, 5.0f, 0});
        w.player->water_y = 10.0f;
        w.player->_set_state(Player::DIVE);
        // A frame in DIVE with the head under is what arms the gasp.
        w.steps(1);
        w.player->breath = r.breath_before;
        w.player->stamina = r.stamina_before;
        w.player->_set_state(Player::LAND);  // the head is out at once
        w.player->teleport(Vector3(0, 20, 0));
        // The tiny delta leaves practically no time for anything gradual, so the change in stamina
        // is the gasp's cost alone.
        w.player->_update_breath(1e-6);
        EXPECT_NEAR(w.player->stamina, r.stamina_after, 1e-3f) << r.stamina_before << " " << r.breath_before;
    }
}

TEST(PlayerBreath, AnEmptyTankRefillsInAboutFourAndAHalfSeconds) {
    PlayerWorldFixture w;
    w.floor();
    w.player->breath = 0.0f;
    int n = 0;
    while (w.player->breath < Player::BREATH_MAX - 0.01f && n < 600) {
        w.steps(1);
        ++n;
    }
    // The rate changes as the breath fills, so the time is not simply the capacity divided by one
    // rate.
    EXPECT_NEAR(n / 60.0f, 4.6f, 0.2f);
}

TEST(PlayerSwim, AHeadUnderASlabTurnsTheSwimmerIntoADiver) {
    Pool w;
    w.box({0, 9.75f, 0}, {40, 0.3f, 40});  // a floor slab whose underside is 0.4 m under the surface
    w.teleport_to({0, 8.6f, 0});
    // head_under is written by _update_breath and read by _physics_swim, so the change to DIVE may
    // need more than one frame.
    w.steps(3);
    EXPECT_TRUE(w.player->head_under);
    EXPECT_EQ(w.player->state, Player::DIVE);
}

TEST(PlayerSwim, UnderOpenWaterTheSwimmerStaysASwimmer) {
    Pool w;
    // The same starting depth as in the slab test. Only the open way up differs, and the swimmer
    // rises to the swim line.
    w.teleport_to({0, 8.6f, 0});
    w.steps(60);
    EXPECT_EQ(w.player->state, Player::SWIM);
    EXPECT_NEAR(w.pos().y, 10.0f - Player::SWIM_ORIGIN, 0.02f);
}

}  // namespace
}  // namespace game
