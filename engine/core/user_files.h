#pragma once
// User data: the one folder that holds the player's records, plus whole-file atomic writes for
// any folder.
//
// The folder is, in order: $BF_USER_DATA_DIR when non-empty (tests, CI); the override a scripted
// run sets; $XDG_DATA_HOME/brinefall; $HOME/.local/share/brinefall, with the account's home folder
// from the password database when HOME is unset. It is created on first write. With no home at all
// there is no folder: dir() is empty and every named read or write is refused (logged once), so
// user data never lands in the working folder.
//
// Every write goes to "<name>.tmp" beside the target, is flushed and fsync'd, then renamed over
// the target and the folder fsync'd, so a kill mid-save leaves either the old file or the new one,
// never a torn one. Reads only ever look at the target: a leftover .tmp is ignored (it may be
// incomplete) and replaced by the next write.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Whole-file reads and atomic writes for any path. Parent folders are created on write.
std::optional<std::string> read_file(const std::filesystem::path& path);
bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes);
// Whether `path` (a relative one taken from the working folder) lies strictly below `folder`, with
// ".." and symbolic links resolved as far as they exist on disk. The folder itself is not inside it.
bool path_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

class UserFiles {
public:
    static std::filesystem::path dir();
    static void set_dir_override(const std::filesystem::path& path);  // empty path clears it

    // Names are plain file names inside the folder. "", ".", "..", anything holding '/', '\\' or
    // a NUL, and names ending in ".tmp" (the writer's own) are refused (logged; false, nullopt or
    // an empty path), so no caller can reach outside the folder or clobber a write in progress.
    static bool is_valid_name(std::string_view name);
    static std::filesystem::path path(std::string_view name);
    static bool exists(std::string_view name);
    static std::optional<std::string> read_text(std::string_view name);
    static bool write_atomic(std::string_view name, std::string_view bytes);
    static bool remove(std::string_view name);  // true when the file is gone afterwards

    // The same write on the process's background writer (AsyncFileWriter): a copy of `bytes` is
    // handed over and the call returns at once (false only for a refused name); a newer write of
    // the name that comes before this one has started replaces it. Reads of the name (exists,
    // read_text, list) first wait for its write, write_atomic and remove first cancel it, so the
    // folder always reads as if the write had been made on the spot.
    static bool write_atomic_later(std::string_view name, std::string bytes);
    // Whether the newest background write of `name` finished since the last call succeeded; none
    // when none finished since.
    static std::optional<bool> take_write_result(std::string_view name);
    // Blocks until every background write has finished (quitting calls it, so none is cut short).
    static void wait_for_writes();
    static std::vector<std::string> list();     // regular files, sorted; temp files left out
    static bool make_dirs(const std::filesystem::path& path);

    // For tests: called after the temp file is written and synced, before the rename. Returning
    // true simulates the process dying there: the write reports failure and the temp file stays.
    static inline std::function<bool()> fault_after_temp_write;
};

}  // namespace engine
