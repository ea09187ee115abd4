// The rescue flight in the built town. BM_HeliFrame: one frame of the helicopter's flight (circling,
// then hovering with its downwash, ladder and search light), headless. With RESCUE_SHOTS set to a
// folder, BM_HeliShots draws the town on the GL device (offscreen context) and writes the looked-at
// views there: the helicopter circling the tower, hovering over the landing zone with its ladder
// down, and close by the pad (PNG). BM_StrandedFrame: the stranded survivors' frame with the
// survivor near one of them; BM_ScoreLive: one rebuild of the live forecast. With STRANDED_SHOTS
// set, BM_StrandedShots writes each placed survivor's camp posed in each situation.
#include <benchmark/benchmark.h>


#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/os.h"
#include "engine/platform/app.h"
#include "engine/render/camera_3d.h"
#include "game/city/town_scene.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/offscreen_app.h"
#include "game/frame/survival.h"
#include "game/survivor/player.h"
#include "game/survivor/spawn_player.h"
#include "game/threats/rescue_score.h"
#include "game/threats/threats.h"

namespace game {
namespace {

constexpr double FRAME = 1.0 / 60.0;

struct RescueTown : TownScene {
    explicit RescueTown(engine::App* app) : TownScene(with_survivor(app)) { start_run(); }
    bool ok() const { return main && main->built && !main->in_menu && main->threats && !main->threats->lz.empty(); }

