/*
 * Runs the user-data calls against real files in a temporary folder and checks both the returned
 * values and what is left on disk. The fixture points BF_USER_DATA_DIR at a folder that does not
 * exist yet, and puts the variable back afterwards. Some tests also change other environment
 * variables or the working folder, which belong to the whole process, so these tests must not run
 * side by side in one process. The path_inside() test builds its own folder tree and does not use
 * the fixture.
 */
#include "engine/core/user_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "engine/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Points the user folder at a fresh temp folder for each test.
class UserFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("BF_USER_DATA_DIR");
        // Remembered apart from the value, so a variable that was set but empty is restored as
        // empty and not removed.
        _had = old != nullptr;
        if (_had) _old = old;
        std::string tmpl = (fs::temp_directory_path() / "bf_user_files_XXXXXX").string();
        // mkdtemp() replaces the X characters in place, so it needs a writable string; tmpl holds
        // the real folder name afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        _root = tmpl;
        _dir = _root / "data";  // not created yet: the first write must create it
        setenv("BF_USER_DATA_DIR", _dir.c_str(), 1);
    }
    void TearDown() override {
        // The hook and the override are static and would carry over into the next test. Clearing
        // them here also covers a test that stopped at a failed ASSERT.
        UserFiles::fault_after_temp_write = nullptr;
        UserFiles::set_dir_override({});
        if (_had) setenv("BF_USER_DATA_DIR", _old.c_str(), 1);
        else unsetenv("BF_USER_DATA_DIR");
        std::error_code ec;
        fs::remove_all(_root, ec);
    }
    // Writes directly, without UserFiles, so a test can plant files that UserFiles would refuse,
    // such as a ".tmp" or one outside the folder.
    static void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

    fs::path _root, _dir;
    std::string _old;
    bool _had = false;
};

TEST_F(UserFilesTest, WriteCreatesFolderAndReadsBack) {
    EXPECT_EQ(UserFiles::dir(), _dir);
    EXPECT_FALSE(UserFiles::exists("meta.json"));
    EXPECT_EQ(UserFiles::read_text("meta.json"), std::nullopt);
    // The text is 7 characters, then a NUL and an x, 9 in all. Without the length the string would
    // end at the NUL and the test would not show that binary bytes survive.
    ASSERT_TRUE(UserFiles::write_atomic("meta.json", std::string("{\"a\":1}\0x", 9)));
    EXPECT_EQ(UserFiles::read_text("meta.json"), std::string("{\"a\":1}\0x", 9));  // bytes kept exactly
    ASSERT_TRUE(UserFiles::write_atomic("meta.json", ""));
    EXPECT_EQ(UserFiles::read_text("meta.json"), "");  // an empty file is not a missing file
    EXPECT_FALSE(fs::exists(_dir / "meta.json.tmp"));
}

TEST_F(UserFilesTest, InjectedFailureAfterTempWriteKeepsOldBytes) {
    ASSERT_TRUE(UserFiles::write_atomic("run.save", "old run"));
    // Returning true stops the write between the synced temp file and the rename, so the target is
    // never touched.
    UserFiles::fault_after_temp_write = [] { return true; };
    EXPECT_FALSE(UserFiles::write_atomic("run.save", "new run, torn"));
    UserFiles::fault_after_temp_write = nullptr;
    EXPECT_EQ(UserFiles::read_text("run.save"), "old run");
    EXPECT_TRUE(fs::exists(_dir / "run.save.tmp"));  // what a kill at that moment leaves behind
    // The next save replaces both.
    ASSERT_TRUE(UserFiles::write_atomic("run.save", "next run"));
    EXPECT_EQ(UserFiles::read_text("run.save"), "next run");
    // The leftover temp file was emptied, refilled and then renamed over the target, so nothing
    // remains under its name.
    EXPECT_FALSE(fs::exists(_dir / "run.save.tmp"));
}

