/*
 * Checks the rain emitter that hangs from the camera rig, the light-driven tint of its streaks,
 * the soft dot texture, and the way wind, storm and shelter steer the rain and the camp smoke. The
 * fixtures wire a Main by hand: RainRig gives it a camera rig, and WeatherFx adds the two emitters
 * and the weather source. A test then changes an input on the weather, the rig or the sun, runs an
 * update and reads the emitter or its material back. The wind test also depends on time carried
 * from one _weather_fx call to the next, so the order and size of its steps matter.
 */
#include "game/city/rain.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/image.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/particles.h"
#include "engine/render/texture.h"
#include "game/frame/main_node.h"
#include "game/frame/view_settings.h"
#include "game/survivor/camera_rig.h"
#include "game/threats/threats.h"

namespace game {
namespace {

struct RainRig : ::testing::Test {
    Main m;
    CameraRig* rig = nullptr;
    void SetUp() override {
        rig = m.add_child(std::make_unique<CameraRig>());
        // _build_rain makes no emitter while this is null, so the tests that read m.rain need it
        // set first.
        m.rig = rig;
    }
    // Dereferences the emitter unchecked, so call it only after _build_rain has made one. The cast
    // gives null if the override is not a StandardMaterial.
    engine::StandardMaterial* mat() {
        return dynamic_cast<engine::StandardMaterial*>(m.rain.get()->material_override.get());
    }
};

TEST_F(RainRig, HangsNineMetresAboveTheRigOnceAndFadesNearTheCamera) {
    _build_rain(m);
    engine::Particles3D* rain = m.rain.get();
    ASSERT_NE(rain, nullptr);
    EXPECT_EQ(rain->get_parent(), rig);
    EXPECT_EQ(rain->get_position(), engine::Vector3(0.0f, 9.0f, 0.0f));
    EXPECT_EQ(rain->layers, 2u);  // out of the reflection capture
    // World-space particles are what the next test relies on: with local ones, drops in flight
    // would swing along with the camera.
    EXPECT_FALSE(rain->local_coords);
    EXPECT_EQ(rain->get_amount(), 2400);
    // With the minimum below the maximum the fade runs toward the camera: streaks are full from 7
    // m out and gone by 2 m.
    EXPECT_EQ(mat()->distance_fade_mode, engine::DistanceFadeMode::PixelAlpha);
    EXPECT_FLOAT_EQ(mat()->distance_fade_min_distance, 2.0f);
    EXPECT_FLOAT_EQ(mat()->distance_fade_max_distance, 7.0f);
    _build_rain(m);  // a second build keeps the one emitter
    EXPECT_EQ(m.rain.get(), rain);
}

TEST_F(RainRig, FallingDropsKeepTheirWorldPlacesWhenTheRigMoves) {
    _build_rain(m);
    engine::Particles3D* rain = m.rain.get();
    rain->advance(0.05);
    ASSERT_GT(rain->get_particle_count(), 0);
    const engine::Vector3 before = rain->get_particle(0).position;
    const engine::Vector3 vel = rain->get_particle(0).velocity;
    rig->set_position({50.0f, 0.0f, -30.0f});
    rain->advance(0.01);
    const engine::Particles3D::View after = rain->get_particle(0);
    // A drop reborn during the 0.01 s step can be no older than that step; the extra 1e-4 absorbs
    // rounding.
    if (after.age > 0.01f + 1e-4f) {  // the same drop, not one reborn under the moved rig
        // The rig jumped about 58 m, so a drop that followed it would miss by far more than the
        // 0.05 m left for the change of speed within the step.
        EXPECT_LT(glm::length(after.position - (before + vel * 0.01f)), 0.05f);
    }
    EXPECT_LT(vel.y, -15.0f);
}

TEST_F(RainRig, NothingWithoutTheRig) {
    m.rig = nullptr;
    _build_rain(m);
    EXPECT_EQ(m.rain.get(), nullptr);
    _rain_tint(m);  // no emitter: nothing to tint
}

TEST(RainTint, LumFollowsTheSunClampedAndSnapped) {
    // The expected values fit energy / 0.45 held between 0.12 and 1, then snapped: 0.2 gives 0.444
    // and so 0.44, while 0.03 gives 0.067 and is raised to 0.12.
    struct Case {
        float energy, lum;
    } cases[] = {{0.45f, 1.0f}, {2.0f, 1.0f}, {0.0f, 0.12f}, {0.03f, 0.12f}, {0.2f, 0.44f}, {0.1f, 0.22f}};
    for (const Case& c : cases) EXPECT_NEAR(rain_lum(c.energy), c.lum, 1e-5f) << c.energy;
}

TEST_F(RainRig, TintDarkensTheStreaksAtDuskKeepingTheirOpacity) {
    _build_rain(m);
    auto* sun = m.add_child(std::make_unique<engine::DirectionalLight3D>());
    m.sun = sun;
    sun->energy = 0.09f;  // lum 0.2
    _rain_tint(m);
    const engine::Color c = mat()->albedo_color;
    // The full-light colour is 0.8, 0.83, 0.86; times 0.2 that makes 0.16, 0.166, 0.172. Alpha is
    // left out of the scaling.
    EXPECT_NEAR(c.r, 0.16f, 1e-5f);
    EXPECT_NEAR(c.g, 0.166f, 1e-5f);
    EXPECT_NEAR(c.b, 0.172f, 1e-5f);
    EXPECT_FLOAT_EQ(c.a, 0.16f);
    // Back at full light the red returns to 0.8, which shows the tint starts from the base colour
    // and does not multiply the last result.
    sun->energy = 0.45f;
    _rain_tint(m);
    EXPECT_NEAR(mat()->albedo_color.r, 0.8f, 1e-5f);
}

TEST(SoftDot, EachCallIsANewTextureOfTheSameRadialDot) {
    const auto a = _soft_dot(), b = _soft_dot();
    ASSERT_NE(a, b);
    ASSERT_EQ(a->get_width(), 64);
    ASSERT_EQ(a->get_height(), 64);
    // Separate images as well as separate textures, so writing pixels through one dot cannot
    // change the other.
    EXPECT_NE(a->image, b->image);
    for (int y = 0; y < 64; y += 7)
        for (int x = 0; x < 64; x += 7) EXPECT_EQ(a->image->get_pixel(x, y), b->image->get_pixel(x, y));
    EXPECT_GT(a->image->get_pixel(32, 32).a, 0.95f);
    EXPECT_NEAR(a->image->get_pixel(32, 0).a, 0.0f, 0.03f);  // the radius: the middle of the top edge
    EXPECT_FLOAT_EQ(a->image->get_pixel(0, 0).a, 0.0f);    // beyond it
    EXPECT_NEAR(a->image->get_pixel(32, 16).a, 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(a->image->get_pixel(32, 16).r, 1.0f);  // white all through
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// The weather steering the particles: a rig, the rain and the camp smoke, and the weather.
struct WeatherFx : RainRig {
    Threats* th = nullptr;
    engine::Node3D* camp = nullptr;
    void SetUp() override {
        // The base SetUp has to come first, because it sets the rig that _build_rain hangs the
        // emitter on.
        RainRig::SetUp();
        _build_rain(m);
        camp = m.add_child(std::make_unique<engine::Node3D>("Camp"));
        _build_smoke(m, {1.0f, 13.3f, 2.0f}, camp);
        th = m.add_child(std::make_unique<Threats>());
        m.threats = th;
        m.built = true;
    }
};

TEST_F(WeatherFx, RainEmitsByStrengthAndStopsIndoorsOrInADrySpell) {
    // The ratio fits min(rain_k / 0.55, 1) * (1 - indoor) with a floor of 0.02: 0.01 / 0.55 is
    // 0.018, so it reads 0.02. Emission stops at a share of 0.04 but runs at 0.5.
    struct Row {
        double rain_k, indoor;
        bool emitting;
        float ratio;
    } rows[] = {
        {0.55, 0.0, true, 1.0f},    // drizzle: every drop
        {1.0, 0.0, true, 1.0f},     // a storm cannot ask for more
        {0.275, 0.0, true, 0.5f},   // half the drizzle, half the drops
        {0.01, 0.0, false, 0.02f},  // a dry spell: stopped, the share floored
        {0.55, 0.5, true, 0.5f},    // under an awning
        {0.55, 0.96, false, 0.04f}, // inside
    };
    for (const Row& r : rows) {
        th->rain_k = r.rain_k;
        rig->indoor_k = r.indoor;
        _weather_fx(m, 0.016);
        EXPECT_EQ(m.rain.get()->emitting, r.emitting) << r.rain_k << " " << r.indoor;
        EXPECT_NEAR(m.rain.get()->amount_ratio, r.ratio, 1e-5f) << r.rain_k << " " << r.indoor;
    }
}

TEST_F(WeatherFx, WindSlantsTheRainAndPushesTheSmokeEveryFifthOfASecond) {
    engine::Particles3D* smoke = m.smoke.get();
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->get_parent(), camp);
    EXPECT_EQ(smoke->gravity, engine::Vector3(0.12f, 0.05f, 0.0f));  // until the weather pushes it
    th->wind_dir2 = {0.6f, -0.8f};
    th->wind_str = 0.5;
    _weather_fx(m, 0.016);  // the first frame updates at once
    // The second component of the wind goes to world z. Here x is 0.6 * 0.5 * 0.34 = 0.102, while
    // the smoke below takes the larger factor 0.45.
    EXPECT_NEAR(m.rain.get()->direction.x, 0.6f * 0.5f * 0.34f, 1e-6f);
    EXPECT_NEAR(m.rain.get()->direction.z, -0.8f * 0.5f * 0.34f, 1e-6f);
    EXPECT_NEAR(smoke->gravity.x, 0.6f * 0.5f * 0.45f, 1e-6f);
    EXPECT_NEAR(smoke->gravity.y, 0.05f, 1e-6f);
    th->wind_dir2 = {-1.0f, 0.0f};
    // Only 0.1 s have passed since the last update, so the old push of 0.135 stays; the next step
    // brings the sum to 0.21 s, past the fifth of a second.
    _weather_fx(m, 0.1);  // not yet
    EXPECT_GT(smoke->gravity.x, 0.0f);
    _weather_fx(m, 0.11);
    EXPECT_NEAR(smoke->gravity.x, -0.5f * 0.45f, 1e-6f);
    EXPECT_NEAR(m.rain.get()->direction.x, -0.5f * 0.34f, 1e-6f);
}

TEST_F(WeatherFx, StormDropsFallFasterAndTheQualitySetsTheirCount) {
    th->storm_len = Threats::STORM_LEN;
    th->storm_t = 40.0;  // the height of the storm
    _weather_fx(m, 0.016);
    EXPECT_NEAR(m.rain.get()->speed_scale, 1.6f, 1e-5f);
    th->storm_t = -1.0;
    _weather_fx(m, 0.016);
    EXPECT_NEAR(m.rain.get()->speed_scale, 1.0f, 1e-5f);

    // The settings are one global object handed out by reference, so they are kept here and put
    // back at the end for other tests. A failed EXPECT does not leave the test, so the restore
    // still runs.
    const ViewSettings kept = view_settings();
    for (int preset : {Quality::LOW, Quality::MEDIUM, Quality::HIGH}) {
        view_settings() = ViewSettings::for_preset(preset, false);
        _apply_quality_world(m);
        EXPECT_EQ(m.rain.get()->get_amount(), Quality::PRESETS[size_t(preset)].rain_drops) << preset;
    }
    view_settings() = kept;
}

}  // namespace
}  // namespace game
