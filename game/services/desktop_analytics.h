#pragma once
// The desktop's analytics glue. Nothing leaves the machine: it keeps the crash keys, the user
// properties and the last crash-log lines (non-fatal errors among them) in memory, and a test
// crash writes them into the user data folder as a crash report, says where it went, and closes the
// game, as a phone's test crash would (without the crash itself).
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "game/services/platform.h"

namespace game {

class DesktopAnalytics : public AnalyticsBackend {
public:
    static constexpr size_t LOG_LINES = 64;  // crash-log lines kept, the newest
    static constexpr std::string_view REPORT_FILE = "crash_report_test.txt";

    // What closes the game after a test crash's report is written (none: the game goes on).
    std::function<void()> close_game;

    void set_crash_key(const std::string& name, const std::string& text) override { _keys[name] = text; }
    void set_user_property(const std::string& name, const std::string& text) override { _properties[name] = text; }
    void log_event(const std::string& /*name*/, const engine::Dictionary& /*params*/) override { ++_events; }
    void crash_log(const std::string& text) override;
    void record_error(const std::string& text) override;
    void test_crash() override;

    // The report a test crash writes: a title line, the crash keys, the user properties, the
    // number of events sent and the crash-log lines kept, oldest first.
    std::string report_text() const;
    const std::deque<std::string>& log_lines() const { return _log; }
    int test_crashes() const { return _test_crashes; }

private:
    std::map<std::string, std::string> _keys, _properties;
    std::deque<std::string> _log;
    size_t _events = 0;
    int _test_crashes = 0;
};

}  // namespace game
