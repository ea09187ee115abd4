// One frame of the run's clock and needs: DayCycle + Survival updates, with the shading values going
// to a store of the renderer's kind and the light to a stand-in that only counts (the renderer's cost
// is measured on its own). Below, the main node's frame in the built town.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/physics/physics_space.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/city/city_builders.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/shading_values.h"
#include "game/frame/survival.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/services/play_games.h"
#include "game/services/telemetry.h"
#include "game/survivor/spawn_player.h"

namespace {

struct CountingLight : game::DayLightTarget {
    double rotation = 0.0;
    int applies = 0;
    bool has_sky() const override { return true; }
    double sky_rotation() const override { return rotation; }
    void set_sky_rotation(double r) override { rotation = r; }
    bool has_sky_material() const override { return true; }
    void set_sky_energy(double) override {}
    void apply_light(const game::DayLight&) override { ++applies; }
};

constexpr double FRAME = 1.0 / 60.0;

void day_and_needs(benchmark::State& state, bool surging, bool storm) {
    engine::ShaderGlobals store;
    game::ShadingValues shading(store);
    CountingLight light;
    game::DayCycle cycle;
    cycle.shading = &shading;
    cycle.env = &light;
    cycle.start_run();
    game::Survival survival;
    survival.reset();
    survival.sick_t = 1e9;  // keeps the damage path busy
    survival.need_mult = 0.0;
    for (auto _ : state) {
        if (surging) {
            cycle.day = 2;
            cycle.t = 4.0;
            cycle.surging = true;
        } else if (cycle.t > 290.0) {
            cycle.t = 30.0;
        }
        cycle.storm = storm ? 0.8 : 0.0;
        cycle.flash = storm ? 0.5 : 0.0;  // a stroke every frame: the light applies each time
        cycle.update(FRAME);
        survival.health = 100.0;
        survival.update(FRAME);
        benchmark::DoNotOptimize(cycle.level);
        benchmark::DoNotOptimize(survival.health);
    }
    state.counters["shading_changes_per_frame"] =
        benchmark::Counter(double(store.change_count()), benchmark::Counter::kAvgIterations);
}

void BM_FrameCalmDay(benchmark::State& state) { day_and_needs(state, false, false); }
void BM_FrameDawnSurge(benchmark::State& state) { day_and_needs(state, true, false); }
void BM_FrameLightningStorm(benchmark::State& state) { day_and_needs(state, false, true); }

}  // namespace

BENCHMARK(BM_FrameCalmDay);
BENCHMARK(BM_FrameDawnSurge);
BENCHMARK(BM_FrameLightningStorm);

// ---- The main node's frame in the built town ----
// The whole world built headless (null device) with the survivor on the camp roof, a run started
// from the menu. BM_MainNodeFrame times the main node's own per-frame loop alone (water, surge,
// debris, countdowns, the other parts' loop routines); BM_WholeFrameHeadless one whole frame of
// the tree (every component, the physics step, the HUD and the null device's counting).
namespace {

struct BuiltRun {
    engine::SceneTree tree;
    engine::Renderer renderer;
    game::Main* main = nullptr;

    BuiltRun() {
        game::GameAudio* audio = tree.add_service(std::make_unique<game::GameAudio>());
        audio->seen_intro = true;  // NEW RUN goes straight into the run
        tree.add_service(std::make_unique<game::Haptics>());
        tree.add_service(std::make_unique<game::Telemetry>());
        tree.add_service(std::make_unique<game::PlayGames>());
        tree.add_service(std::make_unique<engine::Gui>());
        tree.add_service(std::make_unique<engine::PhysicsSpace>());
        renderer.attach(tree, false);
        tree.change_scene([] { return std::make_unique<game::Main>(); });
        for (int i = 0; i < 400 && !(main && main->built && main->in_menu); ++i) {
            tree.process_frame(FRAME);
            main = dynamic_cast<game::Main*>(tree.get_current_scene());
        }
        if (main && main->in_menu) main->menu_new_run();
        for (int i = 0; i < 30; ++i) tree.process_frame(FRAME);
    }
    ~BuiltRun() { renderer.detach(); }
    bool ok() const { return main && main->built && !main->in_menu; }
};

BuiltRun& built_run() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        game::declare_shading_values();
        game::register_city_builders();
        game::register_survivor_builders();
    }
    static BuiltRun run;
    return run;
}

void BM_MainNodeFrame(benchmark::State& state) {
    BuiltRun& run = built_run();
    if (!run.ok()) {
        state.SkipWithError("the town did not build into a run");
        return;
    }
    for (auto _ : state) run.main->_frame(FRAME);
    state.counters["debris"] = double(run.main->debris.size());
}
BENCHMARK(BM_MainNodeFrame)->Unit(benchmark::kMicrosecond);

void BM_WholeFrameHeadless(benchmark::State& state) {
    BuiltRun& run = built_run();
    if (!run.ok()) {
        state.SkipWithError("the town did not build into a run");
        return;
    }
    for (auto _ : state) run.tree.process_frame(FRAME);
    state.counters["day"] = run.main->current_day();
}
BENCHMARK(BM_WholeFrameHeadless)->Unit(benchmark::kMicrosecond);

}  // namespace
