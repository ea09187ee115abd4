#pragma once
// The command-line table of scripted runs: which user argument attaches which run, what the run
// is given, and which arguments turn testing mode on.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace game {

enum class RunOutput : unsigned char { Folder, File, Nothing };

struct ScriptedRunSwitch {
    std::string_view prefix;  // "--feeltest="
    std::string_view run;     // "feeltest"
    RunOutput output = RunOutput::Folder;
    bool testing = true;      // what the testing rule gives for this switch
};

// The switches that take an output after "=", in table order.
std::span<const ScriptedRunSwitch> scripted_run_switches();
struct ToolSwitch {
    std::string_view arg;   // "--warmlist"; must equal the whole argument
    std::string_view tool;  // "tools/warm_list"
};

// The bare switches that name development tools; they leave testing mode off.
std::span<const ToolSwitch> tool_switches();

// An argument that begins with "--" and holds "test=" or "shots=" turns testing mode on.
bool turns_testing_on(std::string_view arg);

struct RunAttach {
    std::string run;        // scripted run or tool name
    std::string out_dir;    // for RunOutput::Folder
    std::string out_path;   // for RunOutput::File
    bool tool = false;      // a development tool given only the main node
};

struct UserArgsPlan {
    bool testing = false;             // testing and automatic restart
    std::vector<RunAttach> attach;    // in argument order; the same switch twice attaches twice
};

UserArgsPlan plan_user_args(const std::vector<std::string>& args);

// The player's records a run starts from, copied into the run's own user-data folder before it
// starts: the guard probe reports what this device's launch decides, so it reads the crash
// guard's state, the renderer override and the settings the player has (and writes only the
// copies). Empty when no argument attaches the probe.
std::vector<std::string_view> carried_user_files(const std::vector<std::string>& args);

// The user arguments the game does not know: neither a run's switch, nor a tool's, nor the
// loading screen's "--loadershot=". A misspelt switch would otherwise start the game in testing
// mode with no run attached; the program refuses such an argument before it starts.
std::vector<std::string> unknown_user_args(const std::vector<std::string>& args);

// The game arguments for the help text and for the refusal of an unknown one: every run's switch
// and every tool's, in table order.
std::string user_args_usage();

}  // namespace game
