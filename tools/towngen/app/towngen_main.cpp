// towngen: writes the town. Usage: towngen --out <asset dir> [--seed N]
// Files: city/near_roofs.json, city/facades.json, city/district.glb, city/waterline.png. The
// checks run on the written files; a failed check names its rule and the exit code is 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/towngen/generate.h"

int main(int argc, char** argv) {
    std::string out;
    uint64_t seed = towngen::TOWN_SEED;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--out") out = value();
        else if (a == "--seed") seed = std::strtoull(value().c_str(), nullptr, 0);
        else {
            std::fprintf(stderr, "towngen: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: towngen --out <asset dir> [--seed N]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const towngen::GenerateResult r = towngen::generate_files(out, seed);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!r.error.empty()) {
        std::fprintf(stderr, "towngen: %s\n", r.error.c_str());
        return 1;
    }
    for (const auto& f : r.failures)
        std::fprintf(stderr, "towngen: check failed [%s]: %s\n", f.rule.c_str(), f.detail.c_str());
    std::printf("towngen: %s\n", r.summary.c_str());
    std::printf("towngen: %zu checks failed, %.2f s\n", r.failures.size(), took);
    return r.failures.empty() ? 0 : 1;
}
