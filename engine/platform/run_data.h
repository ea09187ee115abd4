#pragma once
// Scripted runs (user arguments "--NAME=FOLDER") must leave the player's records as they found
// them, so they work in a user-data folder of their own: "scripted-runs" inside the usual folder,
// emptied at start. When BF_USER_DATA_DIR is set, that folder is already a throwaway one chosen by
// the caller (tests, CI running several runs side by side) and is used as it is.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// True for a user argument that names a scripted run: "--" + switch + "=" + output folder.
bool is_scripted_run_argument(const std::string& arg);

// Points the user-data folder at the scripted runs' own folder when any argument names a run.
// `carried` names records of the player's folder the run starts from (a probe of what a launch
// would decide): each one there is copied into the run's folder after it is emptied, so the run
// reads the player's state and writes only its copy. Returns the folder now in use.
std::filesystem::path select_user_data_for_runs(const std::vector<std::string>& user_args,
                                                std::span<const std::string_view> carried = {});

}  // namespace engine
