/*
 * Runs the walking and wading code on small worlds built from boxes and checks speeds, stopping
 * times, wall sliding, gusts, the change to swimming and stamina. A typical test sets the water
 * level and the stick, runs steps of 1/60 s and reads the player's velocity, position or state.
 * The first two tests call the speed and steering functions directly, and the figures the later
 * ones expect follow from the same curves and rates.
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

// Up to 0.12 the stick gives nothing, from about 0.63 to 0.75 it holds the 1.5 walk, and then the
// speed rises in a line to 3.6 at 0.95; 0.85 is halfway, so 2.55. NaN must read as no input. The
// wading factor is 1 - 0.55 * depth with a lower limit of 0.32: 0.5 m gives 0.725, while 1.3 m
// would give 0.285 and is held at 0.32.
TEST(PlayerGround, SpeedCurveAndWadingFactor) {
    struct Row {
        float in, want;
    };
    for (const Row& r : std::vector<Row>{{0.0f, 0.0f}, {0.12f, 0.0f}, {0.13f, 0.6f}, {0.63f, 1.5f}, {0.7f, 1.5f},
                                         {0.75f, 1.5f}, {0.85f, 2.55f}, {0.95f, 3.6f}, {1.0f, 3.6f}, {NAN, 0.0f}}) {
        EXPECT_NEAR(Player::ground_speed(r.in), r.want, 0.01f) << "stick " << r.in;
    }
    for (const Row& r : std::vector<Row>{{0.0f, 1.0f}, {0.5f, 0.725f}, {0.6f, 0.67f}, {1.0f, 0.45f}, {1.3f, 0.32f},
                                         {5.0f, 0.32f}}) {
        EXPECT_NEAR(Player::wade_mult(r.in), r.want, 0.001f) << "depth " << r.in;
    }
}

TEST(PlayerGround, SteeringSpeedsUpBrakesAndBrakesHarderWhenReversing) {
    struct Row {
        const char* what;
        Vector3 cur, target;
        Vector3 want;  // after one second-long step... scaled: delta 0.1 s
    };
    // Called with accel 9, decel 14 and 0.1 s, a step changes the speed by 0.9, by 1.4, or by 2.8
    // when reversing. That gives 1 + 0.9 = 1.9, 3 - 1.4 = 1.6 and 3 - 2.8 = 0.2.
    const std::vector<Row> rows = {
        {"speeding up uses accel", {1, 0, 0}, {3, 0, 0}, {1.9f, 0, 0}},
        {"slowing down uses decel", {3, 0, 0}, {1, 0, 0}, {1.6f, 0, 0}},
        {"a reversed target brakes at twice decel", {3, 0, 0}, {-3, 0, 0}, {0.2f, 0, 0}},
        {"a small reversed target is plain decel", {3, 0, 0}, {-0.05f, 0, 0}, {1.6f, 0, 0}},
        {"vertical speed is left alone", {0, -2, 0}, {0, 5, 0}, {0, -2, 0}},
    };
    PlayerWorldFixture w;
    for (const Row& r : rows) {
        w.player->velocity = r.cur;
        w.player->_steer_xz(r.target, 9.0f, 14.0f, 0.1);
        EXPECT_NEAR(w.player->velocity.x, r.want.x, 1e-4f) << r.what;
        EXPECT_NEAR(w.player->velocity.y, r.want.y, 1e-4f) << r.what;
    }
}

// The speed held at full stick on a flat floor, by water depth and land multiplier.
TEST(PlayerGround, TopSpeedByMediumAndMultiplier) {
    struct Row {
        const char* what;
        float depth;  // water over the floor; <0: dry
        float land_mult;
        Vector2 stick;
        float want;
    };
    // The wanted speeds come from 3.6 at full stick: times 1.15 is 4.14, times 0.725 at 0.5 m is
    // 2.61, and times 0.32 at 1.3 m is 1.152. At 0.7 m the factor alone would give about 2.2, so
    // the cap of 1.6 decides.
    const std::vector<Row> rows = {
        {"running on a roof", -1, 1.0f, {0, -1}, 3.6f},
        {"keyboard walk", -1, 1.0f, {0, -0.7f}, 1.5f},
        {"land_mult speeds the run", -1, 1.15f, {0, -1}, 4.14f},
        {"knee-deep", 0.5f, 1.0f, {0, -1}, 2.61f},
        {"0.7 m deep is capped at 1.6", 0.7f, 1.0f, {0, -1}, 1.6f},
        {"1.3 m deep", 1.3f, 1.0f, {0, -1}, 1.152f},
        {"land_mult does not apply wading", 0.5f, 1.15f, {0, -1}, 2.61f},
    };
    for (const Row& r : rows) {
        PlayerWorldFixture w;
        w.floor();
        // The floor's top is at 0, so the water level equals the depth; dry rows put the water far
        // below.
        w.player->water_y = r.depth < 0 ? -50.0f : r.depth;
        w.player->land_mult = r.land_mult;
        w.player->move_input = r.stick;
        w.steps(90);
        EXPECT_NEAR(w.hspeed(), r.want, 0.03f) << r.what;
        EXPECT_EQ(w.player->state, r.depth <= 0.15f ? Player::LAND : Player::WADE) << r.what;
    }
}

// The expected time is the starting speed divided by the braking rate: 14 on land, 28 when
// reversing, and 14 * 0.6 = 8.4 in the water.
TEST(PlayerGround, ReleasingOrReversingTheStickStopsInTime) {
    struct Row {
        const char* what;
        float water;  // -50 dry
        Vector2 then;
        float stop_s;
    };
    for (const Row& r : std::vector<Row>{{"release on land", -50.0f, {0, 0}, 3.6f / 14.0f},
                                         {"reverse on land", -50.0f, {0, 1}, 3.6f / 28.0f},
                                         {"release wading", 0.3f, {0, 0}, 2.0f / 8.4f}}) {
        PlayerWorldFixture w;
        w.floor();
        w.player->water_y = r.water;
        w.player->move_input = {0, -1};
        w.steps(90);
        const float v0 = w.hspeed();
        w.player->move_input = r.then;
        int n = 0;
        // Measures only the speed along the first heading, -z, so the reversed row ends when the
        // forward motion is gone and not when the body is at rest.
        while (n < 120 && glm::dot(Vector3(w.player->velocity.x, 0, w.player->velocity.z), Vector3(0, 0, -1)) > 0.01f) {
            w.steps(1);
            ++n;
        }
        // The wading speed depends on the depth, so its time is worked out from the speed actually
        // reached.
        const float want = r.water > 0 ? v0 / 8.4f : r.stop_s;
        EXPECT_NEAR(n / 60.0f, want, 2.0f / 60.0f) << r.what;
    }
}

TEST(PlayerGround, PushingIntoAWallAtASlantSlidesAlongIt) {
    for (const bool slant : {true, false}) {
        PlayerWorldFixture w;
        w.floor();
        w.box({0, 1.5f, -1.0f}, {20, 3, 0.4f});  // a wall 0.8 m in front (face at z = -0.8)
        w.rig->yaw = 0.0f;
        // The slanted stick has length 1 and a sideways part of 0.5, so about 1.8 m/s of the 3.6
        // runs along the wall. The straight one has no part along it and must stop.
        w.player->move_input = slant ? Vector2(0.5f, -0.866f) : Vector2(0.0f, -1.0f);
        w.steps(60);
        EXPECT_GT(w.pos().z, -0.8f + 0.29f) << "never in the wall";
        if (slant) {
            EXPECT_GE(w.hspeed(), 1.2f) << "slides along at 1.2 m/s or more";
        } else {
            EXPECT_LT(w.hspeed(), 0.1f) << "straight into it stops";
        }
    }
}

// The stick stays at rest, so any movement along x comes from the wind alone.
TEST(PlayerGround, GustsPushOnOpenDryRoofsOnlyAndNeverBuildUp) {
    struct Row {
        const char* what;
        float water;
        float indoor;
        bool drifts;
    };
    for (const Row& r : std::vector<Row>{{"open roof", -50.0f, 0.0f, true},
                                         {"under cover", -50.0f, 0.9f, false},
                                         {"wading", 0.5f, 0.0f, false}}) {
        PlayerWorldFixture w;
        w.floor();
        w.player->water_y = r.water;
        w.player->wind = {4, 0, 0};
        // 0.7 * 2.2 is 1.54, where the sine is almost 1. A wind of 4 then pushes at about 1 m/s,
        // well over the 0.5 m asked for in 60 steps.
        w.player->clock_override = 2.2;  // sin(0.7 t) near its top
        w.steps(2);
        const float x0 = w.pos().x;
        w.rig->set_process(false);  // the test holds the cover value
        // Gusts stop once indoor_k is above 0.5, so 0.9 counts as sheltered.
        w.rig->indoor_k = r.indoor;
        w.steps(60);
        const float drift = w.pos().x - x0;
        if (r.drifts) {
            EXPECT_GT(drift, 0.5f) << r.what;
        } else {
            EXPECT_NEAR(drift, 0.0f, 0.01f) << r.what;
        }
        EXPECT_NEAR(w.player->velocity.x, 0.0f, 1e-4f) << r.what << ": the gust is not kept in the velocity";
    }
}

TEST(PlayerGround, WalkingDownARampIntoTheStreetWadesThenSwims) {
    PlayerWorldFixture w({0, 4.05f, 0});
    // A roof at y 4, a 30-degree ramp down toward +z into a street floor at y 0, water at 3.
    w.box({0, 3.5f, 0}, {6, 1, 6});
    const float a = 0.5236f, len = 10.0f, c = std::cos(a), s = std::sin(a);
    // The centre is set back half the thickness along the slab's normal, so that its upper face
    // starts exactly at the roof's edge, y 4 and z 3. Ten metres at 30 degrees drop 5 m, which
    // takes the lower end below the street floor without leaving a gap.
    w.box({0, 4.0f - s * len * 0.5f - 0.25f * c, 3.0f + c * len * 0.5f - 0.25f * s}, {6, 0.5f, len},
          engine::Basis(Vector3(1, 0, 0), Vector3(0, c, s), Vector3(0, -s, c)));
    w.box({0, -0.5f, 20}, {20, 1, 20});
    w.player->water_y = 3.0f;
    w.rig->yaw = 3.1415927f;  // forward is +z
    w.player->move_input = {0, -0.7f};
    bool waded = false;
    int splashes = 0;
    w.player->splashed.connect([&](Vector3, bool big) { splashes += big ? 1 : 0; });
    for (int i = 0; i < 600 && w.player->state != Player::SWIM; ++i) {
        w.steps(1);
        if (w.player->state == Player::WADE) {
            waded = true;
            // WADE requires the origin to be more than 0.15 m under the surface; 0.02 is slack.
            EXPECT_LT(w.pos().y, 3.0f - 0.15f + 0.02f);
        }
    }
    EXPECT_TRUE(waded);
    EXPECT_EQ(w.player->state, Player::SWIM);
    EXPECT_GT(w.player->depth, Player::ENTER_SWIM_DEPTH);
    EXPECT_EQ(splashes, 0) << "walking in makes no big splash";
}

// The roof's top is at 6 and the water at 3, so the survivor is off the floor when going under.
// That is the case in which _physics_ground emits the big splash, and it must come once, at the
// water's surface.
TEST(PlayerGround, SteppingOffARoofIntoDeepWaterSplashesAndSwims) {
    PlayerWorldFixture w({0, 6.05f, 0});
    w.box({0, 5.5f, 0}, {4, 1, 4});
    w.box({0, -0.5f, 0}, {60, 1, 60});
    w.player->water_y = 3.0f;
    w.rig->yaw = 3.1415927f;
    w.player->move_input = {0, -1};
    int big = 0;
    w.player->splashed.connect([&](Vector3 at, bool b) {
        big += b ? 1 : 0;
        EXPECT_FLOAT_EQ(at.y, 3.0f);
    });
    for (int i = 0; i < 300 && w.player->state != Player::SWIM; ++i) w.steps(1);
    EXPECT_EQ(w.player->state, Player::SWIM);
    EXPECT_EQ(big, 1);
}

TEST(PlayerGround, OverAVoidTheDepthReads99) {
    // The world has no floor at all, so the downward ray finds nothing and the marker values are
    // used. The origin starts 2 m under water, low enough to swim.
    PlayerWorldFixture w({0, 0.0f, 0});
    w.player->water_y = 2.0f;
    w.steps(1);
    EXPECT_FLOAT_EQ(w.player->depth, 99.0f);
    EXPECT_FLOAT_EQ(w.player->ground_y, -100.0f);
    w.steps(1);
    EXPECT_EQ(w.player->state, Player::SWIM) << "an origin under water with no floor swims";
}

TEST(PlayerGround, StaminaRegainsByMediumAndNeeds) {
    struct Row {
        float water;
        bool starving;
        float per_s;
    };
    // Wading and an empty hunger each halve the 16 per second regained on dry land.
    for (const Row& r : std::vector<Row>{{-50.0f, false, 16.0f}, {0.4f, false, 8.0f}, {-50.0f, true, 8.0f}}) {
        PlayerWorldFixture w;
        w.floor();
        Survival needs;
        if (r.starving) needs.hunger = 0.0;
        w.player->survival = &needs;
        w.player->water_y = r.water;
        // Lets the state settle first, so that the whole measured second runs at one rate.
        w.steps(2);
        w.player->stamina = 10.0f;
        w.steps(60);
        EXPECT_NEAR(w.player->stamina, 10.0f + r.per_s, 0.3f);
        // needs goes out of scope before the world does, so the player must not keep pointing at
        // it.
        w.player->survival = nullptr;
    }
}

// A walk across a small world of walls and ramps: the survivor stays on the floor and never ends a
// step inside or beyond a wall.
TEST(PlayerGround, AWalkOverWallsAndRampsNeverLeavesTheFloorOrPassesAWall) {
    PlayerWorldFixture w({0, 0.05f, 0});
    w.floor();
    // A 20-degree ramp up to a 1.5 m deck, the deck, a low 0.2 m step, and walls around.
    const float a = 0.349f;
    // 4.4 m at 20 degrees rises by about 1.5 m, the height of the deck.
    const float len = 4.4f;
    const float c = std::cos(a), s = std::sin(a);
    // The ramp climbs toward +z from z = 4. Its centre is again moved half the thickness along the
    // normal, so the upper face starts level with the floor and ends level with the deck.
    w.box({0, len * 0.5f * s - 0.25f * c, 4.0f + len * 0.5f * c + 0.25f * s}, {5.2f, 0.5f, len},
          engine::Basis(Vector3(1, 0, 0), Vector3(0, c, -s), Vector3(0, s, c)));
    w.box({0, 1.5f - 0.5f, 4.0f + len * c + 2.0f}, {5.2f, 1, 4});
    w.box({0, 0.1f, -3.0f}, {5.2f, 0.2f, 2});                    // a 0.2 m step behind the start
    const float wall_x = 2.6f;
    w.box({wall_x + 0.2f, 2, 6}, {0.4f, 4, 30});                // east wall, inner face at x = 2.6
    w.box({-wall_x - 0.2f, 2, 6}, {0.4f, 4, 30});               // west wall
    w.box({0, 2, 12.6f}, {6, 4, 0.4f});                         // north end wall, inner face z = 12.4
    w.rig->yaw = 3.1415927f;
    w.steps(10);

    // A path: up the ramp, diagonally into the walls, back down, across the step.
    const std::vector<std::pair<Vector2, int>> legs = {
        {{0, -1}, 150}, {{0.7f, -0.7f}, 120}, {{-0.7f, -0.7f}, 120}, {{0, -1}, 120},
        {{-0.7f, 0.7f}, 200}, {{0, 1}, 240}, {{1, 0}, 80}, {{-1, 0}, 160}};
    int airborne = 0, most_airborne = 0;
    for (const auto& [stick, n] : legs) {
        w.player->move_input = stick;
        for (int i = 0; i < n; ++i) {
            w.steps(1);
            const Vector3 p = w.pos();
            ASSERT_TRUE(engine::is_finite(p));
            // The origin must keep about the body's radius from the wall's face, so this catches
            // sinking into a wall as well as passing through it.
            ASSERT_LT(std::abs(p.x), wall_x - 0.29f) << "passed a side wall at step " << i;
            ASSERT_LT(p.z, 12.4f - 0.29f) << "passed the end wall";
            // Counts steps off the floor in a row. A single one is allowed, as at the edge of the
            // ramp or the step, but a longer run would mean that the body had left the ground.
            airborne = w.player->is_on_floor() ? 0 : airborne + 1;
            most_airborne = std::max(most_airborne, airborne);
            ASSERT_EQ(w.player->state, Player::LAND);
        }
    }
    EXPECT_LE(most_airborne, 1) << "never off the floor for more than a step";
    EXPECT_GT(w.pos().z, -10.0f);
}

}  // namespace
}  // namespace game
