#include "game/city/rain.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/image.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/particles.h"
#include "engine/render/texture.h"
#include "game/frame/main_node.h"
#include "game/survivor/camera_rig.h"

namespace game {
namespace {

struct RainRig : ::testing::Test {
    Main m;
    CameraRig* rig = nullptr;
    void SetUp() override {
        rig = m.add_child(std::make_unique<CameraRig>());
        m.rig = rig;
    }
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
    EXPECT_FALSE(rain->local_coords);
    EXPECT_EQ(rain->get_amount(), 2400);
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
    if (after.age > 0.01f + 1e-4f) {  // the same drop, not one reborn under the moved rig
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
    EXPECT_NEAR(c.r, 0.16f, 1e-5f);
    EXPECT_NEAR(c.g, 0.166f, 1e-5f);
    EXPECT_NEAR(c.b, 0.172f, 1e-5f);
    EXPECT_FLOAT_EQ(c.a, 0.16f);
    sun->energy = 0.45f;
    _rain_tint(m);
    EXPECT_NEAR(mat()->albedo_color.r, 0.8f, 1e-5f);
}

TEST(SoftDot, EachCallIsANewTextureOfTheSameRadialDot) {
    const auto a = _soft_dot(), b = _soft_dot();
    ASSERT_NE(a, b);
    ASSERT_EQ(a->get_width(), 64);
    ASSERT_EQ(a->get_height(), 64);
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
