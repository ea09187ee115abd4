/*
 * Runs the main node as a scene in a real SceneTree, advances it frame by frame, and compares the
 * reports of its staged build with the step table under various switches, arguments and asset
 * folders. The start() helper hooks the build signals, so steps, fractions and frames collect one
 * entry each per report and keep growing over several starts in one test unless cleared. Builders,
 * routines, the asset folder and the stall flag are static state that outlives a node, so tests
 * set what they rely on and put it back. The first test stands apart: it needs no tree, only the
 * routine table filled by wire_game().
 */
#include "game/frame/main_node.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/resource/resource_loader.h"
#include "game/frame/test_env.h"
#include "game/frame/test_user_dir.h"
#include "game/frame/game_wiring.h"
#include "game/life/roof_life.h"
#include "game/life/street_life.h"
#include "game/runs/scenario_script.h"
#include "game/services/game_audio.h"
#include "game/services/perf_governor.h"
#include "game/services/quality.h"

namespace game {
namespace {

// Every routine the main node calls has a function once the game is wired, and each names
// itself: a part that stops registering one fails here instead of being skipped in a run.
TEST(MainWiring, TheGameGivesEveryRoutineAFunction) {
    // The routine table is shared by the whole process, so it is saved before clearing and
    // restored at the end. The checks between are EXPECTs, which carry on after a failure, so the
    // restore is still reached; an ASSERT here would return early and leave the table changed.
    const auto saved = Main::save_wiring();
    Main::clear_routines();
    // Proves that missing_routines() does report gaps. Without this, a version that found nothing
    // would pass the empty-list check below.
    EXPECT_EQ(Main::missing_routines().size(), MAIN_ROUTINE_COUNT);
    wire_game();
    std::string missing;
    for (MainRoutine r : Main::missing_routines()) missing += std::string(" ") + routine_name(r);
    EXPECT_EQ(missing, "");
    std::vector<std::string> names;
    for (size_t i = 0; i < MAIN_ROUTINE_COUNT; ++i) names.push_back(routine_name(MainRoutine(i)));
    // Two samples tie the name table to the enum's order. AtmosSetQuality is the last value, index
    // 34, so a name dropped or added anywhere before it shifts it and shows up here.
    EXPECT_EQ(names[size_t(MainRoutine::UpdateRipples)], "_update_ripples");
    EXPECT_EQ(names[size_t(MainRoutine::AtmosSetQuality)], "atmos.set_quality");
    // Sorting puts equal names side by side, where adjacent_find can see them. It has to come
    // after the samples above, since it destroys the enum order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "two routines share a name";
    Main::restore_wiring(saved);
}

class MainBuild : public ::testing::Test {
protected:
    void SetUp() override {
        // Unsets the switches the build reads, so that a variable left in the developer's shell
        // cannot change the steps.
        for (const char* v : {"NOLIFE", "NOROOF", "NOSTREET", "LOADSTALL", "LOADSTALL_S", "WARMSTART", "LOADPROF"}) {
            env.set(v, nullptr);
        }
        Main::clear_builders();
        // Takes the place of the town load, so the build gets past "Raising the city" without any
        // town data. With the builders cleared, that step looks for near_roofs.json instead, which
        // the town data test uses.
        Main::register_builder("_load_district", [](Main&, engine::Node*) { return Main::BuildResult{}; });
        // The stall happens once per process; without the reset, an earlier test could have used
        // it up.
        Main::reset_load_stall_for_tests();
        // The tree owns the service; this pointer is borrowed, and the quality test writes the
        // stored setting through it.
        audio = tree.add_service(std::make_unique<GameAudio>());
    }
    void TearDown() override { Main::clear_builders(); }

    // Starts a main node as the scene; steps lists (label, frame) of each report.
    Main* start(std::vector<std::string> args = {}) {
        tree.change_scene([this, args] {
            auto m = std::make_unique<Main>();
            m->user_args = args;
            // Connected inside the factory, before the tree has the node, so no report can come
            // ahead of the listeners. The three vectors are filled together: index i is the same
            // report in each.
            m->build_progress.connect([this](double f, const std::string& what) {
                steps.push_back(what);
                fractions.push_back(f);
                frames.push_back(tree.get_frame());
            });
            m->build_finished.connect([this] { ++finished; });
            return m;
        });
        // One frame lets the tree make the scene change. The cast gives null if the current scene
        // is not a Main. Finish with the returned node before calling start() again, which puts
        // another scene in its place.
        tree.process_frame(1.0 / 60);
        return dynamic_cast<Main*>(tree.get_current_scene());
    }
    void run_frames(int n, double delta = 1.0 / 60) {
        for (int i = 0; i < n; ++i) tree.process_frame(delta);
    }

