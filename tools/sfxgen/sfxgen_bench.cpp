// Rendering and encoding costs of typical files: a short one-shot, an ambience loop, music.
#include <benchmark/benchmark.h>

#include "tools/sfxgen/generator.h"

namespace {

// Encoding is timed together with a fresh render, so its own cost is the difference between a
// RenderEncode result and the matching Render one. Music has no render-only partner.
void _render(benchmark::State& state, sfxgen::SoundSpec spec, bool encode) {
    for (auto _ : state) {
        sfxgen::RenderedFile f = sfxgen::render_file(spec, 0, sfxgen::DEFAULT_SEED);
        if (encode) {
            auto bytes = sfxgen::encode_file(spec, 0, sfxgen::DEFAULT_SEED, f);
            // Marks the result as used, so the optimiser can't drop the work being timed.
            benchmark::DoNotOptimize(bytes.data());
        }
        benchmark::DoNotOptimize(f.channels.data());
    }
}

const sfxgen::SoundSpec SPLASH{sfxgen::SoundKind::ONESHOT, "splash_big", 5, 0.8, 1.5};
const sfxgen::SoundSpec RAIN{sfxgen::SoundKind::AMBIENCE, "amb_rain", 1, 24.0, 32.0};
const sfxgen::SoundSpec CALM{sfxgen::SoundKind::MUSIC, "music_calm", 1, 80.0, 110.0};

void BM_RenderSplash(benchmark::State& s) { _render(s, SPLASH, false); }
void BM_RenderEncodeSplash(benchmark::State& s) { _render(s, SPLASH, true); }
void BM_RenderRainLoop(benchmark::State& s) { _render(s, RAIN, false); }
void BM_RenderEncodeRainLoop(benchmark::State& s) { _render(s, RAIN, true); }
void BM_RenderEncodeMusic(benchmark::State& s) { _render(s, CALM, true); }

}  // namespace

BENCHMARK(BM_RenderSplash)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderEncodeSplash)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderRainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderEncodeRainLoop)->Unit(benchmark::kMillisecond);
// Fixes the run at one iteration; otherwise the library would choose the count itself. The figure
// is thus a single measurement and varies more than the others.
BENCHMARK(BM_RenderEncodeMusic)->Unit(benchmark::kMillisecond)->Iterations(1);
