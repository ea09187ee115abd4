/*
 * Drives the looter's raid through a simulated scene, from his arrival by raft to his row back
 * out, and checks his states, targets, loot, fights and traps. The fixture builds a bare roof with
 * two ladders, and the tests put him on it partway through a raid to get past the rowing and
 * climbing. Control is mostly indirect: a test sets fields on the threats object or places a
 * structure, steps frames, then reads the state name, the bag, the stash and the last message
 * shown. Time is simulated, so the seconds below are sums of frame steps. Several tests write
 * state and clock fields directly, and those writes must come before the frame that acts on them.
 */
#include <gtest/gtest.h>

#include "engine/anim/skeleton_3d.h"
#include "game/survivor/looter_swing.h"

#include <string>

#include "engine/physics/character_body_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/node_3d.h"
#include "game/city/mesh_kit.h"
#include "game/frame/run_scene_test_util.h"
#include "game/scavenge/interaction.h"
#include "game/scavenge/tags.h"
#include "game/survivor/ground_plane.h"
#include "game/threats/threats.h"
#include "game/threats/traps.h"

namespace game {
namespace {

using engine::Vector3;

// A 30 m roof at 13 m with the camp's south ladder on its +z edge, the stash by the east side and the
// survivor parked in the far corner, out of the looter's way.
class LooterRaid : public ::testing::Test {
protected:
    // The order matters: the new run comes first because the pointers and the cleared schedules
    // belong to it, and the physics space must exist before the survivor's body is made again. The
    // fixed seed keeps random choices repeatable.
    void SetUp() override {
        s.new_run();
        m = s.m;
        th = m->threats;
        th->rng.seed(11);
        th->storm_at.clear();
        th->dry_at.clear();
        th->night_clear.clear();
        // The roof to stand on: a physics space, and the survivor's body made again inside it.
        s.tree.add_service(std::make_unique<engine::PhysicsSpace>());
        // Taking the survivor out and putting him back makes him enter the tree a second time, now
        // with a physics space present.
        std::unique_ptr<engine::Node> p = m->remove_child(m->player);
        m->add_child(std::move(p));
        // The slab is 1 m thick and centred at 12.5, so its top is at 13.0, the height used for
        // the ladder tops, the stash and his walking positions.
        box(*m, {30.0f, 1.0f, 30.0f}, {0.0f, 12.5f, 0.0f}, _flat(*m, engine::Color(0.5f, 0.5f, 0.5f, 1.0f)), true);
        auto ladder = [](const Vector3& wall, const Vector3& n) {
            LadderRecord l;
            l.valid = true;
            l.wall = wall;
            l.n = n;
            l.top_y = 13.0f;
            // The inside point is 1.5 m in from the wall: for the south ladder 15.0 - 1.5 gives z
            // = 13.5, which is where walking() puts him by default.
            l.inside = wall - n * 1.5f;
            return l;
        };
        // East ladder first, south second. Tests rely on this order when they cut the list short
        // or take ladders[0].
        m->ladders = {ladder({15.0f, 13.0f, 0.0f}, {1.0f, 0.0f, 0.0f}), ladder({0.0f, 13.0f, 15.0f}, {0.0f, 0.0f, 1.0f})};
        auto stash = std::make_unique<engine::Node3D>("Stash");
        stash->set_position({8.0f, 13.0f, 8.0f});
        m->stash_node = m->add_child(std::move(stash));
        park_survivor({-13.0f, 13.2f, -13.0f});
    }
    // Clearing the velocity keeps motion from before the teleport from carrying him off the new
    // spot. Callers pass y = 13.2, slightly above the roof, so that he settles onto it.
    void park_survivor(const Vector3& at) {
        m->player->teleport(at);
        m->player->velocity = Vector3(0.0f);
    }
    engine::CharacterBody3D* body() { return th->looter_body(); }
    // Spawns him and puts him on the roof at the ladder's top, walking.
    void walking(const Vector3& at = {0.0f, 13.0f, 13.5f}) {
        // Midday on day 3 is before the 0.66 at which a raid starts by itself, so the looter here
        // comes from the direct call and not from the schedule.
        m->day->set_day(3, 0.5);
        th->spawn_looter();
        ASSERT_TRUE(body());
        body()->teleport(at);
        // Overwrites the state he spawned with, which skips row_in and climb. The clock is zeroed
        // with it so that time limits count from here.
        th->looter_state = "walk";
        th->looter_t = 0.0;
    }
    // Runs until his state is `state` or `seconds` pass; whether it got there.
    bool until(const std::string& state, double seconds, double dt = 0.05) {
        // The state is checked before each step, so a state already reached returns at once
        // without advancing time. The check after the loop catches a change made by the last
        // frame.
        for (double t = 0.0; t < seconds; t += dt) {
            if (th->looter_state == state) return true;
            s.frame(dt);
        }
        return th->looter_state == state;
    }
    // The tree owns the node and the structures list only refers to it. The kind tag is set before
    // the node goes into the tree, and the position after, since it is a global one.
    engine::Node3D* structure(const std::string& kind, const Vector3& p) {
        auto n = std::make_unique<engine::Node3D>(kind);
        n->set_meta("kind", kind);
        engine::Node3D* node = m->add_child(std::move(n));
        node->set_global_position(p);
        m->structures.emplace_back(node);
        return node;
    }
    // Counts pieces strictly closer than r, passing over list entries whose node is gone. The
    // offset goes through ground() before it is measured.
    int loot_near(const Vector3& p, float r) {
        int n = 0;
        for (const auto& ref : m->loot)
            if (engine::Node3D* l = ref.get(); l && glm::length(ground(l->get_global_position() - p)) < r) ++n;
        return n;
    }

