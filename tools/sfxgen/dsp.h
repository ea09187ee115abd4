#pragma once
// Small signal-processing kit for the sound generator: a seeded random source, noise colours,
// filters, resonators and buffer helpers. Everything is mono float at SAMPLE_RATE unless a
// function says otherwise; nothing reads a clock, so the same seed always gives the same samples.

#include <cmath>
#include <cstdint>
#include <vector>

namespace sfxgen {

constexpr int SAMPLE_RATE = 44100;
constexpr double PI = 3.14159265358979323846;

using Buffer = std::vector<float>;

// PCG32 (O'Neill), the same generator family the game uses.
class Rng {
public:
    explicit Rng(uint64_t seed, uint64_t stream = 0x14057b7ef767814fULL);
    uint32_t next_u32();
    double randf();                          // [0, 1)
    double range(double lo, double hi);      // [lo, hi)
    int randi_range(int lo, int hi);         // [lo, hi], inclusive
    double randfn(double mean = 0.0, double deviation = 1.0);
    float white() { return float(randf() * 2.0 - 1.0); }

private:
    uint64_t _state = 0;
    uint64_t _inc = 0;
};

// 64-bit FNV-1a of a text, used to derive per-file seeds from ids.
uint64_t hash_text(const char* text, uint64_t seed = 0xcbf29ce484222325ULL);

// Pink noise by Paul Kellet's refined filter over white noise.
class PinkNoise {
public:
    float next(Rng& rng) { return next_from(rng.white()); }
    float next_from(float white);   // filters a given white sample (loops feed periodic noise)

private:
    float _b[7] = {};
};

// Brown (red) noise: leaky integrated white noise, roughly unit peak.
class BrownNoise {
public:
    float next(Rng& rng);

private:
    float _y = 0.0f;
};

// Transposed direct form II biquad with the usual cookbook designs. Coefficients may be changed
// per sample for sweeps; the state is kept.
class Biquad {
public:
    void lowpass(double freq, double q = 0.7071);
    void highpass(double freq, double q = 0.7071);
    void bandpass(double freq, double q);    // 0 dB peak gain
    void peaking(double freq, double q, double gain_db);
    float process(float x);
    void reset() { _z1 = _z2 = 0.0; }

private:
    void _set(double b0, double b1, double b2, double a0, double a1, double a2);
    double _b0 = 1, _b1 = 0, _b2 = 0, _a1 = 0, _a2 = 0;
    double _z1 = 0, _z2 = 0;
};

// One-pole low-pass (smoother) with a cutoff in Hz.
class OnePole {
public:
    void set_cutoff(double freq);
    float process(float x);
    float value() const { return _y; }
    void reset(float y = 0.0f) { _y = y; }

private:
    float _a = 1.0f;
    float _y = 0.0f;
};

// A decaying two-pole resonator: one mode of a struck body. `decay` is the time in seconds for
// the mode to fall by 60 dB.
class Resonator {
public:
    void set(double freq, double decay);
    float process(float x);

private:
    double _c1 = 0, _c2 = 0, _gain = 1, _y1 = 0, _y2 = 0;
};

// A set of modes struck by one excitation signal: wood, metal, rungs.
struct Mode {
    double freq;     // Hz
    double decay;    // seconds to -60 dB
    double amp;      // relative level
};
Buffer modal_strike(const std::vector<Mode>& modes, const Buffer& excitation, double seconds);

// A short excitation: a noise burst with a fast exponential decay, low-passed at `brightness` Hz.
Buffer noise_burst(Rng& rng, double seconds, double decay, double brightness);

// Schroeder-style reverb (parallel combs into series all-passes), for music and far sounds.
class Reverb {
public:
    explicit Reverb(double room = 0.7, double damping = 0.4, uint64_t seed = 1);
    void process(float in, float& out_l, float& out_r);

private:
    struct Comb {
        std::vector<float> buf;
        size_t pos = 0;
        float store = 0.0f;
    };
    struct AllPass {
        std::vector<float> buf;
        size_t pos = 0;
    };
    std::vector<Comb> _combs_l, _combs_r;
    std::vector<AllPass> _aps_l, _aps_r;
    float _feedback = 0.8f;
    float _damp = 0.3f;
};

// Envelopes evaluated at time t (seconds).
double env_ad(double t, double attack, double decay);              // linear rise, exp fall
double env_adsr(double t, double a, double d, double s, double hold, double r);
double smoothstep01(double x);

// A smooth random curve that repeats every `period` samples: `points` random values in
// [lo, hi] joined by cosine interpolation, wrapping at the end. Loops use it for gusts and swells.
class PeriodicCurve {
public:
    PeriodicCurve(Rng& rng, size_t period, int points, double lo, double hi);
    double at(size_t i) const;

private:
    std::vector<double> _v;
    size_t _period;
};

// Buffer helpers.
double peak_of(const Buffer& b);
double rms_of(const Buffer& b);
void scale(Buffer& b, double gain);
void normalize_peak(Buffer& b, double peak_db);                    // peak to `peak_db` dBFS
void fade(Buffer& b, double in_seconds, double out_seconds);
void mix_into(Buffer& dst, const Buffer& src, long offset, double gain = 1.0);
void mix_wrapped(Buffer& dst, const Buffer& src, long offset, double gain = 1.0);  // circular
void trim_silence_tail(Buffer& b, double threshold_db, double min_seconds);
inline size_t samples(double seconds) { return size_t(seconds * SAMPLE_RATE + 0.5); }
inline double db_to_gain(double db) { return std::pow(10.0, db / 20.0); }

}  // namespace sfxgen
