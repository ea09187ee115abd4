#include "game/threats/world_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/core/json.h"
#include "engine/core/record.h"
#include "engine/scene/node_3d.h"
#include "game/frame/run_scene_test_util.h"
#include "game/scavenge/bridges.h"
#include "game/scavenge/structures.h"
#include "game/threats/threats.h"

namespace game {
namespace {

using engine::Vector3;

// A district holding one candidate building, "-25_30": a 10 m square roof 16 m up, with a crate on
// its roof and a plank bridge from its east edge to the roof beside it.
class CollapseTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.new_run();
        m = s.m;
        ev = m->events;
        m->threats->storm_at.clear();
        engine::Node3D* district = m->add_child(std::make_unique<engine::Node3D>("District"));
        bld = district->add_child(std::make_unique<engine::Node3D>("Bld_-25_30"));
        col = district->add_child(std::make_unique<engine::Node3D>("Col_-25_30"));
        NearRoof roof;
        roof.rect = {-25.0f, 30.0f, 10.0f, 10.0f};
        roof.h = 16.0f;
        m->near_roofs.push_back(roof);
        ev->_find_candidates(true);
        crate = m->add_child(std::make_unique<engine::Node3D>("Crate"));
        crate->set_global_position({-20.0f, 16.2f, 35.0f});
        m->all_props.emplace_back(crate);
        // A real plank bridge from the roof's east edge to a neighbour 2 m across.
        NearRoof east;
        east.rect = {-13.0f, 30.0f, 10.0f, 10.0f};
        east.h = 15.0f;
        m->near_roofs.push_back(east);
        m->_roofs_cache.clear();
        spot = bridge_spot(*m, {-16.0f, 16.0f, 34.0f}, std::numbers::pi_v<float> / 2.0f);
        ASSERT_TRUE(spot.valid);
        ASSERT_TRUE(place_bridge(*m, spot, true));
        bridge = m->bridges.back().get();
        ASSERT_NE(bridge, nullptr);
        plank_bridge = dynamic_cast<engine::Node3D*>(bridge->get_parent());
        m->player->teleport({-20.0f, 20.0f, 80.0f});  // 45 m south of the building
    }
    void run(double seconds, double dt = 0.1) {
        for (double t = 0.0; t < seconds - 1e-9; t += dt) ev->update(dt);
    }

    test::RunScene s;
    Main* m = nullptr;
    WorldEvents* ev = nullptr;
    engine::Node3D* bld = nullptr;
    engine::Node3D* col = nullptr;
    engine::Node3D* crate = nullptr;
    engine::Node3D* bridge = nullptr;
    engine::Node3D* plank_bridge = nullptr;
    BridgeSpot spot;
};

TEST_F(CollapseTest, OnDayFiveTheBuildingLeansShuddersFallsAndTakesItsRoofAndBridgeDown) {
    ASSERT_EQ(ev->collapse_key, "-25_30") << "the one candidate this town holds";
    ev->collapse_at = 0.3;
    m->day->set_day(5, 0.29);
    run(0.2);
    EXPECT_TRUE(ev->collapse_state.empty());
    m->day->set_day(5, 0.3);
    run(0.1);
    ASSERT_EQ(ev->collapse_state, "warn");
    EXPECT_EQ(m->hud->last_toast, "A deep groan from the building to the north: it's giving way!");
    EXPECT_NEAR(ev->drop, 16.0 + 0.1 - (DayCycle::level_for_day(5) - 3.0), 1e-6);
    ASSERT_EQ(ev->riders.size(), 1u) << "the crate on the roof";
    run(10.0);
    const float lean = std::abs(bld->get_transform().basis[1].x) + std::abs(bld->get_transform().basis[1].z);
    EXPECT_GT(lean, 0.005f) << "leaning in the warning";
    EXPECT_FALSE(ev->is_collapsed(-25.0f, 30.0f, 10.0f, 10.0f));
    run(10.0);
    ASSERT_EQ(ev->collapse_state, "fall");
    run(3.0);
    EXPECT_LT(crate->get_global_position().y, 16.0f) << "what stands on the roof goes down with it";
    EXPECT_FALSE(ev->is_collapsed(-25.0f, 30.0f, 10.0f, 10.0f)) << "not gone while it falls";
    run(3.1);
    EXPECT_EQ(ev->collapse_state, "done");
    EXPECT_TRUE(ev->is_collapsed(-25.0f, 30.0f, 10.0f, 10.0f));
    EXPECT_FALSE(ev->is_collapsed(-25.0f, 30.0f, 9.0f, 10.0f));
    const float roof_top = bld->get_transform().xform(Vector3(-20.0f, 16.0f, 35.0f)).y;
    EXPECT_NEAR(roof_top, 16.0 - ev->drop - 0.06, 0.2) << "sunk by its drop, the roof top about 3 m under the day's water";
    EXPECT_EQ(col->get_transform().origin, bld->get_transform().origin);
    EXPECT_TRUE(plank_bridge->is_queued_for_deletion()) << "the bridge at its edge went with it";
    EXPECT_EQ(m->hud->last_toast, "The water took your plank bridge");
    EXPECT_TRUE(m->bridges.empty()) << "nor does the run save keep it";
    EXPECT_FALSE(bridge_spot(*m, {-16.0f, 16.0f, 34.0f}, std::numbers::pi_v<float> / 2.0f).exists);
    EXPECT_EQ(ev->collapsed_changes, 1);

    ev->reset();
    EXPECT_TRUE(ev->collapse_state.empty());
    EXPECT_FALSE(ev->is_collapsed(-25.0f, 30.0f, 10.0f, 10.0f));
    EXPECT_EQ(bld->get_transform().origin, Vector3(0.0f)) << "standing again";
    EXPECT_EQ(crate->get_global_position(), Vector3(-20.0f, 16.2f, 35.0f)) << "the crate back where it stood";
}

