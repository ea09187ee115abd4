// The action button's choice (best_interaction) against a town's worth of interactables: 2,400
// nodes over 480 m x 480 m (about ten to a 8 m cell near the camp, thinning outward), asked from the
// camp roof and from open water, as the survivor asks twelve times a second.
#include <benchmark/benchmark.h>

#include "game/scavenge/interaction.h"
#include "game/scavenge/scavenge_test_scene.h"

namespace game {
namespace {

void fill_town(test::ScavengeScene& s, int n) {
    engine::Rng rng(7);
    for (int i = 0; i < n; ++i) {
        // Half within 60 m of the camp, the rest across the town.
        const float r = i % 2 ? 240.0f : 60.0f;
        const engine::Vector3 p(float(rng.randf_range(-r, r)), float(rng.randf_range(0.0, 14.0)), float(rng.randf_range(-r, r)));
        s.add(i % 5 ? "scavenge" : "debris", p, test::dict({{"prop", "wooden_crate_01"}}));
    }
}

void BM_BestInteraction(benchmark::State& state) {
    test::ScavengeScene s;
    fill_town(s, int(state.range(0)));
    s.at({0.0f, 12.0f, 0.0f});
    best_interaction(s.m, s.player);  // the first call builds the grid
    for (auto _ : state) benchmark::DoNotOptimize(best_interaction(s.m, s.player));
    state.counters["nodes"] = double(s.m.interactables.size());
}
BENCHMARK(BM_BestInteraction)->Arg(600)->Arg(2400);

void BM_InteractionGridRebuild(benchmark::State& state) {
    test::ScavengeScene s;
    fill_town(s, 2400);
    for (auto _ : state) _rebuild_igrid(s.m);
}
BENCHMARK(BM_InteractionGridRebuild);

}  // namespace
}  // namespace game
