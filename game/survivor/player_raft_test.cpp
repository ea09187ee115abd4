/*
 * Drives the survivor's raft moves step by step in a small fake world and checks states, timings
 * and positions. Each test builds its own Harbour, starts a hop through the player's methods and
 * usually lets run_hop() play it out before looking at the result. Time is counted in steps of
 * 1/60 s, so durations are compared with a tolerance of two steps. The context and boarding rules
 * are checked as tables of rows, with the row's text printed when one fails.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/survivor/player_test_world.h"

namespace game {
namespace {

using engine::Vector2;
using engine::Vector3;
using test::PlayerWorldFixture;

// Open water 5 m deep (surface at 5) beside a roof at 5.5 to the west (x < -3); the raft floats
// at the origin, the survivor swims `d` metres east of it.
struct Harbour : PlayerWorldFixture {
    // Non-owning: the scene tree takes the raft over in add_child(), so this must not be used
    // after the raft is removed.
    Raft* raft = nullptr;

    // The default 1.5 m start is inside the 2 m boarding range of a swimmer, with the body at its
    // floating height.
    explicit Harbour(float d = 1.5f) : PlayerWorldFixture({d, 5.0f - Player::SWIM_ORIGIN, 0}) {
        box({0, -0.5f, 0}, {60, 1, 60});
        box({-8.0f, 2.75f, 0}, {10, 5.5f, 10});  // the roof: top 5.5, east face at x = -3
        player->water_y = 5.0f;
        player->_set_state(Player::SWIM);
        auto r = std::make_unique<Raft>();
        r->level = 5.0f;
        raft = root->add_child(std::move(r));
        raft->set_global_position({0, 5.0f, 0});
        world.the_raft = raft;
        // A fixed camera ties the stick to the world axes; the paddling test counts on stick y =
        // -1 meaning -z.
        rig->yaw = 0.0f;
        rig->set_process(false);
        steps(1);
    }
    // Returns the number of steps the hop took. The limit of 300 is 5 s, well over the longest hop
    // of 1.5 s (90 steps), so a hop that never ends shows up as a wrong duration and not as a
    // hang.
    int run_hop(int limit = 300) {
        int n = 0;
        while (!player->raft_anim.empty() && n < limit) {
            steps(1);
            ++n;
        }
        return n;
    }
};

// The rows sit close to either side of each limit. The limits are strict, so a swimmer at exactly
// 2.0 m is refused while 1.9 m passes.
TEST(PlayerRaft, BoardableByDistanceStaminaAndDeckHeight) {
    struct Row {
        const char* what;
        int state;
        float dist;
        float stamina;
        float feet_y;  // LAND: the survivor's feet height
        bool want;
    };
    const float deck = 5.0f + Raft::DECK;
    const std::vector<Row> rows = {
        {"swimmer at 1.9 m", Player::SWIM, 1.9f, 50, 0, true},
        {"swimmer at 2.0 m", Player::SWIM, 2.0f, 50, 0, false},
        {"swimmer without stamina", Player::SWIM, 1.0f, 0, 0, false},
        {"on a roof at 2.3 m, deck 1.5 m below", Player::LAND, 2.3f, 50, deck + 1.5f, true},
        {"on a roof, deck 1.7 m below", Player::LAND, 2.3f, 50, deck + 1.7f, false},
        {"on a roof, deck 0.6 m above", Player::LAND, 2.3f, 50, deck - 0.6f, false},
        {"on a roof at 2.5 m", Player::LAND, 2.5f, 50, deck, false},
        {"diving", Player::DIVE, 1.0f, 50, 0, false},
    };
    for (const Row& r : rows) {
        Harbour h;
        // Written directly, not through _set_state(), so the row alone decides what
        // _raft_boardable() sees.
        h.player->state = r.state;
        h.player->stamina = r.stamina;
        h.player->teleport({r.dist, r.state == Player::LAND ? r.feet_y : 4.4f, 0});
        EXPECT_EQ(h.player->_raft_boardable(), r.want) << r.what;
    }
    Harbour h;
    h.world.the_raft = nullptr;
    // With no raft the distance is 1e9, so the boardable check must end at its range test.
    EXPECT_GT(h.player->_raft_dist(), 1e8f);
    EXPECT_FALSE(h.player->_raft_boardable());
}

TEST(PlayerRaft, BoardFromTheWaterPaddleAndJumpOff) {
    Harbour h;
    h.player->_board_raft();
    EXPECT_EQ(h.player->state, Player::RAFT);
    EXPECT_TRUE(h.raft->occupied);
    EXPECT_EQ(h.player->raft_anim.kind, "board_water");
    // One step makes the hop pick and store its side before it is read. The survivor started east
    // of the raft, hence +x.
    h.steps(1);
    EXPECT_NEAR(h.player->_board_side(*h.raft).x, 1.0f, 1e-4f) << "climbing on from the east side";
    // The step already taken above is added back, making 90 steps in all.
    EXPECT_NEAR(h.run_hop() / 60.0f + 1.0f / 60.0f, 1.5f, 2.0f / 60.0f);
    EXPECT_NEAR(glm::length(h.pos() - h.raft->deck_point()), 0.0f, 0.02f);

    // Paddling: the stick drives the raft where the camera looks; the survivor kneels behind the centre.
    h.player->move_input = {0.0f, -1.0f};
    // Four seconds: paddle_k is full after 0.4 s, and paddle_c gets to about 0.17 + 3.6 * 0.85 =
    // 3.2, well past the 1 asked for below.
    h.steps(240);
    EXPECT_LT(h.raft->get_global_position().z, -1.0f);
    EXPECT_NEAR(h.player->paddle_k, 1.0f, 1e-4f);
    EXPECT_GT(h.player->paddle_c, 1.0f);
    EXPECT_NEAR(glm::length(h.pos() - (h.raft->deck_point() - h.raft->forward() * 0.15f)), 0.0f, 0.05f);
    const float s0 = h.player->stamina;
    h.steps(60);
    EXPECT_NEAR(s0 - h.player->stamina, 0.5f, 0.02f) << "paddling costs 0.5 a second";
    h.player->move_input = {};
    // paddle_k falls by 2.5 a second, so 24 steps take off 24 * 2.5 / 60 = 1.
    h.steps(24);
    EXPECT_NEAR(h.player->paddle_k, 0.0f, 1e-4f) << "0.4 s to let go of the paddle";
    const float c0 = h.player->paddle_c;
    // The stroke's speed is scaled by paddle_k, so with the paddle let go it must stand still.
    h.steps(10);
    EXPECT_FLOAT_EQ(h.player->paddle_c, c0);

    // Jumping off lands 1.5 m to the right in the water.
    int big = 0;
    // Connected before the jump, because the splash is emitted on the hop's last step. Only
    // splashes flagged as big are counted.
    h.player->splashed.connect([&](Vector3, bool b) { big += b ? 1 : 0; });
    h.player->_update_context();
    EXPECT_EQ(h.player->context_action, "JUMP OFF");
    h.player->do_context();
    EXPECT_NEAR(h.run_hop() / 60.0f, 0.6f, 2.0f / 60.0f);
    EXPECT_EQ(h.player->state, Player::SWIM);
    EXPECT_EQ(big, 1);
    EXPECT_FALSE(h.raft->occupied);
    EXPECT_NEAR(h.pos().y, 5.0f - Player::SWIM_ORIGIN, 0.05f);
}

TEST(PlayerRaft, JumpOffLandsBehindWhenBothSidesAreBuildings) {
    Harbour h;
    h.world.footprints_everywhere = true;
    h.player->_board_raft();
    h.run_hop();
    // The landing point is fixed as soon as the hop starts, so it can be read from raft_anim
    // without playing the hop.
    h.player->_jump_off_raft();
    const Vector3 want = h.raft->get_global_position() - h.raft->forward() * 1.8f;
    EXPECT_NEAR(h.player->raft_anim.to.x, want.x, 1e-3f);
    EXPECT_NEAR(h.player->raft_anim.to.z, want.z, 1e-3f);
    EXPECT_NEAR(h.player->raft_anim.to.y, 5.0f - Player::SWIM_ORIGIN, 1e-3f);
}

TEST(PlayerRaft, HopsWithoutHumpAndStepOffOntoARoof) {
    Harbour h;
    h.player->_board_raft();
    h.run_hop();
    h.player->_raft_hop("step", {-3.9f, 5.62f, 0.0f}, 0.0f);
    EXPECT_FLOAT_EQ(h.player->raft_anim.arc, 0.0f) << "a peak below the middle gives no hump";
    // Replaces the hop above before any step has run, so both start from the same place and only
    // the peak differs.
    h.player->_raft_hop("step", {-3.9f, 5.62f, 0.0f}, 6.9f);
    EXPECT_GT(h.player->raft_anim.arc, 1.0f);
    EXPECT_NEAR(h.run_hop() / 60.0f, 0.75f, 2.0f / 60.0f);
    EXPECT_EQ(h.player->state, Player::LAND);
    EXPECT_FALSE(h.raft->occupied);
    // The hop ends at 5.62, a little above the roof; half a second on land lets the body settle to
    // 5.5.
    h.steps(30);
    EXPECT_NEAR(h.pos().y, 5.5f, 0.05f) << "standing on the roof";
}

// At 2 cm from the centre the direction to the survivor is too short to use, so the side falls
// back to the raft's back. With yaw 0 forward is +z, which makes the back -z.
TEST(PlayerRaft, BoardingAtTheCentreClimbsOnOverTheBack) {
    Harbour h(0.02f);
    h.raft->yaw = 0.0f;
    h.player->_board_raft();
    EXPECT_NEAR(h.player->_board_side(*h.raft).z, -1.0f, 1e-4f);
}

TEST(PlayerRaft, AFreedRaftSendsTheRiderIntoTheWater) {
    Harbour h;
    h.player->_board_raft();
    h.run_hop();
    // The raft leaves both the tree and the fake world, so the next physics tick finds none and
    // must fall back to swimming.
    h.root->remove_child(h.raft);
    h.world.the_raft = nullptr;
    h.steps(2);
    EXPECT_EQ(h.player->state, Player::SWIM);
    EXPECT_TRUE(h.player->raft_anim.empty());
}

TEST(PlayerRaft, ContextAboard) {
    Harbour h;
    h.player->_board_raft();
    h.player->_update_context();
    EXPECT_EQ(h.player->context_action, "") << "nothing during a hop";
    h.run_hop();
    struct Row {
        const char* what;
        std::function<void(Harbour&)> offers;
        std::string want;
    };
    // The first two rows also offer a ladder, which shows that the higher-ranked action wins and
    // not just that it appears.
    const std::vector<Row> rows = {
        {"jab first", [](Harbour& f) { f.world.events = f.world.jab_ok = true, f.world.ladder.valid = true; }, "JAB"},
        {"then the interaction", [](Harbour& f) { f.world.interaction = {"GRAB", f.raft}, f.world.ladder.valid = true; }, "GRAB"},
        {"then a ladder", [](Harbour& f) { f.world.ladder.valid = true; }, "CLIMB"},
        {"then a roof to step onto", [](Harbour& f) { f.world.step_spot = {true, {-3.9f, 5.6f, 0}, 6.9f}; }, "STEP OFF"},
        {"else jump off", [](Harbour&) {}, "JUMP OFF"},
        {"never the build mode", [](Harbour& f) { f.world.build = f.world.build_on = true; }, "JUMP OFF"},
    };
    for (const Row& r : rows) {
        // Clears the previous row's offers. That also drops the raft pointer, so it is put back
        // before the row adds its own.
        h.world = {};
        h.world.the_raft = h.raft;
        r.offers(h);
        h.player->_update_context();
        EXPECT_EQ(h.player->context_action, r.want) << r.what;
    }
}

}  // namespace
}  // namespace game