TEST_F(CollapseTest, WhatDoesNotStartOrAdvanceACollapse) {
    ev->start_collapse("12_12");
    EXPECT_TRUE(ev->collapse_state.empty()) << "not a candidate";
    ev->collapse_at = 0.3;
    m->day->set_day(5, 0.4);
    m->day->surging = true;
    run(0.2);
    EXPECT_TRUE(ev->collapse_state.empty()) << "waits for the dawn surge";
    m->day->surging = false;
    m->day->paused = true;
    run(0.2);
    EXPECT_TRUE(ev->collapse_state.empty()) << "a paused clock starts nothing";
    m->day->paused = false;
    run(0.1);
    ASSERT_EQ(ev->collapse_state, "warn");
    m->day->paused = true;
    const double t = ev->collapse_t;
    run(5.0);
    EXPECT_DOUBLE_EQ(ev->collapse_t, t) << "nor moves one";
    m->day->paused = false;
    run(27.0);
    ASSERT_EQ(ev->collapse_state, "done");
    ev->collapse_state.clear();
    ev->start_collapse("-25_30");
    EXPECT_TRUE(ev->collapse_state.empty()) << "it came down already";
}

TEST_F(CollapseTest, AFarSurvivorHearsItButGetsNoToast) {
    m->player->teleport({-20.0f, 20.0f, 180.0f});
    m->hud->last_toast.clear();
    ev->start_collapse();
    EXPECT_EQ(ev->collapse_state, "warn");
    EXPECT_EQ(m->hud->last_toast, "");
}

TEST_F(CollapseTest, SaveAndContinuePutTheFallenBuildingBackDownWithoutLosingMore) {
    ev->start_collapse();
    run(26.5);
    ASSERT_EQ(ev->collapse_state, "done");
    const engine::Variant saved = ev->save_state();
    const engine::Dictionary& d = engine::var_dict(saved);
    EXPECT_EQ(engine::rec_string(d, "key"), "-25_30");
    const Vector3 down = bld->get_transform().origin;
    ev->reset();
    ev->restore(engine::parse_json(engine::to_json(saved)).value);
    EXPECT_EQ(ev->collapse_state, "done");
    EXPECT_TRUE(ev->is_collapsed(-25.0f, 30.0f, 10.0f, 10.0f));
    EXPECT_LT(glm::length(bld->get_transform().origin - down), 1e-3f);

    ev->reset();
    engine::Dictionary damaged;
    damaged.set("key", int64_t(7));
    damaged.set("down", std::string("-25_30"));
    ev->restore(engine::Variant(damaged));
    EXPECT_FALSE(ev->is_collapsed(-25.0f, 30.0f, 10.0f, 10.0f)) << "a damaged record brings nothing down";
    EXPECT_EQ(ev->collapse_key, "-25_30") << "and keeps this run's key";
}

TEST(CollapseWords, TheEightCompassWords) {
    const std::tuple<double, double, const char*> words[] = {
        {0, -1, "north"}, {1, -1, "north-east"}, {1, 0, "east"}, {1, 1, "south-east"},
        {0, 1, "south"},  {-1, 1, "south-west"}, {-1, 0, "west"}, {-1, -1, "north-west"},
    };
    for (const auto& [dx, dz, w] : words) EXPECT_EQ(WorldEvents::compass_word(dx, dz), w) << dx << " " << dz;
}

TEST_F(CollapseTest, FogThickensOnDaysSixAndSeven) {
    const std::tuple<int, double, double> targets[] = {
        {5, 0.1, 0.0}, {6, 0.1, 1.0}, {6, 0.5, 1.0}, {6, 0.72, 0.0}, {7, 0.05, 0.45}, {7, 0.3, 0.0},
    };
    for (const auto& [day, f, k] : targets) {
        m->day->set_day(day, f);
        EXPECT_NEAR(ev->fog_target(), k, 1e-9) << day << " " << f;
    }
    m->day->set_day(6, 0.01);
    ev->fog_k = 0.0;
    m->day->paused = true;  // it thickens under a paused clock too
    run(6.0);
    EXPECT_NEAR(ev->fog_k, 0.48, 1e-6);
    run(7.0);
    EXPECT_DOUBLE_EQ(ev->fog_k, 1.0);
    EXPECT_NEAR(m->day->fog_extra, 0.034, 1e-9);
}

TEST(CollapseTown, ATownWithoutCandidatesNeverCollapses) {
    test::RunScene s;
    s.new_run();
    WorldEvents* ev = s.m->events;
    ev->_find_candidates(true);
    ev->reset();
    EXPECT_TRUE(ev->collapse_key.empty());
    s.m->day->set_day(5, 0.9);
    ev->update(0.1);
    EXPECT_TRUE(ev->collapse_state.empty());
    EXPECT_FALSE(ev->is_collapsed(-25.0f, 30.0f, 10.0f, 10.0f));
}

}  // namespace
}  // namespace game
