#pragma once
// Bus effects: settings structs (plain data the main thread sends and mirrors) and the effect
// objects that the mixer runs on interleaved stereo blocks. An effect is built on the main thread
// (it may allocate its delay lines there) and only ever processed on the mixer's thread, where
// `configure` takes new settings without allocating.
#include <memory>
#include <variant>
#include <vector>

#include "engine/audio/audio_math.h"

namespace engine {

// Second-order (12 dB per octave) low-pass. A cutoff at or above AUDIO_CUTOFF_OPEN_HZ, or above
// 0.45 of the mix rate, passes the signal untouched.
struct LowPassSettings {
    float cutoff_hz = AUDIO_CUTOFF_OPEN_HZ;
    float resonance = 0.7071f;  // the filter's Q; 0.7071 is the flattest pass band
};

// Downward compressor. With `sidechain_bus` >= 0 the gain follows that bus's output (after its
// effects and volume) instead of this bus's own signal, so a loud key bus ducks this one.
struct CompressorSettings {
    float threshold_db = 0.0f;
    float ratio = 4.0f;         // 1 and above
    float attack_ms = 0.02f;
    float release_ms = 250.0f;
    float gain_db = 0.0f;       // make-up gain after compression
    int sidechain_bus = -1;     // a bus index, or -1 for the bus itself
};

// Freeverb-style reverb: eight damped combs and four all-passes per channel, fed through a
// pre-delay line with feedback and a high-pass on the reverb input.
struct ReverbSettings {
    float room_size = 0.8f;          // 0..1, the comb feedback
    float damping = 0.5f;            // 0..1, high-frequency loss in the tail
    float spread = 1.0f;             // 0..1, stereo width of the tail
    float hipass = 0.0f;             // 0..1, high-pass on the reverb input: cutoff = hipass x 1000 Hz
    float dry = 1.0f;                // level of the unprocessed signal
    float wet = 0.5f;                // level of the tail
    float predelay_ms = 150.0f;      // 0..500
    float predelay_feedback = 0.4f;  // 0..0.98
};

// Brick-wall limiter: peaks never pass the ceiling (instant attack, smooth release).
struct LimiterSettings {
    float ceiling_db = -0.1f;
    float pre_gain_db = 0.0f;
    float release_ms = 100.0f;
};

using EffectSettings = std::variant<LowPassSettings, CompressorSettings, ReverbSettings, LimiterSettings>;

class AudioEffect {
public:
    virtual ~AudioEffect() = default;
    // Takes new settings of the same kind; settings of another kind are ignored.
    virtual void configure(const EffectSettings& settings) = 0;
    // Processes `frames` interleaved stereo frames in place. `key` is the side-chain signal
    // (interleaved stereo, same length) or null.
    virtual void process(float* lr, int frames, const float* key) = 0;
    // Clears delay lines and envelopes.
    virtual void reset() = 0;
};

// Builds the effect for the settings' kind at the given mix rate.
std::unique_ptr<AudioEffect> make_audio_effect(const EffectSettings& settings, int mix_rate);

// One biquad section with its own state per channel (transposed direct form II).
class Biquad {
public:
    void set_lowpass(float cutoff_hz, float q, int mix_rate);
    void set_bypass() { _bypass = true; }
    bool is_bypass() const { return _bypass; }
    void process(float* lr, int frames);
    void reset() { _z1[0] = _z1[1] = _z2[0] = _z2[1] = 0.0f; }

private:
    bool _bypass = true;
    float _b0 = 1.0f, _b1 = 0.0f, _b2 = 0.0f, _a1 = 0.0f, _a2 = 0.0f;
    float _z1[2] = {0.0f, 0.0f}, _z2[2] = {0.0f, 0.0f};
};

}  // namespace engine
