#pragma once
// The generators' work list: each job makes the bytes of one file under the asset folder. Jobs
// run on a pool of threads, each writing only its own file, so the output does not depend on the
// thread count or order; progress goes to stdout.
#include <functional>
#include <map>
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

// The generators' shared command line: --out DIR, --threads N, --only a,b (job names or paths),
// --list, --quiet, plus the tool's own options taking a value (given in `extra`, read into
// `values`). `ok` is false on an unknown argument (reported on stderr).
struct CommandLine {
    RunOptions run;
    std::vector<std::string> only;
    bool list = false;
    std::map<std::string, std::string> values;
    bool ok = true;
};
CommandLine parse_command_line(int argc, char** argv, const std::string& tool, const std::vector<std::string>& extra = {});

// Lists the jobs (--list) or runs them and prints the total; the process exit code.
int run_command(const CommandLine& cmd, std::vector<FileJob> jobs, const std::string& usage);

}  // namespace texgen
