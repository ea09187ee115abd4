#include "game/frame/engine_day_light.h"

#include <gtest/gtest.h>

#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/scene/scene_tree.h"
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

}  // namespace
}  // namespace game
