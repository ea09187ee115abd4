/*
 * Drives a scripted run frame by frame and keeps its score. _ready picks up the game's objects,
 * makes the output folder and calls _start; _process then advances the clocks, calls _update and
 * asks for a copy of the coming frame, which a later _shot saves. _check collects the results that
 * the closing line counts, and _close makes the next _process write that line and quit the tree.
 * The small drives at the end move the survivor and tolerate a missing one.
 */
#include "game/runs/scenario_script.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <system_error>

#include "engine/core/value_text.h"
#include "engine/render/image.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/control.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/runs/run_output.h"
#include "game/services/platform.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"

namespace game {

namespace {

// Steady clock, so a change of the system time cannot distort the run's length; only differences
// between two readings mean anything.
double wall_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ctx and alt return references, so the text they give without a survivor has to outlive the call.
const std::string& empty_text() {
    static const std::string none;
    return none;
}

}  // namespace

std::string fmt(const char* format, ...) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the full length even when the text was cut: 1023 characters fit beside the
    // terminator, 1024 need the second pass.
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0) return {};
    if (size_t(n) < sizeof buf) return std::string(buf, size_t(n));
    std::string big(size_t(n) + 1, '\0');
    // The first pass used up the argument list, so it is started again.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    big.resize(size_t(n));
    return big;
}

std::string vec_text(const engine::Vector3& v, double step) {
    auto snap = [step](float x) {
        const double s = step > 0.0 ? std::round(double(x) / step) * step : double(x);
        return s == 0.0 ? 0.0 : s;  // never "-0"
    };
    // A step of 0.1 gives one decimal and 0.01 gives two, matching the snapped values.
    const int places = step >= 1.0 ? 0 : std::clamp(int(std::lround(-std::log10(step))), 0, 6);
    return fmt("(%.*f, %.*f, %.*f)", places, snap(v.x), places, snap(v.y), places, snap(v.z));
}

std::string frame_figures() {
    const Platform& pf = Platform::get();
    // Rounded to one decimal before it becomes text: 41.26 prints as 41.3 and 12.04 as 12.
    const double mb = std::round(pf.video_memory_mb() * 10.0) / 10.0;
    return fmt(" draws=%d prims=%llu objs=%d vram_mb=", pf.draw_calls(), static_cast<unsigned long long>(pf.primitives()),
               pf.objects_drawn()) +
           engine::to_display_text(engine::Variant(mb));
}

bool shown(const engine::Control* c) { return c && c->is_visible_in_tree(); }

std::string list_text(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
    return out + "]";
}

void ScenarioScript::say(std::string_view line) { run_output::line(line); }

bool ScenarioScript::_check(std::string_view name, bool ok, std::string_view detail) {
    results.push_back({std::string(name), ok});
    say(run_output::check_line(name, ok, detail));
    return ok;
}

void ScenarioScript::_missing(std::string_view name, std::string_view what) {
    _check(name, false, "missing " + std::string(what));
}

std::filesystem::path ScenarioScript::shot_file(std::string_view folder, std::string_view name, std::string_view ext) {
    // Joining an empty folder with the name would give a path in the working folder, so the caller
    // gets an empty path to test instead.
    if (folder.empty()) return {};
    return std::filesystem::path(folder) / (std::string(name) + std::string(ext));
}

