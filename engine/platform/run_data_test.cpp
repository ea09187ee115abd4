#include "engine/platform/run_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <vector>

#include "engine/core/user_files.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

TEST(RunData, WhichArgumentsNameARun) {
    const struct {
        const char* arg;
        bool run;
    } rows[] = {
        {"--feeltest=out", true}, {"--landmarktest=/tmp/x", true}, {"--charshots=", true},
        {"--feeltest", false},    {"feeltest=out", false},         {"--=out", false},
        {"-x=1", false},          {"", false},
    };
    for (const auto& r : rows) EXPECT_EQ(is_scripted_run_argument(r.arg), r.run) << r.arg;
}

// A scripted run with real records present leaves them byte for byte as they were.
TEST(RunData, RunsNeverTouchThePlayersRecords) {
    const fs::path root = fs::temp_directory_path() / ("bf_run_data_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const std::string saved_env = std::getenv("BF_USER_DATA_DIR") ? std::getenv("BF_USER_DATA_DIR") : "";
    const std::string saved_xdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    unsetenv("BF_USER_DATA_DIR");
    setenv("XDG_DATA_HOME", root.c_str(), 1);

    const fs::path player = root / "brinefall";
    fs::create_directories(player);
    const std::string meta = "{\"supplies\": 420}";
    std::ofstream(player / "meta.json") << meta;

    // A leftover from an earlier run is cleared.
    fs::create_directories(player / "scripted-runs");
    std::ofstream(player / "scripted-runs" / "run.save") << "old";

    const fs::path used = select_user_data_for_runs({"--landmarktest=out"});
    EXPECT_EQ(used, player / "scripted-runs");
    EXPECT_FALSE(UserFiles::exists("run.save"));
    ASSERT_TRUE(UserFiles::write_atomic("meta.json", "{}"));  // what a run's reset would do

    std::ifstream in(player / "meta.json");
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, meta);

    // Records a run is told to carry start as copies of the player's; a name that is not a plain
    // file name, and one the player does not have, are passed over.
    std::ofstream(player / "gpu_guard.json") << "{\"state\": \"fg\"}";
    std::ofstream(root / "outside.json") << "outside";
    const std::vector<std::string_view> carried{"gpu_guard.json", "settings.json", "../outside.json"};
    UserFiles::set_dir_override({});
    ASSERT_EQ(select_user_data_for_runs({"--guardprobe=g.json"}, carried), player / "scripted-runs");
    EXPECT_EQ(UserFiles::read_text("gpu_guard.json"), "{\"state\": \"fg\"}");
    EXPECT_FALSE(UserFiles::exists("settings.json"));
    EXPECT_FALSE(fs::exists(player / "scripted-runs" / "outside.json"));
    EXPECT_FALSE(fs::exists(player / "outside.json"));
    ASSERT_TRUE(UserFiles::write_atomic("gpu_guard.json", "{\"state\": \"exit\"}"));
    std::ifstream guard_in(player / "gpu_guard.json");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(guard_in)), std::istreambuf_iterator<char>()), "{\"state\": \"fg\"}");
    // The next run starts from the player's again, not from what the last one wrote.
    UserFiles::set_dir_override({});
    select_user_data_for_runs({"--guardprobe=g.json"}, carried);
    EXPECT_EQ(UserFiles::read_text("gpu_guard.json"), "{\"state\": \"fg\"}");

    // Without a run argument the player's folder is used.
    UserFiles::set_dir_override({});
    EXPECT_EQ(select_user_data_for_runs({"--resolution"}), player);

    UserFiles::set_dir_override({});
    if (saved_env.empty()) unsetenv("BF_USER_DATA_DIR"); else setenv("BF_USER_DATA_DIR", saved_env.c_str(), 1);
    if (saved_xdg.empty()) unsetenv("XDG_DATA_HOME"); else setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
    fs::remove_all(root);
}

}  // namespace
}  // namespace engine
