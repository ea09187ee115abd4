/*
 * Turns bus effect settings into running signal processors: a low-pass, a compressor, a reverb and
 * a limiter, which work in place on interleaved stereo floats. make_audio_effect picks the class
 * from the settings' type, builds it for a mix rate and configures it. Later configure calls
 * replace non-finite values and clamp ranges while envelopes and delay contents stay, so process
 * carries on from where the previous block ended. That running state lives in the effect object,
 * so one instance serves one signal stream.
 */
#include "engine/audio/audio_effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

// A one-pole smoothing factor that covers about 63% of a step in `ms` milliseconds.
float time_coefficient(float ms, int mix_rate) {
    // The floor of 0.001 ms keeps the division below finite for zero or negative times. For
    // example, 100 ms at 48000 Hz is 4800 samples, giving a factor of about 0.99979 per sample.
    const float samples = std::max(ms, 0.001f) * 0.001f * static_cast<float>(mix_rate);
    return std::exp(-1.0f / samples);
}

}  // namespace

// ---- Biquad --------------------------------------------------------------------------------------

void Biquad::set_lowpass(float cutoff_hz, float q, int mix_rate) {
    cutoff_hz = finite_or(cutoff_hz, AUDIO_CUTOFF_OPEN_HZ);
    // The second limit keeps the cutoff clear of half the mix rate: at 48000 Hz, 21600 Hz and
    // above count as open. A non-finite cutoff has already become the open value, so it ends up
    // here too.
    if (cutoff_hz >= AUDIO_CUTOFF_OPEN_HZ || cutoff_hz >= 0.45f * static_cast<float>(mix_rate)) {
        // Clears the memory once on entering bypass, so a later cutoff starts from silence and not
        // from samples of an older sound.
        if (!_bypass) reset();
        _bypass = true;
        return;
    }
    cutoff_hz = std::max(cutoff_hz, 10.0f);
    q = std::clamp(finite_or(q, 0.7071f), 0.1f, 20.0f);
    // Computed in double, since at low cutoffs the cosine is close to 1 and 1 - cw would lose most
    // of its digits in float. Dividing by a0 normalises the section, and its gain at 0 Hz is
    // exactly 1 on paper: b0 + b1 + b2 equals 1 + a1 + a2. The filter memory is kept, so a moving
    // cutoff does not restart the sound.
    const double w0 = 2.0 * std::numbers::pi * cutoff_hz / mix_rate;
    const double cw = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    _b0 = static_cast<float>((1.0 - cw) * 0.5 / a0);
    _b1 = static_cast<float>((1.0 - cw) / a0);
    _b2 = _b0;
    _a1 = static_cast<float>(-2.0 * cw / a0);
    _a2 = static_cast<float>((1.0 - alpha) / a0);
    _bypass = false;
}

// Bypass returns before touching a sample, so the output is bit for bit the input. Otherwise the
// memory is worked on in locals and stored back at the end, which joins consecutive blocks without
// a seam.
void Biquad::process(float* lr, int frames) {
    if (_bypass) return;
    // Both sides in one loop: two independent chains keep the CPU's pipelines busy.
    float zl1 = _z1[0], zl2 = _z2[0], zr1 = _z1[1], zr2 = _z2[1];
    for (int i = 0; i < frames; ++i) {
        const float xl = lr[2 * i], xr = lr[2 * i + 1];
        const float yl = _b0 * xl + zl1, yr = _b0 * xr + zr1;
        // The order matters: zl1 takes the old zl2, which is overwritten two lines further down.
        zl1 = _b1 * xl - _a1 * yl + zl2;
        zr1 = _b1 * xr - _a1 * yr + zr2;
        zl2 = _b2 * xl - _a2 * yl;
        zr2 = _b2 * xr - _a2 * yr;
        lr[2 * i] = yl;
        lr[2 * i + 1] = yr;
    }
    // Denormals in a decaying tail cost a great deal on some CPUs; flush them.
    auto flush = [](float z) { return std::fabs(z) < 1e-20f ? 0.0f : z; };
    _z1[0] = flush(zl1);
    _z2[0] = flush(zl2);
    _z1[1] = flush(zr1);
    _z2[1] = flush(zr2);
}

namespace {

// ---- Low-pass ------------------------------------------------------------------------------------

class LowPassEffect final : public AudioEffect {
public:
    explicit LowPassEffect(int mix_rate) : _rate(mix_rate) {}
    void configure(const EffectSettings& s) override {
        if (const auto* lp = std::get_if<LowPassSettings>(&s)) _filter.set_lowpass(lp->cutoff_hz, lp->resonance, _rate);
    }
    void process(float* lr, int frames, const float*) override { _filter.process(lr, frames); }
    void reset() override { _filter.reset(); }

private:
    int _rate;
    Biquad _filter;
};

// ---- Compressor ----------------------------------------------------------------------------------

class CompressorEffect final : public AudioEffect {
public:
    explicit CompressorEffect(int mix_rate) : _rate(mix_rate) {}

