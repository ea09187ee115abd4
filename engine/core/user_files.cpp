/*
 * Picks the user-data folder and reads, writes, lists and removes plain files in it. A call that
 * takes a file name gets its path from user_file(), which refuses bad names, except
 * take_write_result(), which makes the same checks without logging. The disk work is then done by
 * read_file() and write_file_atomic(), which also accept paths outside the folder. Background
 * writes go to one shared AsyncFileWriter; reads wait for it and direct writes and removals cancel
 * what is waiting, and this must happen before the file is touched.
 */
#include "engine/core/user_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/core/async_file_writer.h"
#include "engine/core/log.h"
#include "engine/core/os.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Added after the whole name, so "run.save" is written as "run.save.tmp". is_valid_name() refuses
// this ending and list() skips it, so the two must stay in step with the writer.
constexpr std::string_view TEMP_SUFFIX = ".tmp";

fs::path& dir_override() {
    static fs::path p;
    return p;
}

// One lock for the whole process. Two writes of the same target would share one temp file and mix
// their bytes.
std::mutex& write_mutex() {
    static std::mutex m;
    return m;
}

std::string errno_text() { return std::strerror(errno); }

// The background writer, made by the first write handed to it and never destroyed (so no write is
// cut off by the static objects' teardown; quitting waits for it instead). Null until then.
std::atomic<AsyncFileWriter*>& writer_slot() {
    static std::atomic<AsyncFileWriter*> w{nullptr};
    return w;
}

// The static initializer runs once even if several threads arrive together. It also publishes the
// pointer in writer_slot(), which lets the other calls look for a writer without creating one.
AsyncFileWriter& writer() {
    static AsyncFileWriter* const w = [] {
        auto* made = new AsyncFileWriter();
        writer_slot().store(made);
        return made;
    }();
    return *w;
}

// A read of `path` sees its background write done; a write or removal of it drops the waiting one.
void settle(const fs::path& path) {
    // wait() takes no path, so reading a file with a pending write waits for all background
    // writes; reading any other file does not wait.
    if (AsyncFileWriter* w = writer_slot().load(); w && w->pending(path)) w->wait();
}
void drop_waiting(const fs::path& path) {
    if (AsyncFileWriter* w = writer_slot().load()) w->cancel(path);
}

// write() may accept fewer bytes than asked: if it takes 4 of 10, the next round sends the other
// 6. An interrupted call is retried. On false, errno still holds the cause for the caller's
// message.
bool write_all(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// A rename is a change to the folder, so the folder itself must be synced for the new name to
// survive a power loss. An empty path means the working folder.
void fsync_dir(const fs::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;  // some file systems refuse; the rename itself already happened
    ::fsync(fd);
    ::close(fd);
}

bool ends_with(std::string_view s, std::string_view suffix) {
    // The size test must come first: for "a" and ".tmp", 1 - 4 would wrap around and substr()
    // would throw.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::optional<std::string> read_file(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    // Streaming an empty file sets the fail bit on ss, not on in. Testing only in.bad() lets an
    // empty file come back as "" instead of nullopt.
    if (in.bad()) return std::nullopt;
    return std::move(ss).str();
}

bool write_file_atomic(const fs::path& path, std::string_view bytes) {
    // A path such as "a/" has no file name; with the suffix it would become "a/.tmp", a file
    // inside the folder.
    if (path.empty() || !path.has_filename()) {
        log_error("write_file_atomic: no file name in \"" + path.string() + "\"");
        return false;
    }
    std::lock_guard lock(write_mutex());
    const fs::path parent = path.parent_path();
    if (!parent.empty() && !UserFiles::make_dirs(parent)) return false;

    fs::path temp = path;
    // += extends the file name, where / would add a path component. The temp file stays in the
    // target's folder, and so on the same file system, which rename() needs.
    temp += std::string(TEMP_SUFFIX);
    // O_TRUNC empties a temp file left by an interrupted write, so none of its old bytes survive
    // past the end of a shorter new one.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log_error("write_file_atomic: cannot create " + temp.string() + " (" + errno_text() + ")");
        return false;
    }
    // The sync has to come before the rename, or a crash could leave the target's name on data
    // that never reached the disk.
    const bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
    // Taken before close(), which may overwrite errno. It stays empty when only close() fails, and
    // the message then reads errno afresh.
    const std::string why = written ? std::string() : errno_text();
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        log_error("write_file_atomic: cannot write " + temp.string() + " (" + (why.empty() ? errno_text() : why) + ")");
        ::unlink(temp.c_str());
        return false;
    }
    // Runs with the write lock held, so the hook must not write a file itself: the mutex is not
    // recursive.
    if (UserFiles::fault_after_temp_write && UserFiles::fault_after_temp_write()) return false;
    // Replaces an existing target in one step. If it fails, the old file is untouched and only the
    // temp file is removed.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        log_error("write_file_atomic: cannot replace " + path.string() + " (" + errno_text() + ")");
        ::unlink(temp.c_str());
        return false;
    }
    fsync_dir(parent);
    return true;
}

namespace {

// The path made absolute and resolved as far as it exists (links and ".." included).
fs::path resolved(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec) return {};
    fs::path out = fs::weakly_canonical(abs, ec);
    // If the links cannot be resolved, "." and ".." are still folded, but by text alone. An empty
    // result means that not even an absolute path could be made.
    return ec ? abs.lexically_normal() : out;
}

// The home folder the password database gives the account ("" when it gives none).
std::string account_home() {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_dir) return {};
    // pw_dir points into buf, so the text must be copied into the returned string before buf goes
    // away.
    return found->pw_dir;
}

}  // namespace

