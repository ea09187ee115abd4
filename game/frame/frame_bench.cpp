// One frame of the run's clock and needs: DayCycle + Survival updates, with the shading values going
// to a store of the renderer's kind and the light to a stand-in that only counts (the renderer's cost
// is measured on its own).
#include <benchmark/benchmark.h>

#include "game/frame/day_cycle.h"
#include "game/frame/survival.h"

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
