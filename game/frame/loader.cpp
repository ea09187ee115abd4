/*
 * Shows a cover with a progress bar while it loads the game's files, builds the main scene and
 * warms it up, then fades out and frees itself. _process drives a state machine on `stage`: Files,
 * Building, WarmUp, FadingOut, with Failed reachable from the first three. During Building the
 * main node's signals move it on, and a watchdog steps in when they stop. Methods share
 * `progress`, `stage_text` and `hint_text`, which _process turns into widgets each frame. The log
 * is saved at stage changes so that the next launch can report one that never finished.
 */
#include "game/frame/loader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/core/os.h"
#include "engine/core/user_files.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/label.h"
#include "engine/ui/rects.h"
#include "engine/ui/style_box.h"
#include "engine/ui/translation.h"
#include "game/frame/loader_rules.h"
#include "game/frame/main_node.h"
#include "game/services/ads.h"
#include "game/services/service_lookup.h"
#include "game/services/telemetry.h"

namespace game {

namespace {

// Kept outside the Loader because retry() reloads the scene, and the new Loader starts with fresh
// members.
bool g_capture_retried = false;

const engine::Color AMBER{1.0f, 0.72f, 0.25f, 1.0f};
const engine::Color DARK_GLASS{0.02f, 0.03f, 0.04f, 0.6f};

// `f` must hold exactly one floating-point conversion; a result longer than 63 characters is cut.
std::string fmt(const char* f, double a) {
    char b[64];
    std::snprintf(b, sizeof b, f, a);
    return b;
}

}  // namespace

LoaderBackend LoaderBackend::engine_loader() {
    using RL = engine::ResourceLoader;
    // `failure` is the one hook _stage1 tests before calling, so a substitute backend may leave it
    // empty, while request, status and fetch have to be set.
    LoaderBackend b;
    b.request = [](const std::string& p) { return RL::load_threaded_request(p, true); };
    b.status = [](const std::string& p, float* f) { return RL::load_threaded_get_status(p, f); };
    b.fetch = [](const std::string& p) { return RL::load_threaded_get(p); };
    b.list_dir = [](const std::string& folder) { return RL::list_dir(folder); };
    b.exists = [](const std::string& p) { return RL::exists(p); };
    b.read_asset = [](const std::string& p) { return engine::read_file(RL::globalize_path(p)); };
    b.failure = [](const std::string& p) { return RL::get_load_failure(p); };
    return b;
}

bool Loader::capture_retried() { return g_capture_retried; }
void Loader::reset_capture_retried_for_tests() { g_capture_retried = false; }

Loader::Loader() : backend(LoaderBackend::engine_loader()) {
    set_name("Loader");
    clock = [] { return static_cast<double>(engine::OS::ticks_msec()) / 1000.0; };
    user_args = engine::OS::user_args();
}

Loader::~Loader() = default;

double Loader::_now() const { return clock(); }

void Loader::_ready() {
    // The order matters: _log subtracts t0, _capture_step decides whether log lines are echoed,
    // _report_last_launch must read the old log before _flush_log replaces it, and _build_cover
    // needs the screen index that _next_screen picks.
    t0 = _now();
    _stall_env = engine::OS::env_flag("LOADSTALL");
    _capture_step();
    _report_last_launch();
    _next_screen();
    _build_cover();
    _build_file_list();
    _log("start  device=" + engine::OS::device_model() + "  cores=" + std::to_string(engine::OS::processor_count()) +
         "  files=" + std::to_string(paths.size()) + "  version=" +
         (engine::OS::app_version().empty() ? std::string("?") : engine::OS::app_version()) +
         "  screen=" + std::to_string(screen_index));
    stage = LoadStage::Files;
    request_errors.clear();
    // Every file is requested up front so they can load side by side. The errors line up with
    // `paths` by index and are acted on only when _next_file reaches that file.
    for (const std::string& path : paths) request_errors.push_back(backend.request(path));
    _next_file();
    _flush_log();
}

// ---- Start-up ----

void Loader::_report_last_launch() {
    const std::optional<UnfinishedLaunch> r = unfinished_launch_report(engine::UserFiles::read_text(LOG_FILE));
    if (!r) return;
    if (Telemetry* tel = service<Telemetry>(this)) {
        tel->error(r->error);
        engine::Dictionary params;
        params["lines"] = engine::Variant(int64_t(r->lines));
        tel->event("load_unfinished", params);
    }
}

void Loader::_next_screen() {
    std::optional<std::string> env;
    if (engine::OS::env_flag("LOADSCREEN")) env = engine::OS::get_env("LOADSCREEN");
    // With LOADSCREEN set, the saved index is not even read; choose_screen alone decides whether
    // the chosen one is stored for the next launch.
    const ScreenChoice c = choose_screen(env, env ? std::nullopt : engine::UserFiles::read_text(SEQ_FILE));
    screen_index = c.index;
    if (c.write_index) engine::UserFiles::write_atomic(SEQ_FILE, std::to_string(c.index));  // a failed write is skipped
}

void Loader::_build_cover() {
    auto layer = std::make_unique<engine::CanvasLayer>(LAYER);
    layer->set_name("LoaderCover");
    _layer = add_child(std::move(layer));
    _cover = _layer->add_child(std::make_unique<engine::Control>());
    _cover->set_name("Cover");
    _cover->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    _cover->mouse_filter = engine::MouseFilter::Stop;
    // Children are added back to front: backdrop, title card, picture, bar, then text. The picture
    // starts transparent so that it fades in over the title card.
    auto* back = _cover->add_child(std::make_unique<engine::ColorRect>(engine::Color(0.02f, 0.025f, 0.03f, 1.0f)));
    back->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);

