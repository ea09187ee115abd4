// propgen: writes the game's prop models. Usage:
//   propgen --out <asset dir> [--threads N] [--only name,name] [--list] [--quiet]
#include <algorithm>

#include "tools/propgen/props.h"
#include "tools/texgen/jobs.h"

int main(int argc, char** argv) {
    const texgen::CommandLine cmd = texgen::parse_command_line(argc, argv, "propgen");
    std::vector<texgen::FileJob> jobs;
    for (const propgen::PropSpec& spec : propgen::prop_specs()) {
        if (!cmd.only.empty() && std::find(cmd.only.begin(), cmd.only.end(), spec.name) == cmd.only.end()) continue;
        jobs.push_back({spec.path, [&spec] { return propgen::build_prop_file(spec); }});
    }
    return texgen::run_command(cmd, std::move(jobs),
                               "propgen --out <asset dir> [--threads N] [--only name,name] [--list] [--quiet]");
}
