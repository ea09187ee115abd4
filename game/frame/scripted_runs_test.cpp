/*
 * Checks the command-line table from both ends: each table row is turned into an argument and
 * planned, and fixed argument lists are compared with the exact plan, refusal list, help text and
 * carried files expected. The functions under test take plain strings and return plain values, so
 * no run is started and no test depends on another.
 */
#include "game/frame/scripted_runs.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace game {
namespace {

TEST(ScriptedRuns, TableTestingColumnFollowsTheRule) {
    // The size is pinned, so adding or removing a switch means changing this number too.
    ASSERT_EQ(scripted_run_switches().size(), 41u);
    for (const ScriptedRunSwitch& s : scripted_run_switches()) {
        // The added "out" holds neither "test=" nor "shots=", so the answer rests on the prefix
        // alone: "--feeltest=out" turns testing on because of "test=" in the prefix.
        EXPECT_EQ(turns_testing_on(std::string(s.prefix) + "out"), s.testing) << s.prefix;
        const UserArgsPlan plan = plan_user_args({std::string(s.prefix) + "out"});
        // Stops here on failure, because the next lines read the first element.
        ASSERT_EQ(plan.attach.size(), 1u) << s.prefix;
        EXPECT_EQ(plan.attach[0].run, s.run);
        EXPECT_EQ(plan.testing, s.testing) << s.prefix;
    }
}

TEST(ScriptedRuns, ArgumentsTable) {
    struct Row {
        std::vector<std::string> args;
        bool testing;
        std::vector<std::string> runs;
    };
    const Row rows[] = {
        {{"--feeltest=/tmp/f"}, true, {"feeltest"}},
        {{"--langreview=/tmp/l"}, false, {"langshots"}},
        {{"--guardprobe=/tmp/g"}, false, {"guardprobe"}},
        {{"--balprobe=/tmp/b.json"}, false, {"balprobe"}},
        {{"--roofcheck=/tmp/r"}, false, {"roofcheck"}},
        {{"--trapicons=/tmp/t"}, false, {"trapicons"}},
        {{"--warmlist"}, false, {"tools/warm_list"}},
        {{"--warmlist=x"}, false, {}},                   // the tools must be the whole argument
        {{"--nosuchtest=x"}, true, {}},                  // testing on, nothing attached
        {{"--nosuch=x"}, false, {}},
        {{"-feeltest=x"}, false, {}},                    // the rule wants "--"
        {{"--feeltest=a", "--feeltest=b"}, true, {"feeltest", "feeltest"}},
        {{"--hudshots=/h", "--sprayprobe"}, true, {"hudshot", "tools/_sp"}},
    };
    for (const Row& r : rows) {
        const UserArgsPlan plan = plan_user_args(r.args);
        EXPECT_EQ(plan.testing, r.testing) << r.args[0];
        // Names are gathered in plan order, so the comparison catches a lost repeat or a swapped
        // order as well as a wrong name.
        std::vector<std::string> runs;
        for (const RunAttach& a : plan.attach) runs.push_back(a.run);
        EXPECT_EQ(runs, r.runs) << r.args[0];
    }
}

TEST(ScriptedRuns, WhatEachRunIsGiven) {
    // Five kinds of switch in one plan: a file output, a run that takes no output and drops its
    // path, a folder left empty after "=", a normal folder and a bare tool. An empty folder still
    // attaches its run.
    const UserArgsPlan plan =
        plan_user_args({"--balprobe=/tmp/bal.json", "--paddletest=/ignored", "--feeltest=", "--charshots=/c", "--mataudit"});
    ASSERT_EQ(plan.attach.size(), 5u);
    EXPECT_EQ(plan.attach[0].out_path, "/tmp/bal.json");
    EXPECT_EQ(plan.attach[0].out_dir, "");
    EXPECT_EQ(plan.attach[1].run, "paddledbg");
    EXPECT_EQ(plan.attach[1].out_dir, "");
    EXPECT_EQ(plan.attach[1].out_path, "");
    EXPECT_EQ(plan.attach[2].out_dir, "");
    EXPECT_EQ(plan.attach[3].out_dir, "/c");
    EXPECT_TRUE(plan.attach[4].tool);
    EXPECT_EQ(plan.attach[4].run, "tools/mat_audit");
    // The trap icon tool is given its folder like any run: it writes there and nowhere else.
    const UserArgsPlan icons = plan_user_args({"--trapicons=/tmp/icons", "--trapicons="});
    ASSERT_EQ(icons.attach.size(), 2u);
    EXPECT_FALSE(icons.testing);
    EXPECT_EQ(icons.attach[0].out_dir, "/tmp/icons");
    EXPECT_EQ(icons.attach[1].out_dir, "");
}

TEST(ScriptedRuns, UnknownArgumentsAreListedAndTheUsageNamesEveryRun) {
    // The refused arguments come back in the order given. "--swimtest" is refused because a run's
    // prefix includes the "=", and "--warmlist=x" because a tool's switch must be the whole
    // argument.
    EXPECT_EQ(unknown_user_args({"--swimtest=/s", "--nosuchthing=abc", "--warmlist", "--warmlist=x", "--loadershot=/l",
                                 "feeltest", "--swimtest", "-swimtest=x"}),
              (std::vector<std::string>{"--nosuchthing=abc", "--warmlist=x", "feeltest", "--swimtest", "-swimtest=x"}));
    EXPECT_TRUE(unknown_user_args({}).empty());
    // The usage text is split at whitespace, so every switch must stand as a word of its own; a
    // prefix with a placeholder joined to it would not match.
    std::istringstream usage(user_args_usage());
    std::set<std::string> words;
    for (std::string w; usage >> w;) words.insert(w);
    for (const ScriptedRunSwitch& s : scripted_run_switches()) EXPECT_TRUE(words.count(std::string(s.prefix))) << s.prefix;
    for (const ToolSwitch& t : tool_switches()) EXPECT_TRUE(words.count(std::string(t.arg))) << t.arg;
    EXPECT_TRUE(words.count("--loadershot=FOLDER"));
}

// The guard probe starts from the player's guard state, renderer override and settings; every other
// run starts from an empty folder.
TEST(ScriptedRuns, OnlyTheGuardProbeCarriesThePlayersRecords) {
    const std::vector<std::string_view> guard{"gpu_guard.json", "renderer_override.cfg", "settings.json"};
    EXPECT_EQ(carried_user_files({"--guardprobe=guard.json"}), guard);
    // The probe need not be the first argument for its files to be carried.
    EXPECT_EQ(carried_user_files({"--menutest=out", "--guardprobe=g.json"}), guard);
    EXPECT_TRUE(carried_user_files({"--menutest=out"}).empty());
    EXPECT_TRUE(carried_user_files({"--balprobe=b.json", "--warmlist"}).empty());
    EXPECT_TRUE(carried_user_files({}).empty());
}

}  // namespace
}  // namespace game
