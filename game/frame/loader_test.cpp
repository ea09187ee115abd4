/*
 * Runs the loading screen and the main scene's build together in a small scene tree, with faked
 * asset loads and no real waiting. The fixture hands the loader a fake backend, a clock that moves
 * only when a test steps frames, and a recorder for screenshots. The tests step frames until a
 * stage is reached, then check the log lines, the status line and the telemetry sent. A path not
 * listed in `status` counts as loaded, so a test names just its exceptions. Builders, environment
 * switches and the once-per-process latches outlive a test, so set-up clears them first.
 */
#include "game/frame/loader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>

#include "engine/core/log.h"
#include "engine/core/user_files.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/main_node.h"
#include "game/frame/test_user_dir.h"
#include "game/services/ads.h"
#include "game/services/services_test_support.h"
#include "game/services/telemetry.h"

namespace game {
namespace {

// Matches a fragment anywhere in a line, so a test can leave out whatever stands around it. An
// empty list gives false.
bool has_line(const std::vector<std::string>& lines, const std::string& needle) {
    for (const std::string& l : lines) {
        if (l.find(needle) != std::string::npos) return true;
    }
    return false;
}

// Members are destroyed in reverse order of declaration, so `tree`, with the loader and the
// services in it, goes before `platform`, `user_dir` and `quiet`. Keep those three above it, so
// that they still exist while the nodes are torn down.
class LoaderRun : public ::testing::Test {
protected:
    // The switches may come from the shell that started the tests, and the latches and builders
    // from an earlier test in the same process, so they are put back before a scene exists.
    void SetUp() override {
        for (const char* v : {"LOADSCREEN", "NOWARM", "LOADNORETRY", "LOADSTALL", "LOADSTALL_S", "NOLIFE", "NOSTREET"}) {
            unsetenv(v);
        }
        Main::clear_builders();
        // Has to follow the clearing, as it registers into the same table. Without it `Main` falls
        // back to its own check, which reads near_roofs.json and would tie the tests to the town
        // data on disk.
        district_ok(true);
        Main::reset_load_stall_for_tests();
        Loader::reset_capture_retried_for_tests();
        platform.fake->with_analytics = true;  // the load reports reach a recording analytics glue
        // Both services join the tree before `start()`, because the report on an unfinished
        // earlier load is expected right after the loader's first frame.
        telemetry = tree.add_service(std::make_unique<Telemetry>());
        ads = tree.add_service(std::make_unique<Ads>());
        // A factory rather than a finished node, so that a retry gets a new `Main` and not the
        // half-built one.
        scene->factory = [] { return std::make_unique<Main>(); };
    }
    // Switches set by a test here would otherwise stay on for later fixtures in the same process.
    void TearDown() override {
        Main::clear_builders();
        for (const char* v : {"LOADSTALL", "LOADSTALL_S", "LOADNORETRY"}) unsetenv(v);
    }

    // Registering again replaces the earlier builder, which lets a test fail the first build and
    // pass the second. With `ok` false and no call to `fail_build` there is no reason text, so the
    // build reports the step's label instead. Other builder names stay unregistered, and calls to
    // those count as success.
    static void district_ok(bool ok) {
        Main::register_builder("_load_district", [ok](Main&, engine::Node*) {
            Main::BuildResult r;
            r.ok = ok;
            return r;
        });
    }

    // The functions hold `this` and read `status` and `props` at the time of the call, so a test
    // can change a file's state while the load runs.
    LoaderBackend fake() {
        LoaderBackend b;
        b.request = [this](const std::string& p) {
            requested.push_back(p);
            return engine::LoadError::Ok;
        };
        b.status = [this](const std::string& p, float* f) {
            // No progress is ever reported, so any movement of `cur_frac` during a stall is the
            // loader's own.
            if (f) *f = 0.0f;
            auto it = status.find(p);
            return it == status.end() ? engine::LoadStatus::Loaded : it->second;
        };
        b.fetch = [this](const std::string& p) -> engine::ResourceRef {
            // The main scene has to be a real `PackedScene` that can be instantiated; the other
            // paths get a placeholder that is merely not null.
            if (p == Loader::MAIN_SCENE) return engine::ResourceRef(scene);
            return engine::ResourceRef(std::make_shared<int>(1));
        };
        b.list_dir = [this](const std::string&) { return props; };
        b.exists = [](const std::string&) { return true; };
        b.read_asset = [](const std::string&) { return std::optional<std::string>(); };
        return b;
    }

