/*
 * Keeps the crash log as a queue trimmed from the front and builds the report from the stored
 * state only when it is asked for.
 */
#include "game/services/desktop_analytics.h"

#include "engine/core/log.h"
#include "engine/core/user_files.h"

namespace game {

void DesktopAnalytics::crash_log(const std::string& text) {
    _log.push_back(text);
    while (_log.size() > LOG_LINES) _log.pop_front();
}

// Errors share the queue with ordinary lines, so they count toward LOG_LINES and age out the same
// way.
void DesktopAnalytics::record_error(const std::string& text) { crash_log("error: " + text); }

std::string DesktopAnalytics::report_text() const {
    std::string out = "Test crash report\n\ncrash keys:\n";
    // The maps are sorted by name, so the order does not depend on when a key was set.
    for (const auto& kv : _keys) out += "  " + kv.first + " = " + kv.second + "\n";
    out += "user properties:\n";
    for (const auto& kv : _properties) out += "  " + kv.first + " = " + kv.second + "\n";
    out += "events sent: " + std::to_string(_events) + "\n";
    out += "crash log (oldest first):\n";
    for (const std::string& l : _log) out += "  " + l + "\n";
    return out;
}

void DesktopAnalytics::test_crash() {
    ++_test_crashes;
    if (engine::UserFiles::write_atomic(REPORT_FILE, report_text())) {
        engine::log_info("test crash report written to " + engine::UserFiles::path(REPORT_FILE).string());
    } else {
        engine::log_error("the test crash report could not be written");
    }
    // Reached after a failed write too.
    if (close_game) close_game();
}

}  // namespace game
