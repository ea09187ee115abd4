#pragma once
// The whole town built as the game builds it, for benchmarks and capture runs: a scene tree with
// the game's audio, interface and physics services and a renderer (on the GL device when an app
// with a context is given, else headless), whose main node has run its world build to "Ready".
#include <memory>

#include "engine/physics/physics_space.h"
#include "engine/platform/app.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/city/city_builders.h"
#include "game/frame/main_node.h"
#include "game/frame/shading_values.h"
#include "game/services/game_audio.h"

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

    // The shading values and the town's builders, once per process.
    static void setup_once() {
        static bool done = false;
        if (done) return;
        done = true;
        declare_shading_values();
        register_city_builders();
    }
};

}  // namespace game