    const auto texture_rect = [this](const char* path) {
        auto* r = _cover->add_child(std::make_unique<engine::TextureRect>());
        r->texture = engine::ResourceLoader::load(path).as<engine::Texture>();
        r->stretch_mode = engine::StretchMode::KeepAspectCovered;
        r->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
        return r;
    };
    texture_rect(TITLE_CARD);
    _picture = texture_rect(SCREENS[screen_index]);
    _picture->modulate.a = 0.0f;

    _bar_frame = _cover->add_child(std::make_unique<engine::ColorRect>(DARK_GLASS));
    _bar_fill = _cover->add_child(std::make_unique<engine::ColorRect>(AMBER));
    const auto line = [this](int size) {
        auto* l = _cover->add_child(std::make_unique<engine::Label>());
        l->add_theme_font_size_override("font_size", size);
        l->horizontal_alignment = engine::HAlign::Center;
        l->set_autowrap(true);
        return l;
    };
    _status = line(26);
    _hint = line(18);
    // Must come last, because it uses the bar and both labels without checking them.
    _place_widgets();
}

void Loader::_build_file_list() {
    FileListInputs in;
    in.prop_names = backend.list_dir("assets/props");
    // NOWARM leaves the warm list empty, so its files are not added to the ones loaded here.
    if (!engine::OS::env_flag("NOWARM")) in.warm_json = backend.read_asset(WARM_LIST);
    in.heavy.assign(std::begin(HEAVY), std::end(HEAVY));
    in.main_scene = main_scene_path;
    in.exists = backend.exists;
    paths = build_file_list(in);
}

// ---- Stage 1: files ----

void Loader::_next_file() {
    ++cur;
    cur_frac = 0.0;
    last_reported = -1.0;
    // Both clocks restart for each file, so a slow earlier file does not count toward the next
    // one's stall.
    cur_started = last_change = _now();
    if (cur >= static_cast<int>(paths.size())) return;
    const engine::LoadError err = size_t(cur) < request_errors.size() ? request_errors[size_t(cur)] : engine::LoadError::Ok;
    // _file_failed calls back into _next_file, so a run of files whose requests failed is skipped
    // in one go. It ends at a good file, at the end of the list or at the main scene, whose
    // failure is fatal.
    if (err != engine::LoadError::Ok) _file_failed(paths[size_t(cur)], "request error " + std::to_string(int(err)));
}

void Loader::_file_failed(const std::string& path, const std::string& reason) {
    failed.push_back(path);
    _log("FAILED " + path + " (" + reason + ")");
    std::fprintf(stderr, "Loader: %s failed (%s)\n", path.c_str(), reason.c_str());
    // Any other file can be missing: it is logged and skipped, and the game still starts. Without
    // the main scene there is nothing to start.
    if (path == main_scene_path) {
        _fatal(engine::tr_format("The game files couldn't be loaded (%s).", {reason}));
        return;
    }
    _next_file();
}

