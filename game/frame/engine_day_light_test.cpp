#include "game/frame/engine_day_light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "engine/platform/gl_context.h"
#include "engine/render/camera_3d.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/render/world_environment.h"
#include "engine/render/texture.h"
#include "engine/scene/scene_tree.h"
#include "game/city/environment_builder.h"
#include "game/city/looks.h"
#include "game/frame/day_cycle.h"

namespace game {
namespace {

// The day cycle drives the renderer's environment and sun: evening light is dimmer than noon,
// the sky turns, and a freed sun is simply skipped.
TEST(EngineDayLight, DayCycleLightsTheEnvironmentAndSun) {
    engine::SceneTree tree;
    auto* sun = tree.get_root()->add_child(std::make_unique<engine::DirectionalLight3D>("Sun"));
    EngineDayLight target;
    target.environment = std::make_shared<engine::Environment>();
    target.environment->sky_panorama = engine::Texture::from_image(engine::Image(8, 4, engine::ImageFormat::RGBAF));
    target.sun = engine::NodeRef<engine::DirectionalLight3D>(sun);
    ASSERT_TRUE(target.has_sky());

    DayCycle cycle;
    cycle.env = &target;
    cycle.start_run();

    cycle.set_day(2, 0.4);
    const float noon_sun = sun->energy;
    const float noon_sky = target.environment->sky_energy;
    EXPECT_GT(noon_sun, 0.3f);

    cycle.set_day(2, 0.85);
    EXPECT_LT(sun->energy, noon_sun);
    EXPECT_LT(target.environment->sky_energy, noon_sky);
    EXPECT_GT(target.environment->fog_density, 0.0f);

    target.set_sky_rotation(engine::deg_to_rad(150.0));
    EXPECT_NEAR(target.environment->sky_rotation.y, 150.0f, 1e-3f);
    EXPECT_NEAR(target.sky_rotation(), engine::deg_to_rad(150.0), 1e-6);

    sun->queue_free();
    tree.process_frame(1.0 / 60.0);
    cycle.set_day(3, 0.5);  // no sun any more: the environment still follows
    EXPECT_EQ(target.sun.get(), nullptr);
}

// The light keys seen through the frame: the town's environment and sun drawn offscreen over a pale
// roof deck at dawn, noon, dusk, night and in a noon storm. Each time of day must read apart at a
// glance: the low sun of dawn and dusk warms its side of the sky, night is dark and blue but not
// black (on the deck too: the sky that lights it is the blue sky the view shows), the storm darker
// than the day, and no two of the five alike.
TEST(DayLightFrame, TheKeysGiveDistinctSkyAndSunColours) {
    constexpr int W = 160, H = 90;
    auto gl = std::make_unique<engine::GlContext>(W, H);
    if (!gl->ok()) GTEST_SKIP() << "no GL context can be made here (" << gl->error << ")";
    engine::SceneTree tree;
    engine::Renderer renderer;
    renderer.viewport_size = [] { return engine::Vector2i(W, H); };
    if (!renderer.attach(tree, true)) GTEST_SKIP() << "the GLES 3.0 device did not start on this context";
    EngineDayLight target;
    target.environment = town_environment(LOOKS[1]);
    ASSERT_TRUE(target.environment->sky_panorama) << "the sky picture is missing from the assets";
    tree.get_root()->add_child(std::make_unique<engine::WorldEnvironment>())->environment = target.environment;
    engine::DirectionalLight3D* sun = tree.get_root()->add_child(town_sun());
    target.sun = engine::NodeRef<engine::DirectionalLight3D>(sun);
    auto* cam = tree.get_root()->add_child(std::make_unique<engine::Camera3D>("Cam"));
    cam->fov = 70.0f;
    cam->far = 800.0f;
    const engine::Vector3 eye(0.0f, 12.0f, 0.0f);
    auto deck = std::make_shared<engine::StandardMaterial>();
    deck->albedo_color = {0.7f, 0.7f, 0.68f, 1.0f};
    deck->roughness = 0.9f;
    auto* floor = tree.get_root()->add_child(std::make_unique<engine::MeshInstance3D>());
    floor->mesh = engine::BoxMesh::make({.size = {60.0f, 1.0f, 60.0f}});
    floor->material_override = deck;
    floor->set_position({0.0f, 10.0f, 0.0f});

    DayCycle cycle;
    cycle.env = &target;
    cycle.start_run();
    struct Seen {
        const char* name;
        double fraction, storm;
        engine::Color sky, deck, toward_sun;
    };
    std::array<Seen, 5> seen{{{"dawn", 0.03, 0.0}, {"noon", 0.35, 0.0}, {"dusk", 0.72, 0.0}, {"night", 0.88, 0.0}, {"storm", 0.35, 1.0}}};
    const auto mean = [](const engine::Image& img, int y0, int y1) {
        double r = 0, g = 0, b = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < img.get_width(); ++x, ++n) {
                const engine::Color c = img.get_pixel(x, y);
                r += c.r, g += c.g, b += c.b;
            }
        return engine::Color(float(r / n), float(g / n), float(b / n), 1.0f);
    };
    for (Seen& s : seen) {
        cycle.storm = s.storm;
        cycle.set_day(2, s.fraction);
        // One fixed view north over the deck to the horizon: the sky above, the lit deck below.
        cam->set_position(eye);
        cam->look_at(eye + engine::Vector3(0.0f, -1.0f, -10.0f));
        tree.process_frame(1.0 / 60.0);
        const engine::Image fixed = renderer.capture();
        ASSERT_FALSE(fixed.is_empty());
        s.sky = mean(fixed, 0, H / 5);
        s.deck = mean(fixed, H * 4 / 5, H);
        // Then toward the sun, low over the horizon.
        const engine::Vector3 to_sun = sun->get_global_transform().basis[2];
        engine::Vector3 flat(to_sun.x, 0.0f, to_sun.z);
        flat = glm::length(flat) > 1e-4f ? glm::normalize(flat) : engine::Vector3(0.0f, 0.0f, -1.0f);
        cam->look_at(eye + flat * 10.0f + engine::Vector3(0.0f, 1.2f, 0.0f));
        tree.process_frame(1.0 / 60.0);
        s.toward_sun = mean(renderer.capture(), H / 3, H / 2);
    }
    const auto warmth = [](engine::Color c) { return c.r - c.b; };
    const auto luma = [](engine::Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
    const Seen &dawn = seen[0], &noon = seen[1], &dusk = seen[2], &night = seen[3], &storm = seen[4];
    for (const Seen& s : seen)
        std::printf("%-6s sky %.3f %.3f %.3f  deck %.3f %.3f %.3f  toward the sun %.3f %.3f %.3f\n", s.name, s.sky.r, s.sky.g,
                    s.sky.b, s.deck.r, s.deck.g, s.deck.b, s.toward_sun.r, s.toward_sun.g, s.toward_sun.b);
    EXPECT_GT(warmth(dawn.toward_sun), warmth(noon.sky) + 0.035f) << "no warm low sun at dawn";
    EXPECT_GT(warmth(dusk.toward_sun), warmth(noon.sky) + 0.07f) << "no warm low sun at dusk";
    EXPECT_GT(warmth(dusk.toward_sun), warmth(dawn.toward_sun)) << "dusk's sun is the redder";
    EXPECT_LT(warmth(night.sky), -0.01f) << "the night sky is not blue";
    EXPECT_GT(luma(night.sky), 0.08f) << "the night sky is black";
    // The night sky's blue lights the deck: lit by the grey panorama alone it read 0.065, a
    // near-black roof where the survivor stands.
    EXPECT_GT(luma(night.deck), 0.08f) << "the roof deck is black at night";
    EXPECT_GT(night.deck.b - night.deck.r, 0.05f) << "the night deck is not lit blue";
    EXPECT_LT(luma(night.deck), luma(noon.deck) * 0.5f);
    EXPECT_LT(luma(storm.sky), luma(noon.sky) * 0.8f) << "the storm is no darker than the day";
    EXPECT_LT(warmth(storm.toward_sun), warmth(dawn.toward_sun));
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j) {
            const engine::Color a = seen[i].sky, b = seen[j].sky;
            const float d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            EXPECT_GT(d, 0.04f) << seen[i].name << " and " << seen[j].name << " skies look alike";
        }
}

}  // namespace
}  // namespace game
