#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "engine/core/record.h"
#include "engine/render/mesh_instance_3d.h"
#include "game/city/currents.h"
#include "game/frame/run_scene_test_util.h"
#include "game/frame/shading_values.h"
#include "game/frame/view_settings.h"
#include "game/services/gpu_guard.h"
#include "game/services/perf_governor.h"
#include "game/services/settings_record.h"
#include "game/services/quality.h"

namespace game {
namespace {

using test::RunScene;

constexpr int MAX_STEPS = engine::SceneTree::MAX_PHYSICS_STEPS;

class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override { s.new_run(); }
    RunScene s;
};

TEST_F(FrameLoop, ADawnSurgeShakesTheViewAndPulsesTwice) {
    Main& m = *s.m;
    const int before = s.haptics->pulses;
    std::vector<double> strengths;
    m.day->set_day(2, 0.99);
    m.day->t = DayCycle::DAY_LENGTH - 0.01;  // dawn of day 3 on the next frame
    m.boon_day = 2;  // tonight's boon was offered already: the pick would pause the game
    double max_shake = 0.0;
    for (int i = 0; i < 12 * 20; ++i) {
        const int p = s.haptics->pulses;
        s.frame(0.05);
        if (s.haptics->pulses != p) strengths.push_back(s.haptics->last_strength);
        max_shake = std::max(max_shake, m.rig->shake);
        m.rig->shake = 0.0;
    }
    EXPECT_EQ(s.haptics->pulses - before, 2);
    EXPECT_EQ(strengths, (std::vector<double>{0.7, 1.0}));
    EXPECT_EQ(s.haptics->last_kind, "surge");
    EXPECT_GT(max_shake, 0.3);  // 0.55 at the peak, less the rig's own decay within the frame
    EXPECT_EQ(m._surge_buzz, 0);  // re-armed once the surge is over
}

TEST_F(FrameLoop, TheFinalSurgeNeitherShakesNorVibrates) {
    Main& m = *s.m;
    m.day->set_day(7, 0.2);
    m.day->final_t = 7.0;
    const int before = s.haptics->pulses;
    m._update_surge_front();
    m._surge_feel();
    EXPECT_NEAR(m.surge_front_sent.x, -60.0f, 1e-4);
    EXPECT_NEAR(m.surge_front_sent.y, 1.0f, 1e-6);
    EXPECT_EQ(m.rig->shake, 0.0);
    EXPECT_EQ(s.haptics->pulses, before);
}

TEST_F(FrameLoop, FarDebrisMovesOneFrameInFourByFourFramesOfDrift) {
    Main& m = *s.m;
    auto* far = m.add_child(std::make_unique<engine::Node3D>("FarPiece"));
    far->set_global_position(m.rig->camera->get_global_position() + engine::Vector3(50.0f, 0.0f, 0.0f));
    far->set_meta("drift", engine::Vector3(0.0f, 0.0f, 0.6f));
    auto* near = m.add_child(std::make_unique<engine::Node3D>("NearPiece"));
    near->set_global_position(m.rig->camera->get_global_position() + engine::Vector3(5.0f, 0.0f, 0.0f));
    near->set_meta("drift", engine::Vector3(0.0f, 0.0f, 0.6f));
    m.debris = {far, near};
    int far_moves = 0;
    float far_z = far->get_global_position().z;
    const float near_z0 = near->get_global_position().z;
    float near_want = 0.0f;
    for (int i = 0; i < 8; ++i) {
        // The drift plus half the street current there.
        const float far_step = float((0.6 + 0.5 * current_at(m, far->get_global_position()).z) * 0.4);
        near_want += float((0.6 + 0.5 * current_at(m, near->get_global_position()).z) * 0.1);
        s.frame(0.1);
        const float z = far->get_global_position().z;
        if (z != far_z) {
            ++far_moves;
            EXPECT_NEAR(z - far_z, far_step, 1e-4);  // four frames' worth
            far_z = z;
        }
    }
    EXPECT_EQ(far_moves, 2);
    EXPECT_NEAR(near->get_global_position().z - near_z0, near_want, 1e-4);
    // Afloat: on the surface with its bob.
    EXPECT_NEAR(near->get_global_position().y, m.day->surface(), 0.3);
}

TEST_F(FrameLoop, AWaypointIsClearedWithAToastWhenReached) {
    Main& m = *s.m;
    const engine::Vector3 at = m.player->get_global_position();
    // The map puts the point on the roof or the water under it; the reach check takes it as set.
    const auto mark = [&m](const engine::Vector3& p, const std::string& name) {
        m.set_waypoint(p, name);
        m.waypoint = p;
    };
    mark(at + engine::Vector3(4.0f, 0.0f, 0.0f), "Pharmacy");
    s.frame();
    EXPECT_TRUE(m.waypoint_set);
    mark(at + engine::Vector3(2.0f, -3.9f, 2.0f), "Pharmacy");
    s.frame();
    EXPECT_FALSE(m.waypoint_set);
    EXPECT_EQ(m.hud->last_toast, "Reached Pharmacy");
    mark(at, "");
    s.frame();
    EXPECT_EQ(m.hud->last_toast, "Waypoint reached");
}

TEST_F(FrameLoop, TheRunClockCountsLivePlayOnly) {
    Main& m = *s.m;
    s.run_for(1.0);
    EXPECT_NEAR(m.run_clock, 1.0, 1e-6);
    m.enter_menu();
    s.run_for(1.0);
    EXPECT_NEAR(m.run_clock, 1.0, 1e-6);
}

// A 0.5 s hitch: the physics takes its 8 steps (0.133 s) and drops the rest, and the day clock and
// the needs move on as far as the body did, as eight smooth frames would have.
TEST_F(FrameLoop, AHitchMovesTheDayAndTheNeedsOnlyAsFarAsTheBody) {
    Main& m = *s.m;
    Survival& sv = *m.survival;
    const auto state = [&] { return std::array<double, 3>{m.day->t, sv.hunger, sv.thirst}; };
    const std::array<double, 3> a = state();
    s.frame(0.5);
    const std::array<double, 3> b = state();
    s.frames(MAX_STEPS);
    const std::array<double, 3> c = state();
    EXPECT_NEAR(b[0] - a[0], m.day->speed * MAX_STEPS / 60.0, 1e-9);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(b[i] - a[i], c[i] - b[i], 1e-9) << i;
    EXPECT_LT(b[1], a[1]);  // the needs did fall
}

TEST_F(FrameLoop, TheSurvivorsWaterHeightFollowsTheSurface) {
    Main& m = *s.m;
    m.day->wave = 1.5;  // a storm wave lifts the whole surface
    s.frame();
    EXPECT_NEAR(m.player->water_y, m.day->surface(), 2.0 * m.day->swell + 1e-4);
    EXPECT_NEAR(m.day->surface(), m.day->level + 1.5, 1e-9);
}

class QualityApply : public ::testing::Test {
protected:
    void SetUp() override { Quality::current = Quality::HIGH; }
    void TearDown() override {
        Quality::current = Quality::HIGH;
        view_settings() = ViewSettings::for_preset(Quality::HIGH, false);
    }
    RunScene s;
};

TEST_F(QualityApply, LowSwitchesTheDetailOffAndTheGovernorFollowsTheNewPreset) {
    Main& m = *s.m;
    auto* far_root = m.add_child(std::make_unique<engine::Node3D>("FarProps"));
    far_root->add_to_group("far_props");
    auto* far_mesh = far_root->add_child(std::make_unique<engine::MeshInstance3D>());
    auto* small = m.add_child(std::make_unique<engine::MeshInstance3D>());
    small->add_to_group("small_mesh");
    small->set_meta("range_k", 1.6);
    int world_calls = 0;
    int current_seen = -1;
    Main::register_routine(MainRoutine::ApplyQualityWorld, [&](Main&, double) {
        ++world_calls;
        current_seen = Quality::current;  // the world is dressed before the preset counts as in force
    });

    m.apply_quality(Quality::LOW);
    EXPECT_EQ(Quality::current, Quality::LOW);
    EXPECT_FLOAT_EQ(m.perf->ceiling, Quality::PRESETS[Quality::LOW].render_scale);
    EXPECT_EQ(world_calls, 1);
    EXPECT_EQ(current_seen, Quality::HIGH);
    const ViewSettings& v = view_settings();
    EXPECT_TRUE(v.low);
    EXPECT_FALSE(v.shadows);
    EXPECT_FLOAT_EQ(far_mesh->visibility_range.end, 35.0f);
    EXPECT_FLOAT_EQ(small->visibility_range.end, 35.0f * 1.6f);
    const ShadingValues shading(engine::shader_globals());
    EXPECT_FLOAT_EQ(shading.get_float(ShadingValue::GfxDetail), 0.0f);
    EXPECT_FLOAT_EQ(shading.get_float(ShadingValue::PropFadeEnd), 35.0f);
    EXPECT_EQ(s.key("quality"), std::to_string(Quality::LOW));

    m.apply_quality(Quality::HIGH);
    EXPECT_FLOAT_EQ(m.perf->ceiling, 1.0f);
    EXPECT_FLOAT_EQ(shading.get_float(ShadingValue::GfxDetail), 1.0f);
    EXPECT_TRUE(view_settings().shadows);
    EXPECT_EQ(view_settings().msaa, Quality::PRESETS[Quality::HIGH].msaa);
}

// A launch on automatic quality that plays at LOW and is killed in the foreground: the guard steps
// down from LOW (to the safe renderer), never up to MEDIUM.
TEST_F(QualityApply, TheGuardStepsDownFromThePresetInUse) {
    s.env.set("BF_GPU_GUARD", "1");
    GpuGuard::reset_for_tests();
    SettingsRecord launch;  // quality automatic
    GpuGuard::boot(launch, {});
    s.m->apply_quality(Quality::LOW);
    EXPECT_EQ(engine::rec_int(GpuGuard::state, "q", -1), Quality::LOW);

    GpuGuard::reset_for_tests();
    SettingsRecord next;
    GpuGuard::boot(next, {});
    EXPECT_TRUE(GpuGuard::crashed_last);
    EXPECT_EQ(next.quality, -1);
    EXPECT_EQ(GpuGuard::notice, GpuGuard::NOTICE_SAFE);
    EXPECT_TRUE(GpuGuard::safe_enabled());
    GpuGuard::reset_for_tests();
}

TEST_F(QualityApply, RenderliteDrawsHighWithoutSunShadowsOrMultisampling) {
    s.env.set("RENDERLITE", "1");
    s.m->apply_quality(Quality::HIGH);
    const ViewSettings& v = view_settings();
    EXPECT_FALSE(v.shadows);
    EXPECT_EQ(v.msaa, 0);
    EXPECT_TRUE(v.glow);
    EXPECT_FLOAT_EQ(v.prop_range, 70.0f);
    EXPECT_FALSE(v.low);
}

}  // namespace
}  // namespace game
