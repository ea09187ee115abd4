/*
 * Drives the player's two buttons against a scripted world and checks which label is offered, what
 * a press does and when a timed act takes effect. The fixture's helpers set what the world has to
 * offer; a test then either calls _update_context directly or runs whole steps, and reads the
 * labels and the calls the world recorded. Direct calls keep a state set by hand, while steps let
 * the movement code choose it again. Durations are counted in frames of 1/60 s.
 */
#include <gtest/gtest.h>

#include "game/frame/survival.h"
#include "game/services/haptics.h"
#include "game/survivor/player_test_world.h"

namespace game {
namespace {

using engine::Vector3;
using test::PlayerWorldFixture;

// Adds a floor, a haptics service that counts pulses, a crate to act on and a Survival for the
// planks. The helpers only change what the world reports, so nothing reaches the labels until the
// next _update_context.
struct ContextFixture : PlayerWorldFixture {
    Haptics* haptics = tree.add_service(std::make_unique<Haptics>());
    engine::Node3D* crate = nullptr;
    Raft* raft = nullptr;
    Survival needs;

    ContextFixture() {
        floor();
        crate = root->add_child(std::make_unique<engine::Node3D>("Crate"));
        // One metre along +x, so turning to the crate from facing 0 is exactly a quarter turn.
        crate->set_position({1.0f, 0.0f, 0.0f});
        player->survival = &needs;
        needs.reset({});
    }
    // needs is destroyed before the base fixture's members, so the player must let go of it first.
    ~ContextFixture() { player->survival = nullptr; }
    void offer(const std::string& label) { world.interaction = {label, crate}; }
    // Puts the raft dist metres along +x from the player and 0.3 m below the player's origin. A
    // second call moves the same raft instead of adding another.
    void raft_at(float dist) {
        if (!raft) raft = root->add_child(std::make_unique<Raft>());
        raft->set_global_position(pos() + Vector3(dist, -0.3f, 0.0f));
        world.the_raft = raft;
    }
    void ladder() {
        world.ladder.valid = true;
        world.ladder.wall = pos() + Vector3(0, 0, -1);
    }
    void jump() {
        world.jump.valid = true;
        world.jump.edge = pos() + Vector3(0, 0, -1);
    }
    // Runs no physics step, so the state and depth given here are the ones _update_context sees.
    // Both are overwritten on each call.
    std::string label_in(int state, float depth = 5.0f) {
        player->state = state;
        player->depth = depth;
        player->_update_context();
        return player->context_action;
    }
};

// Several rows make two or more offers at once, and the wanted label shows which of them wins.
TEST(PlayerContext, LabelsByStateInOrderOfPrecedence) {
    struct Row {
        const char* what;
        int state;
        std::function<void(ContextFixture&)> offers;
        std::string want;
    };
    const std::vector<Row> rows = {
        {"land: flare above the interaction", Player::LAND, [](ContextFixture& f) { f.world.threats = f.world.flare = true, f.offer("SEARCH"); }, "FIRE FLARE"},
        {"land: the interaction", Player::LAND, [](ContextFixture& f) { f.offer("SEARCH"), f.jump(); }, "SEARCH"},
        {"land: place bridge with planks", Player::LAND, [](ContextFixture& f) {
             // The spot's key equals the mode's key, so the mode stays on, and three planks cover
             // the cost. The jump is offered as well to show that the bridge comes first.
             f.world.in_bridge_mode = true, f.world.bridge = {true, false, "gap"}, f.world.mode_key = "gap", f.jump();
             f.needs.add("plank", 3);
         }, "PLACE BRIDGE"},
        {"land: bridge mode without planks falls through to the jump", Player::LAND, [](ContextFixture& f) {
             // The same offers with an empty bag: the mode stays on but leaves the label free for
             // the jump.
             f.world.in_bridge_mode = true, f.world.bridge = {true, false, "gap"}, f.world.mode_key = "gap", f.jump();
         }, "JUMP IN"},
        {"land: board a raft close to the deck height", Player::LAND, [](ContextFixture& f) { f.raft_at(2.3f), f.jump(); }, "BOARD RAFT"},
        {"land: the jump", Player::LAND, [](ContextFixture& f) { f.jump(); }, "JUMP IN"},
        {"land: build mode above all", Player::LAND, [](ContextFixture& f) { f.world.build = f.world.build_on = true, f.world.threats = f.world.flare = true; }, "PLACE"},
        {"wade: ladder", Player::WADE, [](ContextFixture& f) { f.ladder(), f.offer("SEARCH"); }, "CLIMB"},
        {"wade: the raft 1.0 m away wins over the ladder", Player::WADE, [](ContextFixture& f) { f.ladder(), f.raft_at(1.0f); }, "BOARD RAFT"},
        {"wade: the raft 1.5 m away leaves the ladder", Player::WADE, [](ContextFixture& f) { f.ladder(), f.raft_at(1.5f); }, "CLIMB"},
        {"swim: jab above the raft and the ladder", Player::SWIM, [](ContextFixture& f) { f.ladder(), f.raft_at(1.0f), f.world.events = f.world.jab_ok = true; }, "JAB"},
        {"swim: the interaction then the jump", Player::SWIM, [](ContextFixture& f) { f.offer("GRAB"), f.jump(); }, "GRAB"},
        {"swim: the jump above the dive", Player::SWIM, [](ContextFixture& f) { f.jump(); }, "JUMP IN"},
        {"swim: deep water offers the dive", Player::SWIM, [](ContextFixture&) {}, "DIVE"},
        {"swim: not in 2.2 m", Player::SWIM, [](ContextFixture& f) { f.player->depth = 2.2f; }, ""},
        {"swim: not without stamina", Player::SWIM, [](ContextFixture& f) { f.player->stamina = 0.0f; }, ""},
        {"dive: surface under open water", Player::DIVE, [](ContextFixture&) {}, "SURFACE"},
        {"dive: not once chosen", Player::DIVE, [](ContextFixture& f) { f.player->auto_surface = true; }, ""},
        {"dive: the jab", Player::DIVE, [](ContextFixture& f) { f.world.events = f.world.jab_ok = true; }, "JAB"},
        {"dive: no ladder under water", Player::DIVE, [](ContextFixture& f) { f.ladder(); }, "SURFACE"},
        {"leap: nothing", Player::LEAP, [](ContextFixture& f) { f.offer("SEARCH"), f.jump(); }, ""},
        {"climb: only the build mode", Player::CLIMB, [](ContextFixture& f) { f.world.build = f.world.build_on = true; }, "PLACE"},
        {"drown: nothing", Player::DROWN, [](ContextFixture& f) { f.offer("SEARCH"); }, ""},
    };
    for (const Row& r : rows) {
        ContextFixture f;
        f.player->water_y = 10.0f;  // the dive's open-water test looks up to here
        f.player->depth = 5.0f;
        r.offers(f);
        f.player->state = r.state;
        // Read back after the offers ran, because a row may have changed it and label_in would
        // otherwise put its default of 5 in its place. The 2.2 m row depends on this.
        const float depth = f.player->depth;
        EXPECT_EQ(f.label_in(r.state, depth), r.want) << r.what;
    }
}

// The act is started before the freeze, so this covers both clearing the labels and dropping a
// running act. Six steps end well before a SEARCH would interact, at about frame 26.
TEST(PlayerContext, FrozenOffersNothingAndDropsTheAct) {
    ContextFixture f;
    f.offer("SEARCH");
    f.world.alt = "DRINK";
    f.steps(1);
    EXPECT_EQ(f.player->context_action, "SEARCH");
    EXPECT_EQ(f.player->alt_action, "DRINK");
    f.player->do_context();
    ASSERT_FALSE(f.player->act.empty());
    f.player->frozen = true;
    f.steps(6);
    EXPECT_TRUE(f.player->act.empty());
    EXPECT_EQ(f.player->context_action, "");
    EXPECT_EQ(f.player->alt_action, "");
    EXPECT_TRUE(f.world.interacts.empty());
}

// Steps each act frame by frame and notes when interact is first called. CHOP has an earlier hit
// that pulses and interacts at about frame 50 of 60; SEARCH and HIT have only the interacting hit
// and so give no pulse.
TEST(PlayerContext, TimedActsHitOnTimeAndIgnorePresses) {
    struct Row {
        std::string label;
        int frames_to_act;  // when interact runs
        int pulses;
        int frames_long;
    };
    for (const Row& r : std::vector<Row>{{"CHOP", 50, 1, 60}, {"SEARCH", 26, 0, 42}, {"HIT", 17, 0, 36}}) {
        ContextFixture f;
        f.offer(r.label);
        f.steps(1);
        ASSERT_EQ(f.player->context_action, r.label);
        f.player->facing = 0.0f;
        f.player->do_context();
        // The crate lies along +x, so the facing is atan2(1, 0), or pi/2, before any step has run.
        EXPECT_NEAR(f.player->facing, 1.5707963f, 1e-4f) << "turns to the target at once";
        int acted_at = -1, pulses_at_act = 0;
        for (int i = 1; i <= 80; ++i) {
            f.player->do_context();  // presses during the act are ignored
            f.steps(1);
            // Only the first call is timed; the count checked after the loop shows that the
            // repeated presses added no second one.
            if (acted_at < 0 && !f.world.interacts.empty()) {
                acted_at = i;
                pulses_at_act = f.haptics->pulses;
            }
            if (f.player->act.empty()) {
                EXPECT_NEAR(i, r.frames_long, 4) << r.label << ": the act lasts its duration (a hit stop slows it)";
                break;
            }
        }
        EXPECT_NEAR(acted_at, r.frames_to_act, 1) << r.label;
        EXPECT_EQ(pulses_at_act, r.pulses) << r.label;
        EXPECT_EQ(f.world.interacts.size(), 1u) << r.label;
        EXPECT_EQ(f.haptics->pulses, r.pulses) << r.label;
        f.tree.set_time_scale(1.0);
    }
}

TEST(PlayerContext, TheButtonOffersNothingWhileADeedIsUnderWay) {
    // A fighter pressing HIT every half second against a 0.6 s blow: the press in the middle of a
    // blow would start nothing, so the button must not offer HIT then; it offers it again as soon
    // as the blow is done, and two presses make two blows.
    ContextFixture f;
    f.offer("HIT");
    f.steps(1);
    ASSERT_EQ(f.player->context_action, "HIT");
    f.player->do_context();
    EXPECT_EQ(f.player->context_action, "") << "the press itself takes the offer away";
    int offered_while_acting = 0, presses = 0;
    // The first blow lasts about 36 frames, so the check at 30 finds no offer and the one at 60
    // starts the second blow. That blow is still running at 90 and over by about 96, which leaves
    // time for the label to return before 110.
    for (int i = 1; i <= 110; ++i) {
        f.steps(1);
        if (!f.player->act.empty() && f.player->context_action == "HIT") ++offered_while_acting;
        if (i % 30 == 0 && f.player->context_action == "HIT") {
            f.player->do_context();
            ++presses;
        }
        f.tree.set_time_scale(1.0);  // no hit stop: the frames stay 1/60 s
    }
    EXPECT_EQ(offered_while_acting, 0);
    EXPECT_EQ(presses, 1) << "the press at 0.5 s falls in the first blow; the one at 1.0 s starts the second";
    EXPECT_EQ(f.world.interacts.size(), 2u);
    EXPECT_EQ(f.player->context_action, "HIT") << "offered again once the last blow is done";
}

// Only LAND and WADE start a timed act. The same SEARCH that takes about 26 frames on land reaches
// the world within the press itself here.
TEST(PlayerContext, InTheWaterAnInteractionHappensAtOnce) {
    ContextFixture f;
    f.offer("SEARCH");
    f.player->state = Player::SWIM;
    f.player->_update_context();
    f.player->do_context();
    EXPECT_TRUE(f.player->act.empty());
    EXPECT_EQ(f.world.interacts, std::vector<std::string>{"SEARCH"});
}

TEST(PlayerContext, AFreedTargetMakesTheLastHitDoNothing) {
    ContextFixture f;
    f.offer("CHOP");
    f.steps(1);
    f.player->do_context();
    // Still short of CHOP's last hit at about frame 50. The 40 steps after the removal carry the
    // act past that hit and past its end at 60.
    f.steps(30);
    f.root->remove_child(f.crate);  // gone before the last hit
    f.steps(40);
    EXPECT_TRUE(f.world.interacts.empty());
    EXPECT_EQ(f.haptics->pulses, 1) << "the earlier hit still played at the survivor";
}

TEST(PlayerContext, TheHitStopSlowsTheGameForRealTimeEvenWhilePaused) {
    ContextFixture f;
    f.player->_hit_stop();
    EXPECT_DOUBLE_EQ(f.tree.get_time_scale(), Player::HIT_STOP_SCALE);
    f.player->_hit_stop();  // a second one while slowed changes nothing
    f.tree.set_paused(true);
    // The two frames add up to 0.03 s and then 0.07 s of unscaled time, so the stop must outlast
    // the first and be over by the second, with the tree paused throughout.
    f.tree.process_frame(0.03);
    EXPECT_DOUBLE_EQ(f.tree.get_time_scale(), Player::HIT_STOP_SCALE);
    f.tree.process_frame(0.04);
    EXPECT_DOUBLE_EQ(f.tree.get_time_scale(), 1.0);
    f.tree.set_paused(false);
}

TEST(PlayerContext, AChangeOfStateRefreshesTheLabelsInTheSameStep) {
    ContextFixture f;
    f.jump();
    f.steps(1);
    EXPECT_EQ(f.player->context_action, "JUMP IN");
    f.player->_ctx_t = 10.0;  // no refresh by the clock
    // With the jump gone, a label that was not refreshed would still read JUMP IN.
    f.world.jump = {};
    // The floor is at 0, so the origin is now more than 0.15 m under the surface, which is what
    // makes _physics_ground choose WADE.
    f.player->water_y = 0.5f;  // the survivor is now wading
    f.steps(1);
    EXPECT_EQ(f.player->state, Player::WADE);
    EXPECT_EQ(f.player->context_action, "");
}

TEST(PlayerContext, BridgeModeEndsWhenTurningAwayOrEnteringTheWater) {
    ContextFixture f;
    f.world.in_bridge_mode = true;
    f.world.mode_key = "gap A";
    // The spot in front has another key than the mode, as after turning to a different gap.
    f.world.bridge = {true, false, "gap B"};
    EXPECT_EQ(f.label_in(Player::LAND), "");
    EXPECT_FALSE(f.world.in_bridge_mode);
    f.world.in_bridge_mode = true;
    // Here the state alone ends the mode; the keys are not compared outside LAND.
    f.label_in(Player::SWIM);
    EXPECT_FALSE(f.world.in_bridge_mode);
    // Placing: bridge mode ends whether or not the bridge went down.
    f.world.in_bridge_mode = true;
    f.world.bridge = {true, false, "gap A"};
    f.needs.add("plank", 2);
    ASSERT_EQ(f.label_in(Player::LAND), "PLACE BRIDGE");
    f.player->do_context();
    EXPECT_EQ(f.world.bridges_placed, 1);
    EXPECT_FALSE(f.world.in_bridge_mode);
}

TEST(PlayerContext, TheSecondButtonAndTheOwnLabels) {
    ContextFixture f;
    f.world.alt = "DRINK";
    f.player->_update_context();
    f.player->do_alt();
    EXPECT_EQ(f.world.alts, 1);
    f.world.build = f.world.build_on = true;
    f.player->_update_context();
    f.player->do_context();
    EXPECT_EQ(f.world.confirms, 1);
    // Build mode has to be off again, since its PLACE would cover the flare.
    f.world.build = f.world.build_on = false;
    f.world.threats = f.world.flare = true;
    f.player->_update_context();
    f.player->do_context();
    EXPECT_EQ(f.world.toasts, std::vector<std::string>{"Flare away!"});
    f.player->world = nullptr;
    f.player->_update_context();
    EXPECT_EQ(f.player->context_action, "") << "no world: nothing is offered";
    // Must simply return: the refresh without a world has already emptied alt_action, and do_alt
    // tests the pointer too.
    f.player->do_alt();
    f.player->world = &f.world;
}

}  // namespace
}  // namespace game
