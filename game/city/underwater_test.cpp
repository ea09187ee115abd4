/*
 * Checks the dive swap, the light below the surface, the murk over the week and the indoor factor
 * handed to the day cycle. The fixture calls the builders directly on a bare Main, and `at_depth`
 * moves the camera and runs a single update, so expectations read the state right after one known
 * frame. Tests of the water's colour call `_update_murk` themselves and zero its tick counter
 * first, because it refreshes the colours only on every tenth call.
 */
#include "game/city/underwater.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/particles.h"
#include "engine/render/world_environment.h"
#include "game/city/environment_builder.h"
#include "game/city/looks.h"
#include "game/city/rain.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/services/quality.h"
#include "game/survivor/camera_rig.h"

namespace game {
namespace {

using engine::Vector3;

// The main node with its environment, water, day, sun, rig and rain, as the build leaves them.
struct Under : ::testing::Test {
    Main m;
    engine::Camera3D* cam = nullptr;
    // Quality is shared by the whole process, so the value found is kept before SetUp changes it
    // and put back after each test.
    int kept_quality = Quality::current;
    void SetUp() override {
        // The order matters: the environment precedes the underwater build, which copies its sky,
        // and the rig precedes the reading of its camera.
        _build_environment(m);
        _build_water(m);
        m.day = m.add_child(std::make_unique<DayCycle>());
        m.day->level = 6.0;
        m.rig = m.add_child(std::make_unique<CameraRig>());
        cam = m.rig->camera;
        if (!m.sun.get()) m.sun = m.add_child(std::make_unique<engine::DirectionalLight3D>());
        // The update counts 0.45 as full daylight, so the light factor starts at 1.
        m.sun.get()->energy = 0.45f;
        _build_rain(m);
        _build_underwater(m);
        // The update skips the shafts at LOW, so testing them takes a higher setting.
        Quality::current = Quality::HIGH;
    }
    void TearDown() override { Quality::current = kept_quality; }
    // A negative depth puts the camera above the water. Its x and z are kept, so the surface is
    // measured at the spot where the camera ends up.
    void at_depth(float below) {
        const Vector3 c = cam->get_global_position();
        cam->set_global_position({c.x, float(m.day->surface_at(c)) - below, c.z});
        _update_underwater(m, 0.016);
    }
};

TEST_F(Under, TheViewSwapsOnlyBelowTwoCentimetresUnderTheLocalSurface) {
    at_depth(0.02f);
    EXPECT_FALSE(m.underwater);
    EXPECT_EQ(m.world_env.get()->environment, m.env);
    at_depth(0.03f);
    ASSERT_TRUE(m.underwater);
    EXPECT_EQ(m.world_env.get()->environment, m.env_under);
    EXPECT_TRUE(m.water_under.get()->is_visible());
    EXPECT_TRUE(m.murk_wall.get()->is_visible());
    EXPECT_FALSE(m.water_plane.get()->is_visible());
    EXPECT_TRUE(m.dive_lamp.get()->is_visible());
    EXPECT_FLOAT_EQ(cam->far, UNDER_FAR);
    EXPECT_TRUE(m.silt.get()->is_visible());
    EXPECT_TRUE(m.silt.get()->is_emitting());
    EXPECT_FALSE(m.rain.get()->is_visible());
    EXPECT_TRUE(m.shafts.get()->is_visible());  // full sun, outdoors, no storm
    // The wall's rim lies 5 cm under the mean surface.
    EXPECT_NEAR(m.murk_wall.get()->get_global_position().y + 40.0f, float(m.day->surface()) - 0.05f, 1e-4f);
    // The first frame under water writes the light, from the key that starts unset; deeper down
    // the light dims by 6 % a metre.
    EXPECT_NEAR(m.env_under->ambient_energy, 1.0f, 0.01f);
    EXPECT_NEAR(m.env_under->fog_height, float(m.day->surface()), 0.011f);
    // The depth factor is 1 - 0.06 * 5 = 0.7, and with the sun still full it alone sets the
    // ambient light and the haze.
    at_depth(5.0f);
    EXPECT_NEAR(m.env_under->ambient_energy, 0.7f, 0.01f);
    EXPECT_NEAR(m.env_under->fog_light_color.g, 0.25f * 0.7f, 0.003f);

    at_depth(-1.0f);
    EXPECT_FALSE(m.underwater);
    EXPECT_FALSE(m.shafts.get()->is_visible());  // leaving hides them at once
    EXPECT_TRUE(m.rain.get()->is_visible());
    EXPECT_TRUE(m.water_plane.get()->is_visible());
    EXPECT_FLOAT_EQ(cam->far, ABOVE_FAR);
    EXPECT_EQ(m.world_env.get()->environment, m.env);
}

TEST_F(Under, TheHazeAndTheSurfaceFromBelowFollowTheDaylight) {
    struct Seen {
        float fog, ambient, sky, surface;
    };
    // Each reading is taken at 1 m, with the same depth factor of 0.94, so differences between
    // readings come from the sun alone.
    auto seen_at = [this](float sun_energy) {
        m.sun.get()->energy = sun_energy;
        at_depth(1.0f);
        const auto* under = dynamic_cast<engine::ShaderMaterial*>(m.water_under.get()->material_override.get());
        // -1 marks a missing shader material, which the assertion on `noon.surface` then catches.
        const float light = under ? std::get<float>(under->get_shader_parameter("light")) : -1.0f;
        return Seen{m.env_under->fog_light_color.g, m.env_under->ambient_energy, m.env_under->sky_energy, light};
    };
    // These give light levels of 1, 0.4 and 0.089, the last raised to the floor of 0.15. Hence the
    // limits below: under half at dusk, and 0.16 at night for a little room over the floor.
    const Seen noon = seen_at(0.45f), dusk = seen_at(0.18f), night = seen_at(0.04f);
    ASSERT_GT(noon.surface, 0.0f);
    for (auto [what, n, d, k] : {std::tuple{"haze", noon.fog, dusk.fog, night.fog}, {"ambient", noon.ambient, dusk.ambient, night.ambient},
                                 {"sky", noon.sky, dusk.sky, night.sky}, {"surface from below", noon.surface, dusk.surface, night.surface}}) {
        EXPECT_LT(d, n * 0.5f) << what << " at dusk";
        EXPECT_LE(k, n * 0.16f) << what << " at night";
    }
}

TEST_F(Under, ThingsUnderTheSurfaceSinkIntoTheWatersColourAsItMurks) {
    set_water_height(m, 7.3f);
    ASSERT_TRUE(m.env->water_enabled);
    EXPECT_FLOAT_EQ(m.env->water_level, 7.3f);
    m.day->day = 1;
    m._murk_tick = 0;
    _update_murk(m, 0.016);
    const engine::Color first = m.env->water_color;
    m.day->day = 7;
    // A storm of 1 makes a churn of 0.6, so the deep colour is blended by 0.8 + 0.18 = 0.98 and
    // the murk by 0.7 + 0.3 = 1.
    m.day->storm = 1.0;
    // Without this reset the throttle would skip the second refresh and the colour would still be
    // day 1's.
    m._murk_tick = 0;
    _update_murk(m, 0.016);
    const engine::Color late = m.env->water_color;
    EXPECT_NE(first.b, late.b) << "the colour follows the murk";
    EXPECT_LT(late.b, first.b) << "day 7's churned water is browner";
    EXPECT_GT(first.r, 0.0f);
    EXPECT_LT(first.r, 0.05f) << "a dark body, in linear light";
}

TEST_F(Under, AtLowADiveSwapsEverythingButShowsNoShafts) {
    Quality::current = Quality::LOW;
    at_depth(1.0f);
    ASSERT_TRUE(m.underwater);
    EXPECT_EQ(m.world_env.get()->environment, m.env_under);
    EXPECT_TRUE(m.dive_lamp.get()->is_visible());
    EXPECT_FALSE(m.rain.get()->is_visible());
    // The update leaves the shafts alone at LOW, so they keep the hidden state they were built
    // with.
    EXPECT_FALSE(m.shafts.get()->is_visible());
}

TEST(UnderLight, ShaftsShowOnlyInBrightOutdoorLightAndFadeInStorms) {
    // (0.314 - 0.3) / 0.7 is 0.02 and 0.316 gives about 0.023: the two sides of the strength at
    // which the update starts to show the shafts.
    EXPECT_LE(shaft_strength(0.314f, 0.0f, 0.0f), 0.0201f);
    EXPECT_GT(shaft_strength(0.316f, 0.0f, 0.0f), 0.02f);
    EXPECT_FLOAT_EQ(shaft_strength(1.0f, 1.0f, 0.0f), 0.0f);   // indoors never
    EXPECT_NEAR(shaft_strength(1.0f, 0.0f, 1.0f), 0.3f, 1e-5f);  // a full storm leaves 30 %
    EXPECT_TRUE(camera_under(5.97f, 6.0f));
    EXPECT_FALSE(camera_under(5.98f, 6.0f));
}

TEST_F(Under, TheWaterMurksWithTheWeekAndTheChurnAndClearsNinetySecondsAfterASurge) {
    engine::ShaderMaterial* water = water_material(m);
    ASSERT_NE(water, nullptr);
    const Look& look = LOOKS[size_t(m.look)];
    struct Row {
        int day;
        double storm;
        bool surge;
        float deep_k, murk_k, fog;
    } rows[] = {
        {1, 0.0, false, 0.0f, 0.0f, 0.07f},
        {7, 1.0, true, 1.0f, 1.0f, 0.07f * 1.35f * 1.6f},
        {4, 0.0, false, 0.4f, 0.35f, 0.07f * (1.0f + 0.35f * 0.5f)},
    };
    // In the second row churn comes to 1.3 and the two blends to 1.1 and 1.2, all held at 1. The
    // third has half the week's weight and no churn: 0.8 * 0.5 = 0.4 and 0.7 * 0.5 = 0.35.
    for (const Row& r : rows) {
        m.day->day = r.day;
        m.day->storm = r.storm;
        m.day->surging = r.surge;
        // Silt carries over between calls, so it is cleared to keep one row's surge from churning
        // the next.
        m._surge_silt = 0.0;
        m._murk_tick = 0;
        _update_murk(m, 0.016);
        const auto deep = std::get<engine::Color>(water->get_shader_parameter("deep"));
        EXPECT_NEAR(deep.r, look.deep.r + (look.deep7.r - look.deep.r) * r.deep_k, 1e-4f) << r.day;
        const auto murk = std::get<engine::Color>(water->get_shader_parameter("murk"));
        EXPECT_NEAR(murk.g, look.murk.g + (look.murk7.g - look.murk.g) * r.murk_k, 1e-4f) << r.day;
        EXPECT_NEAR(std::get<float>(water->get_shader_parameter("oil_k")), std::clamp((r.day - 1) / 6.0f, 0.0f, 1.0f), 1e-5f);
        EXPECT_NEAR(m.env_under->fog_density, r.fog, 1e-5f) << r.day;
    }
    // The surge's churn falls linearly once it is over: half way after 45 s, gone after 90 s.
    m.day->surging = true;
    _update_murk(m, 0.016);
    m.day->surging = false;
    // The silt counts down on every call, even where the throttle skips the colours, so no tick
    // reset is needed here.
    _update_murk(m, 45.0);
    EXPECT_NEAR(m._surge_silt, 0.5, 1e-9);
    _update_murk(m, 45.0);
    EXPECT_NEAR(m._surge_silt, 0.0, 1e-9);
}

TEST_F(Under, TheDayCycleHearsTheIndoorFactorExceptUnderWaterOrInAReview) {
    m.rig->indoor_k = 0.7;
    at_depth(-1.0f);
    EXPECT_NEAR(m.day->indoor, 0.7, 1e-6);
    at_depth(1.0f);  // the flag flips during this frame: the day still hears the rig
    at_depth(1.0f);
    EXPECT_DOUBLE_EQ(m.day->indoor, 0.0);
    // Only the presence of the meta counts, and it is applied after the underwater zero, so it
    // wins even during a dive.
    m.set_meta("review_indoor", true);
    at_depth(1.0f);
    EXPECT_DOUBLE_EQ(m.day->indoor, 1.0);
}

}  // namespace
}  // namespace game
