// Brinefall: the program's entry point. Reads the engine options, opens the app shell and runs the
// scene tree until the game quits.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_attach.h"
#include "engine/core/os.h"
#include "engine/platform/app.h"
#include "engine/platform/app_options.h"
#include "engine/platform/run_data.h"
#include "engine/render/camera_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

int main(int argc, char** argv) {
    engine::OS::set_cmdline(argc, argv);
    const std::vector<std::string> args(argv, argv + argc);
    const engine::AppOptionsResult parsed = engine::parse_app_options(args);
    if (parsed.show_help) {
        std::fputs(engine::app_options_usage(), stdout);
        return 0;
    }
    if (!parsed.ok) {
        std::fprintf(stderr, "brinefall: %s\n%s", parsed.error.c_str(), engine::app_options_usage());
        return 2;
    }

    engine::select_user_data_for_runs(parsed.options.user_args);

    engine::App app(parsed.options);
    std::string error;
    if (!app.init(&error)) {
        std::fprintf(stderr, "brinefall: %s\n", error.c_str());
        return 1;
    }

    engine::SceneTree tree;

    engine::Renderer renderer;
    renderer.viewport_size = [&app] { return app.viewport_size(); };
    renderer.attach(tree, app.has_gl_context());

    std::unique_ptr<engine::AudioSession> audio = engine::attach_audio(tree, parsed.options.headless);
    audio->listener = [&tree](engine::Transform3D& t) {
        if (engine::Camera3D* camera = engine::current_camera(&tree)) {
            t = camera->get_camera_transform();
            return true;
        }
        return false;
    };

    tree.change_scene([] {
        auto root = std::make_unique<engine::Node>();
        root->set_name("Main");
        return root;
    });
    const int code = app.run(tree);
    audio.reset();  // the mixer stops before the tree and the window go away
    renderer.detach();
    return code;
}