TEST_F(UserFilesTest, StaleTempBesideGoodFileIsIgnored) {
    ASSERT_TRUE(UserFiles::write_atomic("settings.json", "{\"good\":true}"));
    // Half a record, as an interrupted write might leave it; neither the read nor the listing may
    // pick it up.
    put(_dir / "settings.json.tmp", "{\"go");
    EXPECT_EQ(UserFiles::read_text("settings.json"), "{\"good\":true}");
    EXPECT_EQ(UserFiles::list(), std::vector<std::string>{"settings.json"});
    // A temp file alone is not a record either.
    put(_dir / "run.save.tmp", "half");
    EXPECT_FALSE(UserFiles::exists("run.save"));
    EXPECT_EQ(UserFiles::read_text("run.save"), std::nullopt);
}

TEST_F(UserFilesTest, EscapingNamesAreRefused) {
    LogCapture cap;
    // The folder must exist, so that "../outside.txt" would really lead to the planted file if the
    // name were let through.
    ASSERT_TRUE(UserFiles::make_dirs(_dir));
    put(_root / "outside.txt", "secret");
    const std::string bad[] = {"", ".", "..", "../outside.txt", "a/b", "a\\b", "/etc/passwd", std::string("a\0b", 3),
                               "meta.json.tmp"};
    for (const std::string& name : bad) {
        EXPECT_FALSE(UserFiles::is_valid_name(name)) << name;
        EXPECT_FALSE(UserFiles::write_atomic(name, "x")) << name;
        EXPECT_EQ(UserFiles::read_text(name), std::nullopt) << name;
        EXPECT_FALSE(UserFiles::exists(name)) << name;
        EXPECT_FALSE(UserFiles::remove(name)) << name;
        EXPECT_TRUE(UserFiles::path(name).empty()) << name;
    }
    EXPECT_EQ(read_file(_root / "outside.txt"), "secret");
    // Five of the six calls made for a name go through the logging check, so the nine names give
    // at least nine messages.
    EXPECT_GE(cap.count(LogLevel::Error, "refused"), std::size(bad));
    EXPECT_TRUE(UserFiles::is_valid_name("..hidden"));  // dots alone are fine inside a name
}

