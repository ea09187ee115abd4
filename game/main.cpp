// Brinefall: the program's entry point. Reads the engine options, opens the app shell, starts the
// global services, and runs the scene tree from the loading screen until the game quits.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_attach.h"
#include "engine/core/os.h"
#include "engine/core/user_files.h"
#include "engine/physics/physics_space.h"
#include "engine/platform/app.h"
#include "engine/platform/rumble.h"
#include "engine/platform/app_options.h"
#include "engine/platform/run_data.h"
#include "engine/render/camera_3d.h"
#include "engine/render/render_test_scene.h"
#include "engine/render/renderer.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "engine/resource/media/media_importers.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/gui.h"
#include "engine/ui/input_state.h"
#include "game/frame/game_wiring.h"
#include "game/frame/loader.h"
#include "game/frame/main_node.h"
#include "game/frame/scripted_runs.h"
#include "game/frame/shading_values.h"
#include "game/frame/view_settings.h"
#include "game/services/ads.h"
#include "game/services/desktop_platform.h"
#include "game/services/game_audio.h"
#include "game/services/gpu_guard.h"
#include "game/services/haptics.h"
#include "game/services/play_games.h"
#include "game/services/quality.h"
#include "game/services/telemetry.h"
#include "game/ui/main_menu.h"

