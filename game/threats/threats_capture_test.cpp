// An offscreen picture of a storm: the survivor's view from the camp roof with a close bolt held
// in front of the camera and the sky lit by its flash. Written to "threat_captures" in the tests'
// user data folder (BF_CAPTURE_DIR, when set, takes it instead); skipped without a GL context.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/platform/gl_context.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/renderer.h"
#include "game/frame/run_scene_test_util.h"
#include "game/threats/threats.h"

namespace game {
namespace {

TEST(ThreatsCapture, AStormWithABolt) {
    engine::GlContext gl(1280, 720, engine::GlContextBuffers::game_window());
    if (!gl.ok()) GTEST_SKIP() << "no GL context: " << gl.error;
    test::RunScene s;
    engine::Renderer renderer;
    renderer.viewport_size = [] { return engine::Vector2i(1280, 720); };
    if (!renderer.attach(s.tree, true)) GTEST_SKIP() << "the GL device did not start";
    s.tree.render_hook = [&renderer](const engine::SceneTree&) { renderer.render_frame(); };
    s.new_run();
    Threats* th = s.m->threats;
    th->rng.seed(3);
    s.m->day->set_day(3, 0.5);
    th->start_storm();
    s.run_for(20.0, 0.1);  // into the storm's full strength
    engine::MeshInstance3D* bolt = th->_bolt(160.0, true);
    ASSERT_NE(bolt, nullptr);
    s.m->day->flash = 1.0;
    s.frames(2);
    const char* env = std::getenv("BF_CAPTURE_DIR");
    const std::filesystem::path dir = env && *env ? std::filesystem::path(env) : s.user_dir.dir / "threat_captures";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(renderer.save_capture((dir / "storm_bolt.png").string()));
    bolt->queue_free();
    s.frames(1);
    renderer.detach();
}

}  // namespace
}  // namespace game