void Loader::_stage1(double delta) {
    const int n = static_cast<int>(paths.size());
    // Passing the last file does not start the game at once; that happens on the following call.
    if (cur >= n) {
        _start_game();
        return;
    }
    float r = 0.0f;
    engine::LoadStatus st = backend.status(paths[size_t(cur)], &r);
    // The loop below takes several small files in one frame and naps for 1 ms at a time while one
    // is still loading, until poll_budget_ms is used up. Without it, each file would cost at least
    // a whole frame.
    const auto poll_start = std::chrono::steady_clock::now();
    const auto budget_left = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - poll_start).count() <
               poll_budget_ms;
    };
    int finished = 0;
    // The main scene is left to the switch below, which also checks its type. After the file cap
    // is reached, the switch can still take one more file that is ready.
    while (paths[size_t(cur)] != main_scene_path && finished < MAX_FILES_PER_FRAME) {
        if (st == engine::LoadStatus::Loaded) {
            const std::string path = paths[size_t(cur)];
            held.push_back(backend.fetch(path));
            _log("ok " + fmt("%6.2f", _now() - cur_started) + "s  " + path);
            _next_file();
            ++finished;
            // _next_file may have moved past the end or failed on the main scene; reading
            // paths[cur] further down would then be out of range or pointless.
            if (stage != LoadStage::Files || cur >= n) return;
        } else if (st == engine::LoadStatus::InProgress && budget_left()) {
            engine::OS::sleep_usec(1000);
        } else {
            // A failure, or a file still loading with the budget spent, is handled by the switch
            // below.
            break;
        }
        r = 0.0f;
        st = backend.status(paths[size_t(cur)], &r);
    }

    const std::string path = paths[size_t(cur)];
    switch (st) {
        case engine::LoadStatus::Loaded: {
            engine::ResourceRef res = backend.fetch(path);
            held.push_back(res);
            const bool is_main = path == main_scene_path;
            // The cast gives null when the file loaded but is not a scene, which is reported as
            // damage rather than as a missing file.
            if (is_main) main_scene = res.as<engine::PackedScene>();
            _log("ok " + fmt("%6.2f", _now() - cur_started) + "s  " + path);
            if (is_main && !main_scene) {
                _fatal(engine::tr("The game scene is damaged."));
            } else {
                _next_file();
            }
            break;
        }
        case engine::LoadStatus::InProgress: {
            const double now = _now();
            // Only a rise in reported progress counts as a sign of life. last_reported starts at
            // -1, so even a first report of 0 restarts the stall clock.
            if (r > last_reported + 0.001) {
                last_reported = r;
                last_change = now;
            }
            // The fraction never falls. Without reports it creeps up by 0.08 a second and stops at
            // 0.9, so after 5 silent seconds it stands at 0.4 and the bar still moves.
            cur_frac = std::max({cur_frac, double(r), std::min(cur_frac + 0.08 * delta, 0.9)});
            const double stalled = now - last_change;
            if (stalled > FAIL_AFTER) {
                _log("STALLED " + fmt("%.0f", stalled) + "s on " + path);
                _fatal(engine::tr("Loading stopped responding."));
            } else if (stalled > HINT_AFTER) {
                hint_text = STALL_HINT;
            } else {
                hint_text.clear();
            }
            break;
        }
        case engine::LoadStatus::Failed:
        case engine::LoadStatus::InvalidResource: {
            // The file's own reason (a cut sky, a damaged font) goes in the log beside the status.
            const std::string why = backend.failure ? backend.failure(path) : std::string();
            _file_failed(path, "status " + std::to_string(int(st)) + (why.empty() ? "" : ": " + why));
            break;
        }
    }
    // The switch may have called _fatal, whose message is in stage_text and must not be
    // overwritten.
    if (stage == LoadStage::Files) {
        progress = files_progress(cur, cur_frac, n);
        stage_text = "Loading the flooded city";
    }
}