    // Backend, clock and arguments are set inside the factory, before the loader joins the tree,
    // since it already asks for its files in the one frame run here. That frame does not move
    // `now`, so the loader starts at 100 s on its clock.
    void start() {
        tree.change_scene([this] {
            auto l = std::make_unique<Loader>();
            l->backend = fake();
            l->clock = [this] { return now; };
            l->user_args = user_args;
            l->poll_budget_ms = 0.0;
            l->save_capture = [this](const std::string& png) {
                captures.push_back(png);
                return true;
            };
            return l;
        });
        tree.process_frame(1.0 / 60);
    }
    // Null when the current scene is not a `Loader`. Tests that outlast the screen hold an
    // `engine::NodeRef` instead of this raw pointer.
    Loader* loader() const { return dynamic_cast<Loader*>(tree.get_current_scene()); }
    // Runs frames of `delta` seconds (the loader's clock moves with them) until `done` or `max`.
    template <class F>
    void run_until(F done, int max, double delta = 1.0 / 60) {
        // `done` is asked before each frame, so a condition that already holds costs none. Running
        // out of `max` raises no error, so callers check the state afterwards. The clock moves
        // first, so the loader sees the new time within the frame. For example, 30 frames of 1/60
        // s cover half a second.
        for (int i = 0; i < max && !done(); ++i) {
            now += delta;
            tree.process_frame(delta);
        }
    }
    // Looks at the root's direct children. A count of 1 after a retry shows that the half-built
    // scene is not left beside the new one.
    int mains_under_root() const {
        int n = 0;
        for (engine::Node* c : tree.get_root()->get_children()) n += dynamic_cast<Main*>(c) != nullptr;
        return n;
    }

    FakeAnalytics& sent() { return platform.fake->fake_analytics; }