    // Members are destroyed in reverse order, so the folder and environment guards, declared ahead
    // of the tree, are still in force while the tree and its nodes go down.
    TestUserDir user_dir;
    EnvGuard env;
    engine::SceneTree tree;
    GameAudio* audio = nullptr;
    std::vector<std::string> steps;
    std::vector<double> fractions;
    std::vector<uint64_t> frames;
    int finished = 0;
};

TEST_F(MainBuild, StepsInOrderOneFrameApart) {
    Main* m = start();
    ASSERT_NE(m, nullptr);
    run_frames(20);
    const std::vector<Main::Step> expected = Main::build_steps(true);
    // An ASSERT, because the loop below indexes steps by the expected size.
    ASSERT_EQ(steps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(steps[i], expected[i].label);
        EXPECT_DOUBLE_EQ(fractions[i], expected[i].fraction);
        if (i > 0) {
            // Exactly one frame per step: two reports in the same frame fail, and so does a frame
            // without a report.
            EXPECT_EQ(frames[i], frames[i - 1] + 1) << steps[i];
        }
    }
    // Fixed texts, because the loop above compares the build with its own table and would accept a
    // renamed label on both sides.
    EXPECT_EQ(steps.front(), "Gathering clouds");
    EXPECT_EQ(steps[6], "Hanging out the washing");
    EXPECT_EQ(steps.back(), "Ready");
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(m->built);
    EXPECT_TRUE(m->in_menu);
    EXPECT_FALSE(m->testing);
    ASSERT_NE(m->street_life, nullptr);
    EXPECT_EQ(m->street_life->get_name(), "StreetLife");
    EXPECT_NE(m->find_child("PerfGovernor", false), nullptr);
    EXPECT_NE(m->find_child("Traps", false), nullptr);
    EXPECT_NE(m->day, nullptr);
    EXPECT_TRUE(m->perf->enabled);  // no user argument at all
}

// A step whose routine has no builder still runs; the build's end names each such routine once, and
// only those.
TEST_F(MainBuild, MissingBuildersAreNamedOnceWhenTheBuildEnds) {
    Main::register_builder("_build_water", [](Main&, engine::Node*) { return Main::BuildResult{}; });
    engine::LogCapture log;
    Main* m = start();
    run_frames(3);
    // Only four frames have passed, counting the one in start(). The names must wait for the end
    // of the build, when the list is complete.
    EXPECT_EQ(log.count(engine::LogLevel::Info, "no builder for "), 0u);  // still building
    run_frames(20);
    ASSERT_EQ(finished, 1);
    const std::vector<std::string>& missing = m->missing_builders;
    // Counts rather than searches, so a name listed twice gives 2 and fails.
    auto listed = [&](const std::string& name) { return std::count(missing.begin(), missing.end(), name); };
    EXPECT_EQ(listed("_build_environment"), 1);
    EXPECT_EQ(listed("merge_static"), 1);  // called twice by the build
    EXPECT_EQ(listed("atmos.build_gulls"), 1);
    EXPECT_EQ(listed("_build_water"), 0);     // registered
    EXPECT_EQ(listed("_load_district"), 0);   // registered
    std::vector<std::string> said;
    // "no builder for " is 15 characters long, so substr(15) leaves just the routine's name.
    // Comparing the whole vectors then also checks the order and that no name is logged twice.
    for (const engine::LogLine& l : log.lines())
        if (l.text.starts_with("no builder for ")) said.push_back(l.text.substr(15));
    EXPECT_EQ(said, missing);
}

TEST_F(MainBuild, StreetLifeSwitches) {
    struct Row {
        const char* nolife;
        const char* noroof;
        const char* nostreet;
        bool street;
        bool roof;
    };
    // NOLIFE turns off both kinds of life, while NOSTREET and NOROOF each turn off their own and
    // leave the other running.
    const Row rows[] = {
        {"1", nullptr, nullptr, false, false},
        {nullptr, nullptr, "1", false, true},
        {nullptr, "1", nullptr, true, false},
        {"", "", "", true, true},  // set but empty counts as off
    };
    for (const Row& r : rows) {
        env.set("NOLIFE", r.nolife);
        env.set("NOROOF", r.noroof);
        env.set("NOSTREET", r.nostreet);
        steps.clear();
        // dress_calls is a running total that carries over from row to row, so only its growth
        // during this start tells whether the roofs were dressed.
        const int roof_before = RoofLife::dress_calls;
        Main* m = start();
        run_frames(20);
        const bool washing = std::find(steps.begin(), steps.end(), "Hanging out the washing") != steps.end();
        // The switches are printed on failure; gtest writes "(null)" for an unset one.
        EXPECT_EQ(washing, r.street) << r.nolife << r.noroof << r.nostreet;
        EXPECT_EQ(m->street_life != nullptr, r.street);
        EXPECT_EQ(RoofLife::dress_calls > roof_before, r.roof);
        // Only the street switch may change the step list. In the NOROOF row the roof stays
        // undressed, yet the labels must equal the full table.
        EXPECT_EQ(steps, [&] {
            std::vector<std::string> labels;
            for (const Main::Step& s : Main::build_steps(r.street)) labels.push_back(s.label);
            return labels;
        }());
    }
}

TEST_F(MainBuild, CommandLineTestingModeGovernorAndRuns) {
    // The same argument twice makes two scripts, kept in the order given. An empty value still
    // counts as a request and leaves out_dir empty.
    Main* m = start({"--feeltest=", "--feeltest=/out"});
    run_frames(20);
    EXPECT_TRUE(m->testing);
    EXPECT_TRUE(m->auto_restart);
    EXPECT_FALSE(m->in_menu);
    EXPECT_FALSE(m->perf->enabled);
    ASSERT_EQ(m->scripts.size(), 2u);
    EXPECT_EQ(m->scripts[0]->out_dir, "");
    EXPECT_EQ(m->scripts[1]->out_dir, "/out");
    EXPECT_EQ(m->scripts[0]->main, m);
    EXPECT_EQ(m->scripts[0]->get_parent(), m);

    // This run turns the governor off but does not enter testing mode, so the menu is still shown.
    Main* probe = start({"--balprobe=/tmp/bal.json"});
    run_frames(20);
    EXPECT_FALSE(probe->testing);
    EXPECT_TRUE(probe->in_menu);
    EXPECT_FALSE(probe->perf->enabled);
    ASSERT_EQ(probe->scripts.size(), 1u);
    EXPECT_EQ(probe->scripts[0]->out_path, "/tmp/bal.json");

    Main* stray = start({"--whatever"});
    run_frames(20);
    EXPECT_FALSE(stray->perf->enabled);  // any user argument at all
    EXPECT_TRUE(stray->scripts.empty());
}

TEST_F(MainBuild, QualityFromTheSettingNeverPastTheTable) {
    struct Row {
        int stored;
        int applied;
    };
    // A stored -1 falls back to the default preset, 0 and 2 are taken as they are, and 7 is cut
    // down to Quality::HIGH.
    for (const Row& r : {Row{-1, Quality::default_preset()}, Row{0, 0}, Row{2, 2}, Row{7, Quality::HIGH}}) {
        // Stored before start(), because the preset is chosen while the node comes up.
        audio->quality = r.stored;
        Main* m = start();
        run_frames(20);
        EXPECT_EQ(m->applied_quality, r.applied) << r.stored;
        EXPECT_EQ(Quality::current, r.applied);
    }
}

TEST_F(MainBuild, MissingTownDataStopsAtRaisingTheCityAndSaysWhy) {
    // Drops the fixture's stub so that the city step has to read the town data itself.
    Main::clear_builders();
    const std::filesystem::path empty = user_dir.dir / "assets";
    std::filesystem::create_directories(empty);
    engine::ResourceLoader::set_asset_dir(empty);
    engine::LogCapture log;
    Main* m = start();
    run_frames(10);
    // The asset folder is process-wide, so it is put back as soon as the frames have run, before
    // any check.
    engine::ResourceLoader::set_asset_dir({});
    EXPECT_EQ(steps.back(), "Raising the city");
    // The build stops for good here: "Raising the city" stays the last report although ten frames
    // have run, and build_finished is never emitted.
    EXPECT_EQ(m->build_stopped_at, "Raising the city");
    EXPECT_FALSE(m->built);
    EXPECT_EQ(finished, 0);
    bool said = false;
    for (const engine::LogLine& l : log.lines()) said |= l.text.find("near_roofs.json is missing") != std::string::npos;
    EXPECT_TRUE(said);

    // Broken JSON is named as such.
    std::filesystem::create_directories(empty / "city");
    {
        // The text breaks off inside the array, so the file exists but cannot be parsed; the log
        // must tell this apart from a missing file.
        std::FILE* f = std::fopen((empty / "city" / "near_roofs.json").c_str(), "w");
        std::fputs("{\"roofs\": [", f);
        std::fclose(f);
    }
    engine::ResourceLoader::set_asset_dir(empty);
    engine::LogCapture log2;
    Main* m2 = start();
    run_frames(10);
    engine::ResourceLoader::set_asset_dir({});
    EXPECT_EQ(m2->build_stopped_at, "Raising the city");
    bool parsed = false;
    for (const engine::LogLine& l : log2.lines()) parsed |= l.text.find("does not parse") != std::string::npos;
    EXPECT_TRUE(parsed);
    // -1 is the version of a node that has read no town data.
    EXPECT_EQ(m2->town_version, -1);

    // Good town data gets past the city step, and its version is kept for the run save.
    {
        std::FILE* f = std::fopen((empty / "city" / "near_roofs.json").c_str(), "w");
        std::fputs("{\"version\": 3, \"all\": [], \"near\": []}", f);
        std::fclose(f);
    }
    engine::ResourceLoader::set_asset_dir(empty);
    Main* m3 = start();
    run_frames(10);
    engine::ResourceLoader::set_asset_dir({});
    // Ten frames need not finish the build; all that matters is that it did not stop at this step.
    EXPECT_NE(m3->build_stopped_at, "Raising the city");
    EXPECT_EQ(m3->town_version, 3);
}

TEST_F(MainBuild, WarmStartRequestsOnlyListedFilesThatExist) {
    const std::filesystem::path assets = user_dir.dir / "assets";
    std::filesystem::create_directories(assets / "fx");
    // Mode "w" empties an existing file, so the later calls replace the list instead of adding to
    // it.
    const auto write = [](const std::filesystem::path& p, const std::string& text) {
        std::FILE* f = std::fopen(p.c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    write(assets / "fx" / "foam.glsl", "void main() {}\n");
    // Three entries, one of them usable: foam.glsl exists, missing.png does not, and 7 is no path.
    // Just the first may be requested, and the others must not keep the build from reaching
    // "Ready".
    write(assets / "warm_list.json", R"(["assets/fx/foam.glsl", "assets/fx/missing.png", 7])");
    engine::ResourceLoader::set_asset_dir(assets);
    env.set("WARMSTART", "1");
    Main* m = start();
    run_frames(20);
    EXPECT_EQ(m->warm_requested, std::vector<std::string>{"assets/fx/foam.glsl"});
    EXPECT_EQ(steps.back(), "Ready");

    // A list that is no array, or no WARMSTART, asks for nothing.
    write(assets / "warm_list.json", R"({"a": "assets/fx/foam.glsl"})");
    // The object holds a path that would be valid in a list, so the empty result comes from the
    // shape of the file alone.
    Main* object_list = start();
    run_frames(20);
    EXPECT_TRUE(object_list->warm_requested.empty());
    env.set("WARMSTART", "");
    // A good list again, so only the empty WARMSTART can explain that nothing is requested.
    write(assets / "warm_list.json", R"(["assets/fx/foam.glsl"])");
    Main* off = start();
    run_frames(20);
    EXPECT_TRUE(off->warm_requested.empty());
    engine::ResourceLoader::set_asset_dir({});
}

TEST_F(MainBuild, StallSwitchWaitsOncePerProcess) {
    // LOADSTALL picks the step by its label and LOADSTALL_S gives the wait in seconds. Frames of a
    // whole second keep the test short.
    env.set("LOADSTALL", "Raising the city");
    env.set("LOADSTALL_S", "5");
    start();
    run_frames(2, 1.0);  // reported, then the stall begins
    ASSERT_EQ(steps.back(), "Raising the city");
    run_frames(3, 1.0);
    EXPECT_EQ(steps.back(), "Raising the city");  // still waiting at 3 s
    // Seven seconds have now passed since the stalled step was first checked, 3 + 4, which is
    // beyond the 5 s wait.
    run_frames(4, 1.0);
    EXPECT_NE(steps.back(), "Raising the city");  // the step went on after 5 s
    run_frames(20);
    EXPECT_EQ(finished, 1);

    // A second main scene in the same process does not stall again.
    steps.clear();
    // The stall left a long gap in the frame numbers, which would fail the loop below. LOADSTALL
    // is still set, so only the once-per-process rule keeps this second build from waiting.
    frames.clear();
    start();
    run_frames(20);
    EXPECT_EQ(steps.back(), "Ready");
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i], frames[i - 1] + 1);
}

}  // namespace
}  // namespace game
