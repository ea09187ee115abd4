#include "tools/texgen/jobs.h"

#include <algorithm>
#include <atomic>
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
            const size_t i = next.fetch_add(1);
            if (i >= jobs.size()) return;
            const FileJob& job = jobs[i];
            const std::vector<uint8_t> bytes = job.make ? job.make() : std::vector<uint8_t>{};
            const std::filesystem::path file = std::filesystem::path(options.out_dir) / job.path;
            std::error_code ec;
            std::filesystem::create_directories(file.parent_path(), ec);
            std::string error;
            const bool ok = !bytes.empty() && tools::write_file_bytes(file.string(), bytes, &error);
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
    for (int t = 1; t < n; ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
    return failures.load();
}

}  // namespace texgen
