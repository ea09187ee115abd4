// CPU cost of the particle system: the rain's 2400 drops stepped one 60 Hz frame at a time.
#include <benchmark/benchmark.h>

#include "engine/render/particles.h"

namespace {

void BM_RainParticlesFrame(benchmark::State& state) {
    engine::Particles3D rain;
    rain.set_amount(int(state.range(0)));
    rain.lifetime = 1.1f;
    rain.preprocess = 1.1f;
    rain.local_coords = false;
    rain.emission_shape = engine::EmissionShape::Box;
    rain.emission_box_extents = engine::Vector3(16, 1, 16);
    rain.direction = engine::Vector3(0.08f, -1.0f, 0.03f);
    rain.spread = 2.0f;
    rain.initial_velocity_min = 16.0f;
    rain.initial_velocity_max = 19.0f;
    rain.gravity = engine::Vector3(0.0f);
    rain.advance(0.0);
    for (auto _ : state) {
        rain.advance(1.0 / 60.0);
        benchmark::DoNotOptimize(rain.get_particle_count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RainParticlesFrame)->Arg(700)->Arg(1500)->Arg(2400);

}  // namespace
