/*
 * Drives the wires by hand inside a run scene: a test sets the day, the water level and the
 * survivor's state, calls update, then reads back health, stamina, toasts, the banner or the cable
 * mesh. The fixture supplies a roof and the storm's time before its first update, and stops there
 * unless that leaves a roof and two cables. Time passes through update's delta, so the figures
 * follow from the steps taken, except in the menu test, which also runs real frames of the scene.
 */
#include "game/threats/live_wires.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_attach.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "game/frame/run_scene_test_util.h"
#include "game/scavenge/interaction.h"
#include "game/threats/threats.h"

namespace game {
namespace {

using engine::Vector3;

// The generator's roof across the street: x 29 to 41, z 0 to 14, 16 m up; day 3's storm at 0.35.
class LiveWiresTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.new_run();
        m = s.m;
        w = m->wires;
        NearRoof roof;
        roof.rect = {29.0f, 0.0f, 12.0f, 14.0f};
        roof.h = 16.0f;
        m->near_roofs.push_back(roof);
        m->threats->storm_at = {{3, 0.35}};
        // Day 2 comes before the storm, so the tests start with dead cables and bring them to life
        // by moving the day on.
        m->day->set_day(2, 0.5);
        w->update(0.05);
        ASSERT_TRUE(w->has_roof);
        ASSERT_EQ(w->cables.size(), 2u);
    }
    // Steps the wires with the survivor held in `state` at `at`.
    void step(double seconds, const Vector3& at, int state = Player::SWIM, double dt = 0.05) {
        // The small slack absorbs rounding in the summed steps: one second at 0.05 is meant to be
        // 20 updates, not 21. Position and state are set again before each update so that nothing
        // moves the survivor out of the case being tested.
        for (double t = 0.0; t < seconds - 1e-9; t += dt) {
            m->player->teleport(at);
            m->player->state = state;
            w->update(dt);
        }
    }
    Vector3 west_end() const { return w->end_point(w->cables[0]); }

    test::RunScene s;
    Main* m = nullptr;
    LiveWires* w = nullptr;
};

