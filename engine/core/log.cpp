/*
 * Sends each message to the console or, while a LogCapture lives, into the innermost capture. The
 * log functions all end in _log_write, which picks the target; log_once first records its key and
 * drops repeats. One mutex guards the capture pointer, the key set and the captured lines, and it
 * is not recursive, so nothing may log while holding it.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace engine {

namespace {

std::mutex& log_mutex() {
    // Built on first use, so logging also works from other static initialisers.
    static std::mutex m;
    return m;
}

LogCapture*& current_capture() {
    static LogCapture* c = nullptr;
    return c;
}

std::set<std::string, std::less<>>& once_keys() {
    static std::set<std::string, std::less<>> keys;
    return keys;
}

void write_locked(LogLevel level, std::string_view msg) {
    FILE* out = level == LogLevel::Info ? stdout : stderr;
    const char* prefix = level == LogLevel::Error ? "ERROR: " : level == LogLevel::Warning ? "WARNING: " : "";
    // The explicit length is needed because a string_view need not end in a NUL.
    std::fprintf(out, "%s%.*s\n", prefix, static_cast<int>(msg.size()), msg.data());
    std::fflush(out);
}

}  // namespace

void _log_write(LogLevel level, std::string_view msg) {
    std::lock_guard lock(log_mutex());
    if (LogCapture* c = current_capture()) {
        c->_lines.push_back({level, std::string(msg)});
        return;
    }
    write_locked(level, msg);
}

void log_info(std::string_view msg) { _log_write(LogLevel::Info, msg); }
void log_warning(std::string_view msg) { _log_write(LogLevel::Warning, msg); }
void log_error(std::string_view msg) { _log_write(LogLevel::Error, msg); }

bool log_once(std::string_view key, std::string_view msg, LogLevel level) {
    {
        // The inner block releases the mutex before _log_write locks it again; holding it across
        // that call would deadlock.
        std::lock_guard lock(log_mutex());
        if (!once_keys().emplace(key).second) return false;
    }
    _log_write(level, msg);
    return true;
}

LogCapture::LogCapture() {
    std::lock_guard lock(log_mutex());
    _outer = current_capture();
    current_capture() = this;
    once_keys().clear();
}

LogCapture::~LogCapture() {
    std::lock_guard lock(log_mutex());
    if (current_capture() == this) current_capture() = _outer;
}

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(log_mutex());
    return _lines;
}

size_t LogCapture::count(LogLevel level, std::string_view needle) const {
    std::lock_guard lock(log_mutex());
    size_t n = 0;
    for (const LogLine& l : _lines) {
        // An empty needle is found in any text, so it counts every line at the level.
        if (l.level == level && l.text.find(needle) != std::string::npos) ++n;
    }
    return n;
}

void LogCapture::clear() {
    std::lock_guard lock(log_mutex());
    _lines.clear();
}

}  // namespace engine