    test::RunScene s;
    // Borrowed pointers into the scene that s holds. They are filled in SetUp, and a fresh fixture
    // per test means no raid carries over.
    Main* m = nullptr;
    Threats* th = nullptr;
};

TEST_F(LooterRaid, HeRowsInClimbsRaidsTheStashAndRowsAwayWithIt) {
    // Two separate entries, so that a size below 2 after the theft shows that at least one entry
    // was taken completely.
    m->stash_items = {{"canned", 2}, {"rope", 1}};
    m->day->set_day(3, 0.65);
    s.run_for(1.0, 0.1);
    EXPECT_FALSE(body()) << "not before 0.66";
    m->day->set_day(3, 0.66);
    s.frame(0.05);
    ASSERT_TRUE(body());
    EXPECT_EQ(th->looter_state, "row_in");
    EXPECT_EQ(m->hud->last_banner, "LOOTER");
    // He arrives with one thing of his own in the bag, which is why a size of 2 or more later on
    // proves a theft.
    ASSERT_EQ(th->looter_bag.size(), 1u);
    ASSERT_TRUE(th->raft.get());
    EXPECT_GT(th->raft.get()->get_global_position().z, 40.0f) << "38 m out from the ladder";
    EXPECT_EQ(tag_s(body(), "kind"), "looter");
    m->day->paused = true;  // the raid outlasts the evening; a paused clock keeps him going

    ASSERT_TRUE(until("climb", 40.0));
    ASSERT_TRUE(until("walk", 7.0));
    EXPECT_NEAR(body()->get_global_position().z, 13.5f, 0.05f) << "he steps off at the ladder's inside point";
    ASSERT_TRUE(until("steal", 20.0));
    EXPECT_EQ(th->raid, "stash");
    ASSERT_TRUE(until("flee", 3.0));
    EXPECT_LT(m->stash_items.size(), 2u);
    // rfind with position 0 is a prefix test: the rest of the message depends on what he took.
    EXPECT_EQ(m->hud->last_toast.rfind("The looter took ", 0), 0u) << m->hud->last_toast;
    EXPECT_GE(th->looter_bag.size(), 2u);
    ASSERT_TRUE(until("row_out", 15.0));
    s.run_for(20.5, 0.1);
    EXPECT_FALSE(body()) << "gone with his raft after 20 s";
    EXPECT_FALSE(th->raft.get());
    // Leaving with the loot does not count as being driven off.
    EXPECT_EQ(th->looters_driven, 0);
    // The clock is still paused past 0.66 on day 3, so the hour alone would allow another raid
    // here.
    s.run_for(2.0, 0.1);
    EXPECT_FALSE(body()) << "one raid a day";
}

TEST_F(LooterRaid, RaidDaysAndRefusedSpawns) {
    struct Case {
        int day;
        int64_t driven;
        double level;
        size_t ladders;
        bool raid;
    };
    // Being driven off shifts the raid days: day 6 has no raid with none driven off, but has one
    // with one driven off. The last two rows use high water and a single ladder, and expect
    // nobody.
    const Case cases[] = {
        {2, 0, 7.0, 2, false}, {3, 0, 7.0, 2, true},  {5, 0, 7.0, 2, true},  {6, 0, 7.0, 2, false},
        {6, 1, 7.0, 2, true},  {7, 1, 7.0, 2, false}, {4, 0, 12.8, 2, false}, {4, 0, 7.0, 1, false},
    };
    // A copy, because the loop shortens the real list and the next case needs both ladders back.
    const std::vector<LadderRecord> both = m->ladders;
    for (const Case& c : cases) {
        th->reset();
        // Cleared after the reset, not before, so that storms the reset might schedule cannot
        // affect the case.
        th->storm_at.clear();
        th->looters_driven = c.driven;
        m->ladders.assign(both.begin(), both.begin() + long(c.ladders));
        m->day->set_day(c.day, 0.7);
        m->day->level = c.level;
        s.frame(0.05);
        EXPECT_EQ(bool(body()), c.raid) << "day " << c.day << " level " << c.level;
        EXPECT_TRUE(th->looter_days_done.contains(c.day) == th->is_looter_day(c.day)) << "a refused day is not tried again";
    }
}

TEST_F(LooterRaid, HeGoesForADecoyThenTheStashThenWaterThenAFireThenYou) {
    // All the targets exist at once below, and the test then takes away the best one step by step
    // to show what he falls back to.
    walking({0.0f, 13.0f, 0.0f});
    engine::Node3D* pit = structure("firepit", {-5.0f, 13.0f, 0.0f});
    pit->set_meta("lit", true);
    engine::Node3D* boiler = structure("boiler", {5.0f, 13.0f, 0.0f});
    boiler->set_meta("stock", int64_t(3));
    structure("boiler", {2.0f, 16.0f, 0.0f})->set_meta("stock", int64_t(9));  // too far above him
    engine::Node3D* decoy = m->traps->place("trap_decoy", {0.0f, 13.0f, -6.0f}, 0.0);
    m->stash_items = {{"flare", 1}, {"radio", 1}};  // nothing he may take

    EXPECT_EQ(th->_pick_target(), decoy);
    EXPECT_EQ(th->raid, "decoy");
    m->traps->spend_decoy(decoy);
    EXPECT_EQ(th->_pick_target(), boiler) << "a stash of rescue parts is never a target";
    // One can makes the stash worth raiding again and puts it ahead of the boiler. It is taken out
    // afterwards so that the lower choices can be reached.
    m->stash_items.push_back({"canned", 1});
    EXPECT_EQ(th->_pick_target(), m->stash_node.get());
    m->stash_items.pop_back();
    // Emptying the near boiler leaves only the one 3 m above with stock, and he still passes that
    // over for the fire.
    boiler->set_meta("stock", int64_t(0));
    EXPECT_EQ(th->_pick_target(), pit);
    EXPECT_EQ(th->raid, "fire");
    pit->set_meta("lit", false);
    // A null target is a valid answer: it means there is nothing to raid, and the raid name "you"
    // turns him on the survivor at the next frame.
    EXPECT_EQ(th->_pick_target(), nullptr);
    EXPECT_EQ(th->raid, "you");
    s.frame(0.05);
    EXPECT_EQ(th->looter_state, "hunt");
}

TEST_F(LooterRaid, ATargetThatIsFreedCountsAsNone) {
    walking({0.0f, 13.0f, 0.0f});
    m->stash_items = {{"canned", 1}};
    engine::Node3D* decoy = m->traps->place("trap_decoy", {0.0f, 13.0f, -6.0f}, 0.0);
    // One frame lets him choose the decoy by himself, so that the removal hits a target he already
    // holds.
    s.frame(0.05);
    EXPECT_EQ(th->decoy_target.get(), decoy);
    m->traps->remove(decoy);
    s.frame(0.05);
    s.frame(0.05);
    EXPECT_EQ(th->raid, "stash") << "the freed decoy is forgotten";

    // At the fire, the fire goes: he takes from the stash instead.
    engine::Node3D* pit = structure("firepit", {8.0f, 13.0f, 8.0f});
    pit->set_meta("lit", true);
    m->stash_items.clear();
    m->stash_items = {{"rope", 1}};
    // Puts him directly at the end of a fire raid, without the walk, so that the pit can vanish
    // during the steal state.
    th->raid = "fire";
    th->raid_node = pit;
    th->looter_state = "steal";
    th->looter_t = 0.0;
    // The list entry goes as well as the node, so the pit cannot be found again through the
    // structures, and raid_node is left referring to a freed node.
    std::erase_if(m->structures, [pit](const auto& r) { return r.get() == pit; });
    pit->queue_free();
    ASSERT_TRUE(until("flee", 3.0));
    EXPECT_TRUE(m->stash_items.empty());
}

TEST_F(LooterRaid, ADecoyHoldsHimTenSecondsForOneCanOfBeans) {
    walking({0.0f, 13.0f, 0.0f});
    m->stash_items = {{"rope", 1}};
    engine::Node3D* decoy = m->traps->place("trap_decoy", {0.0f, 13.0f, -4.0f}, 0.0);
    ASSERT_TRUE(until("steal", 10.0));
    // Still stealing after 9 s and fleeing within 2 more puts the hold between 9 and 11 s.
    s.run_for(9.0, 0.1);
    EXPECT_EQ(th->looter_state, "steal");
    ASSERT_TRUE(until("flee", 2.0));
    EXPECT_FALSE(tag_b(decoy, "armed")) << "spent";
    // The can comes from the decoy, since the stash holds only rope.
    EXPECT_EQ(th->looter_bag.back(), (std::pair<std::string, int>{"canned", 1}));
    EXPECT_EQ(m->stash_items.size(), 1u) << "he takes nothing else";
}

TEST_F(LooterRaid, CollectorAndFireRaids) {
    walking({0.0f, 13.0f, 0.0f});
    engine::Node3D* boiler = structure("boiler", {3.0f, 13.0f, 0.0f});
    boiler->set_meta("stock", int64_t(4));
    ASSERT_TRUE(until("flee", 8.0));
    // The default of -1 tells a missing tag from a stock that was really drained to 0.
    EXPECT_EQ(tag_i(boiler, "stock", -1), 0);
    // The whole stock moves over as one bag entry: 4 in the boiler becomes 4 clean water.
    EXPECT_EQ(th->looter_bag.back(), (std::pair<std::string, int>{"clean_water", 4}));
    EXPECT_EQ(m->hud->last_toast, "The looter drained your rain collector!");

    // A second raid in the same scene. The boiler is now at 0, so it no longer draws him away from
    // the fire.
    walking({0.0f, 13.0f, 0.0f});
    engine::Node3D* pit = structure("firepit", {-3.0f, 13.0f, 0.0f});
    pit->set_meta("lit", true);
    ASSERT_TRUE(until("flee", 8.0));
    EXPECT_FALSE(tag_b(pit, "lit"));
    EXPECT_EQ(th->looter_bag.back(), (std::pair<std::string, int>{"plank", 2}));
}

TEST_F(LooterRaid, HitsByWeaponAndBoonDriveHimOffOnceAndHeStillRowsAway) {
    struct Case {
        const char* weapon;
        double mult;
        int hits;
    };
    // The multiplier changes how many hits are needed: the spear takes three at 1.0 but two at
    // 1.5.
    const Case cases[] = {{"axe", 1.0, 2}, {"spear", 1.5, 2}, {"spear", 1.0, 3}, {"", 1.0, 6}};
    for (const Case& c : cases) {
        m->survival->reset();
        if (*c.weapon) m->survival->add(c.weapon, 1, true);
        th->hit_mult = c.mult;
        // Zeroed for each case, so that the count after the last hit must be exactly 1.
        th->looters_driven = 0;
        walking({0.0f, 13.0f, 5.0f});
        // Read before the beating, because the bag is empty once he is driven off.
        const size_t bag = th->looter_bag.size();
        // All hits but the last. With the axe that is one hit, after which he must still be
        // standing and fighting.
        for (int i = 0; i < c.hits - 1; ++i) th->hit_looter();
        const Vector3 at = body()->get_global_position();
        // Loot from earlier cases may still be lying near this spot, so only the increase is
        // compared with the bag size.
        const int before = loot_near(at, 2.0f);
        EXPECT_GT(th->looter_hp, 0.0) << c.weapon << " x" << c.mult;
        EXPECT_EQ(th->looter_state, "fight") << "a hit makes him turn on the survivor";
        EXPECT_EQ(m->hud->last_toast.rfind("You hit him with ", 0), 0u);
        th->hit_looter();
        EXPECT_LE(th->looter_hp, 0.0) << c.weapon << " x" << c.mult;
        EXPECT_EQ(th->looters_driven, 1);
        EXPECT_EQ(th->looter_state, "flee");
        EXPECT_EQ(m->hud->last_banner, "DRIVEN OFF");
        EXPECT_TRUE(th->looter_bag.empty());
        EXPECT_EQ(size_t(loot_near(at, 2.0f) - before), bag) << "his bag falls where he stood";
        EXPECT_EQ(th->looter_action(), "") << "no more HIT";
        th->hit_looter();
        EXPECT_EQ(th->looters_driven, 1) << "a beaten looter is driven off once";
    }
    ASSERT_TRUE(until("row_out", 15.0)) << "a beaten looter still goes back to his raft";
}

TEST_F(LooterRaid, TwoNailBoardsInARowDriveHimOffOnce) {
    walking({0.0f, 13.0f, 0.0f});
    // Chosen so that the boards act one after the other: the first takes 25 and leaves 5, and the
    // second takes him below zero.
    th->looter_hp = 30.0;
    th->looter_bag = {{"rope", 1}, {"scrap", 1}};
    m->traps->place("trap_nails", {0.0f, 13.0f, 0.0f}, 0.0);
    m->traps->place("trap_nails", {0.0f, 13.0f, 0.0f}, 0.0);
    // Both boards lie under him, but only one goes off per frame, as the exact 5.0 shows.
    s.frame(0.05);
    EXPECT_DOUBLE_EQ(th->looter_hp, 5.0);
    EXPECT_DOUBLE_EQ(th->looter_speed, 0.5);
    EXPECT_EQ(m->hud->last_toast, "He stepped on your nail board: he's limping");
    s.frame(0.05);
    EXPECT_LE(th->looter_hp, 0.0);
    EXPECT_EQ(th->looters_driven, 1);
    EXPECT_EQ(loot_near({0.0f, 13.0f, 0.0f}, 2.0f), 2) << "the board that beat him drops his bag";
    // Placed at his current position, because he has begun to flee and may have left the first
    // spot.
    m->traps->place("trap_nails", body()->get_global_position(), 0.0);
    s.frame(0.05);
    EXPECT_EQ(th->looters_driven, 1) << "a third board while he flees changes nothing";
}

TEST_F(LooterRaid, ASnareHoldsHimSixSecondsAndHitsDoNotPushHim) {
    walking({0.0f, 13.0f, 0.0f});
    m->stash_items = {{"rope", 1}};
    // Set slightly off his position, so that the check on x = 0.2 shows he is pulled to the
    // snare's centre.
    engine::Node3D* snare = m->traps->place("trap_snare", {0.2f, 13.0f, 0.1f}, 0.0);
    s.frame(0.05);
    ASSERT_EQ(th->looter_state, "snared");
    EXPECT_EQ(th->snare_prev, "walk");
    EXPECT_EQ(m->traps->holding.get(), snare);
    // A snare offers no reset while it is holding him. The offer appears only after he is free, as
    // the end of the test checks.
    EXPECT_EQ(m->traps->_action_for(snare), "");
    EXPECT_LE(th->looter_speed, 0.8);
    const Vector3 held = body()->get_global_position();
    EXPECT_NEAR(held.x, 0.2f, 1e-4f);
    // Stands the survivor about 1.6 m away, so that the hit comes from close by and a push would
    // have a direction.
    park_survivor({0.0f, 13.2f, -1.5f});
    th->hit_looter();
    // Compared exactly: a snared looter must not shift at all when hit.
    EXPECT_EQ(body()->get_global_position(), held) << "not pushed";
    EXPECT_EQ(th->looter_state, "snared");
    // No frames ran for the hit, so the hold has lasted about 5.5 s here and about 6.1 s after the
    // next run, on either side of the 6 s limit.
    s.run_for(5.5, 0.1);
    EXPECT_EQ(th->looter_state, "snared") << "held for the rest of the 6 s";
    s.run_for(0.6, 0.1);
    EXPECT_NE(th->looter_state, "snared");
    EXPECT_FALSE(m->traps->holding.get());
    EXPECT_EQ(m->traps->_action_for(snare), "RESET TRAP");
}

TEST_F(LooterRaid, ATripwireThrowsHimDownForTwoSeconds) {
    walking({0.0f, 13.0f, 0.0f});
    m->traps->place("trap_tripwire", {0.0f, 13.0f, 0.1f}, 0.0);
    s.frame(0.05);
    EXPECT_DOUBLE_EQ(th->trip_t, 2.0);
    EXPECT_EQ(m->hud->last_toast, "CLANG! The looter hit your tripwire");
    const Vector3 at = body()->get_global_position();
    s.run_for(1.0, 0.05);
    // In radians: a quarter turn is about 1.57, so above 1.3 he lies nearly flat. Only the visual
    // tilts, and the body stays where it is.
    EXPECT_GT(th->looter_visual.get()->get_rotation().x, 1.3f) << "face down";
    EXPECT_LT(glm::length(body()->get_global_position() - at), 0.01f);
    // Brings the total to 2.1 s, just past the 2 s fall, when he must be fully upright again.
    s.run_for(1.1, 0.05);
    EXPECT_FLOAT_EQ(th->looter_visual.get()->get_rotation().x, 0.0f);
}

TEST_F(LooterRaid, ASurvivorByTheStashIsFoughtAndPunched) {
    m->stash_items = {{"rope", 1}};
    walking({8.0f, 13.0f, 9.0f});
    park_survivor({8.0f, 13.2f, 10.0f});
    s.frame(0.05);
    ASSERT_EQ(th->looter_state, "fight") << "he fights instead of stealing";
    EXPECT_EQ(m->hud->last_toast, "The looter comes at you! Fight him off: HIT");
    const double health = m->survival->health;
    // At most 80 frames of 0.05 s, or 4 s, ending at the first loss of health. The survivor is put
    // back 1 m from him before each frame, so that neither drifts out of reach during the wind-up.
    for (int i = 0; i < 80 && m->survival->health == health; ++i) {
        park_survivor({8.0f, 13.2f, body()->get_global_position().z + 1.0f});
        s.frame(0.05);
    }
    // The tight tolerance means exactly one punch of 8 and no other loss during the wait.
    EXPECT_NEAR(m->survival->health, health - 8.0, 1e-6);
    EXPECT_EQ(m->hud->last_toast, "The looter hits you  \u22128 health");
    EXPECT_EQ(m->stash_items.size(), 1u);
    park_survivor({-13.0f, 13.2f, -13.0f});
    s.frame(0.05);
    EXPECT_EQ(th->looter_state, "walk") << "more than 14 m away: back to his raid";
    // A negative value means no punch is being wound up, so one begun at close range cannot land
    // after he turns away.
    EXPECT_LT(th->looter_wind, 0.0);
}

TEST_F(LooterRaid, HuntingEndsWhenTheSurvivorTakesToTheWaterOrAfterFortySeconds) {
    // The stash is empty and nothing else is placed, so his first frame finds no target and he
    // goes hunting.
    walking({0.0f, 13.0f, 12.0f});
    s.frame(0.05);
    ASSERT_EQ(th->looter_state, "hunt");
    s.run_for(10.0, 0.1);
    // Set again because ten seconds of chasing may have brought him into a fight.
    th->looter_state = "hunt";
    m->player->state = Player::SWIM;  // the survivor's own update would put it back on the roof
    // Calls his update alone. A whole frame would also run the survivor's, which would undo the
    // swimming state set above.
    th->_looter_frame(0.05);
    EXPECT_EQ(th->looter_state, "flee");

    walking({0.0f, 13.0f, 12.0f});
    m->player->state = Player::LAND;
    // Standing still keeps him from getting close enough to fight, so the time limit is the only
    // thing left to end the hunt.
    th->looter_speed = 0.0;  // he never reaches the survivor
    s.frame(0.05);
    ASSERT_EQ(th->looter_state, "hunt");
    // With the first 0.05 s this makes 39.05 s, still under the limit. The next 1.5 s takes it to
    // 40.55 s.
    s.run_for(39.0, 0.5);
    EXPECT_EQ(th->looter_state, "hunt");
    s.run_for(1.5, 0.5);
    EXPECT_EQ(th->looter_state, "flee") << "40 s of hunting";
}

TEST_F(LooterRaid, TheStateClockRestartsExceptIntoHuntAndFightAndBackToWalk) {
    walking({0.0f, 13.0f, 12.0f});
    park_survivor({0.0f, 13.2f, 10.0f});
    th->looter_state = "hunt";
    // A value far above what a few frames can add, so a restarted clock is easy to tell from one
    // that kept running.
    th->looter_t = 30.0;
    s.frame(0.05);
    ASSERT_EQ(th->looter_state, "fight");
    EXPECT_GT(th->looter_t, 30.0) << "hunt -> fight keeps counting";
    park_survivor({-13.0f, 13.2f, -13.0f});
    s.frame(0.05);
    ASSERT_EQ(th->looter_state, "walk");
    EXPECT_GT(th->looter_t, 30.0) << "back from a fight keeps counting";
    // The clock still stands above 30 when he is put into steal, so the theft's time is already up
    // and one frame ends it.
    th->looter_state = "steal";
    th->raid = "stash";
    th->raid_node = m->stash_node;
    s.frame(0.05);
    EXPECT_EQ(th->looter_state, "flee");
    EXPECT_LT(th->looter_t, 0.1) << "flee starts its own clock";
}

TEST_F(LooterRaid, ASideStepThatGetsNowhereRunsOutAndHeTriesAgain) {
    // Walled in on four sides on his way to the stash: every step, straight or to the side, is
    // blocked. A side-step must still end after its time so that he tries another way; one that
    // lasts while he cannot move holds him in the first corner he walks into.
    m->stash_items = {{"canned", 2}};
    walking();
    const Vector3 at = body()->get_global_position();
    const auto mat = _flat(*m, engine::Color(0.5f, 0.5f, 0.5f, 1.0f));
    // The walls stand 0.75 m from him and are 0.2 m thick, which leaves 0.65 m to each inner face.
    // They are 2 m long, so they overlap at the corners and leave no gap.
    for (const Vector3& side : {Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 0, 1), Vector3(0, 0, -1)}) {
        const Vector3 size = side.x != 0.0f ? Vector3(0.2f, 3.0f, 2.0f) : Vector3(2.0f, 3.0f, 0.2f);
        box(*m, size, at + side * 0.75f + Vector3(0.0f, 1.5f, 0.0f), mat, true);
    }
    bool side_stepped = false, ended = false;
    for (double t = 0.0; t < 5.0; t += 0.05) {
        s.frame(0.05);
        // A negative looter_stuck marks a side-step in progress. Both flags stay set once raised,
        // because he may start another side-step before the 5 s are over.
        if (th->looter_stuck < 0.0) side_stepped = true;
        if (side_stepped && th->looter_stuck >= 0.0 && th->looter_side == 0) ended = true;
    }
    EXPECT_TRUE(side_stepped) << "stuck, he side-steps";
    EXPECT_TRUE(ended) << "the side-step ran out although it got him nowhere";
    EXPECT_EQ(th->looter_state, "walk");
}

// A raid after the first instantiates the model the first one loaded: the meshes are the same
// objects, not a second load of the file (which cost every raid's arrival 5 to 6 ms).
TEST_F(LooterRaid, TheNextRaidUsesTheModelTheFirstLoaded) {
    // Returns a shared pointer and not a bare address: holding it keeps the first mesh alive, so
    // an equal pointer later cannot be a new mesh at a reused address.
    auto first_mesh = [this]() -> std::shared_ptr<engine::Mesh> {
        engine::Node* vis = body() ? body()->find_child("Visual", false) : nullptr;
        std::shared_ptr<engine::Mesh> found;
        if (vis)
            vis->for_each_descendant<engine::MeshInstance3D>([&found](engine::MeshInstance3D* mi) {
                if (!found && mi->mesh) found = mi->mesh;
            });
        return found;
    };
    walking();
    const std::shared_ptr<engine::Mesh> before = first_mesh();
    // Without a mesh there is nothing to compare, and two nulls would pass as equal.
    if (!before) GTEST_SKIP() << "the looter's model is not built here";
    th->_remove_looter();
    // A frame between the removal and the next spawn, so that the first looter is gone before the
    // second arrives.
    s.frame(0.05);
    walking();
    EXPECT_EQ(first_mesh(), before) << "his model was loaded again";
}

TEST_F(LooterRaid, ALooterMadeAndPutInByAScriptFightsWithHisOwnModel) {
    // A day and hour at which no raid starts by itself, so the only looter is the one made here.
    m->day->set_day(2, 0.5);
    std::unique_ptr<engine::CharacterBody3D> made = th->_make_looter();
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->is_inside_tree()) << "returned, not added";
    ASSERT_TRUE(made->find_child("Visual", false));
    // Ownership passes to the tree, and the raw pointer is kept for the fields below.
    engine::CharacterBody3D* l = m->add_child(std::move(made));
    // The spawn call is bypassed, so the body and its ladder are registered by hand. The visual is
    // deliberately not set, because finding it is part of the check.
    th->looter = l;
    th->looter_ladder = m->ladders[0];
    l->teleport({0.0f, 13.0f, -11.8f});
    park_survivor({0.0f, 13.2f, -13.0f});
    th->looter_state = "fight";
    // No cooldown left and no wind-up running: with the survivor 1.2 m away he can start a punch
    // on the very next frame.
    th->looter_hit_cd = 0.0;
    th->looter_wind = -1.0;
    s.frame(0.05);
    EXPECT_EQ(th->looter_visual.get(), l->find_child("Visual", false)) << "his model found under the body";
    EXPECT_GE(th->looter_wind, 0.0) << "in reach, he winds up";
    s.frame(0.2);
    s.frame(0.05);
    EXPECT_GT(th->swing_wind, 0.0) << "the arm draws back";
    // With a skeleton, the swing pose under it carries the same wind-up.
    if (auto* skel = dynamic_cast<engine::Skeleton3D*>(l->find_child("Skeleton3D", true))) {
        auto* swing = dynamic_cast<LooterSwing*>(skel->find_child("LooterSwing", false));
        ASSERT_NE(swing, nullptr);
        // The pose node under the skeleton must be the one the threats object refers to, or the
        // wind-up would not reach the arm.
        EXPECT_EQ(th->looter_swing.get(), swing);
        EXPECT_FLOAT_EQ(swing->wind, float(th->swing_wind));
    }
}

TEST_F(LooterRaid, TheHitActionGoesThroughTheInteractableChoice) {
    walking({0.0f, 13.0f, 0.0f});
    park_survivor({0.0f, 13.2f, -1.6f});
    const KindHooks* h = kind_hooks("looter");
    // Both hooks are needed: one offers the action's name, the other carries it out.
    ASSERT_TRUE(h && h->offer && h->act);
    EXPECT_EQ(_action_for(*m, *body(), *m->player), "HIT");
    h->act(*m, *body(), "HIT");
    EXPECT_LT(th->looter_hp, Threats::LOOTER_HP);
    // The survivor has not moved, so only the change of state can withdraw the offer.
    th->looter_state = "climb";
    EXPECT_EQ(_action_for(*m, *body(), *m->player), "") << "not while he climbs";
    th->reset();
    // The reset clears both the reference and the state name, so nothing of the raid is left for
    // the next run.
    EXPECT_FALSE(th->looter.get());
    EXPECT_TRUE(th->looter_state.empty());
}

}  // namespace
}  // namespace game