TEST_F(LiveWiresTest, DeadUntilDayThreesStormThenLiveThroughDayFour) {
    // The first cable leaves the west edge, 0.78 of the way along the roof's depth (z 10.92); the
    // second sits 0.62 along its width (x 36.44).
    EXPECT_EQ(w->cables[0].out, Vector3(-1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(w->cables[0].edge.z, 0.78f * 14.0f, 1e-4f);
    EXPECT_NEAR(w->cables[1].edge.x, 29.0f + 0.62f * 12.0f, 1e-4f);
    // The pairs sit on both sides of the limits: 0.34 is dead and 0.35 already live, day 4 is live
    // to its end, and day 5 is dead from its first moment.
    const std::tuple<int, double, bool> days[] = {{2, 0.9, false}, {3, 0.34, false}, {3, 0.35, true},
                                                  {4, 0.1, true},  {4, 0.99, true},  {5, 0.0, false}};
    for (const auto& [day, f, live] : days) {
        m->day->set_day(day, f);
        EXPECT_EQ(w->live_test(), live) << day << " " << f;
    }
    m->testing = false;
    m->day->set_day(3, 0.35);
    w->update(0.05);
    EXPECT_TRUE(w->running);
    EXPECT_EQ(m->hud->last_banner, "LIVE WIRE");
    m->day->set_day(5, 0.0);
    w->update(0.05);
    EXPECT_FALSE(w->running);
    EXPECT_EQ(m->hud->last_toast, "The generator across the street sputters out: the cables are dead");

    m->day->set_day(4, 0.5);
    // Day 4 at noon would be live, so the level alone, 0.2 m under the 16 m roof, makes this
    // false.
    m->day->level = 15.8;  // the roof floods
    EXPECT_FALSE(w->live_test());
}

// The same with the offline mix attached before the wires make their loops.
class LiveWiresHeard : public LiveWiresTest {
protected:
    void SetUp() override {
        sound = engine::attach_audio(s.tree, true);
        LiveWiresTest::SetUp();
    }
    // As a member of the derived fixture it is destroyed before the scene in the base class, so
    // the session ends while the tree still exists.
    std::unique_ptr<engine::AudioSession> sound;
};

// Leaving a run with the wires live for the main menu silences the generator and both cables.
TEST_F(LiveWiresHeard, TheMenuSilencesALiveGeneratorAndItsCables) {
    m->day->set_day(3, 0.5);
    w->update(0.05);
    ASSERT_TRUE(w->running);
    // The raw pointers are gathered while the wires are live and read again after the menu opens,
    // so the test also relies on the players outliving that change.
    std::vector<engine::AudioPlayer3D*> loops{w->gen_snd.get()};
    for (const CableRecord& c : w->cables) loops.push_back(c.snd.get());
    for (engine::AudioPlayer3D* p : loops) {
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->is_playing());
    }
    m->enter_menu();
    s.frames(3);
    for (engine::AudioPlayer3D* p : loops) EXPECT_FALSE(p->is_playing());
    EXPECT_FALSE(w->running);
}

TEST_F(LiveWiresTest, LiveWaterShocksOnlyASurvivorInIt) {
    m->day->set_day(4, 0.2);
    const Vector3 end = west_end();
    const double h0 = m->survival->health;
    m->player->stamina = 100.0f;
    // The cable points along -x, so this spot is 4 m beyond its end and 0.6 m inside the zone,
    // whose edge the next test finds at 4.6 m.
    step(1.0, end + Vector3(-4.0f, 0.0f, 0.0f));
    EXPECT_NEAR(m->survival->health, h0 - 14.0, 0.8) << "about 14 health a second";
    EXPECT_NEAR(m->player->stamina, 78.0f, 1.2f) << "and 22 stamina";
    EXPECT_EQ(m->hud->last_toast, "ZAP! The water here is live: get away from the sparks!");

    struct Case {
        int state;
        int climb_phase;
        bool shocked;
    };
    const Case cases[] = {{Player::LAND, 0, false}, {Player::RAFT, 0, false}, {Player::CLIMB, 1, false},
                          {Player::CLIMB, 0, true}, {Player::WADE, 0, true},  {Player::DIVE, 0, true}};
    for (const Case& c : cases) {
        m->player->climb.phase = c.climb_phase;
        // Health is read afresh for each case because earlier cases have already lowered it. Four
        // steps of 0.05 s cost a shocked survivor about 2.8 health.
        const double before = m->survival->health;
        step(0.2, end, c.state);
        EXPECT_EQ(m->survival->health < before, c.shocked) << c.state << " phase " << c.climb_phase;
    }
}

TEST_F(LiveWiresTest, AtTheZonesEdgeOnlyAWarningOnceUntilFarAway) {
    m->day->set_day(4, 0.2);
    const Vector3 end = west_end();
    const double h0 = m->survival->health;
    m->hud->last_toast.clear();
    step(0.5, end + Vector3(-4.6f, 0.0f, 0.0f));
    EXPECT_DOUBLE_EQ(m->survival->health, h0) << "at exactly the radius: no shock";
    EXPECT_EQ(m->hud->last_toast, "Sparks on the water ahead: that cable is live, keep clear");
    m->hud->last_toast.clear();
    // At 9 m he is 4.4 m past the edge, too near to re-arm the warning; at 17 m he is 12.4 m past
    // it, and coming back warns again.
    step(0.5, end + Vector3(-9.0f, 0.0f, 0.0f));
    step(0.5, end + Vector3(-5.0f, 0.0f, 0.0f));
    EXPECT_EQ(m->hud->last_toast, "") << "warned once";
    step(0.5, end + Vector3(-17.0f, 0.0f, 0.0f));
    step(0.5, end + Vector3(-5.0f, 0.0f, 0.0f));
    EXPECT_EQ(m->hud->last_toast, "Sparks on the water ahead: that cable is live, keep clear") << "re-armed beyond 12 m";
}

TEST_F(LiveWiresTest, SwitchingOffDrainsFuelOnceAndStaysOffAfterContinuing) {
    // Before the storm there is nothing to switch off, so the call gives its message and no fuel.
    EXPECT_EQ(w->switch_off(), "The generator is cold and silent");
    EXPECT_EQ(m->survival->count("fuel"), 0);
    m->day->set_day(4, 0.2);
    w->update(0.05);
    ASSERT_TRUE(w->running);
    const KindHooks* h = kind_hooks("generator");
    ASSERT_TRUE(h && h->offer && h->act);
    EXPECT_EQ(h->offer(*m, *w->gen.get(), *m->player), "SWITCH OFF");
    EXPECT_EQ(h->act(*m, *w->gen.get(), "SWITCH OFF"), "Generator off: the cables are dead   +2 Fuel");
    EXPECT_EQ(m->survival->count("fuel"), 2);
    EXPECT_EQ(h->offer(*m, *w->gen.get(), *m->player), "");
    w->update(0.05);
    EXPECT_FALSE(w->running);

    const engine::Variant saved = w->save_state();
    // The reset clears the flag first, so the check after restore proves that the saved state
    // brings it back.
    w->reset();
    EXPECT_FALSE(w->switched_off);
    w->restore(saved);
    w->update(0.05);
    EXPECT_FALSE(w->running) << "off for the rest of the run";
    w->forced = true;
    EXPECT_FALSE(w->live_test()) << "not even for a scripted run";
}

TEST_F(LiveWiresTest, AFullBagGainsNoFuel) {
    m->day->set_day(4, 0.2);
    w->update(0.05);
    Survival& bag = *m->survival;
    bag.bag.clear();
    // The axe fills the single slot, so the fuel finds no room and the message leaves out its "+2
    // Fuel" ending.
    bag.slots = 1;
    bag.bag = {{"axe", 1, 12}};
    EXPECT_EQ(w->switch_off(), "Generator off: the cables are dead");
}

TEST_F(LiveWiresTest, TheHangingCableFollowsTheRisingWater) {
    // Reads the mesh again on each call, since an update may have reshaped it, and returns its
    // lowest vertex, expected 0.6 m under the water level.
    auto lowest = [&] {
        float y = 1e9f;
        for (const Vector3& p : w->cables[0].mesh.get()->mesh->surface_get_arrays(0).positions) y = std::min(y, p.y);
        return y;
    };
    const double l0 = m->day->level;
    EXPECT_NEAR(lowest(), l0 - 0.6, 0.05);
    m->day->level = l0 + 1.5;
    w->update(0.05);
    EXPECT_NEAR(lowest(), l0 + 1.5 - 0.6, 0.05);
    EXPECT_NEAR(west_end().y, m->day->surface(), 1e-4);
}

}  // namespace
}  // namespace game
