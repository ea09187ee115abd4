#pragma once
// Loader: the loading screen, the program's first scene. It covers the window with the title card
// and one of four pictures, reports a previous launch whose load never finished, loads the heavy
// files in the background one at a time while the bar fills (70%), attaches the main scene beside
// itself and follows its build steps (25%), warms up, fades out and removes itself. A stall brings
// a hint, a longer stall or a broken main scene a failure with "RETRY".
//
// Stages: `LoadStage` (its numbers are the ones the "LOADER ... stage=N" line prints).
//
// The platform pieces it needs (the background loader, 3D drawing on and off, the window capture,
// the clock) are fields with working defaults, so checks can run it headless with their own.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/node.h"
#include "engine/scene/node_ref.h"
#include "engine/ui/translation.h"

namespace engine {
class Button;
class CanvasLayer;
class ColorRect;
class Control;
class Label;
class TextureRect;
}  // namespace engine

namespace game {

// The background loader as the screen uses it: one request at a time, a status query and a fetch.
struct LoaderBackend {
    std::function<engine::LoadError(const std::string& path)> request;
    std::function<engine::LoadStatus(const std::string& path, float* progress)> status;
    std::function<engine::ResourceRef(const std::string& path)> fetch;
    std::function<std::vector<std::string>(const std::string& folder)> list_dir;
    std::function<bool(const std::string& path)> exists;
    std::function<std::optional<std::string>(const std::string& path)> read_asset;
    // Why a failed request failed ("" when not known); may be unset.
    std::function<std::string(const std::string& path)> failure;

    // The engine's resource loader.
    static LoaderBackend engine_loader();
};

// The loading screen's stage, in order; the numbers are printed by the capture run's status line.
enum class LoadStage : int { SettingUp = 0, Files = 1, Building = 2, WarmUp = 3, FadingOut = 4, Failed = 9 };

class Loader : public engine::Node {
public:
    static constexpr const char* HEAVY[4] = {"assets/characters/looter/looter", "assets/characters/survivor/survivor",
                                             "assets/sky/overcast_2k.hdr", "assets/city/district"};
    static constexpr const char* SCREENS[4] = {"assets/ui/loading/raft.jpg", "assets/ui/loading/rescue.jpg",
                                               "assets/ui/loading/dusk.jpg", "assets/ui/loading/camp.jpg"};
    static constexpr const char* TITLE_CARD = "assets/ui/loading/title.png";
    static constexpr const char* SEQ_FILE = "loading_screen.txt";
    static constexpr const char* LOG_FILE = "load_log.txt";
    static constexpr const char* MAIN_SCENE = "scenes/main";
    static constexpr const char* WARM_LIST = "assets/warm_list.json";
    static constexpr double HINT_AFTER = 15.0;
    static constexpr double FAIL_AFTER = 120.0;
    static constexpr double BUILD_HINT_AFTER = 20.0;
    static constexpr double BUILD_FAIL_AFTER = 90.0;
    static constexpr int MAX_FILES_PER_FRAME = 64;
    static constexpr int LAYER = 100;
    static constexpr const char* STALL_HINT =
        engine::tr_noop("This is taking longer than usual. The first launch after installing can be slow, so "
                        "please keep the game open.");
    static constexpr const char* RETRY_HINT =
        engine::tr_noop("Tap Retry. If it keeps happening, close the game fully and open it again, or restart your phone.");

    Loader();
    ~Loader() override;
    const char* get_class() const override { return "Loader"; }

    // ---- Platform pieces (defaults: the engine loader, the millisecond clock, no window) ----
    LoaderBackend backend;
    std::function<double()> clock;                              // seconds
    std::function<void(bool)> set_draw_3d;                      // the window's 3D drawing
    std::function<bool(const std::string& png)> save_capture;   // the window's last image
    std::vector<std::string> user_args;                         // from the process by default
    bool echo_log = false;           // print the log as "LOADLOG " lines (headless runs)
    double poll_budget_ms = 12.0;    // polling of the file in flight within one frame
    std::string main_scene_path = MAIN_SCENE;

    // ---- State ----
    LoadStage stage = LoadStage::SettingUp;
    std::vector<std::string> paths;
    // What asking for each file gave: every file is asked for as stage 1 starts, so the loader's
    // workers read them side by side while they are taken in order.
    std::vector<engine::LoadError> request_errors;
    int cur = -1;
    double cur_frac = 0.0;
    double cur_started = 0.0;
    double last_change = 0.0;
    double last_reported = -1.0;
    std::vector<std::string> failed;
    std::vector<engine::ResourceRef> held;
    std::shared_ptr<engine::PackedScene> main_scene;
    engine::NodeRef<engine::Node> game;
    double progress = 0.0;
    double shown = 0.0;
    std::string stage_text = engine::tr_noop("Loading the flooded city");
    std::string hint_text;
    double step_t = 0.0;
    int warm_frames = 0;
    double fade = 1.0;
    int screen_index = 0;
    std::vector<std::string> log_lines;
    double t0 = 0.0;
    std::string capture_dir;  // "" before the command line is read, "-" when there is none

    void _ready() override;
    void _process(double delta) override;

    // Presses RETRY: the half-built main scene goes, and the whole load starts over.
    void retry();
    bool has_retry_button() const;
    // The status line as drawn ("Loading the flooded city…  42%").
    std::string status_line() const;

    // Process-wide: the capture run presses RETRY once per process, across scene reloads.
    static bool capture_retried();
    static void reset_capture_retried_for_tests();

private:
    engine::CanvasLayer* _layer = nullptr;
    engine::Control* _cover = nullptr;
    engine::TextureRect* _picture = nullptr;
    engine::ColorRect* _bar_frame = nullptr;
    engine::ColorRect* _bar_fill = nullptr;
    engine::Label* _status = nullptr;
    engine::Label* _hint = nullptr;
    engine::Button* _retry_button = nullptr;
    double _picture_alpha = 0.0;
    std::set<int> _captured;
    int _fatal_frames = -1;  // frames since the capture run saw the failure; -1 when not waiting
    bool _stall_env = false;

    double _now() const;
    void _report_last_launch();
    void _next_screen();
    void _build_cover();
    void _build_file_list();
    void _next_file();
    void _file_failed(const std::string& path, const std::string& reason);
    void _stage1(double delta);
    void _start_game();
    void _on_build_progress(double f, const std::string& what);
    void _on_build_finished();
    void _on_build_failed(const std::string& why);
    void _watchdog();
    void _warm_up();
    void _fade_out(double delta);
    void _fatal(const std::string& message);
    void _recover(LoadStage to_stage);
    void _capture_step();
    void _place_widgets();
    void _log(const std::string& message);
    void _flush_log();
};

}  // namespace game
