#include <gtest/gtest.h>

#include <cmath>

#include "game/survivor/player_test_world.h"

namespace game {
namespace {

using engine::Vector3;
using test::PlayerWorldFixture;

// A wall facing +z at z = 0 with a ladder (rungs 0.44 m out, 0.3 m apart) from the water at 3 m
// up to a roof at 10 m; the survivor swims 1 m out from it.
struct LadderWall : PlayerWorldFixture {
    LadderWall() : PlayerWorldFixture({0, 3.0f - Player::SWIM_ORIGIN, 1.0f}) {
        box({0, 5.0f, -10.0f}, {20, 10, 20});  // the building, roof at 10
        box({0, -0.5f, 10.0f}, {60, 1, 40});
        player->water_y = 3.0f;
        player->_set_state(Player::SWIM);
        LadderRecord& l = world.ladder;
        l.valid = true;
        l.wall = {0, 0, 0};
        l.n = {0, 0, 1};
        l.tan = {1, 0, 0};
        l.step = 0.3f;
        l.out = 0.44f;
        l.bottom = 0.0f;
        l.top_y = 11.25f;  // the climb ends 0.9 m lower, 0.35 m over the roof
        l.inside = {0, 10.0f, -1.0f};
        steps(1);
        player->_ladder = world.ladder;
    }
};

TEST(PlayerClimb, MountRungsAndOverTheTop) {
    LadderWall w;
    const Vector3 start = w.pos();
    w.player->_start_climb();
    ASSERT_EQ(w.player->state, Player::CLIMB);
    EXPECT_NEAR(std::cos(w.player->facing), -1.0f, 1e-4f) << "facing the wall";
    w.steps(48);  // 0.8 s
    EXPECT_EQ(w.player->climb.phase, 1);
    EXPECT_NEAR(w.pos().y, start.y + mount_rise(w.world.ladder, start.y), 0.01f);
    EXPECT_NEAR(w.pos().z, 0.44f + Player::CLIMB_HANG, 0.01f);
    const float y0 = w.pos().y;
    const float stamina0 = w.player->stamina;
    // The rungs at 0.7 m/s on average.
    int n = 0;
    while (w.player->climb.phase == 1 && n < 2000) {
        w.steps(1);
        ++n;
    }
    const float climbed = (11.25f - 0.9f) - y0;
    EXPECT_NEAR(n / 60.0f, climbed / Player::CLIMB_SPEED, 0.1f);
    EXPECT_NEAR(stamina0 - w.player->stamina, Player::DRAIN_CLIMB * n / 60.0f, 0.05f);
    // Over the top in 2.05 s, ending on the roof at `inside`.
    n = 0;
    while (w.player->state == Player::CLIMB && n < 600) {
        w.steps(1);
        ++n;
    }
    EXPECT_NEAR(n / 60.0f, 2.05f, 2.0f / 60.0f);
    EXPECT_EQ(w.player->state, Player::LAND);
    EXPECT_NEAR(glm::length(w.pos() - Vector3(0, 10.0f, -1.0f)), 0.0f, 0.02f);
    w.steps(30);
    EXPECT_TRUE(w.player->is_on_floor());
    EXPECT_NEAR(w.pos().y, 10.0f, 0.02f);
}

TEST(PlayerClimb, WithoutStaminaTheRungsTakeTwiceAsLongButFinish) {
    LadderWall w;
    w.player->_start_climb();
    w.steps(48);
    w.player->stamina = 0.0f;
    const float y0 = w.pos().y;
    int n = 0;
    while (w.player->climb.phase == 1 && n < 4000) {
        w.steps(1);
        ++n;
    }
    EXPECT_EQ(w.player->climb.phase, 2);
    EXPECT_NEAR(n / 60.0f, ((11.25f - 0.9f) - y0) / (Player::CLIMB_SPEED * 0.5f), 0.2f);
}

// A swimmer rides the waves up and down; wherever he grabs the ladder, the mount lifts him about
// 0.35 m to where his first hand closes on a rung 1.1 m over him, so every climb hangs in one pose.
TEST(PlayerClimb, TheMountEndsLevelWithTheRungsWhereverTheWavesHeldHim) {
    for (const float bob : {-0.12f, -0.07f, -0.04f, 0.0f, 0.05f, 0.11f}) {
        for (const float rung0 : {0.0f, -0.85f}) {
            LadderWall w;
            w.world.ladder.rung0 = rung0;
            w.player->_ladder = w.world.ladder;
            const Vector3 start(0.0f, 3.0f - Player::SWIM_ORIGIN + bob, 1.0f);
            w.player->teleport(start);
            w.player->_start_climb();
            w.steps(48);
            ASSERT_EQ(w.player->climb.phase, 1) << "bob " << bob;
            const float rise = w.player->climb.y0 - start.y;
            EXPECT_GE(rise, 0.2f - 1e-3f) << "bob " << bob << " rung0 " << rung0;
            EXPECT_LE(rise, 0.5f + 1e-3f) << "bob " << bob << " rung0 " << rung0;
            const float rungs = (w.player->climb.y0 + 1.1f - rung0) / 0.3f;
            EXPECT_NEAR(rungs, std::round(rungs), 0.05f) << "bob " << bob << " rung0 " << rung0;
        }
    }
}

TEST(PlayerClimb, NoLadderNoClimb) {
    LadderWall w;
    w.player->_ladder = {};
    w.player->_start_climb();
    EXPECT_EQ(w.player->state, Player::SWIM);
}

TEST(PlayerDeath, DyingByStateAndSinking) {
    struct Row {
        int state;
        int after;
    };
    for (const Row& r : std::vector<Row>{{Player::SWIM, Player::DROWN},
                                         {Player::DIVE, Player::DROWN},
                                         {Player::WADE, Player::DROWN},
                                         {Player::LAND, Player::LAND},
                                         {Player::CLIMB, Player::CLIMB}}) {
        PlayerWorldFixture w({0, 5.0f, 0});
        w.player->state = r.state;
        w.player->move_input = {0.5f, 0.5f};
        w.player->act.action = "SEARCH";
        w.player->die();
        EXPECT_EQ(w.player->state, r.after);
        EXPECT_TRUE(w.player->frozen);
        EXPECT_TRUE(w.player->act.empty());
        EXPECT_EQ(w.player->move_input, engine::Vector2(0.0f));
    }
    // Drowning sinks the body at 0.4 m/s through anything; in a run it never respawns by itself.
    LadderWall w;
    w.player->auto_respawn = false;
    w.player->die();
    const float y0 = w.pos().y;
    w.steps(180);
    EXPECT_EQ(w.player->state, Player::DROWN);
    EXPECT_NEAR(y0 - w.pos().y, 1.2f, 0.02f);
}

TEST(PlayerDeath, RespawnPutsAFreshSurvivorAtTheSpawnPoint) {
    LadderWall w;
    w.player->spawn_point = {0, 10.05f, -3.0f};
    w.player->auto_respawn = true;
    w.player->stamina = 3.0f;
    w.player->breath = 1.0f;
    w.player->sink = 0.5f;
    w.player->_float_tip = true;
    w.player->_exhausted = true;
    w.player->die();
    int n = 0;
    while (w.player->state == Player::DROWN && n < 600) {
        w.steps(1);
        ++n;
    }
    EXPECT_NEAR(n / 60.0f, 2.4f, 2.0f / 60.0f);
    EXPECT_EQ(w.player->state, Player::LAND);
    EXPECT_NEAR(glm::length(w.pos() - w.player->spawn_point), 0.0f, 0.1f);
    EXPECT_FLOAT_EQ(w.player->stamina, Player::STAMINA_MAX);
    EXPECT_FLOAT_EQ(w.player->breath, w.player->breath_max);
    EXPECT_FALSE(w.player->frozen);
    EXPECT_FLOAT_EQ(w.player->sink, 0.0f);
    EXPECT_FALSE(w.player->_float_tip) << "the exhaustion tip can be shown again";
    EXPECT_FALSE(w.player->_exhausted);
    EXPECT_TRUE(w.player->raft_anim.empty());
}

}  // namespace
}  // namespace game