    void configure(const EffectSettings& s) override {
        const auto* c = std::get_if<CompressorSettings>(&s);
        if (!c) return;
        _threshold = db_to_linear(std::clamp(finite_or(c->threshold_db, 0.0f), -60.0f, 0.0f));
        _threshold_db = linear_to_db(_threshold);
        // Ratio 3 gives 1/3 - 1, about -0.667, so a key 16 dB over the threshold lowers the gain
        // by about 10.7 dB. The floor of 1 keeps the slope at or below zero, so levels over the
        // threshold are never boosted.
        _slope = 1.0f / std::max(finite_or(c->ratio, 1.0f), 1.0f) - 1.0f;  // dB of gain per dB over
        _attack = time_coefficient(finite_or(c->attack_ms, 0.02f), _rate);
        _release = time_coefficient(finite_or(c->release_ms, 250.0f), _rate);
        _makeup = db_to_linear(std::clamp(finite_or(c->gain_db, 0.0f), -40.0f, 40.0f));
    }

    // Follows the key's peak with one envelope and applies one gain to both sides, so the stereo
    // image does not shift when one side is louder. Without a key the signal drives itself; each
    // frame's level is then read before that frame is scaled.
    void process(float* lr, int frames, const float* key) override {
        const float* k = key ? key : lr;
        float env = _env;
        for (int i = 0; i < frames; ++i) {
            const float level = std::max(std::fabs(k[2 * i]), std::fabs(k[2 * i + 1]));
            // A rising level uses the attack factor and a falling one the release factor. A factor
            // near 1 keeps more of the old envelope and so moves more slowly.
            const float coef = level > env ? _attack : _release;
            env = level + coef * (env - level);
            float gain = _makeup;
            // Below the threshold just the make-up gain applies. The test also keeps a zero
            // envelope away from the conversion to decibels, as the threshold is above zero.
            if (env > _threshold) gain *= db_to_linear((linear_to_db(env) - _threshold_db) * _slope);
            lr[2 * i] *= gain;
            lr[2 * i + 1] *= gain;
        }
        _env = env < 1e-9f ? 0.0f : env;
    }

    void reset() override { _env = 0.0f; }

private:
    int _rate;
    float _threshold = 1.0f, _threshold_db = 0.0f, _slope = -0.75f;
    float _attack = 0.0f, _release = 0.0f, _makeup = 1.0f;
    float _env = 0.0f;  // the key's peak envelope, linear
};

// ---- Reverb --------------------------------------------------------------------------------------

// A delay line with a fixed buffer, sized once at construction.
class DelayLine {
public:
    void allocate(int max_samples) { _buf.assign(static_cast<size_t>(std::max(max_samples, 1)), 0.0f); }
    // Call after allocate, because the clamp needs a buffer of at least one sample. The position
    // is wrapped into the new length, and the stored samples are kept.
    void set_length(int n) { _len = std::clamp(n, 1, static_cast<int>(_buf.size())); _pos %= _len; }
    float read() const { return _buf[static_cast<size_t>(_pos)]; }
    // Meant to follow read() in the same step: the slot just read is overwritten and comes round
    // again _len steps later, which is the delay.
    void write_and_step(float v) {
        _buf[static_cast<size_t>(_pos)] = v;
        if (++_pos >= _len) _pos = 0;
    }
    void clear() { std::fill(_buf.begin(), _buf.end(), 0.0f); }

private:
    std::vector<float> _buf;
    int _len = 1;
    int _pos = 0;
};

// Sums the input to mono, sends it through the high-pass and the pre-delay, then through eight
// parallel combs and four all-passes in series for each side. The two sides differ just in line
// length, and that makes the tail stereo.
class ReverbEffect final : public AudioEffect {
public:
    // Classic tunings in samples at 44.1 kHz; the right channel's lines are a little longer.
    static constexpr std::array<int, 8> COMB_TUNING = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr std::array<int, 4> ALLPASS_TUNING = {556, 441, 341, 225};
    static constexpr int STEREO_SPREAD = 23;
    static constexpr float INPUT_GAIN = 0.015f;
    static constexpr float WET_SCALE = 3.0f;
    static constexpr float MAX_PREDELAY_MS = 500.0f;

