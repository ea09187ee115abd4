// The texture generator's heavy pieces: the sky panorama, one tiling surface with its normal map,
// and the lettered atlas, at the sizes the build writes.
#include <benchmark/benchmark.h>

#include "tools/texgen/patterns.h"
#include "tools/texgen/texture_set.h"

namespace {

void BM_SkyPanorama(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(texgen::make_sky(2048, 1024).encode_hdr());
}
BENCHMARK(BM_SkyPanorama)->Unit(benchmark::kMillisecond);

void BM_PlanksWithNormals1024(benchmark::State& state) {
    for (auto _ : state) {
        const texgen::TexMaps m = texgen::make_pattern(texgen::Pattern::Planks, 1024, 1u, {0.5f, 0.4f, 0.3f, 1});
        benchmark::DoNotOptimize(m.albedo.encode_jpg(90));
        benchmark::DoNotOptimize(texgen::normal_from_height(m.height, 12.0f).encode_jpg(92));
    }
}
BENCHMARK(BM_PlanksWithNormals1024)->Unit(benchmark::kMillisecond);

void BM_StockAtlas(benchmark::State& state) {
    const std::vector<texgen::FileJob> jobs = texgen::texture_jobs();
    const texgen::FileJob* atlas = nullptr;
    for (const auto& j : jobs)
        if (j.path == "textures/stock_atlas.png") atlas = &j;
    for (auto _ : state) benchmark::DoNotOptimize(atlas->make());
}
BENCHMARK(BM_StockAtlas)->Unit(benchmark::kMillisecond);

}  // namespace
