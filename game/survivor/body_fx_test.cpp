/*
 * Drives BodyFx::update() by hand with fixed time steps on a small scene, then reads the emitters
 * and the spot counters. The fixture builds a day cycle, a player and a four-bone skeleton, and
 * each test changes a few player or day fields before updating. The quality level is shared static
 * state, so the fixture sets it and puts it back afterwards.
 */
#include "game/survivor/body_fx.h"

#include <gtest/gtest.h>

#include "engine/anim/skeleton_3d.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/particles.h"
#include "game/content/rig_bones.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/services/quality.h"
#include "game/survivor/player.h"

namespace game {
namespace {

using engine::Vector3;

// A survivor with a bare skeleton (a pelvis, a head and two hands) and the body effects.
struct Body : ::testing::Test {
    Main m;
    Player* p = nullptr;
    BodyFx* fx = nullptr;
    engine::Skeleton3D* skel = nullptr;
    // Saved when the fixture is constructed, before SetUp() changes the level, so that TearDown()
    // can restore it for other tests.
    int kept = Quality::current;
    void SetUp() override {
        m.day = m.add_child(std::make_unique<DayCycle>());
        // 0.3 is daytime, so night does not switch the breath on unless a test moves the clock.
        m.day->t = 0.3 * DayCycle::DAY_LENGTH;
        p = m.add_child(std::make_unique<Player>());
        skel = p->add_child(std::make_unique<engine::Skeleton3D>("Skeleton3D"));
        // The pelvis is the root at 1 m. The other bones are given relative to it, which puts the
        // head at 1.6 m.
        const int pel = skel->add_bone(rig::bone_name("Pelvis", false), -1, {engine::Basis(1.0f), {0, 1.0f, 0}});
        skel->add_bone(rig::bone_name("Head", false), pel, {engine::Basis(1.0f), {0, 0.6f, 0}});
        skel->add_bone(rig::bone_name("L Hand", false), pel, {engine::Basis(1.0f), {0.3f, 0.0f, 0}});
        skel->add_bone(rig::bone_name("R Hand", false), pel, {engine::Basis(1.0f), {-0.3f, 0.0f, 0}});
        p->skel = skel;
        p->state = Player::LAND;
        fx = m.add_child(std::make_unique<BodyFx>());
        fx->player = p;
        fx->main = &m;
        // Makes the effect nodes exist before the first update. A repeated call returns early.
        fx->_build();
        Quality::current = Quality::HIGH;
    }
    void TearDown() override { Quality::current = kept; }
};

TEST_F(Body, DripsStartPastHalfWetAndShedFasterTheWetterAndSpotsFollowOnLand) {
    // Exactly half wet must stay dry, because the threshold is a strict comparison.
    p->wet = 0.5f;
    fx->update(0.016);
    EXPECT_FALSE(fx->drips.get()->is_emitting());
    p->wet = 0.75f;
    fx->update(0.016);
    EXPECT_TRUE(fx->drips.get()->is_emitting());
    EXPECT_NEAR(fx->drips.get()->lifetime, 1.05f, 1e-5f);
    EXPECT_NEAR(BodyFx::spot_gap(0.75f), 0.575f, 1e-5f);
    // Spots every 0.575 s: about seven in four seconds.
    for (int i = 0; i < 250; ++i) fx->update(0.016);
    // The update at 0.75 above lays the first spot at once, since the timer starts at zero. A gap
    // then takes 36 steps of 0.016 s, so 250 steps add six more and the total is seven.
    EXPECT_GE(fx->_spots_used, 6);
    EXPECT_LE(fx->_spots_used, 8);
    // In the water, at LOW or without a skeleton: none.
    struct Row {
        int state, quality;
        bool skeleton;
    } rows[] = {{Player::WADE, Quality::HIGH, true}, {Player::LAND, Quality::LOW, true}, {Player::LAND, Quality::HIGH, false}};
    for (const Row& r : rows) {
        p->state = r.state;
        Quality::current = r.quality;
        p->skel = r.skeleton ? skel : nullptr;
        fx->update(0.016);
        EXPECT_FALSE(fx->drips.get()->is_emitting()) << r.state << " " << r.quality;
        // Going back to a dripping state and updating turns the emitter on again, so the next row
        // tests a real switch-off and not an emitter that was already off.
        p->state = Player::LAND;
        Quality::current = Quality::HIGH;
        p->skel = skel;
        fx->update(0.016);
    }
}

TEST_F(Body, DripPointsFollowTheSoakLine) {
    p->wet = 1.0f;
    struct Row {
        int style;
        float soak;
        size_t points;
    } rows[] = {{0, 0.2f, 10u}, {3, 0.5f, 2u}, {3, 1.0f, 8u}, {3, 1.4f, 10u}};
    // Style 0 ignores its 0.2 soak height and gives all ten points. Style 3 follows the height:
    // two feet at 0.5, six more round the hips at 1.0, and two hands at 1.4.
    for (const Row& r : rows) {
        p->wet_style = r.style;
        p->soak_h = r.soak;
        EXPECT_EQ(fx->drip_points().size(), r.points) << r.style << " " << r.soak;
    }
}

TEST_F(Body, SpotsFadeOverTwentyFiveSecondsAndTheRingReplacesTheOldest) {
    EXPECT_FLOAT_EQ(BodyFx::spot_alpha(0.0f), 0.45f);
    EXPECT_FLOAT_EQ(BodyFx::spot_alpha(12.5f), 0.225f);
    EXPECT_FLOAT_EQ(BodyFx::spot_alpha(25.0f), 0.0f);
    p->wet = 1.0f;
    // Fully wet, the gap is 20 steps, and the first spot falls on the very first step.
    for (int i = 0; i < 41 * 20; ++i) fx->update(0.0125);  // a spot every 0.25 s: 41 of them
    EXPECT_EQ(fx->_spots_used, BodyFx::SPOTS);
    // The 41st spot went into slot 0 again, which leaves 1 as the next slot to write.
    EXPECT_EQ(fx->_spot_i, 1);
}

TEST_F(Body, BreathShowsAtNightInTheColdAndInStormsButNeverDiving) {
    struct Row {
        double f, storm;
        int state;
        bool on;
    } rows[] = {{0.3, 0.0, Player::LAND, false}, {0.72, 0.0, Player::LAND, true}, {0.03, 0.0, Player::SWIM, true},
                {0.05, 0.0, Player::LAND, false}, {0.3, 0.5, Player::RAFT, true},  {0.8, 0.0, Player::DIVE, false},
                {0.8, 0.0, Player::DROWN, false}};
    // The rows sit on either side of the limits: 0.72 is already night, 0.03 still is and 0.05 is
    // not. A storm of 0.5 is enough by day, and diving or drowning stops the breath even at night.
    for (const Row& r : rows) {
        m.day->t = r.f * DayCycle::DAY_LENGTH;
        m.day->storm = r.storm;
        p->state = r.state;
        fx->update(0.016);
        EXPECT_EQ(fx->breath.get()->is_emitting(), r.on) << r.f << " " << r.state;
    }
    p->stamina = 20.0f;
    m.day->t = 0.8 * DayCycle::DAY_LENGTH;
    // The last row left the player drowning. The lifetime is written while breath is on, so the
    // state must allow breath again.
    p->state = Player::LAND;
    fx->update(0.016);
    EXPECT_FLOAT_EQ(fx->breath.get()->lifetime, 1.6f);  // winded: twice as often
}

}  // namespace
}  // namespace game