    // The last day with the helicopter come; the survivor with a flare on the pad.
    void heli_overhead() {
        main->day->set_day(DayCycle::DAYS, Threats::HELI_AT + 0.001);
        main->survival->add("flare", 1);
        tree.process_frame(FRAME);
    }
    void stand_on_pad() {
        const LandingZone& lz = main->threats->lz;
        main->player->teleport(lz.center + engine::Vector3(-3.0f, 0.0f, 2.0f));
        main->player->velocity = engine::Vector3(0.0f);
    }
    void run(double seconds) {
        for (double t = 0.0; t < seconds; t += FRAME) {
            stand_on_pad();
            tree.process_frame(FRAME);
        }
    }
};

void BM_HeliFrame(benchmark::State& state) {
    RescueTown town(nullptr);
    if (!town.ok()) {
        state.SkipWithError("the town did not build into a run with a landing zone");
        return;
    }
    town.heli_overhead();
    Threats& th = *town.main->threats;
    const bool hover = state.range(0) == 1;
    if (hover) {
        town.stand_on_pad();
        th.fire_flare();
        for (int i = 0; i < 3600 && th.heli_state == "approach"; ++i) th.rescue_frame(FRAME, false);
    }
    for (auto _ : state) {
        th.HELI_WINDOW = 1e9;  // keeps it circling
        th.rescue_frame(FRAME, false);
    }
    state.SetLabel(th.heli_state);
}
BENCHMARK(BM_HeliFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The helicopter's arrival on the last day in its frame: its model built, lit and given its sound
// (then taken out again, untimed, and the frees run). `first_ms` is the first's CPU time.
void BM_HeliSpawn(benchmark::State& state) {
    RescueTown town(nullptr);
    if (!town.ok()) {
        state.SkipWithError("the town did not build into a run with a landing zone");
        return;
    }
    Threats& th = *town.main->threats;
    double first_ms = -1.0;
    for (auto _ : state) {
        const double t0 = engine::OS::thread_cpu_sec();
        th.spawn_heli();
        if (first_ms < 0.0) first_ms = (engine::OS::thread_cpu_sec() - t0) * 1e3;
        state.PauseTiming();
        th._remove_heli();
        town.tree.process_frame(FRAME);
        state.ResumeTiming();
    }
    state.counters["first_ms"] = first_ms;
}
BENCHMARK(BM_HeliSpawn)->Unit(benchmark::kMillisecond);

void BM_HeliShots(benchmark::State& state) {
    const char* shots = std::getenv("RESCUE_SHOTS");
    engine::App* app = shots && *shots ? offscreen_app() : nullptr;
    if (!app) {
        state.SkipWithError("set RESCUE_SHOTS to a folder (and have a GL context) to take the pictures");
        return;
    }
    const std::filesystem::path dir(shots);
    std::filesystem::create_directories(dir);
    RescueTown town(app);
    if (!town.ok()) {
        state.SkipWithError("the town did not build into a run with a landing zone");
        return;
    }
    auto* cam = town.main->add_child(std::make_unique<engine::Camera3D>("ShotCamera"));
    cam->far = 1500.0f;
    cam->fov = 60.0f;
    Threats& th = *town.main->threats;
    const engine::Vector3 c = th.lz.center;
    for (auto _ : state) {
        town.heli_overhead();
        town.run(6.0);
        town.shoot(cam, c + engine::Vector3(-30.0f, 12.0f, 34.0f), th.heli->get_global_position(), dir / "heli_circling.png");
        town.stand_on_pad();
        th.fire_flare();
        town.run(0.8);
        town.shoot(cam, c + engine::Vector3(-26.0f, 8.0f, 26.0f), c + engine::Vector3(0.0f, 12.0f, 0.0f), dir / "heli_flare.png");
        for (int i = 0; i < 3600 && th.heli_state == "approach"; ++i) town.run(FRAME);
        town.run(1.0);
        town.shoot(cam, c + engine::Vector3(-22.0f, 6.0f, 20.0f), c + engine::Vector3(0.0f, 6.0f, 0.0f), dir / "heli_hover.png");
        town.shoot(cam, c + engine::Vector3(-7.0f, 2.5f, 8.0f), c + engine::Vector3(0.0f, 7.0f, 0.0f), dir / "heli_ladder.png");
        state.SetLabel(th.heli_state);
    }
}
BENCHMARK(BM_HeliShots)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StrandedFrame(benchmark::State& state) {
    RescueTown town(nullptr);
    RescueScore* score = town.ok() ? town.main->score : nullptr;
    if (!score || score->stranded.empty()) {
        state.SkipWithError("the town did not place any stranded survivor");
        return;
    }
    const engine::Vector3 at = score->stranded[0].node->get_global_position();
    town.main->player->teleport(at + engine::Vector3(4.0f, 0.0f, 0.0f));
    for (auto _ : state) score->_process(FRAME);
    state.SetLabel(std::to_string(score->stranded.size()) + " placed, " + std::to_string(town.main->_tarps.size()) + " tarp emitters");
}
BENCHMARK(BM_StrandedFrame)->Unit(benchmark::kMicrosecond);

void BM_ScoreLive(benchmark::State& state) {
    RescueTown town(nullptr);
    if (!town.ok() || !town.main->score) {
        state.SkipWithError("the town did not build");
        return;
    }
    int total = 0;
    for (auto _ : state) total += town.main->score->live().if_escape;
    benchmark::DoNotOptimize(total);
    state.SetLabel(std::to_string(town.main->interactables.size()) + " interactables walked");
}
BENCHMARK(BM_ScoreLive)->Unit(benchmark::kMicrosecond);

void BM_StrandedShots(benchmark::State& state) {
    const char* shots = std::getenv("STRANDED_SHOTS");
    engine::App* app = shots && *shots ? offscreen_app() : nullptr;
    if (!app) {
        state.SkipWithError("set STRANDED_SHOTS to a folder (and have a GL context) to take the pictures");
        return;
    }
    const std::filesystem::path dir(shots);
    std::filesystem::create_directories(dir);
    RescueTown town(app);
    RescueScore* score = town.ok() ? town.main->score : nullptr;
    if (!score || score->stranded.empty()) {
        state.SkipWithError("the town did not place any stranded survivor");
        return;
    }
    auto* cam = town.main->add_child(std::make_unique<engine::Camera3D>("ShotCamera"));
    cam->far = 1500.0f;
    cam->fov = 55.0f;
    town.main->day->set_day(2, 0.4);
    score->set_process(false);  // the staged clips play on, the behaviour does not take them over
    for (auto _ : state) {
        for (size_t i = 0; i < score->stranded.size(); ++i) {
            const std::string kind = score->stranded[i].kind;
            const auto [eye, look] = score->stage_option(int(i), kind);
            town.main->player->teleport(eye + glm::normalize(eye - look) * 6.0f);  // behind the camera
            for (int f = 0; f < 20; ++f) town.tree.process_frame(FRAME);
            town.shoot(cam, eye, look, dir / ("stranded_" + std::to_string(i) + "_" + kind + ".png"));
            const engine::Vector3 c = score->stranded[i].node->get_global_position();
            town.shoot(cam, c + engine::Vector3(9.0f, 6.0f, 9.0f), c + engine::Vector3(0.0f, 0.8f, 0.0f),
                  dir / ("stranded_" + std::to_string(i) + "_camp.png"));
            if (auto* banner = dynamic_cast<engine::Node3D*>(score->stranded[i].node->find_child("HelpBanner", true))) {
                const engine::Vector3 b = banner->get_global_position();
                const engine::Vector3 out = glm::normalize(banner->get_global_transform().basis[2]);
                town.shoot(cam, b + out * 7.0f + engine::Vector3(0.0f, -1.0f, 0.0f), b, dir / ("stranded_" + std::to_string(i) + "_banner.png"));
            }
        }
    }
}
BENCHMARK(BM_StrandedShots)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace game
