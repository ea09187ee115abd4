/*
 * Checks the weather half of the threats: a seeded schedule and the storm strength on a bare
 * object, then storms, squalls, lightning, rain and saving inside a whole headless run. The run
 * tests share a fixture that starts a game and overwrites the rolled schedule with fixed days, so
 * each one sets the day clock just short of or on a known moment, advances frames and reads what
 * the weather did to the day, the HUD and the structures. Damage is observed through the two storm
 * hooks, either replaced by recording lambdas or installed by the camp's own update.
 */
#include "game/threats/threats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/node_3d.h"
#include "game/frame/run_save.h"
#include "game/frame/run_scene_test_util.h"
#include "game/scavenge/bridges.h"
#include "game/scavenge/structures.h"

namespace game {
namespace {

// Only roll_schedule and the generator are exercised, so no scene is needed. 300 seeds stand in
// for the spread of draws, and bounds are inclusive because a draw may land on its edge.
TEST(ThreatsSchedule, EveryRunHasThreeStormsAndDrySpellsKeptClearOfThem) {
    Threats th;
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        th.rng.seed(seed);
        th.roll_schedule();
        ASSERT_EQ(th.storm_at.size(), 3u) << seed;
        EXPECT_GE(th.storm_at.at(3), 0.25);
        EXPECT_LE(th.storm_at.at(3), 0.45);
        EXPECT_GE(th.storm_at.at(4), 0.2);
        EXPECT_LE(th.storm_at.at(4), 0.4);
        // With days 3 and 4 present and three entries in all, the third must be day 5 or 6; at()
        // throws if neither is there.
        const int64_t late = th.storm_at.contains(5) ? 5 : 6;
        EXPECT_NE(th.storm_at.contains(5), th.storm_at.contains(6)) << "one squall, on day 5 or 6";
        EXPECT_GE(th.storm_at.at(late), 0.3);
        EXPECT_LE(th.storm_at.at(late), 0.5);
        for (const int64_t d : {1, 2, 7}) EXPECT_FALSE(th.storm_at.contains(d));

        ASSERT_EQ(th.dry_at.size(), 6u);
        for (const auto& [d, span] : th.dry_at) {
            // Spans are stored as day fractions, so the 50 to 80 s limits hold only after scaling
            // by the day length; the 1e-9 absorbs the rounding of that round trip.
            const double len = (span[1] - span[0]) * DayCycle::DAY_LENGTH;
            EXPECT_GE(len, 50.0 - 1e-9);
            EXPECT_LE(len, 80.0 + 1e-9);
            EXPECT_GE(span[0], 0.12);
            EXPECT_LE(span[0], 0.6);
            // A start can still lie within 0.35 of the storm only where the clamp stopped it. A
            // storm at 0.45 asks for 0.81 and gets 0.6, a gap of 0.15; one at 0.2 gets 0.56 and
            // skips this branch.
            if (auto s = th.storm_at.find(d); s != th.storm_at.end() && std::abs(s->second - span[0]) < 0.35) {
                EXPECT_DOUBLE_EQ(span[0], std::clamp(s->second + 0.36, 0.12, 0.6)) << "a start near the storm is moved after it";
            }
        }
        // No count is asserted here: the limits apply to whichever nights were rolled clear.
        for (const auto& [d, span] : th.night_clear) {
            EXPECT_GE(d, 1);
            EXPECT_LE(d, 6);
            EXPECT_GE(span[0], 0.81);
            EXPECT_LE(span[0], 0.86);
            EXPECT_GE(span[1] - span[0], 0.07);
            EXPECT_LE(span[1] - span[0], 0.11);
        }
    }
}

TEST(ThreatsSchedule, StormStrengthIsATrapezoid) {
    Threats th;
    // Length, time and expected strength. With 6 s ramps, 3 s in gives 3 / 6 = 0.5, and 77 s of 80
    // or 42 s of 45 leaves 3 s, again 0.5. The squall row shows that the way out is measured from
    // storm_len, not from the constant.
    const std::tuple<double, double, double> cases[] = {
        {Threats::STORM_LEN, -1.0, 0.0}, {Threats::STORM_LEN, 0.0, 0.0}, {Threats::STORM_LEN, 3.0, 0.5},
        {Threats::STORM_LEN, 40.0, 1.0}, {Threats::STORM_LEN, 77.0, 0.5}, {Threats::SQUALL_LEN, 42.0, 0.5},
    };
    for (const auto& [len, t, k] : cases) {
        th.storm_len = len;
        th.storm_t = t;
        EXPECT_NEAR(th._storm_k(), k, 1e-9) << len << " " << t;
    }
}

class ThreatsRun : public ::testing::Test {
protected:
    void SetUp() override {
        s.new_run();
        th = s.m->threats;
        // Seeding has to follow the node's entry into the tree, which seeds from the clock; after
        // it the draws repeat from one test run to the next.
        th->rng.seed(5);
        th->storm_at = {{3, 0.3}, {4, 0.3}, {5, 0.3}};
        th->dry_at.clear();
        th->night_clear.clear();
    }
    // Puts the day clock at `day`, fraction `f`.
    void at(int day, double f) { s.m->day->set_day(day, f); }
    engine::Node3D* structure(const std::string& kind, engine::Vector3 p, bool lit = false) {
        auto n = std::make_unique<engine::Node3D>(kind);
        n->set_meta("kind", kind);
        n->set_meta("lit", lit);
        engine::Node3D* node = s.m->add_child(std::move(n));
        node->set_global_position(p);
        s.m->structures.emplace_back(node);
        return node;
    }

