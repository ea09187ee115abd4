/*
 * Steps the shark's update by hand in a run scene and checks its states, timers, damage and
 * messages. A fixture places a survivor in deep open water, and its helpers keep that survivor's
 * state and depth fixed while the shark moves through its visit. Some tests let the exposure timer
 * and roll bring the shark, others start it directly and set its position or state to reach one
 * case. The fixture's held values are shared by all stepping, so a test changes them to take the
 * survivor out of danger.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/node_3d.h"
#include "game/frame/run_scene_test_util.h"
#include "game/survivor/ground_plane.h"
#include "game/threats/threats.h"
#include "game/threats/world_events.h"

namespace game {
namespace {

using engine::Vector3;

// A swimmer in deep open water; the shark's own update is stepped with the survivor held there.
class SharkTest : public ::testing::Test {
protected:
    // The fixed seed makes bearings and rolls repeatable. Day 6 is set because an earlier day
    // would not bring a shark unless it is forced.
    void SetUp() override {
        s.new_run();
        m = s.m;
        ev = m->events;
        ev->_find_candidates(true);
        ev->rng.seed(3);
        m->threats->storm_at.clear();
        m->day->set_day(6, 0.5);
        swim({0.0f, float(m->day->level), 0.0f});
    }
    // Puts the survivor's chest just under the surface above (at.x, at.z).
    void swim(const Vector3& at, int state = Player::SWIM, float depth = 6.0f) {
        // Measures how far the chest sits above the survivor's origin, so the teleport can put the
        // chest exactly 0.3 under the day's level. The y of the given point is not used.
        const float chest = m->player->chest_pos().y - m->player->get_global_position().y;
        m->player->teleport({at.x, float(m->day->level) - 0.3f - chest, at.z});
        m->player->state = state;
        m->player->depth = depth;
    }
    // Steps the shark `seconds` with the survivor kept in the water where it is.
    void step(double seconds, double dt = 0.05) {
        // The small tolerance stops rounding in the summed time from adding an extra step, so one
        // second is 20 updates of 0.05.
        for (double t = 0.0; t < seconds - 1e-9; t += dt) {
            // Written before every update, which overrides whatever state and depth swim() set. A
            // test that wants something else while stepping must change the held values.
            m->player->state = held_state;
            m->player->depth = held_depth;
            ev->_shark_update(dt);
        }
    }
    // Runs until the shark's state is `state`; whether it got there within `seconds`.
    bool until(const std::string& state, double seconds) {
        // The state is checked before each step, so this returns on the very update that reached
        // it, with timers and cooldown still fresh.
        for (double t = 0.0; t < seconds; t += 0.05) {
            if (ev->shark_state == state) return true;
            step(0.05);
        }
        return ev->shark_state == state;
    }
    Vector3 shark_at() const { return ev->shark.get()->get_global_position(); }

    test::RunScene s;
    Main* m = nullptr;
    WorldEvents* ev = nullptr;
    int held_state = Player::SWIM;
    float held_depth = 6.0f;
};

TEST_F(SharkTest, AFullVisitApproachesCirclesBumpsRetreatsBitesAndLeaves) {
    ev->forced = true;
    // Stops just short of the 7 second notice time; the next 0.2 seconds cross it.
    step(6.9);
    EXPECT_TRUE(ev->shark_state.empty()) << "7 s of exposure first";
    step(0.2);
    ASSERT_EQ(ev->shark_state, "approach") << "a forced roll always spawns it";
    EXPECT_NEAR(glm::length(ground(shark_at() - m->player->get_global_position())), 26.0f, 0.5f);
    EXPECT_NEAR(shark_at().y, m->day->level - WorldEvents::SHARK_DEPTH, 0.05) << "at its depth, give or take a wave";
    EXPECT_TRUE(ev->shark.get()->is_visible());
    ASSERT_TRUE(until("circle", 8.0));
    const double health = m->survival->health;
    m->player->stamina = 100.0f;
    // The time limits leave a little slack over each phase: 12 seconds for the first circle, 5 for
    // the retreat and 7 for the second circle.
    ASSERT_TRUE(until("bump", 13.0));
    ASSERT_TRUE(until("retreat", 2.0));
    EXPECT_TRUE(ev->shark_bumped);
    EXPECT_NEAR(m->survival->health, health - 10.0, 1e-6) << "the bump";
    EXPECT_NEAR(m->player->stamina, 40.0f, 1e-3);
    EXPECT_EQ(m->hud->last_toast, "Something big slams into you. Get out of the water!");
    ASSERT_TRUE(until("circle", 5.5));
    ASSERT_TRUE(until("bite", 8.0));
    ASSERT_TRUE(until("leave", 2.0));
    // The health was read before the bump, so this is both hits together: 10 + 35.
    EXPECT_NEAR(m->survival->health, health - 45.0, 1e-6) << "the bite";
    EXPECT_EQ(m->hud->last_toast, "The shark bites!");
    // Exact equality works because no further update has run down the cooldown since the bite.
    EXPECT_DOUBLE_EQ(ev->cooldown, WorldEvents::SHARK_COOLDOWN);
    ASSERT_TRUE(until("", 7.5));
    EXPECT_FALSE(ev->shark.get()->is_visible());
    // About 83 are left, since the 90 set by the bite keep falling during the seven seconds of
    // leaving.
    EXPECT_GE(ev->cooldown, 80.0) << "the next visit at least 90 s after the bite";
}

TEST_F(SharkTest, OnlyADeepOpenWaterSwimmerIsHunted) {
    struct Case {
        int state;
        float depth;
        bool exposed;
    };
    // Covers both sides of the depth limit, 2.5 and 2.4, and then states that do not count however
    // deep the water is.
    const Case cases[] = {{Player::SWIM, 6.0f, true},  {Player::DIVE, 2.5f, true}, {Player::SWIM, 2.4f, false},
                          {Player::WADE, 6.0f, false}, {Player::RAFT, 6.0f, false}, {Player::CLIMB, 6.0f, false}};
    for (const Case& c : cases) {
        swim({0.0f, float(m->day->level), 0.0f}, c.state, c.depth);
        EXPECT_EQ(ev->player_exposed(), c.exposed) << c.state << " " << c.depth;
    }
    m->rects.push_back({-5.0f, -5.0f, 10.0f, 10.0f});
    swim({0.0f, float(m->day->level), 0.0f});
    EXPECT_FALSE(ev->player_exposed()) << "inside a building's footprint";
    m->rects.clear();

    ev->start_shark();
    held_state = Player::WADE;
    // The shark gives up after more than one second in its state, so 0.9 is too early and 1.1 is
    // enough.
    step(0.9);
    EXPECT_EQ(ev->shark_state, "approach");
    step(0.2);
    EXPECT_EQ(ev->shark_state, "leave") << "a survivor out of danger is left after a second";
}

TEST_F(SharkTest, DaysVisitsAndCooldowns) {
    m->day->set_day(5, 0.5);
    step(20.0);
    EXPECT_TRUE(ev->shark_state.empty()) << "no shark before day 6";
    m->day->set_day(6, 0.5);
    ev->forced = true;
    for (int visit = 1; visit <= 2; ++visit) {
        ASSERT_TRUE(until("approach", 11.0)) << visit;
        ev->_end_shark(true);
        // Clearing the cooldown leaves the visit limit as the thing that must hold back a third
        // shark.
        ev->cooldown = 0.0;
    }
    step(30.0);
    EXPECT_TRUE(ev->shark_state.empty()) << "no third visit today";
    EXPECT_EQ(ev->visits, 2);
    m->day->set_day(7, 0.1);
    EXPECT_TRUE(until("approach", 11.0)) << "counted again from the next day";

    // Escaping the water: it leaves, and comes back no sooner than 90 s after it has gone.
    held_state = Player::LAND;
    // One second to give up and seven to swim off make about eight, so the cooldown has run for no
    // more than about a second when it is read.
    step(9.0);
    EXPECT_TRUE(ev->shark_state.empty());
    EXPECT_NEAR(ev->cooldown, WorldEvents::SHARK_COOLDOWN, 1.0) << "set to 90 s as it went";
}

TEST_F(SharkTest, AJabNeedsASpearReachAndAShark) {
    ev->start_shark();
    // Nothing is stepped in this test, so the shark stays wherever it is put and only the distance
    // to the chest changes.
    ev->shark.get()->set_global_position(m->player->chest_pos() + Vector3(3.0f, 0.0f, 0.0f));
    EXPECT_FALSE(ev->can_jab()) << "no spear";
    m->survival->add("fishing_spear", 1, true);
    EXPECT_TRUE(ev->can_jab());
    ev->shark.get()->set_global_position(m->player->chest_pos() + Vector3(4.6f, 0.0f, 0.0f));
    EXPECT_FALSE(ev->can_jab()) << "beyond 4.5 m";
    ev->shark.get()->set_global_position(m->player->chest_pos() + Vector3(2.0f, 0.0f, 0.0f));
    m->player->state = Player::RAFT;
    EXPECT_FALSE(ev->can_jab()) << "never from the raft";
    m->player->state = Player::SWIM;
    ev->jab();
    EXPECT_EQ(ev->shark_state, "leave");
    EXPECT_EQ(m->hud->last_toast, "You drive the shark off");
    EXPECT_DOUBLE_EQ(ev->cooldown, 135.0);
    EXPECT_EQ(m->survival->count("fishing_spear"), 1) << "the spear is not worn";
    EXPECT_FALSE(ev->can_jab()) << "not while it leaves";
}

TEST_F(SharkTest, ChargesWithoutALineAndMissesAMovingSwimmer) {
    ev->start_shark();
    // Contact counts within 1.4 of the chest, so at speed 7 the shark closes this distance before
    // a charge times out at 1.1 seconds.
    ev->shark.get()->set_global_position(m->player->get_global_position() + Vector3(6.0f, -0.5f, 0.0f));
    ev->shark_state = "bite";  // straight into a charge, as a scripted run may
    ev->charge_dir = Vector3(0.0f);
    const double health = m->survival->health;
    step(1.0);
    EXPECT_TRUE(std::isfinite(shark_at().x));
    EXPECT_EQ(ev->shark_state, "leave") << "it runs at the chest and bites";
    EXPECT_NEAR(m->survival->health, health - 35.0, 1e-6);

    ev->_end_shark(true);
    ev->start_shark();
    ev->shark.get()->set_global_position(m->player->get_global_position() + Vector3(8.0f, -0.5f, 0.0f));
    ev->shark_state = "bump";
    ev->shark_bumped = false;
    // The line is set along -x before the survivor moves 6 along z, so the shark never comes
    // within 1.4 and the charge times out inside the 1.2 seconds.
    ev->charge_dir = Vector3(-1.0f, 0.0f, 0.0f);
    ev->charge_h = m->player->chest_pos().y;
    m->player->teleport(m->player->get_global_position() + Vector3(0.0f, 0.0f, 6.0f));  // out of its line
    step(1.2);
    EXPECT_EQ(ev->shark_state, "retreat");
    EXPECT_EQ(m->hud->last_toast, "It shoots past you. Get out of the water!");
    EXPECT_NEAR(m->survival->health, health - 35.0, 1e-6) << "a miss does no harm";
}

TEST_F(SharkTest, WithNoClearBearingItComesFromTheEast) {
    // The footprint reaches 60 each way, so all twelve bearings at distance 26 are blocked and the
    // fallback along +x is used.
    m->rects.push_back({-60.0f, -60.0f, 120.0f, 120.0f});
    ev->start_shark();
    const Vector3 d = shark_at() - m->player->get_global_position();
    EXPECT_NEAR(d.x, 26.0f, 1e-3);
    EXPECT_NEAR(d.z, 0.0f, 1e-3);
}

TEST_F(SharkTest, ResetHidesItAndForgetsTheDay) {
    ev->start_shark();
    ev->cooldown = 50.0;
    ev->reset();
    EXPECT_TRUE(ev->shark_state.empty());
    EXPECT_FALSE(ev->shark.get()->is_visible());
    EXPECT_EQ(ev->visits, 0);
    EXPECT_DOUBLE_EQ(ev->cooldown, 0.0);
}

}  // namespace
}  // namespace game
