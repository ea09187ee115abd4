// Building and writing prop models: the air conditioner (two variants, five materials) and the
// whole table on one thread.
#include <benchmark/benchmark.h>

#include "tools/propgen/props.h"

namespace {

void BM_AirconModel(benchmark::State& state) {
    const propgen::PropSpec* spec = propgen::find_prop("exterior_aircon_unit");
    for (auto _ : state) benchmark::DoNotOptimize(propgen::build_prop_file(*spec));
}
BENCHMARK(BM_AirconModel)->Unit(benchmark::kMillisecond);

void BM_WholePropTable(benchmark::State& state) {
    for (auto _ : state)
        for (const propgen::PropSpec& spec : propgen::prop_specs()) benchmark::DoNotOptimize(propgen::build_prop_file(spec));
}
BENCHMARK(BM_WholePropTable)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