    explicit ReverbEffect(int mix_rate) : _rate(mix_rate) {
        const float scale = static_cast<float>(mix_rate) / 44100.0f;
        for (int c = 0; c < 2; ++c) {
            for (size_t i = 0; i < COMB_TUNING.size(); ++i) {
                // Scales the tuning to the mix rate so the delay times stay the same: at 48000 Hz
                // the first comb becomes 1214 samples on the left and 1239 on the right.
                const int n = static_cast<int>((COMB_TUNING[i] + c * STEREO_SPREAD) * scale);
                _comb[c][i].allocate(n);
                _comb[c][i].set_length(n);
            }
            for (size_t i = 0; i < ALLPASS_TUNING.size(); ++i) {
                const int n = static_cast<int>((ALLPASS_TUNING[i] + c * STEREO_SPREAD) * scale);
                _allpass[c][i].allocate(n);
                _allpass[c][i].set_length(n);
            }
        }
        // Sized for the longest pre-delay, 24001 samples at 48000 Hz, so configure can change the
        // length without allocating. It must come before the configure call, which sets that
        // length.
        _predelay.allocate(static_cast<int>(MAX_PREDELAY_MS * 0.001f * mix_rate) + 1);
        configure(ReverbSettings{});
    }

    void configure(const EffectSettings& s) override {
        const auto* r = std::get_if<ReverbSettings>(&s);
        if (!r) return;
        // Maps 0..1 to 0.7..0.98. Staying under 1 makes the combs die away even at the largest
        // room size.
        _feedback = std::clamp(finite_or(r->room_size, 0.8f), 0.0f, 1.0f) * 0.28f + 0.7f;
        _damp = std::clamp(finite_or(r->damping, 0.5f), 0.0f, 1.0f) * 0.4f;
        const float width = std::clamp(finite_or(r->spread, 1.0f), 0.0f, 1.0f);
        const float wet = std::clamp(finite_or(r->wet, 0.5f), 0.0f, 4.0f) * WET_SCALE;
        // _wet1 is a side's own tail and _wet2 the opposite one. With wet 0.5 the scaled level is
        // 1.5: spread 1 gives 1.5 and 0, fully separate, while spread 0 gives 0.75 and 0.75, the
        // same tail on both sides.
        _wet1 = wet * (width * 0.5f + 0.5f);
        _wet2 = wet * ((1.0f - width) * 0.5f);
        _dry = std::clamp(finite_or(r->dry, 1.0f), 0.0f, 4.0f);
        const float ms = std::clamp(finite_or(r->predelay_ms, 150.0f), 0.0f, MAX_PREDELAY_MS);
        // Needs its own flag, because a line of the minimum length 1 would still delay by one
        // sample.
        _predelay_on = ms > 0.0f;
        _predelay.set_length(std::max(1, static_cast<int>(ms * 0.001f * _rate)));
        _predelay_fb = std::clamp(finite_or(r->predelay_feedback, 0.4f), 0.0f, 0.98f);
        const float hp_hz = std::clamp(finite_or(r->hipass, 0.0f), 0.0f, 1.0f) * 1000.0f;
        const float rc = 1.0f / (2.0f * std::numbers::pi_v<float> * std::max(hp_hz, 1.0f));
        const float dt = 1.0f / static_cast<float>(_rate);
        // A hipass of 0.15 means 150 Hz, a coefficient of about 0.981 at 48000 Hz. At 0 the
        // coefficient is 1, and the difference equation then hands its input through.
        _hp_coef = hp_hz > 0.0f ? rc / (rc + dt) : 1.0f;
    }

    void process(float* lr, int frames, const float*) override {
        for (int i = 0; i < frames; ++i) {
            const float in_l = lr[2 * i], in_r = lr[2 * i + 1];
            float x = (in_l + in_r) * INPUT_GAIN;
            // High-pass on the reverb's input keeps the tail from booming.
            const float hp = _hp_coef * (_hp_y + x - _hp_x);
            _hp_x = x;
            _hp_y = std::fabs(hp) < 1e-20f ? 0.0f : hp;
            x = hp;
            if (_predelay_on) {
                const float delayed = _predelay.read();
                // Feeds part of the delayed signal back in, so the pre-delay gives repeating,
                // fading echoes; the cap of 0.98 makes them fade.
                _predelay.write_and_step(x + delayed * _predelay_fb);
                x = delayed;
            }
            float out[2] = {0.0f, 0.0f};
            for (int c = 0; c < 2; ++c) {
                for (size_t k = 0; k < COMB_TUNING.size(); ++k) {
                    DelayLine& d = _comb[c][k];
                    const float y = d.read();
                    float& store = _comb_store[c][k];
                    // A one-pole low-pass inside the feedback loop: each trip round the comb loses
                    // more treble. The undamped y is what goes to the output.
                    store = y * (1.0f - _damp) + store * _damp;
                    if (std::fabs(store) < 1e-20f) store = 0.0f;
                    d.write_and_step(x + store * _feedback);
                    out[c] += y;
                }
                for (size_t k = 0; k < ALLPASS_TUNING.size(); ++k) {
                    DelayLine& d = _allpass[c][k];
                    const float buf = d.read();
                    const float y = buf - out[c];
                    // The stored value uses out[c] as it was before this stage, so this write must
                    // come before out[c] is replaced.
                    d.write_and_step(out[c] + buf * 0.5f);
                    out[c] = y;
                }
            }
            // The dry part uses the copies taken at the top, since lr is overwritten here.
            lr[2 * i] = in_l * _dry + out[0] * _wet1 + out[1] * _wet2;
            lr[2 * i + 1] = in_r * _dry + out[1] * _wet1 + out[0] * _wet2;
        }
    }