void Loader::_start_game() {
    hint_text.clear();
    _log("stage1 done " + fmt("%.2f", _now() - t0) + "s, " + std::to_string(failed.size()) + " failed");
    if (!main_scene) {
        _fatal(engine::tr("The game scene is missing."));
        return;
    }
    std::unique_ptr<engine::Node> inst = main_scene->instantiate();
    if (!inst) {
        _fatal(engine::tr("The game scene couldn't be created."));
        return;
    }
    // Connected before the node enters the tree, so that signals sent from its first moments there
    // are heard.
    if (Main* m = dynamic_cast<Main*>(inst.get())) {
        m->build_progress.connect(*this, [this](double f, const std::string& what) { _on_build_progress(f, what); });
        m->build_finished.connect(*this, [this] { _on_build_finished(); });
        m->build_failed.connect(*this, [this](const std::string& why) { _on_build_failed(why); });
    }
    if (set_draw_3d) set_draw_3d(false);
    game = inst.get();
    // The shared holder makes the lambda copyable, which a captured unique_ptr would prevent. It
    // owns the node until the root takes it, and frees it if the deferred call is dropped.
    auto holder = std::make_shared<std::unique_ptr<engine::Node>>(std::move(inst));
    engine::SceneTree* tree = get_tree();
    tree->call_deferred([tree, holder] {
        if (*holder) tree->get_root()->add_child(std::move(*holder));
    });
    // Set before the deferred add runs, so the first build signal already finds the Building stage
    // and a fresh step_t.
    stage = LoadStage::Building;
    step_t = _now();
    _log("build start");
    _flush_log();
}

// ---- Stages 2 and 3: the build ----

void Loader::_on_build_progress(double f, const std::string& what) {
    // A signal after the watchdog gave up shows that the build was only slow, so the failure
    // screen is taken back.
    if (stage == LoadStage::Failed) _recover(LoadStage::Building);
    progress = build_step_progress(f);
    stage_text = what;
    step_t = _now();
    _log("step " + what);
    // Saved at each step, so if the process dies during the build the log on disk names the step
    // it had reached.
    _flush_log();
}

void Loader::_on_build_finished() {
    if (stage == LoadStage::Failed) _recover(LoadStage::WarmUp);
    _log("build done " + fmt("%.2f", _now() - t0) + "s");
    if (set_draw_3d) set_draw_3d(true);
    step_t = _now();
    stage = LoadStage::WarmUp;
    _flush_log();
}

// The build stopped for want of data (the town's files missing or damaged): said at once, with the
// reason, rather than after the watchdog's wait.
void Loader::_on_build_failed(const std::string& why) {
    // Logged before _fatal, which replaces stage_text with the message and would lose the name of
    // the step.
    _log("build stopped at '" + stage_text + "': " + why);
    _fatal(engine::tr_format("The town's data is missing or damaged (%s).", {why}));
}

void Loader::_watchdog() {
    // LOADSTALL makes idle time count fifteenfold: 2 real seconds without a step are treated as
    // 30, so the hint and the failure can be seen quickly.
    const double idle = (_now() - step_t) * (_stall_env ? 15.0 : 1.0);
    if (idle > BUILD_FAIL_AFTER) {
        _log("STALLED " + fmt("%.0f", idle) + "s in the build at '" + stage_text + "'");
        _fatal(engine::tr("Loading stopped responding."));
    } else if (idle > BUILD_HINT_AFTER) {
        hint_text = STALL_HINT;
    } else {
        hint_text.clear();
    }
}

// Holds the cover for more than six frames and until the displayed bar passes 97%, whichever comes
// later. Refreshing step_t each frame means the watchdog here measures only the gap between
// frames. Progress covers the last 5%: the third frame gives 0.95 + 0.05 * 3 / 6 = 0.975.
void Loader::_warm_up() {
    ++warm_frames;
    step_t = _now();
    progress = 0.95 + 0.05 * std::clamp(warm_frames / 6.0, 0.0, 1.0);
    stage_text = "Preparing the water";
    if (warm_frames > 6 && shown > 0.97) {
        stage = LoadStage::FadingOut;
        hint_text.clear();
        _log("ready " + fmt("%.2f", _now() - t0) + "s");
        _flush_log();
        // These references kept the loaded files alive until the built game could hold its own.
        held.clear();
        if (Ads* ads = service<Ads>(this)) ads->start();
    }
}

void Loader::_fade_out(double delta) {
    progress = 1.0;
    // At 2.5 a second the cover is gone in 0.4 s.
    fade = std::max(0.0, fade - 2.5 * delta);
    if (fade <= 0.0 && !is_queued_for_deletion()) queue_free();
}

