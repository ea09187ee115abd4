#pragma once
// AsyncFileWriter: whole-file atomic writes (write_file_atomic) on a thread of its own, so the
// caller's frame never waits on the disk's syncs.
//
//   AsyncFileWriter writer;
//   writer.write(path, text);            // a copy of the bytes; returns at once
//   if (writer.take_result(path) == false) ...;   // later, on the caller's thread
//   writer.wait();                       // blocks until every handed write has finished
//
// A write of a path whose earlier write has not started yet replaces it: the newest bytes win and
// the older ones are never written. Each finished write leaves one result (the replaced ones none).
// cancel(path) drops a write that has not started and waits for one in progress, so a removal
// that follows is never undone by a late write. The destructor finishes every handed write first.
// A kill at any instant leaves each file as its last finished write left it (the write is atomic).
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class AsyncFileWriter {
public:
    AsyncFileWriter() = default;
    ~AsyncFileWriter();
    AsyncFileWriter(const AsyncFileWriter&) = delete;
    AsyncFileWriter& operator=(const AsyncFileWriter&) = delete;

    void write(std::filesystem::path path, std::string bytes);
    void wait();
    void cancel(const std::filesystem::path& path);
    // Whether a write of `path` is waiting or in progress.
    bool pending(const std::filesystem::path& path) const;
    // The newest finished result for `path` since the last call (the older ones are dropped);
    // none when no write of it has finished since.
    std::optional<bool> take_result(const std::filesystem::path& path);
    bool has_results() const;  // any result not taken yet

private:
    struct Result {
        std::filesystem::path path;
        bool ok = false;
    };
    struct Job {
        std::filesystem::path path;
        std::string bytes;
    };
    void _run();

    mutable std::mutex _mutex;
    std::condition_variable _wake;   // a job came, or the writer is stopping
    std::condition_variable _idle;   // a job finished
    std::deque<Job> _jobs;
    std::filesystem::path _writing;  // the path of the job in progress, empty when none
    bool _busy = false;
    std::vector<Result> _results;    // one per path at most, the newest
    bool _stop = false;
    std::thread _thread;             // started by the first write
};

}  // namespace engine