// Compares whole path components, not text: "/a/bc" is not inside "/a/b", although its text starts
// the same way.
bool path_inside(const fs::path& path, const fs::path& folder) {
    if (path.empty() || folder.empty()) return false;
    const fs::path inner = resolved(path), outer = resolved(folder);
    if (inner.empty() || outer.empty()) return false;
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // a trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    // Something must remain below the folder, so a path equal to the folder gives false.
    for (; i != inner.end(); ++i)
        if (!i->empty()) return true;
    return false;
}

// Reads the environment again on each call and caches nothing, so a changed variable moves the
// folder from the next call on. It only names the folder and does not create it.
fs::path UserFiles::dir() {
    const std::string env = OS::get_env("BF_USER_DATA_DIR");
    if (!env.empty()) return fs::path(env);
    if (!dir_override().empty()) return dir_override();
    const std::string xdg = OS::get_env("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/') return fs::path(xdg) / "brinefall";  // relative values are invalid
    std::string home = OS::get_env("HOME");
    if (home.empty()) home = account_home();  // no HOME: the account's home folder
    if (!home.empty() && home.front() == '/') return fs::path(home) / ".local" / "share" / "brinefall";
    return {};  // no home at all: no folder (never the working folder, never "/")
}

void UserFiles::set_dir_override(const fs::path& path) { dir_override() = path; }

bool UserFiles::is_valid_name(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || ends_with(name, TEMP_SUFFIX)) return false;
    // The explicit length 3 makes the NUL one of the characters searched for; a plain literal
    // would end before it.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

namespace {

// The named file in the user-data folder; empty (and a logged reason) for a refused name or when
// there is no folder.
fs::path user_file(std::string_view name, const char* what) {
    if (!UserFiles::is_valid_name(name)) {
        log_error(std::string("UserFiles::") + what + ": refused file name \"" + std::string(name) + "\"");
        return {};
    }
    const fs::path d = UserFiles::dir();
    if (d.empty()) {
        log_once("user_files_no_dir",
                 "UserFiles: no user-data folder (HOME is unset and the account has no home folder): nothing is kept",
                 LogLevel::Error);
        return {};
    }
    return d / std::string(name);
}

}  // namespace

fs::path UserFiles::path(std::string_view name) { return user_file(name, "path"); }

bool UserFiles::exists(std::string_view name) {
    const fs::path p = user_file(name, "exists");
    // Must come before the check, since a file's first write may still be waiting and not yet be
    // on disk.
    if (!p.empty()) settle(p);
    std::error_code ec;
    return !p.empty() && fs::is_regular_file(p, ec);
}

std::optional<std::string> UserFiles::read_text(std::string_view name) {
    const fs::path p = user_file(name, "read_text");
    if (p.empty()) return std::nullopt;
    settle(p);
    return read_file(p);
}

bool UserFiles::write_atomic(std::string_view name, std::string_view bytes) {
    const fs::path p = user_file(name, "write_atomic");
    if (p.empty()) return false;
    // Without this, a waiting write of older bytes could run afterwards and replace these.
    drop_waiting(p);
    return write_file_atomic(p, bytes);
}

bool UserFiles::write_atomic_later(std::string_view name, std::string bytes) {
    const fs::path p = user_file(name, "write_atomic_later");
    if (p.empty()) return false;
    writer().write(p, std::move(bytes));
    // True means only that the write was handed over; its outcome comes later from
    // take_write_result().
    return true;
}

std::optional<bool> UserFiles::take_write_result(std::string_view name) {
    AsyncFileWriter* w = writer_slot().load();
    // The cheap tests come first, so dir() reads the environment only when some result is waiting.
    // Calling is_valid_name() directly avoids logging a refusal on each poll.
    if (!w || !w->has_results() || !is_valid_name(name) || dir().empty()) return std::nullopt;  // polled each frame
    return w->take_result(dir() / std::string(name));
}

void UserFiles::wait_for_writes() {
    if (AsyncFileWriter* w = writer_slot().load()) w->wait();
}

bool UserFiles::remove(std::string_view name) {
    const fs::path p = user_file(name, "remove");
    if (p.empty()) return false;
    std::error_code ec;
    // Comes before the removal, or a waiting write could bring the file back.
    drop_waiting(p);
    fs::remove(p, ec);
    // Judged by whether the file is gone, because fs::remove() also returns false for a file that
    // was already missing.
    return !fs::exists(p, ec);
}

std::vector<std::string> UserFiles::list() {
    UserFiles::wait_for_writes();
    std::vector<std::string> out;
    const fs::path d = dir();
    if (d.empty()) return out;
    std::error_code ec;
    // A missing folder sets ec at once and gives an empty list; an error midway ends the walk with
    // the names found so far.
    for (fs::directory_iterator it(d, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec so that one entry whose type cannot be read is skipped without ending
        // the walk.
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        std::string name = it->path().filename().string();
        if (!ends_with(name, TEMP_SUFFIX)) out.push_back(std::move(name));
    }
    // Directory iteration has no defined order.
    std::sort(out.begin(), out.end());
    return out;
}

bool UserFiles::make_dirs(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    fs::create_directories(path, ec);
    // Only ec tells of failure: create_directories() also returns false, without an error, when
    // the folder already exists.
    if (ec) {
        log_error("UserFiles: cannot create folder " + path.string() + " (" + ec.message() + ")");
        return false;
    }
    return true;
}

}  // namespace engine