int main(int argc, char** argv) {
    engine::OS::set_cmdline(argc, argv);
    const std::vector<std::string> args(argv, argv + argc);
    const engine::AppOptionsResult parsed = engine::parse_app_options(args);
    if (parsed.show_help) {
        std::fputs(engine::app_options_usage(), stdout);
        std::fputs(game::user_args_usage().c_str(), stdout);
        return 0;
    }
    if (!parsed.ok) {
        std::fprintf(stderr, "brinefall: %s\n%s", parsed.error.c_str(), engine::app_options_usage());
        return 2;
    }
    // A misspelt run switch is refused before anything is started or any folder made.
    if (const std::vector<std::string> unknown = game::unknown_user_args(parsed.options.user_args); !unknown.empty()) {
        std::fprintf(stderr, "brinefall: unknown game argument \"%s\"\n%s", unknown.front().c_str(),
                     game::user_args_usage().c_str());
        return 2;
    }

    // A scripted run works in a user-data folder of its own; the guard probe starts it from copies
    // of the player's guard state and settings.
    engine::select_user_data_for_runs(parsed.options.user_args, game::carried_user_files(parsed.options.user_args));

    engine::App app(parsed.options);
    std::string error;
    if (!app.init(&error)) {
        std::fprintf(stderr, "brinefall: %s\n", error.c_str());
        return 1;
    }

    engine::register_media_importers();  // fonts and sounds load through the resource loader too

    engine::SceneTree tree;
    // The renderer and the audio come first: the global services read the GPU and build their
    // buses and players as they start. A launch after the player chose safe graphics (or the
    // crash guard did) runs on the compatibility method.
    engine::Renderer renderer;
    renderer.viewport_size = [&app] { return app.viewport_size(); };
    renderer.attach(tree, app.has_gl_context(),
                    game::GpuGuard::launch_in_compat() ? engine::RenderMethod::Compatibility : engine::RenderMethod::Default);
    engine::Rumble rumble;  // a haptic device or game controller that can vibrate, when one is plugged in
    if (!parsed.options.headless) rumble.open();
    game::Platform::set(std::make_unique<game::DesktopPlatform>(&renderer, &rumble, [&tree] { tree.quit(0); }));
    std::unique_ptr<engine::AudioSession> audio = engine::attach_audio(tree, parsed.options.headless);
    if (parsed.options.test_tone) engine::play_test_tone(audio->server());
    audio->listener = [&tree](engine::Transform3D& t) {
        if (engine::Camera3D* camera = engine::current_camera(&tree)) {
            t = camera->get_camera_transform();
            return true;
        }
        return false;
    };

    // The global services run before the loading screen, GameAudio first, and outlive scene reloads.
    tree.add_service(std::make_unique<game::GameAudio>());
    tree.add_service(std::make_unique<game::Haptics>());
    tree.add_service(std::make_unique<game::Telemetry>());
    tree.add_service(std::make_unique<game::Ads>());
    tree.add_service(std::make_unique<game::PlayGames>());
    engine::Gui* gui = tree.add_service(std::make_unique<engine::Gui>());
    tree.add_service(std::make_unique<engine::PhysicsSpace>());  // the town's colliders and the survivor's moves
    game::declare_shading_values();  // before any custom shader is built
    game::wire_game();

    // Held keys, buttons and touches are polled from the input state; nothing is held when the
    // window loses focus or the app goes to the background, and headless there are no keys.
    engine::InputState& held = engine::InputState::get();
    held.set_key_state_enabled(!parsed.options.headless);
    app.input_observer = [&held](const engine::InputEvent& e) { held.feed(e); };
    auto release_all = [&held, gui](bool keep) {
        if (keep) return;
        held.clear();
        gui->cancel_pointers();
    };
    app.focus_changed.connect([release_all](bool focused) { release_all(focused); });
    app.back_requested.connect([&tree] { tree.back_requested.emit(); });
    app.app_paused.connect([release_all](bool paused) { release_all(!paused); });

    // The device's 2D pass draws the UI over the 3D image, inside the same frame and before the
    // frame is read back, so captures hold both; headless the null device counts what it would draw.
    engine::CanvasDrawList ui_list;
    renderer.post_hook = [&app, gui, &ui_list](engine::RenderDevice& device, const engine::RenderList&) {
        gui->set_window_size(app.viewport_size());
        gui->build_draw_list(ui_list);
        device.draw_canvas(ui_list.batch(), app.viewport_size());
    };
    tree.render_hook = [&renderer](const engine::SceneTree&) {
        // The preset in force decides the 3D view's scale and multisampling (HIGH until one is
        // applied, so the render test scene shows the HIGH look too).
        renderer.settings.render_scale = game::view_settings().render_scale;
        renderer.settings.msaa = game::view_settings().msaa;
        renderer.render_frame();
    };

    // The main scene is made by code; the loading screen loads it by path like any other file.
    auto main_scene = std::make_shared<engine::PackedScene>();
    main_scene->path = game::Loader::MAIN_SCENE;
    main_scene->factory = [] { return std::make_unique<game::Main>(); };
    engine::ResourceLoader::register_resource(game::Loader::MAIN_SCENE, main_scene);

    const bool headless = parsed.options.headless;
    if (parsed.options.render_test) {
        const std::string font = (engine::ResourceLoader::get_asset_dir() / "fonts/fallback/DejaVuSans.ttf").string();
        tree.change_scene([&renderer, font] { return std::make_unique<engine::RenderTestScene>(&renderer, font); });
    } else {
        tree.change_scene([&renderer, headless] {
            auto loader = std::make_unique<game::Loader>();
            loader->set_draw_3d = [&renderer](bool on) { renderer.draw_3d = on; };
            game::MainMenu::draw_3d_hook = [&renderer](bool on) { renderer.draw_3d = on; };
            loader->save_capture = [&renderer](const std::string& png) { return renderer.save_capture(png); };
            loader->echo_log = headless;  // no window to look at: the load log goes to the output
            return loader;
        });
    }
    const int code = app.run(tree);
    game::MainMenu::draw_3d_hook = nullptr;  // the renderer it points at goes with this scope
    engine::UserFiles::wait_for_writes();  // a run save handed to the writer lands before the exit
    game::GpuGuard::set_state("exit");  // a normal close: the next launch counts no crash
    game::Platform::set(nullptr);       // the renderer goes next
    audio.reset();  // the mixer stops before the tree and the window go away
    renderer.detach();
    return code;
}
