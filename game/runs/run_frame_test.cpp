// The scripted-run frame: the check, shot and closing lines, where shots go (and where they never
// go), and which class a run's name makes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/image.h"
#include "game/runs/movement_runs.h"
#include "game/runs/run_output.h"
#include "game/runs/scenario_script.h"
#include "game/runs/scripted_run_table.h"
#include "game/runs/swim_run.h"
#include "game/services/platform.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// A platform that draws (or not) and hands back a small grey frame for every capture asked.
class CapturePlatform : public Platform {
public:
    bool display = true;
    int requests = 0;
    int draws = 0, objs = 0;
    uint64_t prims = 0;
    double vram = 0.0;
    int draw_calls() const override { return draws; }
    int objects_drawn() const override { return objs; }
    uint64_t primitives() const override { return prims; }
    double video_memory_mb() const override { return vram; }
    bool draws_frames() const override { return display; }
    void capture_next_frame(std::function<void(const engine::Image&)> done) override {
        ++requests;
        if (!display) {
            done(engine::Image());
            return;
        }
        engine::Image img(4, 4, engine::ImageFormat::RGBA8, std::vector<uint8_t>(4 * 4 * 4, 128));
        done(img);
    }
};

// Catches the run's lines, installs the platform, and works in a fresh temp folder (also the
// working folder, so a path that went wrong would land where the test can see it).
class RunFrame : public ::testing::Test {
protected:
    std::vector<std::string> lines;
    CapturePlatform* platform = nullptr;
    fs::path dir;
    fs::path old_cwd;

    void SetUp() override {
        run_output::set_sink([this](std::string_view l) { lines.emplace_back(l); });
        auto pf = std::make_unique<CapturePlatform>();
        platform = pf.get();
        Platform::set(std::move(pf));
        std::string tmpl = (fs::temp_directory_path() / "bf_runs_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        old_cwd = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(old_cwd);
        run_output::set_sink(nullptr);
        Platform::set(nullptr);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static size_t files_under(const fs::path& root) {
        size_t n = 0;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) ++n;
        return n;
    }
};

TEST_F(RunFrame, CheckAndClosingLines) {
    struct Row {
        const char* name;
        bool ok;
        const char* detail;
        const char* line;
    };
    const Row rows[] = {
        {"bridge built for 2 planks", true, "", "PASS bridge built for 2 planks"},
        {"jump offered at the roof edge", true, "JUMP IN", "PASS jump offered at the roof edge  (JUMP IN)"},
        {"dive lands in the water", false, "Land", "FAIL dive lands in the water  (Land)"},
        {"reached the camp ladder", false, "", "FAIL reached the camp ladder"},
    };
    for (const Row& r : rows) EXPECT_EQ(run_output::check_line(r.name, r.ok, r.detail), r.line);
    EXPECT_EQ(run_output::closing_line("BRIDGETEST", 7, 9), "BRIDGETEST DONE 7/9 passed");
}

TEST_F(RunFrame, ARunThatFailsEveryCheckStillCloses) {
    ScenarioScript run;
    run.run = "swimtest";
    run._ready();
    run._check("one", false, "why");
    run._missing("the far ladder", "ladder");
    run._close();
    run._process(1.0 / 60.0);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "FAIL one  (why)");
    EXPECT_EQ(lines[1], "FAIL the far ladder  (missing ladder)");
    EXPECT_EQ(lines.back(), "SWIMTEST DONE 0/2 passed");
    const size_t n = lines.size();
    run._process(1.0 / 60.0);  // closed: nothing more
    EXPECT_EQ(lines.size(), n);
}

TEST_F(RunFrame, EmptyFolderWritesNothingAnywhere) {
    EXPECT_TRUE(ScenarioScript::shot_file("", "01_edge").empty());
    EXPECT_EQ(ScenarioScript::shot_file("out/a", "01_edge"), fs::path("out/a") / "01_edge.png");
    ScenarioScript run;
    run.run = "bridgetest";
    run.out_dir = "";
    run._ready();
    run._process(1.0 / 60.0);
    run._shot("b1_offer");
    EXPECT_EQ(platform->requests, 0);
    EXPECT_EQ(files_under(dir), 0u);
    for (const std::string& l : lines) EXPECT_EQ(l.rfind("SHOT", 0), std::string::npos) << l;
}

TEST_F(RunFrame, ARunThatDoesNotTestTheFolderStillNeverSavesAtTheRoot) {
    // The rising-water run tests only the display before its shots; with nothing after "=" each
    // shot is taken once, said to have failed, and no file is written at "/" or here.
    ScenarioScript run;
    run.run = "risetest";
    run.shots_need_folder = false;
    run.out_dir = "";
    run._ready();
    run._process(1.0 / 60.0);
    run._shot("r1_day1_morning", " day=1 t=95 level=3.0 state=Land");
    run._shot("r1_day1_morning", " day=1 t=96 level=3.0 state=Land");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "SHOT FAILED r1_day1_morning  (no output folder)");
    EXPECT_EQ(run.shots_taken.count("r1_day1_morning"), 1u);
    EXPECT_EQ(platform->requests, 0);  // no frame read back for nothing
    EXPECT_EQ(files_under(dir), 0u);
    EXPECT_FALSE(fs::exists("/r1_day1_morning.png"));
}

