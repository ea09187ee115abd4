/*
 * Checks the loading screen's rules with literal inputs and exact expected results, without files
 * or a scene tree. Tables cover the picture index and the bar targets, while the launch report,
 * file list and log format are compared as whole strings or lists. Expected texts spell out
 * separators, padding and order, so a change to any of these in the rules has to be made here as
 * well.
 */
#include "game/frame/loader_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace game {
namespace {

// Each row gives the variable, the stored text, the expected picture and whether the index is to
// be written back. Rows with a variable expect that number itself modulo 4, while rows without one
// expect the picture after the stored number: "6" in the variable gives 2, but "3" in the file
// gives 0.
TEST(LoaderRules, PictureIndexTable) {
    struct Row {
        std::optional<std::string> env, file;
        int index;
        bool writes;
    };
    const Row rows[] = {
        {std::nullopt, std::nullopt, 0, true},  // fresh install: the raft
        {std::nullopt, "0", 1, true},
        {std::nullopt, "3", 0, true},            // wraps to the raft again
        {std::nullopt, " 2\n", 3, true},         // trimmed
        {std::nullopt, "abc", 1, true},          // no number reads 0
        {std::nullopt, "-1", 0, true},
        {std::nullopt, "-7", 2, true},           // -6 modulo 4: never a negative index
        {std::nullopt, "9223372036854775807", 0, true},   // INT64_MAX (3 modulo 4): no overflow stepping on
        {std::nullopt, "99999999999999999999", 0, true},  // past int64: read as INT64_MAX
        {std::nullopt, "-9223372036854775808", 1, true},  // INT64_MIN
        {"6", "1", 2, false},                    // the variable wins and leaves the file alone
        {"-1", std::nullopt, 3, false},
        {"abc", std::nullopt, 0, false},
        {"99999999999999999999", std::nullopt, positive_mod(INT64_MAX, 4), false},
    };
    for (const Row& r : rows) {
        const ScreenChoice c = choose_screen(r.env, r.file);
        EXPECT_EQ(c.index, r.index) << "env=" << r.env.value_or("<unset>") << " file=" << r.file.value_or("<none>");
        EXPECT_EQ(c.write_index, r.writes);
        // The range is checked apart from the expected index, because the result picks from a
        // table of four pictures.
        EXPECT_GE(c.index, 0);
        EXPECT_LT(c.index, 4);
    }
}

TEST(LoaderRules, UnfinishedLaunchReport) {
    EXPECT_FALSE(unfinished_launch_report(std::nullopt));
    EXPECT_FALSE(unfinished_launch_report("  \n"));
    // The "step Ready" line alone would not silence the report; the lower-case "ready" straight
    // after the time stamp does.
    EXPECT_FALSE(unfinished_launch_report("[   0.10] start\n[   2.00] step Ready\n[   2.50] ready 2.50s\n"));
    EXPECT_FALSE(unfinished_launch_report("[   0.10] start\n[  91.00] FATAL Loading stopped responding.\n"));

    // Five lines with neither a ready nor a FATAL line: all five are counted, but only the last
    // three are quoted, and the final line feed adds no sixth.
    const std::string hung =
        "[   0.10] start  device=desktop\n[   1.00] build start\n[   1.02] step Gathering clouds\n"
        "[   1.03] step Raising the city\n[   1.05] step Setting up camp\n";
    const auto r = unfinished_launch_report(hung);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->lines, 5);
    EXPECT_EQ(r->error,
              "load did not finish last launch (5 lines): [   1.02] step Gathering clouds | "
              "[   1.03] step Raising the city | [   1.05] step Setting up camp");

    // With fewer than three lines the quote starts at the first one, and a missing final line feed
    // changes nothing.
    const auto short_log = unfinished_launch_report("[   0.10] start");
    ASSERT_TRUE(short_log);
    EXPECT_EQ(short_log->lines, 1);
    EXPECT_EQ(short_log->error, "load did not finish last launch (1 lines): [   0.10] start");
}

