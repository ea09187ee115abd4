/*
 * Checks the survivor's input, state changes and model swaps, partly by calling single methods
 * directly and partly by stepping the world and casting rays at the body. Input tests go through
 * the process-wide InputState, which outlives a fixture, so keys must be cleared between cases.
 * Model tests first register small code-made rigs under a path and then load them by that path.
 * They check that bone indices found on one rig are never used on the next.
 */
#include "game/survivor/player.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/skeleton_3d.h"
#include "engine/core/input_event.h"
#include "engine/core/keys.h"
#include "engine/ui/input_state.h"
#include "game/survivor/player_test_world.h"

namespace game {
namespace {

using engine::Vector2;
using engine::Vector3;
using test::PlayerWorldFixture;

// Feeds a key event as the platform would. The key stays down in the shared InputState until it is
// released or the state is cleared.
void hold(int32_t key, bool down) {
    engine::InputEvent e;
    e.type = engine::InputType::Key;
    e.keycode = key;
    e.pressed = down;
    engine::InputState::get().feed(e);
}

TEST(PlayerInput, KeysOverrideTheStickAndFreezingOrAnActZeroesIt) {
    struct Case {
        const char* what;
        std::vector<int32_t> keys;
        Vector2 stick;
        bool frozen;
        bool acting;
        Vector2 want;
    };
    // One over the square root of two: two keys together make a diagonal of length 1, not 1.41.
    // Walking scales it by 0.7, so each axis gets about 0.495.
    const float d = 0.70710678f;
    // A stick of (3, -4) has length 5 and is divided by it, which keeps its direction. Opposite
    // keys sum to zero and so count as no key at all.
    const std::vector<Case> cases = {
        {"stick alone", {}, {0.3f, -0.4f}, false, false, {0.3f, -0.4f}},
        {"stick longer than 1 is cut to 1", {}, {3.0f, -4.0f}, false, false, {0.6f, -0.8f}},
        {"W walks forward at 0.7", {'w'}, {0.9f, 0.0f}, false, false, {0.0f, -0.7f}},
        {"W and D together", {'w', 'd'}, {}, false, false, {d * 0.7f, -d * 0.7f}},
        {"Shift runs at full length", {'w', 'd', engine::key::SHIFT}, {}, false, false, {d, -d}},
        {"A and D cancel: the stick counts again", {'a', 'd'}, {0.2f, 0.1f}, false, false, {0.2f, 0.1f}},
        {"frozen", {'w'}, {0.5f, 0.5f}, true, false, {0.0f, 0.0f}},
        {"during a timed act", {}, {0.5f, 0.5f}, false, true, {0.0f, 0.0f}},
        {"a NaN stick reads zero", {}, {NAN, 0.5f}, false, false, {0.0f, 0.0f}},
    };
    // One player serves all the cases, so each must set the stick, the frozen flag and the act
    // again, or the previous case would leak into it.
    PlayerWorldFixture w;
    for (const Case& c : cases) {
        engine::InputState::get().clear();
        for (int32_t k : c.keys) hold(k, true);
        w.player->move_input = c.stick;
        w.player->frozen = c.frozen;
        w.player->act = {};
        if (c.acting) w.player->act.action = "SEARCH";
        const Vector2 got = w.player->_input_vec();
        EXPECT_NEAR(got.x, c.want.x, 1e-4f) << c.what;
        EXPECT_NEAR(got.y, c.want.y, 1e-4f) << c.what;
    }
    // Clears the keys of the last case, which would otherwise still be down in shared state.
    engine::InputState::get().clear();
}

TEST(PlayerInput, TheCameraYawTurnsTheInputIntoTheWorld) {
    PlayerWorldFixture w;
    struct Case {
        float yaw;
        Vector2 inp;
        Vector3 want;
    };
    // A quarter turn. At yaw 0 forward is -z, and a positive yaw swings it toward -x.
    const float h = 1.5707963f;
    for (const Case& c : std::vector<Case>{{0.0f, {0, -1}, {0, 0, -1}},
                                           {h, {0, -1}, {-1, 0, 0}},    // looking along -x
                                           {h, {1, 0}, {0, 0, -1}},     // its right is -z
                                           {3.1415927f, {0, -1}, {0, 0, 1}}}) {
        w.rig->yaw = c.yaw;
        const Vector3 got = w.player->_world_dir(c.inp);
        EXPECT_NEAR(got.x, c.want.x, 1e-4f);
        EXPECT_NEAR(got.z, c.want.z, 1e-4f);
    }
}

TEST(PlayerState, ChangingStateSetsCapsuleSinkAndTheRaftsFlags) {
    PlayerWorldFixture w;
    w.floor();
    auto* raft = w.root->add_child(std::make_unique<Raft>());
    w.world.the_raft = raft;
    Player& p = *w.player;

    // A sink left from earlier must not carry over into a new swim, or the swimmer would start
    // below the swim line.
    p.sink = 0.4f;
    p._set_state(Player::SWIM);
    EXPECT_FLOAT_EQ(p.sink, 0.0f) << "entering SWIM from LAND starts at the swim line";
    // Diving and surfacing are part of one stay in the water, so here the value must survive both
    // changes.
    p.sink = 0.4f;
    p._set_state(Player::DIVE);
    p._set_state(Player::SWIM);
    EXPECT_FLOAT_EQ(p.sink, 0.4f) << "between SWIM and DIVE the sink is kept";

    p.act.action = "SEARCH";
    p._set_state(Player::SWIM);  // the same state changes nothing
    EXPECT_FALSE(p.act.empty());

    p._set_state(Player::RAFT);
    EXPECT_TRUE(raft->occupied);
    EXPECT_TRUE(p.paddle->is_visible());
    EXPECT_TRUE(p.act.empty()) << "leaving the foot states drops the act";
    w.steps(1);
    // The ray comes down from above and stops 0.5 m over the player's origin, so the floor cannot
    // give a false hit.
    EXPECT_FALSE(w.space->world.intersect_ray(p.get_global_position() + Vector3(0, 3, 0),
                                              p.get_global_position() + Vector3(0, 0.5f, 0)).hit)
        << "aboard, the body has no collision";
    // A drive that is not zero proves that stepping off clears it. Otherwise the raft would keep
    // going with nobody aboard.
    raft->drive = Vector3(1, 0, 0);
    p._set_state(Player::LAND);
    EXPECT_FALSE(raft->occupied);
    EXPECT_EQ(raft->drive, Vector3(0.0f));
    EXPECT_FALSE(p.paddle->is_visible());
    w.steps(1);
    EXPECT_TRUE(w.space->world.intersect_ray(p.get_global_position() + Vector3(0, 3, 0),
                                             p.get_global_position() + Vector3(0, 0.5f, 0)).hit);
}

TEST(PlayerState, TheSwimCapsuleIsLowerThanTheLandCapsule) {
    PlayerWorldFixture w;
    w.floor();
    w.steps(2);
    Player& p = *w.player;
    // A level ray across the body at 1.4 m, between the two capsule heights. It starts half a
    // metre to the side, outside the capsule.
    const auto top_hit = [&] {
        const Vector3 at = p.get_global_position();
        return w.space->world.intersect_ray(at + Vector3(0.5f, 1.4f, 0), at + Vector3(-0.5f, 1.4f, 0)).hit;
    };
    EXPECT_TRUE(top_hit()) << "the land capsule reaches 1.8 m";
    p._set_state(Player::SWIM);
    EXPECT_FALSE(top_hit()) << "the swim capsule is 0.9 m tall";
    p._set_state(Player::WADE);
    EXPECT_TRUE(top_hit());
}

// Models: a rig missing one of the frame bones is refused, and bone caches follow model changes.
TEST(PlayerModel, ARigWithoutAHeadOrAMissingFileKeepsThePreviousModel) {
    // The same bones without the head, so a refusal can only come from that one missing bone.
    std::vector<std::string> no_head;
    for (const std::string& b : test::full_body())
        if (b != "Head") no_head.push_back(b);
    test::register_rig("test/rigs/full_bip", test::full_body(), false);
    test::register_rig("test/rigs/no_head", no_head, false);

    PlayerWorldFixture w;
    Player& p = *w.player;
    ASSERT_TRUE(p.set_model("test/rigs/full_bip"));
    engine::Node3D* before = p.visual;
    // The generation marks a model change, so a refused model must leave it alone or caches would
    // be rebuilt for nothing.
    const uint32_t gen = p.model_gen;
    const int head = p.bone("Head");
    EXPECT_GE(head, 0);
    EXPECT_TRUE(engine::is_finite(p.body_to_skel));

    // One path loads but lacks a needed bone, the other does not exist. Both must fail before
    // anything of the current model is touched.
    EXPECT_FALSE(p.set_model("test/rigs/no_head"));
    EXPECT_FALSE(p.set_model("test/rigs/does_not_exist"));
    EXPECT_EQ(p.visual, before);
    EXPECT_EQ(p.model_path, "test/rigs/full_bip");
    EXPECT_EQ(p.model_gen, gen);
    EXPECT_EQ(p.bone("Head"), head);
    EXPECT_TRUE(engine::is_finite(p.body_to_skel));
    EXPECT_TRUE(p.set_model("test/rigs/full_bip")) << "the loaded model again is kept as it is";
    EXPECT_EQ(p.visual, before);
}

TEST(PlayerModel, FamiliesAndBoneCachesFollowAModelChange) {
    // A Bip01 rig with many bones, then a named-joint rig with far fewer: the feet of the first
    // lie past the end of the second's bone list.
    test::register_rig("test/rigs/rider", test::full_body(), false, 40);
    // The second family uses other joint names for the same game bones, and with no extra bones
    // its indices start low.
    test::register_rig("test/rigs/nurse", test::full_body(), true, 0);
    PlayerWorldFixture w;
    w.floor();
    Player& p = *w.player;
    ASSERT_TRUE(p.set_model("test/rigs/rider"));
    EXPECT_FALSE(p.rig_as);
    EXPECT_EQ(p.bone_name("L Hand"), "Bip01 L Hand");
    const std::array<int, 2> rider_feet = p.foot_bones();
    // Guards the premise: the 40 extra bones are added before the feet, so these indices are too
    // large for the next rig.
    ASSERT_GE(rider_feet[0], 40);

    ASSERT_TRUE(p.set_model("test/rigs/nurse"));
    EXPECT_TRUE(p.rig_as);
    EXPECT_EQ(p.bone_name("L Hand"), "Wrist_L");
    EXPECT_EQ(p.bone_name("Pelvis"), "Root_M");
    const std::array<int, 2> feet = p.foot_bones();
    ASSERT_GE(feet[0], 0);
    // An index kept from the first rig would fail here, being past the end of this skeleton.
    EXPECT_LT(feet[0], p.skel->get_bone_count());
    EXPECT_EQ(p.skel->get_bone_name(feet[0]), "Ankle_L");
    EXPECT_EQ(p.find_game_bone("No Such Bone"), -1);

    // Walking on: the feet of the new rig are read, never an index of the old one. They do not
    // move in this clipless rig, so after each foot's first touch-down no step comes.
    int steps = 0;
    p.stepped.connect([&](Vector3, float, int) { ++steps; });
    p.move_input = {0.0f, -1.0f};
    w.steps(120);
    // Each foot can land once at the start, and then has to rise 4.5 cm before it can land again,
    // which it never does here.
    EXPECT_LE(steps, 2);
    // 0 means that the feet were read but none landed, unlike the -1 for a rig without feet.
    EXPECT_EQ(p._foot_down(), 0);
    // The first connection stays active and goes on counting, so the total has to start again for
    // the next rig.
    steps = 0;
    // A rig without feet counts its steps by distance, each placed beside the body.
    test::register_rig("test/rigs/footless", {"Pelvis", "Head", "L UpperArm", "R UpperArm"}, false, 3);
    ASSERT_TRUE(p.set_model("test/rigs/footless"));
    // This -1 sends the sound code to its distance count, which needs no feet.
    EXPECT_EQ(p._foot_down(), -1);
    bool finite = true;
    // A second listener beside the counter, which checks each position: with no foot to read, the
    // print is placed from the body and its yaw.
    p.stepped.connect([&](Vector3 at, float, int) { finite = finite && engine::is_finite(at); });
    w.steps(120);
    EXPECT_GT(steps, 2);
    EXPECT_TRUE(finite);
}

}  // namespace
}  // namespace game
