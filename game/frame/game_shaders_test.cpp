// Every game shader compiles and links on the real GLES 3.0 device. The game's shaders are only
// compiled when something first draws with them, so a fault in one shows as an error line in a
// running game and a missing surface, never as a failed build. This draws a quad with each of them
// offscreen (Mesa's llvmpipe on CI) and fails on any shader error the device logs. Skipped where no
// GLES 3.0 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/gl_context.h"
#include "engine/render/camera_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/shading_values.h"

namespace game {
namespace {

std::vector<std::filesystem::path> game_shader_files() {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir = engine::ResourceLoader::globalize_path("scripts/water.glsl").parent_path();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".glsl") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(GameShaders, EveryShaderCompilesOnTheDevice) {
    const auto files = game_shader_files();
    ASSERT_FALSE(files.empty()) << "no game shaders next to the asset folder";
    declare_shading_values();
    auto gl = std::make_unique<engine::GlContext>();
    if (!gl->ok()) GTEST_SKIP() << "no GL context can be made here (" << gl->error << ")";
    engine::SceneTree tree;
    engine::Renderer renderer;
    renderer.viewport_size = [] { return engine::Vector2i(64, 64); };
    if (!renderer.attach(tree, true)) GTEST_SKIP() << "the GLES 3.0 device did not start on this context";
    auto* world = tree.get_root()->add_child(std::make_unique<engine::Node3D>("World"));
    auto* cam = world->add_child(std::make_unique<engine::Camera3D>("Cam"));
    cam->set_position({0, 0, 3});
    cam->look_at({0, 0, 0});
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        auto shader = engine::load_shader_file(file.string());
        ASSERT_TRUE(shader);
        EXPECT_EQ(shader->get_error(), "");
        auto mat = std::make_shared<engine::ShaderMaterial>();
        mat->shader = shader;
        auto* quad = world->add_child(std::make_unique<engine::MeshInstance3D>("Quad"));
        quad->mesh = engine::BoxMesh::make({.size = {1, 1, 1}});
        quad->material_override = mat;
        engine::LogCapture log;
        tree.process_frame(1.0 / 60.0);
        renderer.capture();
        EXPECT_EQ(log.count(engine::LogLevel::Error), 0u) << (log.lines().empty() ? "" : log.lines().front().text);
        world->remove_child(quad);
    }
}

}  // namespace
}  // namespace game
