// propgen: writes the game's prop models. Usage:
//   propgen --out <asset dir> [--threads N] [--only name,name] [--list] [--quiet]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "tools/propgen/props.h"
#include "tools/texgen/jobs.h"

int main(int argc, char** argv) {
    texgen::RunOptions run;
    run.tool = "propgen";
    run.threads = int(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
    bool list = false;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--out") run.out_dir = value();
        else if (a == "--threads") run.threads = std::max(1, std::atoi(value().c_str()));
        else if (a == "--quiet") run.quiet = true;
        else if (a == "--list") list = true;
        else if (a == "--only") {
            std::stringstream ids(value());
            std::string id;
            while (std::getline(ids, id, ',')) if (!id.empty()) only.push_back(id);
        } else {
            std::fprintf(stderr, "propgen: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    std::vector<texgen::FileJob> jobs;
    for (const propgen::PropSpec& spec : propgen::prop_specs()) {
        if (!only.empty() && std::find(only.begin(), only.end(), spec.name) == only.end()) continue;
        jobs.push_back({spec.path, [&spec] { return propgen::build_prop_file(spec); }});
    }
    if (list) {
        for (const auto& j : jobs) std::printf("%s\n", j.path.c_str());
        return 0;
    }
    if (run.out_dir.empty()) {
        std::fprintf(stderr, "usage: propgen --out <asset dir> [--threads N] [--only name,name] [--list] [--quiet]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const int failures = texgen::run_jobs(jobs, run);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("propgen: %zu models in %.1f s, %d failed\n", jobs.size(), secs, failures);
    return failures == 0 ? 0 : 1;
}
