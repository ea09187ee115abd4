#pragma once
// The engine's message channels. Info goes to stdout, warnings and errors to stderr, one line each.
// Safe to call from any thread (loader workers log too).
//
// log_once(key, msg) prints a message the first time its key is seen in this process and stays
// silent afterwards; use it for faults that would otherwise repeat every frame.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

void log_info(std::string_view msg);
void log_warning(std::string_view msg);
void log_error(std::string_view msg);
// Returns true when the message was printed (the key was new).
bool log_once(std::string_view key, std::string_view msg, LogLevel level = LogLevel::Warning);

struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;  // the message without the level prefix
};

// For tests: while a LogCapture lives, lines are collected here instead of printed. Captures nest;
// the innermost one receives the lines. It also forgets the log_once keys on creation, so a test
// can watch a once-only message appear.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    // Number of captured lines at `level` whose text contains `needle`.
    size_t count(LogLevel level, std::string_view needle = {}) const;
    void clear();

private:
    LogCapture* _outer = nullptr;
    std::vector<LogLine> _lines;
    friend void _log_write(LogLevel, std::string_view);
};

}  // namespace engine