// ---- Failure, recovery, retry ----

void Loader::_fatal(const std::string& message) {
    stage = LoadStage::Failed;
    if (set_draw_3d) set_draw_3d(true);
    _log("FATAL " + message);
    _flush_log();
    stage_text = message;
    hint_text = RETRY_HINT;
    if (Telemetry* tel = service<Telemetry>(this)) tel->error("load failed: " + message);
    if (_retry_button || !_cover) return;
    auto button = std::make_unique<engine::Button>(engine::tr("RETRY"));
    button->set_name("Retry");
    button->add_theme_font_size_override("font_size", 22);
    const auto box = [](engine::Color fill) {
        auto s = std::make_shared<engine::StyleBoxFlat>();
        s->bg_color = fill;
        for (float& w : s->border_width) w = 2.0f;
        s->border_color = AMBER;
        s->set_corner_radius_all(6.0f);
        return s;
    };
    button->add_theme_stylebox_override("normal", box(DARK_GLASS));
    button->add_theme_stylebox_override("hover", box(DARK_GLASS));
    button->add_theme_stylebox_override("pressed", box(AMBER));
    _retry_button = _cover->add_child(std::move(button));
    _retry_button->pressed.connect(*this, [this] { retry(); });
    _place_widgets();
}

// Takes back the failure screen once the build proves to be alive. _fatal turned 3D drawing on, so
// it goes off again for Building, while WarmUp needs it on.
void Loader::_recover(LoadStage to_stage) {
    _log("recovered after the watchdog");
    stage = to_stage;
    if (_retry_button) {
        _retry_button->queue_free();
        // queue_free deletes later, but _place_widgets and has_retry_button read this pointer at
        // once.
        _retry_button = nullptr;
    }
    hint_text.clear();
    if (to_stage == LoadStage::Building && set_draw_3d) set_draw_3d(false);
    _place_widgets();
}

bool Loader::has_retry_button() const { return _retry_button != nullptr; }

void Loader::retry() {
    _log("retry");
    _flush_log();
    // The game was added under the root, not under this Loader, so it is freed here explicitly.
    if (engine::Node* g = game.get()) g->queue_free();
    game = nullptr;
    held.clear();
    main_scene.reset();
    if (set_draw_3d) set_draw_3d(true);
    engine::SceneTree* tree = get_tree();
    if (!tree) return;
    tree->set_paused(false);
    // Deferred because retry() can run inside the button's own signal or _process, and the reload
    // must not replace the scene beneath them. The lambda captures only the tree, not this Loader.
    tree->call_deferred([tree] { tree->reload_current_scene(); });
}

// ---- Per frame ----

void Loader::_process(double delta) {
    _picture_alpha = std::min(1.0, _picture_alpha + delta / 0.7);
    if (_picture) _picture->modulate.a = float(_picture_alpha);
    // Runs before _warm_up, which would otherwise refresh step_t and hide a long frame.
    if (stage == LoadStage::Building || stage == LoadStage::WarmUp) _watchdog();
    if (stage == LoadStage::Files) _stage1(delta);
    else if (stage == LoadStage::WarmUp) _warm_up();
    else if (stage == LoadStage::FadingOut) _fade_out(delta);
    // The displayed value follows `progress` both ways at 2.5 a second without passing it: with a
    // delta of 0.1 s, 0.2 heading for 0.9 becomes 0.45.
    if (shown < progress) shown = std::min(progress, shown + 2.5 * delta);
    else shown = std::max(progress, shown - 2.5 * delta);
    _capture_step();
    if (_status) _status->set_text(status_line());
    if (_hint) _hint->set_text(hint_text);
    if (_cover) _cover->modulate.a = float(fade);
    _place_widgets();
}

std::string Loader::status_line() const {
    // _fatal's message is already translated, whereas the other stage texts are source text and
    // are translated below.
    if (stage == LoadStage::Failed) return stage_text;
    return engine::tr(stage_text) + "\u2026  " + std::to_string(int(std::lround(shown * 100.0))) + "%";
}