    test::RunScene s;
    Threats* th = nullptr;
};

TEST_F(ThreatsRun, AStormComesOnItsFractionAndAFullOnePutsOutUnshelteredFires) {
    std::vector<engine::Node3D*> put_out, torn;
    // Records only fires going out, and writes the state back to the meta so that a pit put out
    // also reads as unlit afterwards.
    th->set_fire = [&](engine::Node3D* pit, bool lit) {
        if (!lit) put_out.push_back(pit);
        pit->set_meta("lit", lit);
    };
    th->flood_structure = [&](engine::Node3D* n) { torn.push_back(n); };
    // The lean-to stands 3 m from the second pit, inside the 4.5 m shelter radius, and 23 m from
    // the first. The third pit is already unlit and must not be reported.
    engine::Node3D* open_pit = structure("firepit", {0, 13, 0}, true);
    engine::Node3D* sheltered = structure("firepit", {20, 13, 0}, true);
    structure("lean_to", {23, 13, 0});
    structure("firepit", {40, 13, 0}, false);
    // Eight bridges make a mixed result likely: at a 0.4 chance each, none torn has odds of about
    // 1.7% and all torn under 0.1%. The fixed seed settles it.
    for (int i = 0; i < 8; ++i) structure("bridge", {float(60 + i), 13, 0});

    at(3, 0.299);
    s.run_for(0.1, 0.05);
    EXPECT_LT(th->storm_t, 0.0);
    s.run_for(1.0, 0.05);
    ASSERT_GE(th->storm_t, 0.0) << "the storm started at its day fraction";
    EXPECT_EQ(s.m->hud->last_banner, "STORM");
    EXPECT_DOUBLE_EQ(th->storm_len, Threats::STORM_LEN);
    s.run_for(45.0, 0.1);
    EXPECT_TRUE(th->storm_hit);
    EXPECT_NEAR(s.m->day->storm, 1.0, 1e-9);
    EXPECT_EQ(put_out, std::vector<engine::Node3D*>{open_pit});
    EXPECT_TRUE(sheltered->get_meta("lit", false).as_bool()) << "a lean-to within 4.5 m keeps it alight";
    EXPECT_FALSE(torn.empty());
    EXPECT_LT(torn.size(), 8u);
    // rfind from position 0 matches only at the start, so this is a prefix test and the toast may
    // go on after it.
    EXPECT_EQ(s.m->hud->last_toast.rfind("Storm: the rain put out your fire, a plank bridge was torn away", 0), 0u)
        << s.m->hud->last_toast;
    s.run_for(40.0, 0.1);
    EXPECT_LT(th->storm_t, 0.0) << "over after 80 s";
    EXPECT_DOUBLE_EQ(s.m->day->storm, 0.0);
    EXPECT_DOUBLE_EQ(s.m->day->swell, 0.06);
}

// The same storm over real plank bridges, with the camp's own hooks: some of eight bridges between
// two long roofs are torn away whole (planks, rails and collider) and leave their places free to
// bridge again; the rest stand.
TEST_F(ThreatsRun, AFullStormTearsRealPlankBridgesAwayWhole) {
    // The roofs span x 50 to 60 and 62 to 72 at the same height, leaving a 2 m gap. The spots are
    // asked for 1 m in from the west roof's edge, 5 m apart along z from 2.5 to 37.5. The roof
    // cache is cleared so that a list built before these two were added is not reused.
    Main& m = *s.m;
    NearRoof west, east;
    west.rect = {50.0f, 0.0f, 10.0f, 40.0f};
    west.h = 13.0f;
    east.rect = {62.0f, 0.0f, 10.0f, 40.0f};
    east.h = 13.0f;
    m.near_roofs.push_back(west);
    m.near_roofs.push_back(east);
    m._roofs_cache.clear();
    std::vector<BridgeSpot> spots;
    std::vector<engine::NodeRef<engine::Node>> holders;
    for (int i = 0; i < 8; ++i) {
        const BridgeSpot spot = bridge_spot(m, {59.0f, 13.0f, 2.5f + 5.0f * float(i)}, std::numbers::pi_v<float> / 2.0f);
        ASSERT_TRUE(spot.valid) << i;
        ASSERT_TRUE(place_bridge(m, spot, true)) << i;
        spots.push_back(spot);
        holders.emplace_back(m.bridges.back().get()->get_parent());
    }
    // Emptied first, so the assertion below proves that this update installs the hook and not that
    // an earlier one was left over.
    th->set_fire = nullptr;
    th->flood_structure = nullptr;
    _update_structures(m, 0.0);  // the camp hands the storm its fire and flood routines
    ASSERT_TRUE(th->flood_structure);

    at(3, 0.299);
    s.run_for(46.0, 0.1);
    ASSERT_TRUE(th->storm_hit);
    const size_t left = m.bridges.size();
    EXPECT_GT(left, 0u);
    EXPECT_LT(left, 8u);
    EXPECT_EQ(m.hud->last_toast.rfind("Storm: a plank bridge was torn away", 0), 0u) << m.hud->last_toast;
    size_t gone = 0;
    for (size_t i = 0; i < 8; ++i) {
        // Asking for the same spot again tells whether a bridge still occupies it, independently
        // of the main node's bridge list.
        const bool torn = !bridge_spot(m, {59.0f, 13.0f, 2.5f + 5.0f * float(i)}, std::numbers::pi_v<float> / 2.0f).exists;
        gone += torn;
        // The tear came seconds ago, so a torn bridge's holder is freed by now (a raw pointer to
        // it would read freed memory); a kept one still hangs under the main node.
        const engine::Node* holder = holders[i].get();
        EXPECT_EQ(holder == nullptr, torn) << i;
        if (holder) {
            EXPECT_EQ(holder->get_parent(), &m) << i;
        }
    }
    EXPECT_EQ(gone, 8u - left);
    // Counts markers under the main node's own children, which would catch a holder dropped from
    // the bridge list but left in the scene.
    size_t standing = 0;
    for (int i = 0; i < m.get_child_count(); ++i) standing += m.get_child(i)->find_child("BridgeMarker", false) != nullptr;
    EXPECT_EQ(standing, left) << "no holder of a torn bridge is left in the tree";
}

TEST_F(ThreatsRun, ASquallBlowsButNeverPutsFiresOutAndStrikesOnlyInItsStrongMiddle) {
    int fires = 0;
    th->set_fire = [&](engine::Node3D*, bool) { ++fires; };
    structure("firepit", {0, 13, 0}, true);
    at(5, 0.3);
    s.run_for(0.2, 0.05);
    ASSERT_GE(th->storm_t, 0.0);
    EXPECT_EQ(s.m->hud->last_banner, "SQUALL");
    EXPECT_DOUBLE_EQ(th->storm_len, Threats::SQUALL_LEN);
    size_t strikes = 0;
    const std::string toast = s.m->hud->last_toast;
    while (th->storm_t >= 0.0) {
        // A longer queue after the frame means a strike. One that coincides with a thunder leaving
        // the queue goes uncounted, so the total is a lower bound.
        const size_t before = th->thunders.size();
        s.frame(0.05);
        if (th->thunders.size() > before) {
            ++strikes;
            EXPECT_GE(th->storm_t, 3.0) << "the first check comes 3 s in";
            // Slightly under 0.5 because one 0.05 s frame moves the strength by 0.05 / 6, about
            // 0.008, on the ramps.
            EXPECT_GT(th->_storm_k(), 0.49);
        }
    }
    EXPECT_GT(strikes, 2u);
    EXPECT_EQ(fires, 0);
    EXPECT_EQ(s.m->hud->last_toast.find("Storm:"), std::string::npos);
    // The farthest strike, at 3000 m, is heard after 3000 / 343 = 8.75 s, so 10 s empties the
    // queue whatever was left in it.
    s.run_for(10.0, 0.1);
    EXPECT_TRUE(th->thunders.empty()) << "thunder queued before the end is still heard";
}

TEST_F(ThreatsRun, StrikesQueueFlashesAndThunderAfterTheSoundsDelay) {
    at(2, 0.5);
    // 0.55 and 0.56 sit on either side of the switch from the distant roll to the close clap; 0
    // and 1 are the ends of the range, 3000 m (8.75 s, -11 dB) and 150 m (0.44 s, 0 dB).
    const std::pair<double, int> recordings[] = {{0.55, 1}, {0.56, 0}, {0.0, 1}, {1.0, 0}};
    for (const auto& [near, variant] : recordings) {
        th->strokes.clear();
        th->thunders.clear();
        th->strike(near);
        ASSERT_EQ(th->thunders.size(), 1u);
        EXPECT_EQ(th->thunders[0].variant, variant) << near;
        const double distance = 3000.0 + (150.0 - 3000.0) * near;
        EXPECT_NEAR(th->thunders[0].delay, distance / 343.0, 1e-9);
        EXPECT_NEAR(th->thunders[0].db, -11.0 + 11.0 * near, 1e-9);
        EXPECT_GE(th->strokes.size(), 2u);
        EXPECT_LE(th->strokes.size(), 4u);
        EXPECT_DOUBLE_EQ(th->strokes[0].brightness, 0.5 + 0.5 * near);
    }
    // One stroke due at once replaces the queued ones, so the flash read after the frame comes
    // from a known 0.8, with 0.1 allowed for decay.
    th->strokes = {{0.0, 0.8}};
    s.frame(0.02);
    EXPECT_GE(s.m->day->flash, 0.7) << "the flash reaches the day's light (it decays from there)";
    s.run_for(10.0, 0.1);
    EXPECT_TRUE(th->thunders.empty());
}

TEST_F(ThreatsRun, ABoltIsDrawnAheadOfTheCameraAndFlickersAway) {
    at(2, 0.5);
    engine::MeshInstance3D* held = th->_bolt(150.0, true);
    ASSERT_NE(held, nullptr) << "the survivor's camera is current";
    const engine::SurfaceArrays& a = held->mesh->surface_get_arrays(0);
    // The main bolt's 64 x 6 = 384 corners are four times a branch's 16 x 6 = 96, so the remainder
    // is zero for any number of branches; two of them give 576.
    EXPECT_EQ(a.positions.size() % 96, 0u) << "64 segments of the main bolt, 16 per branch, 6 corners each";
    EXPECT_GE(a.positions.size(), 64u * 6u);
    EXPECT_EQ(a.uvs.size(), a.positions.size());
    // Held by reference because the node frees itself during the run below; a raw pointer could
    // not be tested afterwards.
    const engine::NodeRef<engine::MeshInstance3D> flicker(th->_bolt(200.0));
    ASSERT_TRUE(flicker.get());
    s.run_for(0.6, 0.02);
    EXPECT_FALSE(flicker.get()) << "three flickers, then freed";
    EXPECT_NE(held->get_parent(), nullptr) << "a held bolt stays";
    held->queue_free();
}

TEST_F(ThreatsRun, RainEasesIntoDrySpellsAndEverythingHoldsUnderTheReviveOffer) {
    th->dry_at[2] = {0.4, 0.6};
    at(2, 0.41);
    th->rain_k = Threats::DRIZZLE;
    s.run_for(1.0, 0.1);
    // Rain moves at 1/6 per second, so 0.55 falls to about 0.383 in the first second and needs 3.3
    // s to reach zero, within the 4 s run in total.
    EXPECT_NEAR(th->rain_k, Threats::DRIZZLE - 1.0 / 6.0, 1e-6);
    s.run_for(3.0, 0.1);
    EXPECT_DOUBLE_EQ(th->rain_k, 0.0);
    EXPECT_TRUE(th->is_dry_spell());

    at(3, 0.31);
    s.run_for(10.0, 0.1);
    ASSERT_GE(th->storm_t, 0.0);
    const double t = th->storm_t, rain = th->rain_k;
    // A non-empty offer freezes the weather: storm time and rain must come out exactly equal, not
    // merely close.
    s.m->revive_offer = "YOU DROWNED";
    s.run_for(5.0, 0.1);
    EXPECT_DOUBLE_EQ(th->storm_t, t);
    EXPECT_DOUBLE_EQ(th->rain_k, rain);
    s.m->revive_offer.clear();
    s.run_for(1.0, 0.1);
    EXPECT_GT(th->storm_t, t) << "the storm goes on where it was";
    EXPECT_NE(th->wind_now(), engine::Vector3(0.0f));

    th->reset();  // a new run or the menu
    EXPECT_LT(th->storm_t, 0.0);
    EXPECT_DOUBLE_EQ(s.m->day->storm, 0.0);
    EXPECT_EQ(th->wind_now(), engine::Vector3(0.0f));
}

TEST_F(ThreatsRun, AContinuedRunStormsOnTheDaysItsSaveHad) {
    // Day 6 in place of the fixture's day 5 sets this schedule apart. The menu then rolls another
    // over it, so the exact match at the end can only come from the save, fractions unrounded.
    th->storm_at = {{3, 0.31}, {4, 0.22}, {6, 0.4}};
    const std::map<int64_t, double> saved = th->storm_at;
    at(2, 0.5);
    s.m->save_run();
    ASSERT_TRUE(RunSave::has_run_save());
    s.m->enter_menu();  // rolls a new schedule
    s.m->menu_continue();
    ASSERT_FALSE(s.m->in_menu);
    EXPECT_EQ(th->storm_at, saved);
}

}  // namespace
}  // namespace game