    void reset() override {
        for (auto& ch : _comb)
            for (auto& d : ch) d.clear();
        for (auto& ch : _allpass)
            for (auto& d : ch) d.clear();
        for (auto& ch : _comb_store) ch.fill(0.0f);
        _predelay.clear();
        _hp_x = _hp_y = 0.0f;
    }

private:
    int _rate;
    std::array<std::array<DelayLine, 8>, 2> _comb;
    std::array<std::array<DelayLine, 4>, 2> _allpass;
    // Memory of the damping low-pass in each comb's feedback loop.
    std::array<std::array<float, 8>, 2> _comb_store{};
    DelayLine _predelay;
    bool _predelay_on = true;
    float _feedback = 0.0f, _damp = 0.0f, _wet1 = 0.0f, _wet2 = 0.0f, _dry = 1.0f;
    float _predelay_fb = 0.0f, _hp_coef = 1.0f, _hp_x = 0.0f, _hp_y = 0.0f;
};

// ---- Hard limiter --------------------------------------------------------------------------------

class LimiterEffect final : public AudioEffect {
public:
    explicit LimiterEffect(int mix_rate) : _rate(mix_rate) {}

    void configure(const EffectSettings& s) override {
        const auto* l = std::get_if<LimiterSettings>(&s);
        if (!l) return;
        // A hair under the ceiling so rounding in the final multiply never lands above it.
        _ceiling = db_to_linear(std::clamp(finite_or(l->ceiling_db, -0.1f), -40.0f, 0.0f)) * 0.99999f;
        _pre_gain = db_to_linear(std::clamp(finite_or(l->pre_gain_db, 0.0f), -40.0f, 40.0f));
        _release = time_coefficient(finite_or(l->release_ms, 100.0f), _rate);
    }

    void process(float* lr, int frames, const float*) override {
        float g = _gain;
        for (int i = 0; i < frames; ++i) {
            float l = lr[2 * i] * _pre_gain, r = lr[2 * i + 1] * _pre_gain;
            // Checked after the pre-gain, which can itself overflow a huge sample. Without this a
            // NaN or infinity could get into the gain and stay there for later frames.
            if (!std::isfinite(l)) l = 0.0f;
            if (!std::isfinite(r)) r = 0.0f;
            const float peak = std::max(std::fabs(l), std::fabs(r));
            g = 1.0f - (1.0f - g) * _release;  // recover toward unity
            // The gain drops within the same frame, with no look-ahead: a peak of 2.0 under a
            // ceiling near 0.989 sets it to about 0.494. Both sides share it, which keeps the
            // stereo balance.
            if (peak * g > _ceiling) g = _ceiling / peak;
            lr[2 * i] = l * g;
            lr[2 * i + 1] = r * g;
        }
        _gain = g;
    }

    void reset() override { _gain = 1.0f; }

private:
    int _rate;
    float _ceiling = 1.0f, _pre_gain = 1.0f, _release = 0.0f;
    float _gain = 1.0f;
};

}  // namespace

// The floor of 8000 keeps a zero or negative rate out of the divisions and buffer sizes. The
// constructors take just the rate, so the caller's settings apply from the configure call at the
// end.
std::unique_ptr<AudioEffect> make_audio_effect(const EffectSettings& settings, int mix_rate) {
    mix_rate = std::max(mix_rate, 8000);
    std::unique_ptr<AudioEffect> fx = std::visit(
        [mix_rate](const auto& s) -> std::unique_ptr<AudioEffect> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, LowPassSettings>) return std::make_unique<LowPassEffect>(mix_rate);
            if constexpr (std::is_same_v<S, CompressorSettings>) return std::make_unique<CompressorEffect>(mix_rate);
            if constexpr (std::is_same_v<S, ReverbSettings>) return std::make_unique<ReverbEffect>(mix_rate);
            if constexpr (std::is_same_v<S, LimiterSettings>) return std::make_unique<LimiterEffect>(mix_rate);
        },
        settings);
    fx->configure(settings);
    return fx;
}

}  // namespace engine
