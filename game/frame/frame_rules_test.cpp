/*
 * Checks the frame rules against hand-worked numbers without building a world: where a rule needs
 * the day, a bare DayCycle gets its fields set directly. Expected values are literals worked out
 * from the constants in Main and DayCycle, so changing one of those constants means reworking them
 * here.
 */
#include "game/frame/frame_rules.h"

#include <gtest/gtest.h>

#include "game/frame/day_cycle.h"

namespace game {
namespace {

TEST(SurgeFront, SweepsTheTownDuringEitherSurge) {
    struct Case {
        const char* what;
        bool surging;
        double t;
        double final_t;
        bool final_done;
        const char* env;
        float front, strength;
    };
    // The front runs from z 140 to -260, so a quarter in gives 140 - 400 * 0.25 = 40 with strength
    // sin(pi / 4) = 0.707, snapped to 0.71. At t 0 the front is 0, not 140, because progress 0
    // counts as no surge.
    const Case cases[] = {
        {"no surge", false, 100.0, -1.0, false, "", 0.0f, 0.0f},
        {"dawn surge halfway", true, 5.0, -1.0, false, "", -60.0f, 1.0f},
        {"dawn surge starting", true, 0.0, -1.0, false, "", 0.0f, 0.0f},
        {"dawn surge a quarter in", true, 2.5, -1.0, false, "", 40.0f, 0.71f},
        {"dawn surge done", true, 10.0, -1.0, false, "", -260.0f, 0.0f},
        {"final surge halfway", false, 120.0, 7.0, false, "", -60.0f, 1.0f},
        {"final surge over", false, 120.0, 7.0, true, "", 0.0f, 0.0f},
        {"SURGEFRONT without a surge", false, 100.0, -1.0, false, "25", 25.0f, 1.0f},
        {"SURGEFRONT during a surge", true, 2.5, -1.0, false, "25", 25.0f, 1.0f},
    };
    for (const Case& c : cases) {
        DayCycle day;
        day.surging = c.surging;
        day.t = c.t;
        day.final_t = c.final_t;
        day.final_done = c.final_done;
        const engine::Vector2 f = surge_front(day, c.env);
        EXPECT_NEAR(f.x, c.front, 1e-4) << c.what;
        EXPECT_NEAR(f.y, c.strength, 1e-6) << c.what;
    }
}

TEST(SurgeFront, SnappedToATenthAndAHundredth) {
    DayCycle day;
    day.surging = true;
    day.t = 1.234;  // k = 0.1234: front 90.64, strength sin(0.1234 pi) = 0.3802...
    const engine::Vector2 f = surge_front(day, "");
    EXPECT_NEAR(f.x, 90.6f, 1e-4);
    EXPECT_NEAR(f.y, 0.38f, 1e-6);
}

TEST(PlayerWaterY, OnlyTheWaveIsDampedUnderARoof) {
    // surface + wave x (1 - indoor_k), not (surface + wave) x (1 - indoor_k)
    EXPECT_DOUBLE_EQ(player_water_y(6.0, 0.2, 0.5), 6.1);
    EXPECT_DOUBLE_EQ(player_water_y(6.0, 0.2, 1.0), 6.0);
    EXPECT_DOUBLE_EQ(player_water_y(6.0, -0.2, 0.0), 5.8);
}

TEST(Waypoint, ReachedWithinThreeAndAHalfMetresAndUnderFourInHeight) {
    const engine::Vector3 survivor(10.0f, 13.0f, 10.0f);
    struct Case {
        float ground, below;
        bool reached;
    };
    const Case cases[] = {{3.4f, 3.9f, true}, {3.4f, 4.0f, false}, {3.4f, -3.9f, true},
                          {3.5f, 0.0f, false}, {0.0f, 0.0f, true}};
    for (const Case& c : cases) {
        // 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, so the waypoint lies
        // c.ground metres away on the ground plane while both x and z take part.
        const engine::Vector3 wp(10.0f + c.ground * 0.6f, 13.0f - c.below, 10.0f + c.ground * 0.8f);
        EXPECT_EQ(waypoint_reached(survivor, wp), c.reached) << c.ground << " m away, " << c.below << " m below";
    }
}

TEST(Debris, FarPiecesMoveOneFrameInFourStaggeredByIndex) {
    int moved = 0;
    for (uint64_t f = 1; f <= 40; ++f) moved += debris_moves(f, 3, true) ? 1 : 0;
    EXPECT_EQ(moved, 10);
    EXPECT_TRUE(debris_moves(5, 3, true));   // (5 + 3) % 4 == 0
    EXPECT_FALSE(debris_moves(5, 2, true));
    EXPECT_TRUE(debris_moves(5, 2, false));  // near pieces move every frame
}

TEST(Debris, SwimmerPushesNearbyPiecesAwayAndTurnsThem) {
    const engine::Vector3 survivor(0.0f, 6.0f, 0.0f);
    const DriftStep s = drift_step({0.5f, 6.0f, 0.0f}, 0.0, engine::Vector3(0.0f), engine::Vector3(0.0f), survivor, true, 0.1);
    // At 0.5 m from the survivor, 0.6 m of the 1.1 m push reach is left: 0.6 * 2.5 * 0.1 moves the
    // piece 0.15 m outward, to 0.65.
    EXPECT_NEAR(s.pos.x, 0.5 + 0.6 * 2.5 * 0.1, 1e-5);
    EXPECT_NEAR(s.yaw, 0.6 * 0.1 * 1.5, 1e-9);
    const DriftStep walk = drift_step({0.5f, 6.0f, 0.0f}, 0.0, engine::Vector3(0.0f), engine::Vector3(0.0f), survivor, false, 0.1);
    EXPECT_FLOAT_EQ(walk.pos.x, 0.5f);
    // Drift and half the current move it.
    const DriftStep d = drift_step({20.0f, 6.0f, 0.0f}, 0.0, {0.2f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, survivor, true, 2.0);
    // Two seconds of 0.2 m/s drift add 0.4 m in x, and half the 1 m/s current takes 1 m off z; 20
    // m away, the push adds nothing.
    EXPECT_NEAR(d.pos.x, 20.4, 1e-5);
    EXPECT_NEAR(d.pos.z, -1.0, 1e-5);
}

TEST(Debris, TurnsBackOnlyWhenFarFromHomeAndStillDriftingAway) {
    const engine::Vector3 home(0.0f);
    // 17 m is past the 16 m leash; the next two cases fail one condition each, first the direction
    // and then the distance.
    EXPECT_TRUE(drifting_off({17.0f, 0.0f, 0.0f}, home, {0.1f, 0.0f, 0.0f}));
    EXPECT_FALSE(drifting_off({17.0f, 0.0f, 0.0f}, home, {-0.1f, 0.0f, 0.0f}));
    EXPECT_FALSE(drifting_off({15.0f, 0.0f, 0.0f}, home, {0.1f, 0.0f, 0.0f}));
}

}  // namespace
}  // namespace game
