/*
 * Runs the roof-edge leap in a small simulated world and compares it with figures worked out by
 * hand or recomputed from the same formulas. The fixture builds a roof, a street floor and a jump
 * spot, and each test then starts the leap and steps the world. Some tests read the leap state
 * straight after the start or at take-off, others follow it to the swim state. The state stays
 * readable after the leap ends, which the depth checks rely on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/survivor/player_test_world.h"

namespace game {
namespace {

using engine::Vector3;
using test::PlayerWorldFixture;

// A roof deck at `roof` (top), its edge at z = 0 facing +z with a parapet up to roof + 1.0, deep
// water beyond it (floor at 0, surface at `water`).
struct RoofEdge : PlayerWorldFixture {
    float roof, water;
    // A fixed seed makes the random draws at take-off repeat from run to run.
    engine::Rng rng{7};

    // Starts the player just above the roof, from_edge behind the edge, and takes two steps before
    // any test acts.
    RoofEdge(float roof_top, float water_y, float from_edge)
        : PlayerWorldFixture({0, roof_top + 0.02f, -from_edge}), roof(roof_top), water(water_y) {
        box({0, roof - 5.0f, -10.0f}, {20, 10, 20});  // the building: top at roof, edge at z = 0
        box({0, -0.5f, 20.0f}, {60, 1, 40});           // the street floor
        player->water_y = water;
        player->leap_rng = &rng;
        world.jump.valid = true;
        world.jump.n = {0, 0, 1};
        // The edge point is at z 0 and the landing 2.4 beyond it, so the expected distance out is
        // 2.54 in every test.
        world.jump.edge = {0, roof, 0};
        world.jump.edge_y = roof + 1.07f;  // the parapet top is edge_y - 0.07
        world.jump.land = {0, water, 2.4f};
        steps(2);
    }
    // Hands the spot over directly, so these tests do not depend on the player finding it or on
    // any key press.
    void leap() {
        player->_jump_spot = world.jump;
        player->_start_leap();
    }
    // Steps until the state leaves LEAP (at most `limit` steps); the number of steps.
    int run(int limit = 1200) {
        // The limit ends the loop if a leap never finishes; the state checks that follow then fail
        // instead of the test hanging.
        int n = 0;
        while (player->state == Player::LEAP && n < limit) {
            steps(1);
            ++n;
        }
        return n;
    }
};

TEST(PlayerLeap, WalkUpLengthAndDiveStyleFromTheSpot) {
    struct Row {
        float from_edge;
        float roof, water;
        float walk;
        bool head;
    };
    // The first row starts exactly at the front point, 0.55 behind the edge, so there is no walk.
    // The third hits the cap of 0.6. The last two lie on either side of the 3.2 limit between dive
    // and jump.
    for (const Row& r : std::vector<Row>{{0.55f, 5.0f, 3.0f, 0.0f, true},
                                         {1.0f, 5.0f, 3.0f, 0.45f / 1.3f, true},
                                         {3.0f, 5.0f, 3.0f, 0.6f, true},
                                         {1.0f, 5.1f, 3.0f, 0.45f / 1.3f, true},   // the parapet top 3.1 m over the water
                                         {1.0f, 5.3f, 3.0f, 0.45f / 1.3f, false}}) {  // 3.3 m: feet first
        RoofEdge w(r.roof, r.water, r.from_edge);
        w.leap();
        ASSERT_EQ(w.player->state, Player::LEAP);
        EXPECT_NEAR(w.player->leap.walk, r.walk, 0.01f) << r.from_edge;
        EXPECT_EQ(w.player->leap.head, r.head) << "drop " << w.player->leap.drop;
        EXPECT_NEAR(w.player->facing, 0.0f, 1e-4f) << "facing out over the edge";
        EXPECT_NEAR(w.player->leap.out, 2.54f, 1e-3f);
    }
}

TEST(PlayerLeap, TakeOffSpeedFollowsTheFlightTime) {
    // vh = clamp(out / T, 0.8, 3.2) with T the time for the hips to fall to the water.
    for (const float roof : {4.0f, 7.0f, 14.0f, 30.0f}) {
        RoofEdge w(roof, 3.0f, 0.55f);
        w.leap();
        while (w.player->leap.ph < 5) w.steps(1);
        // Read on the step that ends the push, before any flight step. Gravity changes only the
        // vertical speed, so the horizontal part is the one compared.
        const LeapState& L = w.player->leap;
        const float g = w.player->get_gravity();
        const float vy = L.head ? 2.0f : 2.1f;
        const float T = (vy + std::sqrt(vy * vy + 2 * g * (L.drop + 0.95f))) / g;
        EXPECT_NEAR(L.T, T, 1e-3f);
        const float vh = std::clamp(L.out / T, 0.8f, 3.2f);
        EXPECT_NEAR(std::hypot(L.v.x, L.v.z), vh, 0.02f) << "roof " << roof;
        EXPECT_TRUE(L.sign == 1.0f || L.sign == -1.0f);
        EXPECT_GE(L.style, 0);
        EXPECT_LE(L.style, 2);
        EXPECT_GE(L.seed, 0.0f);
        EXPECT_LT(L.seed, 10.0f);
    }
}

TEST(PlayerLeap, TheLeapRunsItsPhasesAndEndsSwimmingOutward) {
    struct Row {
        float roof;
        bool head;
    };
    // Roof 5 gives a drop of 3 and a dive; roof 13 gives a drop of 11 and a feet-first jump.
    for (const Row& r : std::vector<Row>{{5.0f, true}, {13.0f, false}}) {
        RoofEdge w(r.roof, 3.0f, 1.0f);
        int big = 0, small = 0, entries = 0;
        float entry_speed = 0.0f;
        w.player->splashed.connect([&](Vector3 at, bool b) {
            (b ? big : small) += 1;
            // Both splashes, large and small, must be reported at the water's surface and not at
            // the body.
            EXPECT_FLOAT_EQ(at.y, 3.0f);
        });
        w.player->entered_water.connect([&](Vector3, float v) {
            ++entries;
            entry_speed = v;
        });
        w.leap();
        std::vector<int> phases;
        float lowest = 100.0f;
        int n = 0;
        while (w.player->state == Player::LEAP && n < 1200) {
            // Noted before each step, so a phase that lasts a single step is still recorded, and a
            // skipped or repeated one breaks the comparison below.
            if (phases.empty() || phases.back() != w.player->leap.ph) phases.push_back(w.player->leap.ph);
            w.steps(1);
            lowest = std::min(lowest, w.pos().y);
            ++n;
        }
        EXPECT_EQ(phases, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7})) << "roof " << r.roof;
        EXPECT_EQ(w.player->leap.head, r.head);
        EXPECT_EQ(w.player->state, Player::SWIM);
        EXPECT_NEAR(w.pos().y, 3.0f - Player::SWIM_ORIGIN, 0.02f);
        // The leap hands over a slow outward drift along the edge normal, which here is +z.
        EXPECT_NEAR(w.player->velocity.z, 0.3f, 1e-4f);
        EXPECT_EQ(big, 1);
        EXPECT_EQ(entries, 1);
        EXPECT_EQ(small, 1) << "the small splash on reaching the swim line";
        EXPECT_GT(w.pos().z, 0.5f) << "out in the water";
        // The braking allowance: faster entries go deeper, within the water depth less 1.3 m.
        const LeapState& L = w.player->leap;
        const float want = r.head ? std::clamp(0.2f * entry_speed, 1.1f, 2.2f) : std::clamp(0.26f * entry_speed, 0.9f, 3.6f);
        // With the floor at 0 and the surface at 3, the room is 1.7, and that caps the faster
        // entries.
        EXPECT_NEAR(L.depth, std::clamp(want, 0.6f, std::max(0.6f, 3.0f - 1.3f)), 1e-3f);
        EXPECT_GT(lowest, -0.01f) << "never below the street";
        EXPECT_FALSE(w.player->head_under);
    }
}

TEST(PlayerLeap, ShallowWaterClampsTheBrakingDepth) {
    RoofEdge w(13.0f, 1.5f, 0.55f);  // 1.5 m of water: room 0.2, so the depth is held at 0.6
    w.leap();
    w.run();
    // The lower bound wins over the room, so the allowed depth is exactly 0.6 whatever the entry
    // speed.
    EXPECT_NEAR(w.player->leap.depth, 0.6f, 1e-4f);
    EXPECT_EQ(w.player->state, Player::SWIM);
}

TEST(PlayerLeap, DyingDuringTheLeapLetsItFinishFrozen) {
    RoofEdge w(5.0f, 3.0f, 1.0f);
    w.leap();
    // Far enough in for the leap to be under way, yet the state is still LEAP when death comes.
    w.steps(30);
    w.player->die();
    EXPECT_EQ(w.player->state, Player::LEAP);
    w.run();
    EXPECT_EQ(w.player->state, Player::SWIM);
    // Dying does not cut the leap short: the body still reaches the water, and the freeze holds
    // until the respawn.
    EXPECT_TRUE(w.player->frozen);
    w.player->respawn();
    EXPECT_FALSE(w.player->frozen);
    EXPECT_EQ(w.player->state, Player::LAND);
}

TEST(PlayerLeap, NoSpotNoLeap) {
    RoofEdge w(5.0f, 3.0f, 1.0f);
    // A default spot counts as empty, so the start returns before it touches the state.
    w.player->_jump_spot = {};
    w.player->_start_leap();
    EXPECT_EQ(w.player->state, Player::LAND);
}

}  // namespace
}  // namespace game
