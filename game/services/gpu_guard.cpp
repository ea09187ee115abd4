/*
 * Compares the state string the previous launch left on disk with "fg" and adjusts graphics
 * settings for this launch accordingly. boot loads the state file into a shared static dictionary,
 * acts on it, then marks the new launch "fg"; set_state later replaces that mark, so a process
 * killed before then leaves "fg" behind. set_state, note_quality and set_safe write the whole
 * dictionary back after a change. boot has to run first, because set_state and note_quality do
 * nothing until it has set active.
 */
#include "game/services/gpu_guard.h"

#include <algorithm>
#include <cctype>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/record.h"
#include "engine/core/user_files.h"
#include "engine/ui/translation.h"
#include "game/services/platform.h"
#include "game/services/quality.h"
#include "game/services/settings_record.h"

namespace game {

namespace {

// The platform's settings-override text: one rendering section switching every device class to
// the compatibility method.
constexpr const char* OVERRIDE_TEXT =
    "[rendering]\n"
    "method=compatibility\n"
    "method.mobile=compatibility\n";

// Takes a copy so it can lower-case in place; the cast matters because tolower is undefined for
// negative char values. The space in "img " is part of the match, so "imgtec" alone does not
// count.
bool is_powervr(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name.find("powervr") != std::string::npos || name.find("img ") != std::string::npos;
}

// A missing or damaged file gives an empty dictionary, which boot reads as a clean exit.
engine::Dictionary read_state() {
    const std::optional<std::string> text = engine::UserFiles::read_text(GpuGuard::STATE_PATH);
    if (!text) return {};
    std::string why;
    std::optional<engine::Dictionary> d = engine::parse_json_object(*text, &why);
    if (!d) {
        engine::log_once("gpu_guard.damaged", "GpuGuard: gpu_guard.json is damaged (" + why + "); a clean exit is assumed");
        return {};
    }
    return std::move(*d);
}

}  // namespace

void GpuGuard::reset_for_tests() {
    notice.clear();
    notice_preset = -1;
    compat = false;
    crashed_last = false;
    active = false;
    state = {};
}

bool GpuGuard::_write() {
    return engine::UserFiles::write_atomic(STATE_PATH, engine::to_json(engine::Variant(state)));
}

void GpuGuard::boot(SettingsRecord& settings, const std::function<void()>& save) {
    const Platform& platform = Platform::get();
    // Set before the early return, so compat is known even while the guard is passive.
    compat = platform.is_compat();
    active = platform.is_android() || engine::OS::env_flag("BF_GPU_GUARD");
    if (!active) return;
    state = read_state();

    if (!engine::UserFiles::exists(SETTINGS_PATH) && platform.is_mobile() && Quality::default_preset() == Quality::LOW) {
        settings.frame_cap = 30;
        if (save) save();
    }
    // The default "exit" keeps a first launch, which has no "state" key, from counting as a crash.
    crashed_last = engine::rec_string(state, "state", "exit") == "fg";
    if (crashed_last) {
        // A hostile count (INT64_MAX) is held at the cap where it is read, so the step up cannot overflow.
        state.set("crashes", std::min(engine::rec_int(state, "crashes", 0, 0), MAX_CRASHES) + 1);
        _step_down(settings, save);
    } else if (!state.has("safe") && is_powervr(platform.gpu_name()) && !compat) {
        // Storing "safe" makes the has test above fail from now on, whatever its value, so this
        // choice is made once and a later switch-off by the player stands.
        set_safe(true, false);
        settings.quality = Quality::LOW;
        if (save) save();
    }
    state.set("state", "fg");
    state.set("gpu", platform.gpu_name());
    state.set("renderer", platform.render_method());
    _write();
}

// The preset set in the settings wins, then the recorded "q", then HIGH. Crash after crash, 2
// becomes 1, 1 becomes 0 with the 30 fps cap, and at 0 the override file is written instead.
void GpuGuard::_step_down(SettingsRecord& settings, const std::function<void()>& save) {
    // A stored "q" outside the table is brought into it (-1: none recorded).
    const int stored_q = static_cast<int>(std::clamp<int64_t>(engine::rec_int(state, "q", -1), -1, Quality::HIGH));
    int from = Quality::HIGH;
    if (settings.quality >= 0) {
        from = std::min(settings.quality, Quality::HIGH);
    } else if (stored_q >= 0) {
        from = stored_q;
    }
    if (from > Quality::LOW) {
        settings.quality = from - 1;
        if (settings.quality == Quality::LOW) settings.frame_cap = 30;
        if (save) save();
        notice = NOTICE_LOWERED;
        notice_preset = settings.quality;
    } else if (!compat && !safe_enabled()) {
        set_safe(true, false);
        notice = NOTICE_SAFE;
        notice_preset = -1;
    }
}

std::string GpuGuard::notice_text() {
    if (notice.empty()) return {};
    if (notice_preset < 0) return engine::tr(notice);
    return engine::tr_format(notice, {engine::tr(Quality::name(notice_preset))});
}

void GpuGuard::set_state(const std::string& s) {
    if (!active || engine::rec_string(state, "state", "") == s) return;
    state.set("state", s);
    _write();
}

void GpuGuard::note_quality(int preset) {
    // The has test is needed because a preset of -1 would otherwise equal the default and seem
    // already stored.
    if (!active || (state.has("q") && engine::rec_int(state, "q", -1) == preset)) return;
    state.set("q", preset);
    _write();
}

bool GpuGuard::safe_enabled() { return engine::UserFiles::exists(OVERRIDE_PATH); }

void GpuGuard::set_safe(bool on, bool user_choice) {
    // While active the dictionary must not be read again: boot has raised the crash count in
    // memory only when _step_down gets here.
    if (!active) state = read_state();  // the switch works with the guard passive too
    if (on) {
        engine::UserFiles::write_atomic(OVERRIDE_PATH, OVERRIDE_TEXT);
    } else {
        engine::UserFiles::remove(OVERRIDE_PATH);
    }
    state.set("safe", on);
    if (user_choice) state.set("crashes", 0);
    _write();
}

bool GpuGuard::launch_in_compat() {
    // Looks at the content, whereas safe_enabled asks only whether the file exists.
    const std::optional<std::string> text = engine::UserFiles::read_text(OVERRIDE_PATH);
    return text && text->find("method=compatibility") != std::string::npos;
}

}  // namespace game
