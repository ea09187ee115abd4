/*
 * Runs a list of file-making jobs on several threads and handles the command line around them. The
 * arguments are parsed into options, run_command checks those and either lists the jobs or passes
 * them to run_jobs, and the failure count becomes the exit code. Workers share an atomic index
 * into the job list and a mutex for printing. Different jobs run at the same time, so their make
 * functions must not change shared state without locking.
 */
#include "tools/texgen/jobs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "tools/common/png_writer.h"

namespace texgen {

int run_jobs(const std::vector<FileJob>& jobs, const RunOptions& options) {
    std::atomic<size_t> next{0};
    std::atomic<int> failures{0};
    std::atomic<size_t> done{0};
    std::mutex print;
    auto worker = [&] {
        for (;;) {
            // Each fetch_add hands out a different index, so no job runs twice and a free thread
            // simply takes the next one.
            const size_t i = next.fetch_add(1);
            if (i >= jobs.size()) return;
            const FileJob& job = jobs[i];
            const std::vector<uint8_t> bytes = job.make ? job.make() : std::vector<uint8_t>{};
            const std::filesystem::path file = std::filesystem::path(options.out_dir) / job.path;
            std::error_code ec;
            // The error code is not examined here: if the folder is missing, the write below fails
            // and reports the job.
            std::filesystem::create_directories(file.parent_path(), ec);
            std::string error;
            const bool ok = !bytes.empty() && tools::write_file_bytes(file.string(), bytes, &error);
            // Counts finished jobs, failed ones included, so the numbers follow completion order
            // and not list order.
            const size_t n = done.fetch_add(1) + 1;
            std::lock_guard<std::mutex> lock(print);
            if (!ok) {
                failures.fetch_add(1);
                std::fprintf(stderr, "%s: %s: %s\n", options.tool.c_str(), job.path.c_str(),
                             bytes.empty() ? "nothing was made" : error.c_str());
            } else if (!options.quiet) {
                std::printf("%s: [%zu/%zu] %s (%zu bytes)\n", options.tool.c_str(), n, jobs.size(), job.path.c_str(),
                            bytes.size());
                std::fflush(stdout);
            }
        }
    };
    const int n = std::clamp(options.threads, 1, 64);
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too: four threads means three in the pool.
    for (int t = 1; t < n; ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
    return failures.load();
}

CommandLine parse_command_line(int argc, char** argv, const std::string& tool, const std::vector<std::string>& extra) {
    CommandLine c;
    c.run.tool = tool;
    // hardware_concurrency may return 0 when it is unknown, so the result is kept within 1 to 8.
    c.run.threads = int(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances i past the value, so the main loop does not read it as an option. At the end of
        // the arguments it yields an empty string.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--out") c.run.out_dir = value();
        else if (a == "--threads") c.run.threads = std::max(1, std::atoi(value().c_str()));
        else if (a == "--quiet") c.run.quiet = true;
        else if (a == "--list") c.list = true;
        else if (a == "--only") {
            std::stringstream ids(value());
            std::string id;
            while (std::getline(ids, id, ',')) if (!id.empty()) c.only.push_back(id);
        } else if (a.rfind("--", 0) == 0 && std::find(extra.begin(), extra.end(), a.substr(2)) != extra.end()) {
            c.values[a.substr(2)] = value();
        } else {
            std::fprintf(stderr, "%s: unknown argument %s\n", tool.c_str(), a.c_str());
            c.ok = false;
        }
    }
    return c;
}

// Returns 2 for a bad command line, 1 if any job failed and 0 otherwise. Listing comes before the
// check for an output folder, so --list works without --out.
int run_command(const CommandLine& cmd, std::vector<FileJob> jobs, const std::string& usage) {
    if (!cmd.ok) return 2;
    if (cmd.list) {
        for (const auto& j : jobs) std::printf("%s\n", j.path.c_str());
        return 0;
    }
    if (cmd.run.out_dir.empty()) {
        std::fprintf(stderr, "usage: %s\n", usage.c_str());
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const int failures = run_jobs(jobs, cmd.run);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %zu files in %.1f s, %d failed\n", cmd.run.tool.c_str(), jobs.size(), secs, failures);
    return failures == 0 ? 0 : 1;
}

}  // namespace texgen
