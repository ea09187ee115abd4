// sfxgen: writes the game's sound set. Usage:
//   sfxgen --table sounds.txt --out <asset dir> [--threads N] [--seed N] [--only id,id] [--wav dir]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "tools/sfxgen/generator.h"

// Turns the command line into generator options, loads the sound table, runs the generator over it
// and prints a summary. Bad arguments return 2; a table that fails to load, or any failed file,
// returns 1.
int main(int argc, char** argv) {
    std::string table_path;
    sfxgen::GeneratorOptions options;
    // hardware_concurrency may return 0 when the count is unknown, so the default is held between
    // 1 and 8.
    options.threads = int(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--table") table_path = value();
        else if (a == "--out") options.asset_dir = value();
        else if (a == "--threads") options.threads = std::atoi(value().c_str());
        else if (a == "--seed") options.seed = std::strtoull(value().c_str(), nullptr, 0);
        else if (a == "--wav") options.wav_dir = value();
        else if (a == "--quiet") options.quiet = true;
        else if (a == "--only") {
            // Empty pieces are dropped, so "a,,b" selects two ids. An empty list leaves `only`
            // empty, which selects the whole table.
            std::stringstream ids(value());
            std::string id;
            while (std::getline(ids, id, ',')) if (!id.empty()) options.only.push_back(id);
        } else {
            std::fprintf(stderr, "sfxgen: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (table_path.empty() || options.asset_dir.empty()) {
        std::fprintf(stderr, "usage: sfxgen --table sounds.txt --out <asset dir> [--threads N] [--seed N] "
                             "[--only id,id] [--wav dir] [--quiet]\n");
        return 2;
    }
    sfxgen::SoundTable table = sfxgen::load_sound_table(table_path);
    if (!table.error.empty()) {
        std::fprintf(stderr, "sfxgen: %s: %s\n", table_path.c_str(), table.error.c_str());
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    // A file that fails does not stop the run; its record carries the error text, which is counted
    // below.
    std::vector<sfxgen::FileRecord> records = sfxgen::generate(table, options);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    size_t failed = 0, bytes = 0;
    for (const auto& r : records) {
        failed += r.error.empty() ? 0 : 1;
        bytes += r.bytes;
    }
    std::printf("sfxgen: %zu files, %zu failed, %.1f MB, %.1f s on %d threads\n", records.size(), failed,
                double(bytes) / 1e6, took, options.threads);
    return failed ? 1 : 0;
}
