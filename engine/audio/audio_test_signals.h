#pragma once
// Signals and measurements for the audio tests: generated tones and the RMS, peak and
// single-frequency power of rendered interleaved stereo buffers.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"

namespace engine::audio_test {

constexpr int RATE = 48000;

inline std::vector<float> sine(float hz, int frames, float amp = 0.5f, int rate = RATE, int channels = 1) {
    std::vector<float> out(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[static_cast<size_t>(i) * channels + c] =
                amp * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * i / rate));
    return out;
}

inline std::shared_ptr<AudioSample> tone(float hz, double seconds, float amp = 0.5f, int rate = RATE) {
    return AudioSample::from_frames(sine(hz, static_cast<int>(seconds * rate), amp, rate), 1, rate);
}

// A new voice playing a tone on `bus`.
inline VoiceId play_tone(AudioServer& audio, float hz, float amp, int bus = MASTER_BUS, double seconds = 2.0) {
    const VoiceId v = audio.create_voice();
    audio.voice_set_stream(v, tone(hz, seconds, amp));
    audio.voice_set_bus(v, bus);
    audio.voice_play(v);
    return v;
}

// Over frames [from, to) of channel `c` (0 left, 1 right) of an interleaved stereo buffer.
inline double rms(const std::vector<float>& lr, int from, int to, int c = 0) {
    double sum = 0.0;
    for (int i = from; i < to; ++i) sum += double(lr[2 * i + c]) * lr[2 * i + c];
    return to > from ? std::sqrt(sum / (to - from)) : 0.0;
}

inline float peak(const std::vector<float>& lr) {
    float p = 0.0f;
    for (float v : lr) p = std::max(p, std::fabs(v));
    return p;
}

// Amplitude of the component at `hz` in frames [from, to) of channel c (Goertzel).
inline double tone_amplitude(const std::vector<float>& lr, int from, int to, float hz, int c = 0, int rate = RATE) {
    const double w = 2.0 * std::numbers::pi * hz / rate;
    double s1 = 0.0, s2 = 0.0;
    for (int i = from; i < to; ++i) {
        const double s0 = lr[2 * i + c] + 2.0 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / (to - from);
}

inline double to_db(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-12)); }

}  // namespace engine::audio_test
