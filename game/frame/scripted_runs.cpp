/*
 * Turns the game's command-line arguments into a plan of scripted runs and development tools to
 * attach. Two constant tables drive it: switches matched by prefix, whose tail is an output place,
 * and tools matched as a whole argument. The planner, the check for unknown arguments and the
 * usage text all read these tables, so a new row reaches all three. Nothing is started here and no
 * state is kept between calls; the caller gets plain values back.
 */
#include "game/frame/scripted_runs.h"

#include <array>
#include <string>

#include "game/services/gpu_guard.h"
#include "game/services/settings_record.h"

namespace game {

namespace {

using O = RunOutput;

// The run name can differ from the switch, as with --hudshots= and "hudshot". Each prefix ends in
// its only '=', so no prefix begins another and an argument fits at most one row. Keep the array
// size equal to the number of rows: a spare row would have an empty prefix, which every argument
// starts with. In each row the last value agrees with what turns_testing_on says of the prefix.
constexpr std::array<ScriptedRunSwitch, 41> SWITCHES = {{
    {"--pgtest=", "pgtest", O::Folder, true},
    {"--langreview=", "langshots", O::Folder, false},
    {"--guardprobe=", "guardprobe", O::Folder, false},
    {"--menutest=", "menutest", O::Folder, true},
    {"--storyshots=", "storyshots", O::Folder, true},
    {"--metatest=", "metatest", O::Folder, true},
    {"--autotest=", "autotest", O::Folder, true},
    {"--risetest=", "risetest", O::Folder, true},
    {"--latetest=", "latetest", O::Folder, true},
    {"--balprobe=", "balprobe", O::File, false},
    {"--hudshots=", "hudshot", O::Folder, true},
    {"--roofcheck=", "roofcheck", O::Folder, false},
    {"--laddertest=", "laddertest", O::Folder, true},
    {"--feeltest=", "feeltest", O::Folder, true},
    {"--jumptest=", "jumptest", O::Folder, true},
    {"--swimtest=", "swimtest", O::Folder, true},
    {"--viewtest=", "viewtest", O::Folder, true},
    {"--survivetest=", "survivetest", O::Folder, true},
    {"--threattest=", "threattest", O::Folder, true},
    {"--bridgetest=", "bridgetest", O::Folder, true},
    {"--paddletest=", "paddledbg", O::Nothing, true},
    {"--p4shots=", "p4shots", O::Folder, true},
    {"--perftest=", "perftest", O::Folder, true},
    {"--guidetest=", "guidetest", O::Folder, true},
    {"--rescuetest=", "rescuetest", O::Folder, true},
    {"--plantest=", "plantest", O::Folder, true},
    {"--lifetest=", "lifetest", O::Folder, true},
    {"--buildtest=", "buildtest", O::Folder, true},
    {"--trapicons=", "trapicons", O::Folder, false},
    {"--landmarktest=", "landmarktest", O::Folder, true},
    {"--traptest=", "traptest", O::Folder, true},
    {"--monetest=", "monetest", O::Folder, true},
    {"--trailershots=", "trailer", O::Folder, true},
    {"--charshots=", "charshots", O::Folder, true},
    {"--solidtest=", "solidtest", O::Folder, true},
    {"--maptest=", "maptest", O::Folder, true},
    {"--p3shots=", "p3shots", O::Folder, true},
    {"--p2shots=", "p2shots", O::Folder, true},
    {"--phase2test=", "phase2test", O::Folder, true},
    {"--divetest=", "divetest", O::Folder, true},
    {"--weektest=", "weektest", O::Folder, true},
}};

// Compared for equality, so "--perfprobe" is a tool but "--perfprobe=1" is not.
constexpr std::array<ToolSwitch, 6> TOOLS = {{
    {"--sprayprobe", "tools/_sp"},
    {"--shadowaudit", "tools/shadow_audit"},
    {"--drawprobe", "tools/draw_probe"},
    {"--perfprobe", "tools/perf_probe"},
    {"--mataudit", "tools/mat_audit"},
    {"--warmlist", "tools/warm_list"},
}};

}  // namespace

// Both spans view constant tables with static storage, so callers may hold on to them.
std::span<const ScriptedRunSwitch> scripted_run_switches() { return SWITCHES; }
std::span<const ToolSwitch> tool_switches() { return TOOLS; }

// Searches the whole argument, the value after '=' included, and needs no table row:
// "--swimtest=out" turns testing on, "--balprobe=out" does not, and "--loadershot=out" does not
// because "shot=" lacks the s.
bool turns_testing_on(std::string_view arg) {
    return arg.starts_with("--") &&
           (arg.find("test=") != std::string_view::npos || arg.find("shots=") != std::string_view::npos);
}

// Entries keep the order of the arguments, and a repeated switch is attached again. One testing
// argument sets the flag for the whole plan. Arguments that fit no row attach nothing;
// unknown_user_args reports them.
UserArgsPlan plan_user_args(const std::vector<std::string>& args) {
    UserArgsPlan plan;
    for (const std::string& arg : args) {
        if (turns_testing_on(arg)) plan.testing = true;
        bool matched = false;
        for (const ScriptedRunSwitch& s : SWITCHES) {
            if (!std::string_view(arg).starts_with(s.prefix)) continue;
            RunAttach a;
            a.run = std::string(s.run);
            // "--swimtest=out/swim" leaves "out/swim" as the folder, and a bare "--swimtest="
            // leaves an empty one. For O::Nothing the tail is dropped.
            const std::string rest = arg.substr(s.prefix.size());
            if (s.output == O::Folder) a.out_dir = rest;
            if (s.output == O::File) a.out_path = rest;
            plan.attach.push_back(std::move(a));
            matched = true;
            break;
        }
        if (matched) continue;
        for (const ToolSwitch& t : TOOLS) {
            if (arg != t.arg) continue;
            RunAttach a;
            a.run = std::string(t.tool);
            a.tool = true;
            plan.attach.push_back(std::move(a));
            break;
        }
    }
    return plan;
}

// Asks the plan instead of the raw text, so the switch is recognised by the same rule that
// attaches the run. Without a guardprobe run the list is empty.
std::vector<std::string_view> carried_user_files(const std::vector<std::string>& args) {
    for (const RunAttach& a : plan_user_args(args).attach) {
        if (a.run == "guardprobe") return {GpuGuard::STATE_PATH, GpuGuard::OVERRIDE_PATH, SETTINGS_PATH};
    }
    return {};
}

namespace {

constexpr std::string_view LOADER_SHOT = "--loadershot=";

// Has to accept whatever plan_user_args attaches, by the same prefix and equality tests. The
// loader shot is the extra case: known here, though the plan attaches no run for it.
bool known_user_arg(std::string_view arg) {
    if (arg.starts_with(LOADER_SHOT)) return true;
    for (const ScriptedRunSwitch& s : SWITCHES)
        if (arg.starts_with(s.prefix)) return true;
    for (const ToolSwitch& t : TOOLS)
        if (arg == t.arg) return true;
    return false;
}

// Words joined by blanks into lines of at most `width` characters, each line indented.
std::string wrapped(const std::vector<std::string_view>& words, size_t width, std::string_view indent) {
    std::string out, line(indent);
    for (std::string_view w : words) {
        // The width counts the indent. At width 100 a line of 90 characters still takes a
        // 9-character word (90 + 1 + 9 = 100), while a 10-character one starts a new line. The
        // first test keeps a word too long for any line from leaving an empty line before it.
        if (line.size() > indent.size() && line.size() + 1 + w.size() > width) {
            out += line + "\n";
            line = indent;
        }
        if (line.size() > indent.size()) line += ' ';
        line += w;
    }
    // Writes out the last, partly filled line; an empty word list gives an empty string.
    if (line.size() > indent.size()) out += line + "\n";
    return out;
}

}  // namespace

std::vector<std::string> unknown_user_args(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const std::string& arg : args)
        if (!known_user_arg(arg)) out.push_back(arg);
    return out;
}

// The switch and tool lists follow the tables, but the --loadershot= line is written by hand and
// must be kept in step with LOADER_SHOT.
std::string user_args_usage() {
    std::vector<std::string_view> runs, tools;
    for (const ScriptedRunSwitch& s : SWITCHES) runs.push_back(s.prefix);
    for (const ToolSwitch& t : TOOLS) tools.push_back(t.arg);
    return "game arguments (after --):\n"
           "  a scripted run, SWITCH followed by its folder or file (--swimtest=out/swim):\n" +
           wrapped(runs, 100, "    ") + "  a development tool, the whole argument:\n" + wrapped(tools, 100, "    ") +
           "  --loadershot=FOLDER   pictures of the loading screen at 30, 80 and 97 %\n";
}

}  // namespace game