    ScopedPlatform platform;
    TestUserDir user_dir;
    engine::LogCapture quiet;  // missing pictures in the test folder are logged, not printed
    engine::SceneTree tree;
    Telemetry* telemetry = nullptr;
    Ads* ads = nullptr;
    std::shared_ptr<engine::PackedScene> scene = std::make_shared<engine::PackedScene>();
    std::vector<std::string> props = {"crate.glb"};
    std::map<std::string, engine::LoadStatus> status;
    std::vector<std::string> requested;
    std::vector<std::string> user_args;
    std::vector<std::string> captures;
    double now = 100.0;
};

TEST_F(LoaderRun, FailedPropIsSkippedAndCountedAndTheLoadFinishes) {
    // Plays the log of an earlier launch, so it must be written before `start()`. It ends at a
    // build step, without the Ready line that a finished load leaves.
    engine::UserFiles::write_atomic(Loader::LOG_FILE, "[   0.10] start\n[   1.00] step Raising the city\n");
    props = {"crate.glb", "bad.glb", "readme.txt"};
    // The key must equal the path the loader asks for; with a mismatch the file would read as
    // loaded and nothing would fail.
    status["assets/props/bad.glb"] = engine::LoadStatus::Failed;
    start();
    ASSERT_NE(loader(), nullptr);
    EXPECT_EQ(loader()->screen_index, 0);
    EXPECT_EQ(engine::UserFiles::read_text(Loader::SEQ_FILE).value_or(""), "0");
    ASSERT_EQ(sent().errors.size(), 1u);
    EXPECT_EQ(sent().errors[0].rfind("load did not finish last launch (2 lines): ", 0), 0u);
    ASSERT_EQ(sent().events.size(), 1u);
    EXPECT_EQ(sent().events[0].first, "load_unfinished");

    engine::NodeRef<Loader> screen = loader();
    // The screen frees itself at the end, so the reference is tested before it is read.
    run_until([&] { return !screen.get() || screen->stage >= LoadStage::Building; }, 30);
    ASSERT_TRUE(screen.get());
    EXPECT_EQ(screen->failed, std::vector<std::string>{"assets/props/bad.glb"});
    EXPECT_TRUE(has_line(screen->log_lines, "FAILED assets/props/bad.glb (status 2)"));
    EXPECT_TRUE(has_line(screen->log_lines, ", 1 failed"));
    EXPECT_EQ(screen->paths.back(), Loader::MAIN_SCENE);
    EXPECT_EQ(screen->paths.size(), 7u);  // two models (not the text file), four heavy assets, the main scene

    run_until([&] { return !screen.get(); }, 200);
    EXPECT_FALSE(screen.get()) << "the cover removes itself after the fade";
    EXPECT_EQ(ads->start_calls, 1);
    EXPECT_EQ(mains_under_root(), 1);
    const std::string log = engine::UserFiles::read_text(Loader::LOG_FILE).value_or("");
    EXPECT_NE(log.find("] ready "), std::string::npos);
    EXPECT_NE(log.find("] step Ready\n"), std::string::npos);
}

// Every file is asked for as stage 1 starts (the workers read them side by side), and they are
// still taken in their order: one that is slow holds back the ones after it, not their reading.
TEST_F(LoaderRun, AsksForEveryFileAtOnceAndTakesThemInOrder) {
    props = {"crate.glb", "slow.glb", "barrel.glb"};
    status["assets/props/slow.glb"] = engine::LoadStatus::InProgress;
    start();
    Loader* l = loader();
    ASSERT_NE(l, nullptr);
    // Compares the order as well as the content, after a single frame.
    EXPECT_EQ(requested, l->paths);
    run_until([&] { return l->stage != LoadStage::Files; }, 5);
    ASSERT_EQ(l->stage, LoadStage::Files);
    EXPECT_EQ(l->paths[size_t(l->cur)], "assets/props/slow.glb");
    // What is held is exactly the files before the slow one: with it at index 1, one resource is
    // held, although the files after it already read as loaded.
    EXPECT_EQ(l->held.size(), size_t(l->cur));
    status.erase("assets/props/slow.glb");
    run_until([&] { return l->stage != LoadStage::Files; }, 5);
    EXPECT_NE(l->stage, LoadStage::Files);
    EXPECT_EQ(requested.size(), l->paths.size()) << "nothing is asked for twice";
    EXPECT_TRUE(l->failed.empty());
}

TEST_F(LoaderRun, StalledFileHintsAfter15sAndFailsAfter120s) {
    props = {"slow.glb"};
    status["assets/props/slow.glb"] = engine::LoadStatus::InProgress;
    start();
    Loader* l = loader();
    // The first poll's report of 0 counts as progress, so the stall is counted from one second in.
    const double t0 = l->t0 + 1.0;
    // One-second frames put the checks on either side of each limit: 14 and 16 s around the hint
    // at 15 s, then 119 and 121 s around the failure at 120 s.
    run_until([&] { return now - t0 >= 14.0; }, 200, 1.0);
    EXPECT_EQ(l->stage, LoadStage::Files);
    EXPECT_EQ(l->hint_text, "");
    EXPECT_LE(l->cur_frac, 0.9);
    EXPECT_GT(l->cur_frac, 0.5);  // it creeps on its own while nothing is reported
    run_until([&] { return now - t0 >= 16.0; }, 200, 1.0);
    EXPECT_EQ(l->hint_text, Loader::STALL_HINT);
    run_until([&] { return now - t0 >= 119.0; }, 200, 1.0);
    EXPECT_EQ(l->stage, LoadStage::Files);
    EXPECT_DOUBLE_EQ(l->cur_frac, 0.9);
    run_until([&] { return now - t0 >= 121.0; }, 200, 1.0);
    EXPECT_EQ(l->stage, LoadStage::Failed);
    EXPECT_TRUE(l->has_retry_button());
    EXPECT_EQ(l->status_line(), "Loading stopped responding.");
    EXPECT_EQ(l->hint_text, Loader::RETRY_HINT);
    EXPECT_TRUE(has_line(l->log_lines, "STALLED 121s on assets/props/slow.glb"));
    EXPECT_EQ(sent().errors.back(), "load failed: Loading stopped responding.");
}

TEST_F(LoaderRun, BuildStepSetsTheBarAndTheStatusLine) {
    start();
    Loader* l = loader();
    run_until([&] { return l->stage >= LoadStage::Building; }, 30);
    // What the main node's signal does at a step of fraction 0.5.
    Main* m = nullptr;
    // The predicate also fills `m`. `Main` gives itself this name in its constructor.
    run_until([&] { return (m = dynamic_cast<Main*>(tree.get_root()->find_child("Main", false))) != nullptr; }, 5);
    ASSERT_NE(m, nullptr);
    m->build_progress.emit(0.5, "Setting up camp");
    EXPECT_NEAR(l->progress, 0.825, 1e-9);
    // Set by hand rather than waiting for the bar to move there; 82.5 per cent is shown rounded,
    // as 83.
    l->shown = 0.825;
    EXPECT_EQ(l->status_line(), "Setting up camp\u2026  83%");
}

// Missing or damaged town data stops the build: the loading screen says why at once, not after
// the watchdog's 90 s as "Loading stopped responding".
TEST_F(LoaderRun, TownDataMissingFailsAtOnceWithTheReason) {
    Main::register_builder("_load_district", [](Main& m, engine::Node*) {
        Main::BuildResult r;
        // `fail_build` keeps the text and returns false, which stops the step; `Main` then sends
        // the text on `build_failed`, and the status line quotes it.
        r.ok = m.fail_build("assets/city/near_roofs.json is missing");
        return r;
    });
    start();
    engine::NodeRef<Loader> l = loader();
    const double started = now;
    run_until([&] { return l->stage == LoadStage::Failed; }, 600);
    ASSERT_EQ(l->stage, LoadStage::Failed);
    // The loop allows 600 frames, about 10 s, but the failure must come within 5 s, far short of
    // the watchdog.
    EXPECT_LT(now - started, 5.0);
    EXPECT_EQ(l->status_line(), "The town's data is missing or damaged (assets/city/near_roofs.json is missing).");
    EXPECT_TRUE(has_line(l->log_lines, "build stopped at 'Raising the city': assets/city/near_roofs.json is missing"));
    EXPECT_FALSE(has_line(l->log_lines, "STALLED"));
}

TEST_F(LoaderRun, RetryRemovesTheHalfBuiltSceneAndRebuilds) {
    district_ok(false);  // the build stops at "Raising the city", with no reason of its own
    start();
    engine::NodeRef<Loader> first = loader();
    run_until([&] { return first->stage == LoadStage::Failed; }, 400, 0.5);
    ASSERT_EQ(first->stage, LoadStage::Failed);
    EXPECT_EQ(first->status_line(), "The town's data is missing or damaged (Raising the city).");
    // Held by reference so the test can see that the retry really frees the old scene.
    engine::NodeRef<engine::Node> half_built = first->game;
    ASSERT_TRUE(half_built.get());

    district_ok(true);
    first->retry();
    run_until([&] { return !first.get(); }, 3);
    EXPECT_FALSE(half_built.get());
    ASSERT_NE(loader(), nullptr);
    EXPECT_EQ(loader()->screen_index, 1);  // the next picture
    EXPECT_FALSE(has_line(loader()->log_lines, "FATAL"));
    engine::NodeRef<Loader> second = loader();
    run_until([&] { return !second.get(); }, 300);
    EXPECT_FALSE(second.get());
    EXPECT_EQ(mains_under_root(), 1);
}

TEST_F(LoaderRun, BuildStallFailsThenRecoversWhenTheStepGoesOn) {
    // The text has to equal the step's label. `Main` reads both switches when it reaches that
    // step, then holds the work back for 10 s.
    setenv("LOADSTALL", "Setting up camp", 1);
    setenv("LOADSTALL_S", "10", 1);
    start();
    engine::NodeRef<Loader> l = loader();
    run_until([&] { return l->stage == LoadStage::Failed; }, 60, 1.0);
    ASSERT_EQ(l->stage, LoadStage::Failed);  // 7 s x 15 is over the 90 s limit
    EXPECT_TRUE(l->has_retry_button());
    // The step was only waiting on its timer. Once that runs out the work goes on, and the loader
    // leaves the failure without a retry.
    run_until([&] { return l->stage != LoadStage::Failed; }, 20, 1.0);
    EXPECT_EQ(l->stage, LoadStage::Building);
    EXPECT_FALSE(l->has_retry_button());
    EXPECT_TRUE(has_line(l->log_lines, "recovered after the watchdog"));
    run_until([&] { return !l.get(); }, 300);
    EXPECT_FALSE(l.get());
}

TEST_F(LoaderRun, CaptureRunPressesRetryOncePerProcess) {
    user_args = {"--loadershot=" + user_dir.dir.string()};
    // Stays failed for the reloaded screen too, which then meets the same error with the one retry
    // already spent.
    status[Loader::MAIN_SCENE] = engine::LoadStatus::Failed;
    start();
    engine::NodeRef<Loader> first = loader();
    run_until([&] { return !first.get(); }, 60);
    ASSERT_FALSE(first.get()) << "RETRY was pressed and the screen reloaded";
    EXPECT_TRUE(Loader::capture_retried());
    Loader* second = loader();
    ASSERT_NE(second, nullptr);
    // The predicate never holds, so all 30 frames run and a second press of RETRY would have time
    // to show.
    run_until([] { return false; }, 30);
    EXPECT_EQ(second->stage, LoadStage::Failed);
    EXPECT_EQ(second->status_line(), "The game files couldn't be loaded (status 2).");
    EXPECT_EQ(loader(), second) << "the reloaded screen does not press RETRY again";
    int fatal_shots = 0;
    for (const std::string& c : captures) fatal_shots += c.find("loader_fatal.png") != std::string::npos;
    EXPECT_EQ(fatal_shots, 1);
    // Failing again after the one retry ends the capture run with an error instead of waiting forever.
    EXPECT_EQ(tree.get_exit_code(), 1);
}

TEST_F(LoaderRun, CaptureRunWithNoRetryStaysOnTheFailure) {
    setenv("LOADNORETRY", "1", 1);
    user_args = {"--loadershot=" + user_dir.dir.string()};
    status[Loader::MAIN_SCENE] = engine::LoadStatus::Failed;
    start();
    Loader* l = loader();
    run_until([] { return false; }, 30);
    // The same pointer after 30 frames means that no retry replaced the screen.
    EXPECT_EQ(loader(), l);
    EXPECT_EQ(l->stage, LoadStage::Failed);
    EXPECT_FALSE(Loader::capture_retried());
    for (const std::string& c : captures) EXPECT_EQ(c.find("loader_fatal.png"), std::string::npos);
}

}  // namespace
}  // namespace game
