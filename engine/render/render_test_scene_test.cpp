/*
 * Runs the test scene for three frames without a GL context and checks that objects were drawn.
 */
#include "engine/render/render_test_scene.h"

#include <gtest/gtest.h>

#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"

namespace engine {
namespace {

TEST(RenderTestScene, BuildsAndDrawsHeadless) {
    SceneTree tree;
    // Declared after the tree, so it is destroyed first and its detach still finds a live tree.
    Renderer renderer;
    renderer.attach(tree, false);
    tree.get_root()->add_child(std::make_unique<RenderTestScene>(&renderer));
    for (int i = 0; i < 3; ++i) tree.process_frame(1.0 / 60.0);
    EXPECT_GT(renderer.get_stats().objects, 8u);
    EXPECT_TRUE(renderer.environment.fog.enabled);
}

}  // namespace
}  // namespace engine
