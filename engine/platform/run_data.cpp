/*
 * Chooses the user-data folder for this launch. Ordinary launches, and those with BF_USER_DATA_DIR
 * set, return early with nothing emptied or copied. Otherwise the scripted-runs folder is emptied,
 * filled with the carried records and only then made the active one.
 */
#include "engine/platform/run_data.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/user_files.h"

namespace engine {

namespace fs = std::filesystem;

bool is_scripted_run_argument(const std::string& arg) {
    if (arg.size() < 4 || arg.compare(0, 2, "--") != 0) return false;
    const auto eq = arg.find('=');
    // The switch needs at least one character, so "--=out" fails with eq at 2, while "--a=" passes
    // with an empty folder.
    return eq != std::string::npos && eq > 2;
}

fs::path select_user_data_for_runs(const std::vector<std::string>& user_args, std::span<const std::string_view> carried) {
    const bool any_run = std::any_of(user_args.begin(), user_args.end(), is_scripted_run_argument);
    if (!any_run || OS::env_nonempty("BF_USER_DATA_DIR")) return UserFiles::dir();

    // Drops an earlier override so that a repeated call does not nest one scripted-runs folder
    // inside another.
    UserFiles::set_dir_override({});
    const fs::path base = UserFiles::dir();
    if (base.empty()) return base;  // no user-data folder: nothing is made (or emptied) elsewhere
    const fs::path folder = base / "scripted-runs";
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (ec) log_warning("scripted runs: could not empty " + folder.string() + " (" + ec.message() + ")");
    UserFiles::make_dirs(folder);
    // Read from the player's folder, written only into the run's own.
    for (std::string_view name : carried) {
        // The name is joined to both folders, so one such as "../outside.json" would reach beyond
        // them.
        if (!UserFiles::is_valid_name(name)) continue;
        const std::optional<std::string> bytes = read_file(base / name);
        if (bytes && !write_file_atomic(folder / name, *bytes))
            log_warning("scripted runs: could not copy " + std::string(name) + " into " + folder.string());
    }
    UserFiles::set_dir_override(folder);
    return folder;
}

}  // namespace engine
