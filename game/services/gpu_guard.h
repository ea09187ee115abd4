#pragma once
// GpuGuard: protects devices whose graphics drivers crash. A small state file records whether the
// game is in the foreground, the background or closed; a launch that finds the last one still in
// the foreground counts a crash and lowers the quality preset one step (with a 30 fps cap on
// reaching LOW), or, already at LOW, switches to the compatibility renderer from the next launch.
// PowerVR GPUs go to the compatibility renderer on their first launch. Active on Android, or
// anywhere with BF_GPU_GUARD set; passive otherwise.
#include <functional>
#include <string>

#include "engine/core/variant.h"
#include "engine/ui/translation.h"

namespace game {

struct SettingsRecord;

class GpuGuard {
public:
    static constexpr const char* STATE_PATH = "gpu_guard.json";
    static constexpr const char* OVERRIDE_PATH = "renderer_override.cfg";
    // The most crashes in a row the state file keeps count of.
    static constexpr int64_t MAX_CRASHES = 1'000'000;
    static constexpr const char* NOTICE_LOWERED =
        engine::tr_noop("The game closed unexpectedly last time, so graphics are now %s. You can change this in Settings.");
    static constexpr const char* NOTICE_SAFE =
        engine::tr_noop("The game closed unexpectedly last time. Safe graphics will be used from the next launch (Settings).");

    // The start-up check, once per launch, right after the settings are loaded. `save` writes
    // the settings (the guard may lower the quality and the frame cap).
    static void boot(SettingsRecord& settings, const std::function<void()>& save);
    // "fg", "bg" or "exit".
    static void set_state(const std::string& state);
    static void note_quality(int preset);
    static bool safe_enabled();
    // Writes (on) or deletes the override file, stores "safe" and, for the player's own choice,
    // clears the crash count.
    static void set_safe(bool on, bool user_choice = true);

    // The rendering method the override file asks for at launch: true for compatibility.
    static bool launch_in_compat();

    // The notice for the main menu, kept as its source text (with the lowered preset's index for
    // its placeholder) so it is translated when shown, after the catalogues are loaded.
    static inline std::string notice;
    static inline int notice_preset = -1;
    static std::string notice_text();  // translated; empty without a notice
    static inline bool compat = false;
    static inline bool crashed_last = false;
    static inline bool active = false;
    static inline engine::Dictionary state;

    // Forgets everything read at boot (tests).
    static void reset_for_tests();

private:
    static void _step_down(SettingsRecord& settings, const std::function<void()>& save);
    static bool _write();
};

}  // namespace game
