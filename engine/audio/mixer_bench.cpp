// The game's mix at full load: 32 voices over the Music, Amb and SFX buses with their effects
// (low-passes, the side-chained compressor, the reverb) and the master limiter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "engine/audio/audio_server.h"

namespace {

using namespace engine;

constexpr int RATE = 48000;

std::shared_ptr<AudioSample> noisy_tone(float hz, double seconds) {
    const int frames = static_cast<int>(seconds * RATE);
    std::vector<float> pcm(static_cast<size_t>(frames) * 2);
    uint32_t seed = 1234;
    for (int i = 0; i < frames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        const float s = 0.3f * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * i / RATE)) + 0.1f * noise;
        pcm[2 * static_cast<size_t>(i)] = s;
        pcm[2 * static_cast<size_t>(i) + 1] = s * 0.9f;
    }
    return AudioSample::from_frames(std::move(pcm), 2, RATE);
}

struct GameMix {
    AudioServer audio;
    GameMix() {
        const int music = audio.add_bus("Music");
        const int amb = audio.add_bus("Amb");
        const int sfx = audio.add_bus("SFX");
        audio.add_bus_effect(amb, LowPassSettings{1800.0f});
        audio.add_bus_effect(amb, CompressorSettings{.threshold_db = -22.0f, .ratio = 3.0f, .attack_ms = 8.0f,
                                                     .release_ms = 450.0f, .sidechain_bus = sfx});
        audio.add_bus_effect(sfx, LowPassSettings{5000.0f});
        audio.add_bus_effect(sfx, ReverbSettings{.room_size = 0.35f, .damping = 0.7f, .spread = 0.8f, .hipass = 0.15f,
                                                 .dry = 1.0f, .wet = 0.07f, .predelay_ms = 45.0f,
                                                 .predelay_feedback = 0.25f});
        audio.add_bus_effect(MASTER_BUS, LimiterSettings{.ceiling_db = -0.8f, .pre_gain_db = 0.0f});
        // 1 music track, 8 ambience loops, 10 flat one-shots and 13 positional ones: 32 voices.
        for (int i = 0; i < 32; ++i) {
            const VoiceId v = audio.create_voice();
            audio.voice_set_stream(v, noisy_tone(110.0f + 37.0f * i, 2.0));
            audio.voice_set_loop(v, true);
            audio.voice_set_bus(v, i == 0 ? music : i < 9 ? amb : sfx);
            audio.voice_set_pitch(v, i < 9 ? 1.0f : 0.94f + 0.004f * i);  // resampled, as one-shots are
            audio.voice_set_volume_db(v, -12.0f);
            if (i >= 19) audio.voice_set_spatial(v, {0.6f, 0.3f, 2500.0f + 100.0f * i});  // own low-pass
            audio.voice_play(v);
        }
    }
};

void BM_MixGameBusesBlock(benchmark::State& state) {
    GameMix mix;
    const int frames = static_cast<int>(state.range(0));
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    for (auto _ : state) {
        mix.audio.render(out.data(), frames);
        benchmark::DoNotOptimize(out.data());
    }
    // frames per second of CPU time; divided by 48000 it is how many times faster than real time.
    state.SetItemsProcessed(state.iterations() * frames);
}
// 480 frames is a 10 ms block at 48 kHz; 1024 is a typical device callback.
BENCHMARK(BM_MixGameBusesBlock)->Arg(480)->Arg(1024)->Unit(benchmark::kMicrosecond);

// The null device's cost for the same voices: time passes, nothing is mixed.
void BM_NullDeviceAdvance(benchmark::State& state) {
    GameMix mix;
    for (auto _ : state) mix.audio.flush(1.0 / 60.0);
}
BENCHMARK(BM_NullDeviceAdvance)->Unit(benchmark::kMicrosecond);

}  // namespace