// Lays everything out from the cover's current size, and runs each frame so that it follows a
// resize. At a height of 720 the bar sits at 658 with the status at 602; in the failed view the
// button tops out at 616 and the status moves up to 486. The bar takes 42% of the width, at most
// 560.
void Loader::_place_widgets() {
    if (!_cover) return;
    const engine::Vector2 size = _cover->get_size();
    const float w = std::min(0.42f * size.x, 560.0f);
    const float line_w = std::min(560.0f, size.x - 40.0f);
    const float x = (size.x - w) * 0.5f;
    const float top = size.y - 62.0f;
    const bool failed_view = _retry_button != nullptr;
    _bar_frame->set_visible(!failed_view);
    _bar_fill->set_visible(!failed_view);
    _bar_frame->set_rect({{x - 3.0f, top - 3.0f}, {w + 6.0f, 16.0f}});
    _bar_fill->set_rect({{x, top}, {w * float(std::clamp(shown, 0.0, 1.0)), 10.0f}});
    float status_top = top - 56.0f;
    if (failed_view) {
        const engine::Vector2 b{220.0f, 64.0f};
        _retry_button->set_rect({{(size.x - b.x) * 0.5f, size.y - 40.0f - b.y}, b});
        status_top = size.y - 40.0f - b.y - 130.0f;
    }
    _status->set_rect({{(size.x - line_w) * 0.5f, status_top}, {line_w, 40.0f}});
    _hint->set_rect({{(size.x - line_w) * 0.5f, failed_view ? status_top + 44.0f : top + 22.0f}, {line_w, 40.0f}});
}

// ---- Capture run ----

void Loader::_capture_step() {
    // An empty capture_dir means the arguments have not been read yet, "-" means no capture run,
    // and anything else is the output folder. The 13 below is the length of "--loadershot=".
    if (capture_dir.empty()) {
        capture_dir = "-";
        for (const std::string& a : user_args) {
            if (a.rfind("--loadershot=", 0) == 0) {
                capture_dir = a.substr(13);
                if (capture_dir.empty()) capture_dir = ".";
                break;
            }
        }
    }
    if (capture_dir == "-") return;
    std::printf("LOADER progress=%.2f shown=%.2f stage=%d %s\n", progress, shown, int(stage), stage_text.c_str());
    for (int mark : {30, 80, 97}) {
        // Each mark is saved once, on the first frame at or past it; a jump over two marks saves
        // both from the same frame.
        if (shown >= mark / 100.0 && !_captured.count(mark)) {
            _captured.insert(mark);
            if (save_capture) save_capture(capture_dir + "/loader_" + std::to_string(mark) + ".png");
        }
    }
    if (stage == LoadStage::Failed && _retry_button && !g_capture_retried && !engine::OS::env_flag("LOADNORETRY")) {
        if (_fatal_frames < 0) _fatal_frames = 0;
        // Waits for the third frame with the button in place, so the failure screen has been drawn
        // before it is saved. LOADNORETRY skips both this and the exit below.
        if (++_fatal_frames > 2) {
            g_capture_retried = true;  // once per process: the reloaded screen does not press it again
            _fatal_frames = -1;
            if (save_capture) save_capture(capture_dir + "/loader_fatal.png");
            std::printf("LOADER FATAL shown, pressing Retry\n");
            retry();
        }
    } else if (stage == LoadStage::Failed && _retry_button && g_capture_retried && !engine::OS::env_flag("LOADNORETRY")) {
        // Failed again after the one retry: a capture run would otherwise wait here forever.
        std::printf("LOADER FATAL again after Retry, giving up\n");
        std::fflush(stdout);
        if (get_tree()) get_tree()->quit(1);
    }
    // The exit code tells a calling script the outcome: 0 here, 1 after the second failure.
    if (stage == LoadStage::FadingOut && fade < 0.05) {
        std::printf("LOADER DONE\n");
        std::fflush(stdout);
        if (get_tree()) get_tree()->quit(0);
    }
    std::fflush(stdout);
}

// ---- Log ----

void Loader::_log(const std::string& message) {
    const std::string line = format_log_line(_now() - t0, message);
    // Lines stay in memory until _flush_log rewrites the whole file, so those added since the last
    // flush are lost if the process dies.
    log_lines.push_back(line);
    if (echo_log || (capture_dir != "-" && !capture_dir.empty())) {
        std::printf("LOADLOG %s\n", line.c_str());
        std::fflush(stdout);
    }
}

void Loader::_flush_log() { engine::UserFiles::write_atomic(LOG_FILE, join_log(log_lines)); }

}  // namespace game
