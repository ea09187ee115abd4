// propgen: writes the game's prop models. Usage:
//   propgen --out <asset dir> [--threads N] [--only name,name] [--list] [--quiet] [--table file.json]
// --table also writes the prop table (name, path, nominal size, named nodes) as JSON for checks.
#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "tools/propgen/landmarks.h"
#include "tools/propgen/props.h"
#include "tools/common/png_writer.h"
#include "tools/texgen/jobs.h"

int main(int argc, char** argv) {
    const texgen::CommandLine cmd = texgen::parse_command_line(argc, argv, "propgen", {"table"});
    std::vector<texgen::FileJob> jobs;
    for (const propgen::PropSpec& spec : propgen::prop_specs()) {
        // An empty --only list lets each spec through; otherwise the whole name must match.
        if (!cmd.only.empty() && std::find(cmd.only.begin(), cmd.only.end(), spec.name) == cmd.only.end()) continue;
        // The job stores a function and builds nothing yet. It captures the spec by reference, so
        // the list behind prop_specs() has to stay alive until run_command returns.
        jobs.push_back({spec.path, [&spec] { return propgen::build_prop_file(spec); }});
    }
    for (const propgen::LandmarkSpec& spec : propgen::landmark_specs()) {
        if (!cmd.only.empty() && std::find(cmd.only.begin(), cmd.only.end(), spec.name) == cmd.only.end()) continue;
        // Capturing by reference works here because landmark_specs() returns a static vector. The
        // OBJ text is copied into bytes, the form a job delivers.
        jobs.push_back({spec.path, [&spec] {
                            const std::string obj = propgen::to_obj(propgen::build_landmark(spec.name), spec.name);
                            return std::vector<uint8_t>(obj.begin(), obj.end());
                        }});
    }
    // The table ignores --only and lists the props without the landmarks. With --list it is not
    // written.
    if (auto t = cmd.values.find("table"); t != cmd.values.end() && !cmd.list) {
        nlohmann::json table = nlohmann::json::array();
        for (const propgen::PropSpec& spec : propgen::prop_specs())
            table.push_back({{"name", spec.name}, {"path", spec.path},
                             {"size", {spec.size.x, spec.size.y, spec.size.z}}, {"nodes", spec.required_nodes}});
        std::string error;
        // This happens before the jobs are handed over, so a failed write ends the program with 1
        // before run_command starts.
        if (!tools::write_file_text(t->second, table.dump(1) + "\n", &error)) {
            std::fprintf(stderr, "propgen: %s\n", error.c_str());
            return 1;
        }
    }
    return texgen::run_command(cmd, std::move(jobs),
                               "propgen --out <asset dir> [--threads N] [--only name,name] [--list] [--quiet] [--table file.json]");
}
