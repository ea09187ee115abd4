#include <gtest/gtest.h>

#include "engine/render/light_3d.h"
#include "engine/render/surface_tool.h"
#include "game/frame/lifecycle_rules.h"
#include "game/frame/run_scene_test_util.h"
#include "game/survivor/main_player_world.h"
#include "game/threats/heli_model.h"
#include "game/threats/threats.h"

namespace game {
namespace {

using test::RunScene;

class RescueFlightTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.new_run();
        m = s.m;
        th = m->threats;
        ASSERT_NE(th, nullptr);
    }
    // A landing zone of 20 x 20 m around the survivor's feet, 30 m up like the town's tower.
    void lz_under_survivor() {
        m->player->teleport(m->player->get_global_position() + engine::Vector3(0.0f, 17.0f, 0.0f));
        m->player->velocity = engine::Vector3(0.0f);
        const engine::Vector3 p = m->player->get_global_position();
        th->lz.x = p.x - 10.0f;
        th->lz.z = p.z - 10.0f;
        th->lz.w = th->lz.d = 20.0f;
        th->lz.h = p.y;
        th->lz.center = {p.x + 3.0f, p.y + 0.12f, p.z};
        th->lz.set = true;
    }
    // Frames of 0.1 s with the survivor kept standing on the pad (the last day's flood would
    // float a survivor off this bare test roof).
    void run_on_pad(double seconds) {
        for (double t = 0.0; t < seconds - 1e-9; t += 0.1) {
            stand_on_pad();
            s.frame(0.1);
        }
        stand_on_pad();
    }
    void stand_on_pad() {
        m->player->teleport({th->lz.x + 4.0f, th->lz.h, th->lz.z + 4.0f});
        m->player->velocity = engine::Vector3(0.0f);
    }
    // The last day just before the helicopter comes, then frames until it has.
    void heli_comes() {
        m->day->set_day(7, Threats::HELI_AT + 0.001);
        s.frame();
        ASSERT_TRUE(th->heli) << "no helicopter at " << Threats::HELI_AT << " of the last day";
    }
    RunScene s;
    Main* m = nullptr;
    Threats* th = nullptr;
};

TEST_F(RescueFlightTest, TheFlareNeedsAFlareTheHelicopterCirclingAndTheLandingZone) {
    lz_under_survivor();
    m->survival->bag.clear();
    EXPECT_EQ(th->fire_flare(), "You have no signal flare");
    m->survival->add("flare", 1);
    EXPECT_EQ(th->fire_flare(), "Save it \u2014 fire it when the helicopter is overhead");
    heli_comes();
    EXPECT_EQ(th->heli_state, "circle");
    EXPECT_EQ(m->hud->last_banner, "RESCUE HELICOPTER");

    const LandingZone on = th->lz;
    th->lz.x += 100.0f;  // the survivor is off the pad now
    EXPECT_FALSE(th->can_fire_flare());
    EXPECT_EQ(th->fire_flare(), "Get to the landing zone on the tower roof first \u2014 save the flare");
    EXPECT_EQ(m->survival->count("flare"), 1);  // kept

    th->lz = on;
    EXPECT_EQ(th->can_fire_flare(), m->player->state == Player::LAND);
    EXPECT_EQ(th->fire_flare(), "Flare away!");
    EXPECT_EQ(m->survival->count("flare"), 0);
    EXPECT_EQ(th->heli_state, "approach");
    ASSERT_TRUE(th->flare_node);
    EXPECT_EQ(th->flare_node->get_child(0)->get_name(), "FlareLight");
}