TEST_F(RunFrame, ShotsAreSavedOnceIntoAFolderMadeAtTheStart) {
    ScenarioScript run;
    run.run = "swimtest";
    run.out_dir = (dir / "deep" / "shots").string();
    run._ready();
    EXPECT_TRUE(fs::is_directory(run.out_dir));  // made, parents and all, before any shot
    EXPECT_FALSE(run._shot("00_first"));  // no frame drawn yet: nothing to save, and it says so
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "SHOT FAILED 00_first");
    run._process(1.0 / 60.0);  // a frame is drawn and kept
    EXPECT_EQ(platform->requests, 1);
    EXPECT_TRUE(run._shot("01_edge", " state=Land"));
    EXPECT_FALSE(run._shot("01_edge", " state=Land"));  // once-only: the second call does nothing
    EXPECT_TRUE(fs::exists(fs::path(run.out_dir) / "01_edge.png"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "SHOT 01_edge state=Land");

    run.shot_rule = ScenarioScript::ShotRule::Every;
    run._shot("01_edge");
    EXPECT_EQ(lines.size(), 3u);
}

TEST_F(RunFrame, AShotThatCannotBeSavedSaysSo) {
    // A folder that is a file: it cannot be made, and the save fails.
    { std::FILE* f = std::fopen((dir / "taken").c_str(), "w"); std::fclose(f); }
    ScenarioScript run;
    run.run = "swimtest";
    run.out_dir = (dir / "taken" / "shots").string();
    run._ready();
    run._process(1.0 / 60.0);
    EXPECT_FALSE(run._shot("01_edge"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "SHOT FAILED 01_edge");
}

TEST_F(RunFrame, HeadlessTakesNoShotsAndPrintsNoShotLines) {
    platform->display = false;
    ScenarioScript run;
    run.run = "swimtest";
    run.out_dir = (dir / "shots").string();
    run._ready();
    run._process(1.0 / 60.0);
    run._shot("01_edge");
    EXPECT_EQ(platform->requests, 0);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(files_under(dir), 0u);
}

TEST_F(RunFrame, ShotLinesCarryTheFrameFiguresThePlatformCounts) {
    struct Row {
        int draws, objs;
        uint64_t prims;
        double vram;
        const char* text;
    };
    const Row rows[] = {
        {0, 0, 0, 0.0, " draws=0 prims=0 objs=0 vram_mb=0"},  // headless: nothing counted
        {212, 148, 5'300'000'000ull, 41.26, " draws=212 prims=5300000000 objs=148 vram_mb=41.3"},
        {9, 4, 1200, 12.04, " draws=9 prims=1200 objs=4 vram_mb=12"},
    };
    for (const Row& r : rows) {
        platform->draws = r.draws;
        platform->objs = r.objs;
        platform->prims = r.prims;
        platform->vram = r.vram;
        EXPECT_EQ(frame_figures(), r.text);
    }
}

TEST_F(RunFrame, RunNamesMakeTheirClasses) {
    EXPECT_NE(dynamic_cast<LadderRun*>(make_scripted_run("laddertest").get()), nullptr);
    EXPECT_NE(dynamic_cast<JumpRun*>(make_scripted_run("jumptest").get()), nullptr);
    // A name with no class attaches a plain run that does nothing, not even close.
    std::unique_ptr<ScenarioScript> plain = make_scripted_run("nosuchrun");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(typeid(*plain), typeid(ScenarioScript));
    plain->_ready();
    for (int i = 0; i < 10; ++i) plain->_process(0.1);
    EXPECT_TRUE(lines.empty());
}

TEST(StrideTrace, AdvancesAlongTheHorizontalVelocity) {
    // Standing still adds 0; a frame against the motion counts backwards, not a still one.
    EXPECT_EQ(StrideRun::advance({0, 0, 0}, {0.1f, 0, 0}, {0, 0, 0}), 0.0);
    EXPECT_NEAR(StrideRun::advance({0, 0, 0}, {0.05f, 1.0f, 0}, {2.0f, -3.0f, 0}), 0.05, 1e-6);
    const StrideRun::Trace tr = StrideRun::trace({0.05, 0.0, -0.01, 0.05});
    EXPECT_EQ(tr.frames, 4);
    EXPECT_NEAR(tr.mean, 0.0225, 1e-9);
    EXPECT_EQ(tr.backwards, 1);
    EXPECT_NEAR(tr.worst_dev, 0.0325, 1e-9);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

TEST(SwimSteering, StickFollowsTheCameraYaw) {
    // Forward for a camera at yaw y is (-sin y, -cos y) on the ground; the stick's forward is -y.
    struct Row {
        float yaw, dx, dz, sx, sy;
    };
    const Row rows[] = {
        {0.0f, 0.0f, -1.0f, 0.0f, -1.0f},           // straight ahead
        {0.0f, 1.0f, 0.0f, 1.0f, 0.0f},             // to the right
        {1.5707963f, -1.0f, 0.0f, 0.0f, -1.0f},     // a quarter turn left: ahead is -x
        {-1.5707963f, 1.0f, 0.0f, 0.0f, -1.0f},     // and right: ahead is +x
    };
    for (const Row& r : rows) {
        const engine::Vector2 s = stick_toward(r.dx, r.dz, r.yaw);
        EXPECT_NEAR(s.x, r.sx, 1e-5) << r.yaw;
        EXPECT_NEAR(s.y, r.sy, 1e-5) << r.yaw;
    }
}

TEST(SwimSteering, FarLadderWithFewLadders) {
    std::vector<LadderRecord> ladders(3);
    for (size_t i = 0; i < ladders.size(); ++i) ladders[i].top_y = float(i);
    EXPECT_EQ(far_ladder(ladders), &ladders[2]);
    ladders.resize(2);
    EXPECT_EQ(far_ladder(ladders), &ladders[0]);
    ladders.clear();
    EXPECT_EQ(far_ladder(ladders), nullptr);
}

}  // namespace
}  // namespace game