// The second "crate.glb" and the text file must drop out of the props, and the remaining names
// keep their listing order.
TEST(LoaderRules, FileListFiltersTheWarmList) {
    FileListInputs in;
    in.prop_names = {"crate.glb", "notes.txt", "barrel.glb", "crate.glb"};
    in.heavy = {"assets/sky/overcast_2k.hdr", "assets/city/district"};
    in.main_scene = "scenes/main";
    // The crate and the sky are listed as present on purpose, so only the duplicate and heavy
    // checks can remove them from the warm list. The district is absent and still expected, since
    // heavy files are not tested for existence.
    const std::set<std::string> present = {"assets/fx/foam.png", "assets/props/crate.glb", "assets/sky/overcast_2k.hdr"};
    in.exists = [&present](const std::string& p) { return present.count(p) > 0; };
    // Entries in order: already listed as a prop, heavy, the main scene, not present, not a
    // string, then a valid path twice. Only the first foam entry survives.
    in.warm_json = R"(["assets/props/crate.glb", "assets/sky/overcast_2k.hdr", "scenes/main",
                       "assets/fx/missing.png", 5, "assets/fx/foam.png", "assets/fx/foam.png"])";
    const std::vector<std::string> expected = {"assets/props/crate.glb", "assets/props/barrel.glb", "assets/fx/foam.png",
                                               "assets/sky/overcast_2k.hdr", "assets/city/district", "scenes/main"};
    EXPECT_EQ(build_file_list(in), expected);

    // A warm list that is an object, broken JSON, or switched off adds nothing.
    const std::vector<std::string> bare = {"assets/props/crate.glb", "assets/props/barrel.glb",
                                           "assets/sky/overcast_2k.hdr", "assets/city/district", "scenes/main"};
    // The object parses but is not an array, the second text lacks its closing bracket, and the
    // last value holds no text, so each stops at a different condition.
    for (const std::optional<std::string>& warm : {std::optional<std::string>(R"({"a": "assets/fx/foam.png"})"),
                                                   std::optional<std::string>("[\"assets/fx/foam.png\""),
                                                   std::optional<std::string>()}) {
        in.warm_json = warm;
        EXPECT_EQ(build_file_list(in), bare) << warm.value_or("<off>");
    }
}

TEST(LoaderRules, BarTargets) {
    struct Row {
        int cur;
        double frac;
        int count;
        double expected;
    };
    // The third row passes a fraction of 0.7 with cur equal to count; were it still counted, the
    // target would be 0.749 instead of 0.7.
    const Row rows[] = {
        {4, 0.5, 10, 0.315},  // four done, the fifth half loaded
        {-1, 0.0, 10, 0.0},   // nothing requested yet
        {10, 0.7, 10, 0.7},   // exhausted: the estimate no longer counts
        {0, 0.0, 0, 0.0},     // an empty list never divides by zero
    };
    // A tolerance is used because products such as 0.7 * 4.5 / 10 need not be exact in binary
    // floating point.
    for (const Row& r : rows) EXPECT_NEAR(files_progress(r.cur, r.frac, r.count), r.expected, 1e-9) << r.cur;
    EXPECT_NEAR(build_step_progress(0.5), 0.825, 1e-9);
    EXPECT_NEAR(build_step_progress(0.0), 0.7, 1e-9);
    EXPECT_NEAR(build_step_progress(1.0), 0.95, 1e-9);
}

TEST(LoaderRules, LogLines) {
    EXPECT_EQ(format_log_line(1.5, "build start"), "[   1.50] build start");
    // "1234.57" already fills the seven columns, so no padding is added, and the third decimal is
    // rounded.
    EXPECT_EQ(format_log_line(1234.567, "x"), "[1234.57] x");
    EXPECT_EQ(join_log({"a", "b"}), "a\nb\n");
    // An empty log gives empty text rather than a lone line feed, and unfinished_launch_report
    // treats such text as nothing to report.
    EXPECT_EQ(join_log({}), "");
}

}  // namespace
}  // namespace game