TEST_F(RescueFlightTest, OnLandingZoneIsInsideTheRectangleAndWithinAMetreOfTheRoof) {
    LandingZone lz;
    EXPECT_FALSE(point_on_lz(lz, {0.0f, 0.0f, 0.0f}));  // no landing zone at all
    lz = {59.0f, -10.0f, 20.0f, 20.0f, 30.05f, {69.0f, 30.17f, 0.0f}, true};
    struct Case {
        engine::Vector3 p;
        bool on;
    } cases[] = {{{64.0f, 30.15f, -6.0f}, true}, {{64.0f, 31.0f, -6.0f}, true},  {{64.0f, 31.1f, -6.0f}, false},
                 {{58.9f, 30.1f, 0.0f}, false},  {{79.0f, 29.2f, 10.0f}, true},  {{64.0f, 29.0f, -6.0f}, false}};
    for (const Case& c : cases) EXPECT_EQ(point_on_lz(lz, c.p), c.on) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST_F(RescueFlightTest, WithoutAFlareTheHelicopterLeavesAfterItsWindowAndTheRunIsLost) {
    lz_under_survivor();
    m->survival->bag.clear();
    heli_comes();
    s.run_for(89.9, 0.1);
    EXPECT_EQ(th->heli_state, "circle");
    s.run_for(0.3, 0.1);
    EXPECT_EQ(th->heli_state, "leave");
    EXPECT_EQ(m->hud->last_banner, "THE HELICOPTER IS LEAVING");
    EXPECT_LT(m->run_over_t, 0.0);
    s.run_for(8.2, 0.1);
    EXPECT_FALSE(th->heli);
    EXPECT_EQ(m->run_result, HELI_LEFT);
    EXPECT_GE(m->run_over_t, 0.0);  // no revive offer for this end
    EXPECT_EQ(m->last_summary.days, 6);
}

TEST_F(RescueFlightTest, WaitingOnThePadWithAFlareEarnsOneMorePassOnce) {
    lz_under_survivor();
    m->survival->bag.clear();
    m->survival->add("flare", 1);
    heli_comes();
    run_on_pad(90.2);
    EXPECT_TRUE(th->heli_returned);
    EXPECT_EQ(th->heli_state, "circle");
    EXPECT_NEAR(th->heli_t, 60.0 + 0.1, 0.15);
    EXPECT_EQ(m->hud->last_banner, "ONE MORE PASS");
    run_on_pad(30.0);
    EXPECT_EQ(th->heli_state, "leave");  // the pass is granted once
}

TEST_F(RescueFlightTest, AFlareFromThePadBringsItDownAndClimbingTheLadderWinsTheRun) {
    lz_under_survivor();
    m->survival->bag.clear();
    m->survival->add("flare", 1);
    m->survival->add("plank", 3);
    heli_comes();
    run_on_pad(5.0);
    ASSERT_EQ(th->fire_flare(), "Flare away!");
    for (int i = 0; i < 600 && th->heli_state == "approach"; ++i) s.frame(0.1);
    ASSERT_EQ(th->heli_state, "hover");
    ASSERT_TRUE(th->rope);
    EXPECT_EQ(m->hud->last_banner, "THEY'VE SEEN YOU");
    EXPECT_EQ(th->rope->get_meta("kind", "").as_string(), "rope");
    EXPECT_NE(std::find_if(m->interactables.begin(), m->interactables.end(),
                           [&](const auto& n) { return n.get() == th->rope.get(); }),
              m->interactables.end());
    // The hoist hangs 9 m over the pad's centre.
    const engine::Vector3 hoist = th->heli->get_global_transform().xform(th->heli_hoist);
    EXPECT_NEAR(hoist.y - th->lz.center.y, 9.0, 0.6);

    // The end of the last day does not end the run while the helicopter hovers.
    m->_on_run_complete();
    EXPECT_LT(m->run_over_t, 0.0);
    run_on_pad(20.0);
    EXPECT_EQ(th->heli_state, "hover");  // the hover has no time limit

    // The survivor climbs: the rope is the nearest interaction once within its reach (standing;
    // this bare test roof has no floor to stand on of its own).
    m->player->teleport(th->lz.center + engine::Vector3(0.5f, 0.0f, 0.0f));
    m->player->state = Player::LAND;
    MainPlayerWorld world(*m);
    const InteractionChoice choice = world.best_interaction(*m->player);
    ASSERT_EQ(choice.action, "CLIMB ROPE");
    world.interact(choice.action, choice.node.get());
    EXPECT_TRUE(th->won);
    EXPECT_TRUE(m->player->frozen);
    EXPECT_EQ(m->run_result, "RESCUED");
    EXPECT_EQ(m->last_summary.days, 7);
    EXPECT_TRUE(m->last_summary.escaped);
    const int runs = m->meta.runs;
    th->board();  // a second climb does nothing
    EXPECT_EQ(m->meta.runs, runs);

    s.run_for(10.8, 0.1);
    EXPECT_TRUE(th->heli);  // it flies off with the survivor for 11 s
    s.run_for(0.4, 0.1);
    EXPECT_FALSE(th->heli);
    EXPECT_TRUE(m->hud->summary_on);  // 9 s after the rescue
}

TEST_F(RescueFlightTest, WithoutALandingZoneItCirclesTheOriginAndNoFlareCanBeFired) {
    th->lz = LandingZone{};
    m->survival->add("flare", 1);
    heli_comes();
    s.run_for(30.0, 0.1);
    const engine::Vector3 at = th->heli->get_global_position();
    EXPECT_NEAR(std::hypot(at.x, at.z), 55.0, 20.0);
    EXPECT_FALSE(th->can_fire_flare());
    EXPECT_EQ(th->fire_flare(), "Get to the landing zone on the tower roof first \u2014 save the flare");
}

TEST_F(RescueFlightTest, AReviveOfferFreezesTheHelicopterAndANewRunTakesItAway) {
    lz_under_survivor();
    heli_comes();
    s.run_for(3.0, 0.1);
    m->survival->hurt(1000.0, "STARVED");
    ASSERT_FALSE(m->revive_offer.empty());
    const engine::Vector3 at = th->heli->get_global_position();
    const double t = th->heli_t;
    s.run_for(2.0, 0.1);
    EXPECT_EQ(th->heli->get_global_position(), at);
    EXPECT_EQ(th->heli_t, t);
    m->revive_player();
    m->restart_run();
    s.frame();
    EXPECT_FALSE(th->heli);
    EXPECT_TRUE(th->heli_state.empty());
    EXPECT_FALSE(th->won);
}

TEST(HeliModelTest, StationsRefineAndEachBuildIsFresh) {
    EXPECT_EQ(HeliModel::stations().size(), 12u);
    EXPECT_EQ(HeliModel::_refine(HeliModel::stations(), 3).size(), 34u);
    // Refinement passes through the given stations.
    const auto fine = HeliModel::_refine(HeliModel::stations(), 3);
    for (size_t k = 0; k < HeliModel::stations().size(); ++k) {
        for (size_t c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(fine[k * 3][c], HeliModel::stations()[k][c]);
    }
    engine::SurfaceTool tool;
    HeliModel::_loft(tool, {{0.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}}, 20, 3.2f);
    EXPECT_EQ(tool.vertices().size(), 4u * 40u);  // two stations refine to four rings of 40 points
}

TEST_F(RescueFlightTest, EachHelicopterIsBuiltAfreshWithItsBlinkingLightsAndRotorBlur) {
    HeliParts a = HeliModel::build(*m);
    HeliParts b = HeliModel::build(*m);
    ASSERT_TRUE(a.node && b.node);
    EXPECT_NE(a.node.get(), b.node.get());
    EXPECT_NE(a.rotor, b.rotor);
    int nav = 0;
    for (engine::Node* c : a.node->get_children()) nav += dynamic_cast<engine::OmniLight3D*>(c) ? 1 : 0;
    EXPECT_EQ(nav, 3);  // the navigation lights are the only point lights under the root
    EXPECT_NE(a.rotor->find_child("RotorBlur", false), nullptr);
    EXPECT_NE(a.spot, nullptr);
    EXPECT_EQ(a.hoist, engine::Vector3(-1.95f, 0.06f, 0.4f));
}

}  // namespace
}  // namespace game
