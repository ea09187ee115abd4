/*
 * These tests pin down the atmosphere's numbers and what it shows and hides. The strobe and moon
 * curves are checked directly as static functions; the rest goes through the Sky fixture, where a
 * test sets the day, rain, wetness, indoor factor, sky energy or water flag, runs one feed from a
 * fixed camera, and reads back shader amounts and node visibility. The drain sounds need more: a
 * whole run scene with an offline mix and a real camera, driven through _update. State carries
 * over between feeds within a test, so the order of the steps matters.
 */
#include "game/city/atmosphere.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_attach.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh_instance_3d.h"
#include "game/city/environment_builder.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/run_scene_test_util.h"
#include "game/services/quality.h"
#include "game/survivor/camera_rig.h"
#include "game/threats/threats.h"

namespace game {
namespace {

using engine::Vector3;

// Gives -1 when the parameter is not held as a float, so a value that was not fed fails a check
// against 0 instead of passing as zero.
float param(const std::shared_ptr<engine::ShaderMaterial>& m, const char* name) {
    const auto* v = std::get_if<float>(&m->get_shader_parameter(name));
    return v ? *v : -1.0f;
}

// A main node with just the parts the feed reads. The day, the rig and the threats are hung before
// the atmosphere, which is built last with its main pointer already set. The main node owns them
// all, so `a` is only borrowed.
struct Sky : ::testing::Test {
    Main m;
    Atmosphere* a = nullptr;
    void SetUp() override {
        _build_environment(m);
        m.day = m.add_child(std::make_unique<DayCycle>());
        m.rig = m.add_child(std::make_unique<CameraRig>());
        m.threats = m.add_child(std::make_unique<Threats>());
        m.threats->main = &m;
        a = m.add_child(std::make_unique<Atmosphere>());
        a->main = &m;
        a->build();
        a->build_gulls();
    }
    // Passes the camera position in directly, so these tests need no current camera. Positions
    // that follow the camera are measured from (0, 14, 0).
    void feed() { a->_feed(0.016, {0.0f, 14.0f, 0.0f}); }
    // The rectangle runs from -11 to 11 in x and from -9 to 9 in z, so the roof is centred on the
    // origin and the fixed camera hangs 1 m over its middle.
    void spouts_off_the_camp() {
        NearRoof r;
        r.rect = {-11.0f, -9.0f, 22.0f, 18.0f};
        r.h = 13.0f;
        a->build_spouts({r});
    }
};

TEST(Strobes, DoubleFlashEverySixteenTenthsBrighterAtNight) {
    struct Row {
        double clock;
        bool on;
    } rows[] = {{0.0, true}, {0.079, true}, {0.08, false}, {0.2, false}, {0.21, true}, {0.279, true}, {0.28, false}, {1.5, false}, {1.6, true}, {3.22, true}};
    // The rows sit on both sides of each edge: the first flash is already over at 0.08, and at 0.2
    // the lamp is still dark. The last one wraps round twice: 3.22 - 2 x 1.6 leaves 0.02 s, inside
    // the first flash.
    for (const Row& r : rows) EXPECT_EQ(Atmosphere::strobe_on(r.clock, 0.0f), r.on) << r.clock;
    EXPECT_TRUE(Atmosphere::strobe_on(0.1, 1.55f));  // its own offset: 0.05 s into its cycle
    EXPECT_FALSE(Atmosphere::strobe_on(0.1, 0.0f));
    EXPECT_NEAR(Atmosphere::strobe_night(0.85f), 0.28f, 1e-5f);  // by day: 2.2 x 0.28
    // The two far ends: full strength under a dark sky, and still a quarter under one brighter
    // than day, so the lamps do not go out altogether.
    EXPECT_NEAR(Atmosphere::strobe_night(0.1f), 1.0f, 1e-5f);
    EXPECT_NEAR(Atmosphere::strobe_night(2.0f), 0.25f, 1e-5f);
}

TEST(Strobes, OnlyTallRoofsBetweenTwentyFiveAndNinetyMetresCarryOne) {
    Main m;
    Atmosphere a;
    a.main = &m;
    // Each of the first three roofs fails on one count alone. Their centres lie about 35, 20 and
    // 95 m from the origin, and only the nearest-but-one, at 35 m, is too low.
    std::vector<NearRoof> roofs;
    NearRoof low;  // near enough but 9 m high
    low.rect = {30.0f, 0.0f, 10.0f, 10.0f};
    low.h = 9.0f;
    NearRoof near;  // tall but 20 m out
    near.rect = {10.0f, 10.0f, 8.0f, 8.0f};
    near.h = 15.0f;
    NearRoof far;  // tall but 95 m out
    far.rect = {90.0f, 0.0f, 10.0f, 10.0f};
    far.h = 15.0f;
    roofs = {low, near, far};
    a.build_strobes(roofs);
    EXPECT_TRUE(a.strobes.empty());
    NearRoof good;  // centre (45, -35): 57 m out, the corner facing the origin is its north-west one
    good.rect = {40.0f, -40.0f, 10.0f, 10.0f};
    good.h = 12.0f;
    roofs.push_back(good);
    // A second call on the same object works here because the first one left no strobe behind.
    a.build_strobes(roofs);
    ASSERT_EQ(a.strobes.size(), 1u);
    auto* root = static_cast<engine::Node3D*>(a.strobes[0].light.get()->get_parent());
    const Vector3 at = root->get_global_position();
    // The corner nearest the origin is (40, -30), so the lamp stands 0.4 m in from both edges, and
    // its root is 1.15 m above the 12 m roof.
    EXPECT_NEAR(at.x, 40.4f, 1e-4f);
    EXPECT_NEAR(at.z, -30.4f, 1e-4f);
    EXPECT_NEAR(at.y, 13.15f, 1e-4f);
    EXPECT_EQ(root->get_parent(), &m);  // under the main node
}

TEST_F(Sky, TheMoonShowsOnClearNightsOnlyAndNeverUnderWater) {
    struct Row {
        double f;
        float k;
    } rows[] = {{0.5, 0.0f}, {0.72, 0.0f}, {0.76, 0.5f}, {0.8, 1.0f}, {0.9, 1.0f}, {0.97, 1.0f}, {0.985, 0.5f}, {1.0, 0.0f}};
    // The moon rises in strength between 0.72 and 0.8 and sinks between 0.97 and 1.0. The rows at
    // 0.76 and 0.985 are the middles of those spans, hence 0.5.
    for (const Row& r : rows) EXPECT_NEAR(Atmosphere::moon_k(r.f, 1.0), r.k, 1e-4f) << r.f;
    EXPECT_FLOAT_EQ(Atmosphere::moon_k(0.9, 0.0), 0.0f);  // no moon tonight

    // The day's clock is set to a fraction of the day's length; 0.9 lies on the full-strength
    // stretch, so only the water can hide the moon below.
    m.day->t = 0.9 * DayCycle::DAY_LENGTH;
    m.day->_moon_k = 1.0;
    feed();
    ASSERT_NE(a->moon.get(), nullptr);
    EXPECT_TRUE(a->moon.get()->is_visible());
    // The direction is taken from the camera and not from the origin, since the moon is placed
    // relative to the viewer. A dot product of 0.999 allows under three degrees of error.
    const Vector3 dir = glm::normalize(a->moon.get()->get_global_position() - Vector3(0.0f, 14.0f, 0.0f));
    EXPECT_GT(glm::dot(dir, glm::normalize(Atmosphere::MOON_DIR)), 0.999f);
    m.underwater = true;
    feed();
    EXPECT_FALSE(a->moon.get()->is_visible());
}

TEST_F(Sky, UnderWaterTheSkyHidesAndIndoorsTheCurtainsFade) {
    m.threats->rain_k = 0.55;
    m.day->storm = 0.5;
    feed();
    EXPECT_NEAR(param(a->curtain_mat, "amount"), 0.07f + 0.21f, 1e-5f);
    m.rig->indoor_k = 1.0f;
    feed();
    EXPECT_FLOAT_EQ(param(a->curtain_mat, "amount"), 0.0f);
    // The indoor factor goes back to 0 first, so that the zero amounts that follow can come only
    // from the water.
    m.rig->indoor_k = 0.0f;
    m.underwater = true;
    feed();
    EXPECT_FALSE(a->clouds.get()->is_visible());
    for (auto& c : a->curtains) EXPECT_FALSE(c.get()->is_visible());
    EXPECT_FLOAT_EQ(param(a->curtain_mat, "amount"), 0.0f);
    EXPECT_FLOAT_EQ(param(a->mist_mat, "amount"), 0.0f);
}

TEST_F(Sky, GullsLeaveInStormsAndAtNight) {
    struct Row {
        double storm;
        float sky, hide;
    } rows[] = {{0.0, 0.85f, 0.0f}, {0.2, 0.85f, 0.4f}, {0.5, 0.85f, 1.0f}, {0.0, 0.29f, 1.0f}};
    // At these points the hide value is twice the storm: 0.2 gives 0.4 and 0.5 gives 1. The last
    // row has no storm at all, so the dark sky alone sends the gulls away.
    for (const Row& r : rows) {
        m.day->storm = r.storm;
        m.env->sky_energy = r.sky;
        feed();
        EXPECT_NEAR(param(a->gull_mat, "hide"), r.hide, 1e-5f) << r.storm << " " << r.sky;
    }
}

TEST_F(Sky, CurtainsSpoutsAndGullsThatWouldDrawNothingStandHidden) {
    spouts_off_the_camp();
    ASSERT_FALSE(a->spouts.empty());
    struct Row {
        const char* what;
        double rain, storm, wet;
        float indoor, sky;
        bool curtains, spouts, gulls;
    } rows[] = {
        {"rain by day", 0.55, 0.0, 1.0, 0.0f, 0.85f, true, true, true},
        {"dry spell, dry roofs", 0.0, 0.0, 0.0, 0.0f, 0.85f, false, false, true},
        {"dry spell, roofs still wet", 0.0, 0.0, 1.0, 0.0f, 0.85f, false, true, true},
        {"rain seen from indoors", 0.55, 0.0, 1.0, 1.0f, 0.85f, false, true, true},
        {"light storm", 0.0, 0.2, 0.0, 0.0f, 0.85f, true, true, true},
        {"storm", 0.0, 0.5, 0.0, 0.0f, 0.85f, true, true, false},
        {"dry night", 0.0, 0.0, 0.0, 0.0f, 0.2f, false, false, false},
        {"rain again", 0.55, 0.0, 1.0, 0.0f, 0.85f, true, true, true},
    };
    // The rows run on one fixture without a reset, so each also tests the change from the one
    // before; the closing rain row proves that everything hidden earlier comes back.
    for (const Row& w : rows) {
        SCOPED_TRACE(w.what);
        m.threats->rain_k = w.rain;
        m.day->storm = w.storm;
        m.threats->surface_wet = w.wet;
        m.rig->indoor_k = w.indoor;
        m.env->sky_energy = w.sky;
        feed();
        // Hidden exactly when the shader would draw nothing.
        EXPECT_EQ(param(a->curtain_mat, "amount") > 0.0f, w.curtains);
        for (auto& c : a->curtains) EXPECT_EQ(c.get()->is_visible(), w.curtains);
        for (auto& sp : a->spouts) EXPECT_EQ(sp.get()->is_visible(), w.spouts);
        EXPECT_EQ(a->gulls.get()->is_visible(), w.gulls);
        EXPECT_EQ(param(a->gull_mat, "hide") < 1.0f, w.gulls);
    }
}

TEST_F(Sky, SpoutsRunOnWetRoofsInADrySpellAndQualityHidesTheLayer) {
    spouts_off_the_camp();
    ASSERT_FALSE(a->spout_pos.empty());
    m.threats->rain_k = 0.0;
    m.threats->surface_wet = 1.0;
    feed();
    EXPECT_NEAR(param(a->spout_mat, "amount"), 0.25f, 1e-5f);
    m.threats->rain_k = 0.55;
    feed();
    // With rain on a wet roof the amount is 0.55 and not 0.25 + 0.55 = 0.80: the flow left on wet
    // roofs is not added to the rain's.
    EXPECT_NEAR(param(a->spout_mat, "amount"), 0.55f, 1e-5f);

    a->set_quality(Quality::LOW);
    EXPECT_FALSE(a->is_visible());
    a->set_quality(Quality::MEDIUM);
    EXPECT_TRUE(a->is_visible());
    EXPECT_FALSE(a->mist_root.get()->is_visible());
    a->set_quality(Quality::HIGH);
    EXPECT_TRUE(a->mist_root.get()->is_visible());
}

// The drains pour with sound only where water pours: never off dry roofs, under water or at LOW,
// where the layer stops updating (the loops would otherwise play on from where they were).
TEST(DrainSound, PoursOnlyWhileTheSpoutsRunAndNeverAtLow) {
    test::RunScene s;
    s.new_run();
    const std::unique_ptr<engine::AudioSession> sound = engine::attach_audio(s.tree, true);  // the offline mix
    Main& m = *s.m;
    Atmosphere* a = m.add_child(std::make_unique<Atmosphere>());
    a->main = &m;
    NearRoof r;
    r.rect = {-11.0f, -9.0f, 22.0f, 18.0f};
    r.h = 13.0f;
    // Neither build nor build_gulls is called here, so _update and set_quality must also cope with
    // those parts being absent.
    a->build_spouts({r});
    const auto pouring = [&] {
        int n = 0;
        for (const auto& e : a->drain_snd) n += e.get() && e.get()->is_playing() ? 1 : 0;
        return n;
    };
    // Sets the weather and lets 0.9 s pass, going through _update so that the camera lookup and
    // the timer between looks are tested too. The storm is held at zero, leaving rain and wetness
    // to decide.
    const auto weather = [&](double rain, double wet, bool under) {
        m.threats->rain_k = rain;
        m.threats->surface_wet = wet;
        m.day->storm = 0.0;
        m.underwater = under;
        for (int i = 0; i < 3; ++i) a->_update(0.3);  // past the half-second between looks
    };
    engine::Camera3D* camera = engine::current_camera(&s.tree);
    ASSERT_NE(camera, nullptr);
    camera->set_global_position({0.0f, 14.0f, 0.0f});
    a->set_quality(Quality::HIGH);
    weather(0.55, 1.0, false);
    ASSERT_EQ(a->drain_snd.size(), 3u);
    const int near = int(std::min<size_t>(3, a->spout_pos.size()));  // the nearest spouts have a loop each
    ASSERT_GT(near, 0);
    EXPECT_EQ(pouring(), near) << "rain";
    weather(0.0, 0.0, false);
    EXPECT_EQ(pouring(), 0) << "dry roofs";
    weather(0.55, 1.0, true);
    EXPECT_EQ(pouring(), 0) << "under water";
    weather(0.55, 1.0, false);
    EXPECT_EQ(pouring(), near) << "rain again";
    // No update runs between this call and the count, so set_quality itself has to stop the loops.
    a->set_quality(Quality::LOW);
    EXPECT_EQ(pouring(), 0) << "switched to LOW";
    weather(0.0, 0.0, false);
    weather(0.55, 1.0, true);
    EXPECT_EQ(pouring(), 0) << "LOW, dry, then under water";
    // Leaving LOW must not leave the drains silenced: the next updates start them again.
    a->set_quality(Quality::MEDIUM);
    weather(0.55, 1.0, false);
    EXPECT_EQ(pouring(), near) << "MEDIUM in the rain";
}

}  // namespace
}  // namespace game
