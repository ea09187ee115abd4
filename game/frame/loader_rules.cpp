/*
 * Works out what the loading screen shows, loads and logs, using plain functions that act only on
 * their arguments. Text from the index file, the old log and the warm list arrives already read,
 * and the results go back as values. The report scans text in the shape that format_log_line and
 * join_log produce, so a change to that format must reach it too.
 */
#include "game/frame/loader_rules.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/json.h"
#include "engine/core/os.h"

namespace game {

namespace {

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool ends_with(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

}  // namespace

// The C++ remainder takes the sign of v, so a negative one is lifted by m: -7 with m = 4 leaves -3
// and returns 1. A zero or negative m returns 0 before any division.
int positive_mod(int64_t v, int m) {
    if (m <= 0) return 0;
    const int64_t r = v % m;
    return static_cast<int>(r < 0 ? r + m : r);
}

ScreenChoice choose_screen(const std::optional<std::string>& env_value, const std::optional<std::string>& file_text,
                           int count) {
    ScreenChoice c;
    if (env_value) {
        c.index = positive_mod(engine::parse_int_prefix(trim(*env_value)), count);
        return c;
    }
    // The stored index is brought into the table where it is read: a hostile number (INT64_MAX)
    // cannot overflow the step to the next picture.
    const int64_t last = file_text ? positive_mod(engine::parse_int_prefix(trim(*file_text)), count) : -1;
    // Without a file last is -1, which gives 0; a stored 3 gives 4 modulo 4, also 0.
    c.index = positive_mod(last + 1, count);
    c.write_index = true;
    return c;
}

std::optional<UnfinishedLaunch> unfinished_launch_report(const std::optional<std::string>& log_text) {
    if (!log_text) return std::nullopt;
    // Trimming drops the line feed that join_log puts last, which would otherwise count as an
    // extra empty line.
    const std::string_view text = trim(*log_text);
    // The marker includes the bracket closing the time stamp, so "step Ready" does not pass for
    // the ready line.
    if (text.empty() || text.find("] ready ") != std::string_view::npos || text.find("FATAL") != std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t nl = text.find('\n', start);
        const size_t end = nl == std::string_view::npos ? text.size() : nl;
        lines.push_back(text.substr(start, end - start));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    std::string tail;
    for (size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i) {
        if (!tail.empty()) tail += " | ";
        tail += lines[i];
    }
    UnfinishedLaunch r;
    r.lines = static_cast<int>(lines.size());
    r.error = "load did not finish last launch (" + std::to_string(r.lines) + " lines): " + tail;
    return r;
}

std::vector<std::string> build_file_list(const FileListInputs& in) {
    std::vector<std::string> out;
    const auto has = [&out](const std::string& p) { return std::find(out.begin(), out.end(), p) != out.end(); };
    for (const std::string& name : in.prop_names) {
        if (!ends_with(name, ".glb")) continue;
        const std::string p = "assets/props/" + name;
        if (!has(p)) out.push_back(p);
    }
    if (in.warm_json) {
        const engine::JsonResult parsed = engine::parse_json(*in.warm_json);
        if (parsed.ok && parsed.value.is_array()) {
            for (const engine::Variant& entry : parsed.value.as_array()) {
                const std::string p = entry.is_string() ? entry.as_string_ref() : std::string();
                // An entry that is not a string has become an empty path by now and is dropped
                // here.
                if (p.empty() || has(p) || p == in.main_scene) continue;
                // Skipping heavy paths keeps them in their later place, after the whole warm list.
                if (std::find(in.heavy.begin(), in.heavy.end(), p) != in.heavy.end()) continue;
                if (in.exists && !in.exists(p)) continue;
                out.push_back(p);
            }
        }
    }
    for (const std::string& h : in.heavy) {
        if (!has(h) && h != in.main_scene) out.push_back(h);
    }
    out.push_back(in.main_scene);
    return out;
}

// With cur = 4, cur_frac = 0.5 and count = 10 this is 0.7 * 4.5 / 10 = 0.315. At cur = count it
// reaches 0.7, where build_step_progress starts, so the bar does not jump between stages.
double files_progress(int cur, double cur_frac, int count) {
    const double frac = cur >= 0 && cur < count ? cur_frac : 0.0;
    return 0.7 * (std::max(cur, 0) + frac) / std::max(count, 1);
}

double build_step_progress(double f) { return 0.7 + 0.25 * f; }

std::string format_log_line(double seconds, std::string_view message) {
    char head[32];
    std::snprintf(head, sizeof head, "[%7.2f] ", seconds);
    // The message is appended outside the fixed buffer, so its length is not limited by it.
    return head + std::string(message);
}

std::string join_log(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) {
        out += l;
        out += '\n';
    }
    return out;
}

}  // namespace game
