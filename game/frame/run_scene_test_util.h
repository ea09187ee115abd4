#pragma once
// Test helper: a main node built headless in its own tree with the global services, the survivor on
// the camp roof with its camera rig, its own user data folder and the HUD's first-run guide at
// hand. The city, scavenging and threats builders are not
// registered: the run frame is checked on its own.
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/camera_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/frame/test_env.h"
#include "game/frame/test_user_dir.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/services/play_games.h"
#include "game/services/services_test_support.h"
#include "game/services/telemetry.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/survivor/spawn_player.h"
#include "game/ui/first_run_guide.h"
#include "game/ui/hud.h"
#include "game/ui/meta_ui.h"

namespace game::test {

inline constexpr engine::Vector3 SPAWN = SPAWN_POINT;

struct RunScene {
    ScopedPlatform platform;  // the desktop's answers, with a recording analytics glue
    TestUserDir user_dir;
    EnvGuard env;
    engine::SceneTree tree;
    GameAudio* audio = nullptr;
    Haptics* haptics = nullptr;
    Telemetry* telemetry = nullptr;
    PlayGames* play_games = nullptr;
    Main* m = nullptr;
    MetaUI* meta_ui = nullptr;  // the HUD's own
    FirstRunGuide* guide = nullptr;  // the HUD's

    std::shared_ptr<const Main::Wiring> saved_wiring = Main::save_wiring();

    explicit RunScene(std::vector<std::string> args = {}, bool seen_intro = true) {
        for (const char* v : {"NOLIFE", "NOROOF", "NOSTREET", "LOADSTALL", "WARMSTART", "LOADPROF", "RENDERLITE",
                              "SURGEFRONT"}) {
            env.set(v, nullptr);
        }
        platform.fake->with_analytics = true;
        platform.fake->ram = Platform().ram_bytes();
        platform.fake->language = Platform().language_code();
        audio = tree.add_service(std::make_unique<GameAudio>());
        audio->seen_intro = seen_intro;
        haptics = tree.add_service(std::make_unique<Haptics>());
        telemetry = tree.add_service(std::make_unique<Telemetry>());
        play_games = tree.add_service(std::make_unique<PlayGames>());
        Main::clear_builders();
        Main::clear_routines();
        Main::register_builder("_load_district", [](Main&, engine::Node*) { return Main::BuildResult{}; });
        register_survivor_builders();  // the survivor and its camera rig on the camp roof
        tree.change_scene([args] {
            auto main = std::make_unique<Main>();
            main->user_args = args;
            return main;
        });
        frame();
        m = dynamic_cast<Main*>(tree.get_current_scene());
        for (int i = 0; m && i < 40 && !(m->built && (m->in_menu || m->testing)); ++i) frame();
        if (m->hud) {
            meta_ui = m->hud->meta_ui;
            guide = m->hud->guide;
        }
    }
    // The wiring the process had before, put back: a later check or bench in the same process
    // builds the town it registered.
    ~RunScene() { Main::restore_wiring(saved_wiring); }
    void frame(double dt = 1.0 / 60.0) { tree.process_frame(dt); }
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    // Runs frames of `dt` until `seconds` have passed.
    void run_for(double seconds, double dt = 0.1) {
        for (double t = 0.0; t < seconds - 1e-9; t += dt) frame(dt);
    }
    // Leaves the menu into a fresh run, as NEW RUN does after the intro.
    void new_run() { m->menu_new_run(); }

    // The events of one name sent to analytics, in order.
    std::vector<engine::Dictionary> events(const std::string& name) const {
        std::vector<engine::Dictionary> out;
        for (const auto& [n, params] : platform.fake->fake_analytics.events)
            if (n == name) out.push_back(params);
        return out;
    }
    // A crash key's text, empty when never set.
    std::string key(const std::string& name) const {
        const auto& keys = platform.fake->fake_analytics.keys;
        const auto it = keys.find(name);
        return it == keys.end() ? std::string() : it->second;
    }
    // The achievements and scores the games service evaluated, as "ach key" or "score id value".
    std::vector<std::string> games_log() const {
        std::vector<std::string> out;
        for (const PlayGames::LogEntry& e : play_games->test_log)
            out.push_back(e.kind == "ach" ? "ach " + e.key : "score " + e.key + " " + std::to_string(e.value));
        return out;
    }
};

}  // namespace game::test