bool ScenarioScript::make_out_dir(const std::string& folder) {
    if (folder.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // An error counts only if the folder is not there afterwards. The test without an error code
    // can itself throw on a failure other than a missing path.
    if (ec && !std::filesystem::is_directory(folder)) {
        say("  output folder " + folder + " could not be made (" + ec.message() + ")");
        return false;
    }
    return true;
}

bool ScenarioScript::has_display() { return Platform::get().draws_frames(); }

bool ScenarioScript::_shot(std::string_view name, std::string_view fields) {
    if (shots_need_folder && out_dir.empty()) return false;
    if (!has_display()) return false;
    // The name is used up before the save is tried, so a failed shot is not repeated on later
    // frames. Returns above this point leave the name free.
    if (shot_rule == ShotRule::OnceOnly) {
        if (shots_taken.count(name)) return false;
        shots_taken.insert(std::string(name));
    }
    const std::filesystem::path file = shot_file(out_dir, name, jpeg_shots ? ".jpg" : ".png");
    if (file.empty()) {
        // A run that does not test the folder itself (the rising-water run) still never saves at
        // "/" + name or in the working folder: with no folder the shot is lost, and said so.
        say("SHOT FAILED " + std::string(name) + "  (no output folder)");
        return false;
    }
    // The frame as last drawn, kept by the run every frame while it may take shots: the run's own
    // changes made after the shot in this update are not in it.
    const bool saved = _last && !_last->is_empty() &&
                       (jpeg_shots ? _last->save_jpg(file.string(), 94) : _last->save_png(file.string()));
    // A failure is reported under each shot rule, Silent included; the rules change only what a
    // success prints.
    if (!saved) {
        say("SHOT FAILED " + std::string(name));
    } else if (shot_rule == ShotRule::Capture) {
        say(shot_prefix + std::string(name) + std::string(fields));
    } else if (shot_rule != ShotRule::Silent) {
        say("SHOT " + std::string(name) + std::string(fields));
    }
    return saved;
}

void ScenarioScript::_next() {
    ++step;
    step_t = 0.0;
}

int ScenarioScript::passed() const {
    return int(std::count_if(results.begin(), results.end(), [](const Result& r) { return r.ok; }));
}

// Only sets a flag: the rest of the current update still runs, and checks it adds are still
// counted.
void ScenarioScript::_close() { _closing = true; }

void ScenarioScript::_ready() {
    if (main) {
        p = main->player;
        rig = main->rig;
        sv = main->survival;
        dc = main->day;
    }
    // Wall time starts before _start, so the setup a run does there is part of the time reported
    // at the end.
    _wall_start = wall_seconds();
    if (!out_dir.empty()) make_out_dir(out_dir);
    _start();
}

void ScenarioScript::_process(double delta) {
    if (_closed) return;
    if (_closing) {
        // The closing line comes once the shots asked for are saved (a frame or two).
        _close_wait += get_tree() ? get_tree()->get_real_delta() : delta;
        // Set before anything is written, so further calls return at once and the closing line
        // appears a single time.
        _closed = true;
        std::string name = closing_name.empty() ? run : closing_name;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        say(fmt("  run took %.1f s wall clock, %.1f s game time", wall_seconds() - _wall_start, t));
        if (closing_line)
            say(closing_counts ? run_output::closing_line(name, passed(), int(results.size())) : name + " DONE");
        if (get_tree()) get_tree()->quit(0);
        return;
    }
    t += delta;
    step_t += delta;
    _update(delta);
    // Keep the frame about to be drawn, for the shots of the next update.
    if (!out_dir.empty() && has_display()) {
        if (!_last) _last = std::make_shared<engine::Image>();
        // The callback holds its own share of the image, so the buffer stays alive even if the
        // frame arrives after the run is gone. Each frame overwrites the one before.
        Platform::get().capture_next_frame([keep = _last](const engine::Image& img) { *keep = img; });
    }
}

void ScenarioScript::_fresh_run_without_restart() {
    exempt_from_pausing();
    shot_rule = ShotRule::Every;
    if (!main) return;
    // Switched off before the restart below, so the new run already starts under this setting; the
    // saved progress is reset first for the same reason.
    main->auto_restart = false;
    main->meta.reset_all();
    main->restart_run();
}

void ScenarioScript::exempt_from_pausing() { set_process_mode(engine::ProcessMode::Always); }

// ---- Drives ----

void ScenarioScript::_place(const engine::Vector3& at) {
    if (!p) return;
    p->teleport(at);
    // Clears the speed from before the move, which would otherwise carry on at the new spot.
    p->velocity = engine::Vector3(0.0f);
}

void ScenarioScript::_place(const engine::Vector3& at, float rig_yaw) {
    _place(at);
    if (rig) rig->yaw = rig_yaw;
}

void ScenarioScript::_stick(engine::Vector2 v) {
    if (p) p->move_input = v;
}

const std::string& ScenarioScript::ctx() const { return p ? p->context_action : empty_text(); }
const std::string& ScenarioScript::alt() const { return p ? p->alt_action : empty_text(); }

void ScenarioScript::press_main() {
    if (p) p->do_context();
}

void ScenarioScript::press_second() {
    if (p) p->do_alt();
}

const char* ScenarioScript::state_name() const {
    // The state is used as an index, so a value outside the name table gives "none" instead of
    // reading past it.
    if (!p || p->state < 0 || p->state >= int(Player::STATE_NAMES.size())) return "none";
    return Player::STATE_NAMES[size_t(p->state)].data();
}

}  // namespace game
