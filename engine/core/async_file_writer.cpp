/*
 * Hands whole-file writes to one background thread. Each write queues or updates a job, _run takes
 * jobs from the front one at a time, and the outcome waits in _results for take_result. _mutex
 * guards this shared state but is released during the disk work, so callers can queue or query
 * meanwhile.
 */
#include "engine/core/async_file_writer.h"

#include <algorithm>

#include "engine/core/user_files.h"

namespace engine {

namespace fs = std::filesystem;

AsyncFileWriter::~AsyncFileWriter() {
    {
        std::lock_guard lock(_mutex);
        // Set under the lock so the worker cannot miss it between testing its condition and going
        // to sleep.
        _stop = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

void AsyncFileWriter::write(fs::path path, std::string bytes) {
    {
        std::lock_guard lock(_mutex);
        const auto same = std::find_if(_jobs.begin(), _jobs.end(), [&](const Job& j) { return j.path == path; });
        if (same != _jobs.end()) {
            // The newer bytes take over the waiting job's place in the queue.
            same->bytes = std::move(bytes);
        } else {
            _jobs.push_back({std::move(path), std::move(bytes)});
        }
        if (!_thread.joinable()) _thread = std::thread([this] { _run(); });
    }
    _wake.notify_one();
}

void AsyncFileWriter::wait() {
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return _jobs.empty() && !_busy; });
}

void AsyncFileWriter::cancel(const fs::path& path) {
    std::unique_lock lock(_mutex);
    std::erase_if(_jobs, [&](const Job& j) { return j.path == path; });
    // Waits only if this very path is being written; a write of another file does not hold the
    // caller up.
    _idle.wait(lock, [&] { return !_busy || _writing != path; });
}

bool AsyncFileWriter::pending(const fs::path& path) const {
    std::lock_guard lock(_mutex);
    return (_busy && _writing == path) ||
           std::any_of(_jobs.begin(), _jobs.end(), [&](const Job& j) { return j.path == path; });
}

bool AsyncFileWriter::has_results() const {
    std::lock_guard lock(_mutex);
    return !_results.empty();
}

std::optional<bool> AsyncFileWriter::take_result(const fs::path& path) {
    std::lock_guard lock(_mutex);
    const auto it = std::find_if(_results.begin(), _results.end(), [&](const Result& r) { return r.path == path; });
    if (it == _results.end()) return std::nullopt;
    const bool ok = it->ok;
    _results.erase(it);
    return ok;
}

void AsyncFileWriter::_run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
        // _stop alone does not end the loop: jobs still queued are written first.
        if (_jobs.empty()) return;  // stopping with nothing left to write
        Job job = std::move(_jobs.front());
        _jobs.pop_front();
        // Set under the same lock as the pop, so wait() cannot see an empty queue and take this
        // job for finished.
        _busy = true;
        _writing = job.path;
        lock.unlock();
        const bool ok = write_file_atomic(job.path, job.bytes);
        lock.lock();
        _busy = false;
        _writing.clear();
        std::erase_if(_results, [&](const Result& r) { return r.path == job.path; });
        _results.push_back({std::move(job.path), ok});
        _idle.notify_all();
    }
}

}  // namespace engine
