#pragma once
// The whole town built as the game builds it, for benchmarks and capture runs: a scene tree with
// the game's audio, interface and physics services and a renderer (on the GL device when an app
// with a context is given, else headless), whose main node has run its world build to "Ready".
// `start_run` takes it from the menu into a run; `shoot` writes what a camera sees as a PNG.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/physics/physics_space.h"
#include "engine/platform/app.h"
#include "engine/render/camera_3d.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/city/city_builders.h"
#include "game/frame/main_node.h"
#include "game/frame/shading_values.h"
#include "game/services/game_audio.h"
#include "game/survivor/spawn_player.h"

namespace game {

struct TownScene {
    engine::SceneTree tree;
    engine::Renderer renderer;
    Main* main = nullptr;

    explicit TownScene(engine::App* app) {
        tree.add_service(std::make_unique<GameAudio>());
        tree.add_service(std::make_unique<engine::Gui>());
        tree.add_service(std::make_unique<engine::PhysicsSpace>());
        if (app) renderer.viewport_size = [app] { return app->viewport_size(); };
        renderer.attach(tree, app && app->has_gl_context());
        tree.change_scene([] { return std::make_unique<Main>(); });
        for (int i = 0; i < 400; ++i) {
            tree.process_frame(1.0 / 60);
            main = dynamic_cast<Main*>(tree.get_current_scene());
            if (main && main->built) break;
        }
        tree.process_frame(1.0 / 60);
    }
    ~TownScene() { renderer.detach(); }

    static constexpr double FRAME = 1.0 / 60.0;

    void frames(int n) {
        for (int i = 0; i < n; ++i) tree.process_frame(FRAME);
    }
    void run(double seconds) {
        for (double t = 0.0; t < seconds; t += FRAME) tree.process_frame(FRAME);
    }
    // The built world enters the menu, which holds the survivor under its own camera; then a run
    // starts as "NEW RUN" starts it (the intro already seen). False when no run started.
    bool start_run(int settle_frames = 10) {
        if (!main) return false;
        for (int i = 0; i < 120 && !main->in_menu; ++i) tree.process_frame(FRAME);
        if (main->in_menu) main->_start_run(false);
        frames(settle_frames);
        return main->built && !main->in_menu;
    }
    // The next drawn frame, written to `file` as a PNG.
    void capture(const std::filesystem::path& file) {
        const std::string path = file.string();
        renderer.capture_next_frame([path](const engine::Image& img) { img.save_png(path); });
        tree.process_frame(FRAME);
    }
    // `cam` made current at `eye` looking at `at`, one frame to settle, then the picture.
    void shoot(engine::Camera3D* cam, const engine::Vector3& eye, const engine::Vector3& at, const std::filesystem::path& file) {
        cam->make_current();
        cam->set_global_position(eye);
        cam->look_at(at);
        tree.process_frame(FRAME);
        capture(file);
    }

    // The shading values and the town's builders, once per process.
    static void setup_once() {
        static bool done = false;
        if (done) return;
        done = true;
        declare_shading_values();
        register_city_builders();
    }
    // The same with the survivor spawned into the town, handed through to the constructor:
    // `TownScene(with_survivor(app))`.
    static engine::App* with_survivor(engine::App* app) {
        setup_once();
        register_survivor_builders();
        return app;
    }
};

}  // namespace game
