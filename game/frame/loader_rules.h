#pragma once
// The loading screen's rules that need no tree: which picture comes next, the report of a launch
// whose load never finished, the stage-1 file list, the bar targets and the log line format.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// v modulo m in 0..m-1 for any sign of v (m > 0): -1 gives m - 1.
int positive_mod(int64_t v, int m);

struct ScreenChoice {
    int index = 0;             // 0..3, the picture shown
    bool write_index = false;  // the index file takes `index`
};

// `env_value`: the LOADSCREEN variable when set and non-empty. `file_text`: the index file's
// text when it exists. A text without a number reads 0; nothing throws.
ScreenChoice choose_screen(const std::optional<std::string>& env_value, const std::optional<std::string>& file_text,
                           int count = 4);

struct UnfinishedLaunch {
    int lines = 0;      // lines of the old log
    std::string error;  // "load did not finish last launch (%d lines): %s"
};

// The report of a previous launch whose load never reached ready; nothing when there is no log,
// it is empty, or it holds the ready line or a FATAL line.
std::optional<UnfinishedLaunch> unfinished_launch_report(const std::optional<std::string>& log_text);

struct FileListInputs {
    std::vector<std::string> prop_names;    // names in the props folder, in listing order
    std::optional<std::string> warm_json;   // the warm list's text; nullopt: missing or switched off
    std::vector<std::string> heavy;         // loaded after the props and the warm list
    std::string main_scene;                 // always last
    std::function<bool(const std::string&)> exists;  // a warm-list entry must exist as a resource
};

// Props ending in ".glb" (as "assets/props/" + name), then the warm-list entries that are not
// duplicates, heavy or the main scene and exist, then the heavy assets, then the main scene.
std::vector<std::string> build_file_list(const FileListInputs& in);

// The bar target while files load: 70% spread over the files, `cur_frac` counting only while a
// file is in flight (cur < count).
double files_progress(int cur, double cur_frac, int count);
// The bar target at a build step of fraction f: 70% loading plus 25% for the build.
double build_step_progress(double f);

// One loading-log line: "[%7.2f] %s".
std::string format_log_line(double seconds, std::string_view message);
// The log file's text: the lines joined by a line feed, with one at the end.
std::string join_log(const std::vector<std::string>& lines);

}  // namespace game
