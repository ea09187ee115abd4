#pragma once
// The generators' work list: each job makes the bytes of one file under the asset folder. Jobs
// run on a pool of threads, each writing only its own file, so the output does not depend on the
// thread count or order; progress goes to stdout.
#include <functional>
#include <string>
#include <vector>

namespace texgen {

struct FileJob {
    std::string path;  // relative to the asset folder, '/' separators
    std::function<std::vector<uint8_t>()> make;
};

struct RunOptions {
    std::string out_dir;
    int threads = 8;
    bool quiet = false;
    std::string tool = "texgen";  // prefix of the progress lines
};

// Runs every job and writes its file (making folders). Returns the number of failures (a job
// that made no bytes or a file that could not be written), each reported on stderr.
int run_jobs(const std::vector<FileJob>& jobs, const RunOptions& options);

}  // namespace texgen