TEST_F(UserFilesTest, RemoveAndList) {
    // Written in reverse order so that the listing below shows the sorting.
    ASSERT_TRUE(UserFiles::write_atomic("b.txt", "2"));
    ASSERT_TRUE(UserFiles::write_atomic("a.txt", "1"));
    ASSERT_TRUE(UserFiles::make_dirs(_dir / "sub"));  // folders are not listed
    EXPECT_EQ(UserFiles::list(), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(UserFiles::remove("a.txt"));
    EXPECT_TRUE(UserFiles::remove("a.txt"));  // already gone still means gone
    EXPECT_EQ(UserFiles::list(), std::vector<std::string>{"b.txt"});
}

TEST_F(UserFilesTest, FolderChoiceOrder) {
    const fs::path run_dir = _root / "run";
    UserFiles::set_dir_override(run_dir);
    EXPECT_EQ(UserFiles::dir(), _dir);  // the environment wins over a scripted run's folder
    setenv("BF_USER_DATA_DIR", "", 1);   // empty counts as unset, never as "/"
    EXPECT_EQ(UserFiles::dir(), run_dir);
    UserFiles::set_dir_override({});
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Copied because the setenv() calls below may invalidate the text that getenv() points to.
    const std::string saved_xdg = xdg ? xdg : "";
    setenv("XDG_DATA_HOME", "/x/data", 1);
    EXPECT_EQ(UserFiles::dir(), fs::path("/x/data/brinefall"));
    setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
    const char* home = std::getenv("HOME");
    // Without HOME the folder would come from the password database, and the test has no fixed
    // value to compare that with.
    if (home && *home) {
        EXPECT_EQ(UserFiles::dir(), fs::path(home) / ".local/share/brinefall");
    }
    if (xdg) setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

// With no HOME (nor any other folder variable) user data goes to the account's home folder or
// nowhere: never into the working folder, whatever the writes are.
TEST_F(UserFilesTest, NoHomeNeverWritesIntoTheWorkingFolder) {
    const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::string saved_xdg = xdg ? xdg : "";
    const fs::path saved_cwd = fs::current_path();
    fs::create_directories(_root / "work");
    // The working folder is now an empty one of the test's own, so a stray relative write would
    // show up in the is_empty() check at the end.
    fs::current_path(_root / "work");
    unsetenv("BF_USER_DATA_DIR");
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    const fs::path d = UserFiles::dir();
    EXPECT_TRUE(d.empty() || d.is_absolute()) << d;
    EXPECT_FALSE(path_inside(d / "x", _root / "work")) << d;
    // Whether there is a folder depends on the account running the test. Writes are tried only
    // when there is none, so a real home folder is never written to.
    if (d.empty()) {
        LogCapture cap;
        EXPECT_FALSE(UserFiles::write_atomic("settings.json", "{}"));
        EXPECT_FALSE(UserFiles::read_text("settings.json"));
        EXPECT_TRUE(UserFiles::path("settings.json").empty());
        // Three calls were refused for the same reason, but they share one log_once() key and so
        // give one message.
        EXPECT_EQ(cap.count(LogLevel::Error, "no user-data folder"), 1u);
    }
    EXPECT_TRUE(fs::is_empty(_root / "work"));
    // Must leave the folder before TearDown() deletes the tree that contains it.
    fs::current_path(saved_cwd);
    if (!saved_home.empty()) setenv("HOME", saved_home.c_str(), 1);
    if (xdg) setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
    setenv("BF_USER_DATA_DIR", _dir.c_str(), 1);
}

TEST(PathInside, ResolvesDotsAndLinks) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    const fs::path base = fs::temp_directory_path() / ("bf_inside_" + std::to_string(::getpid()));
    fs::create_directories(base / "in/sub");
    fs::create_directories(base / "out");
    // The link lies in "in" but leads to "out", so "in/link/e.txt" resolves to "out/e.txt" and
    // counts as outside, whatever its text suggests.
    fs::create_directory_symlink(base / "out", base / "in/link");
    struct Row {
        fs::path path;
        bool inside;
    };
    // None of the named files exist, and neither does "in/new": only the existing front part of a
    // path can be resolved on disk, the rest is handled as text. "in/sub/../b.txt" folds to
    // "in/b.txt" and stays inside, while "in/../out/d.txt" leaves.
    const Row rows[] = {
        {base / "in/a.txt", true},         {base / "in/sub/../b.txt", true}, {base / "in/new/c.txt", true},
        {base / "in/../out/d.txt", false}, {base / "in/link/e.txt", false},  {base / "in", false},
        {base / "in/", false},             {"", false},
    };
    for (const Row& r : rows) EXPECT_EQ(path_inside(r.path, base / "in"), r.inside) << r.path;
    fs::remove_all(base);
}

TEST_F(UserFilesTest, PathBasedWriteCreatesParents) {
    // Neither "capture" nor "deep" exists yet, so the write has to create two levels.
    const fs::path out = _root / "capture" / "deep" / "result.txt";
    ASSERT_TRUE(write_file_atomic(out, "PASS x"));
    EXPECT_EQ(read_file(out), "PASS x");
    EXPECT_EQ(read_file(_root / "capture"), std::nullopt);  // a folder is not a file
    LogCapture cap;
    // "result.txt" is a regular file here, so it cannot become a parent folder and the write stops
    // before any temp file is opened.
    EXPECT_FALSE(write_file_atomic(_root / "capture" / "deep" / "result.txt" / "under_a_file", "x"));
    EXPECT_FALSE(write_file_atomic({}, "x"));
}

}  // namespace
}  // namespace engine
