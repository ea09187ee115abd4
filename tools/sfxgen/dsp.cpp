/*
 * Implements the generator's random source, noise colours, filters, reverb, envelopes and buffer
 * operations. Sources and filters work one sample at a time and keep their state between calls, so
 * samples must be fed in order and each signal needs its own instance. Random values come from an
 * Rng passed in or seeded locally, which makes the number and order of draws part of the result:
 * adding a draw changes what follows it. Strikes are built by sending a short excitation through a
 * bank of resonators, and the buffer helpers then level, fade, trim or mix the result.
 */
#include "tools/sfxgen/dsp.h"

#include <algorithm>

namespace sfxgen {

// The increment is forced odd, which the generator needs for its full period. The step, add, step
// order mixes the seed into the state before the first draw; changing it changes every sequence.
Rng::Rng(uint64_t seed, uint64_t stream) {
    _inc = (stream << 1u) | 1u;
    next_u32();
    _state += seed;
    next_u32();
}

// The output is made from the state before the step: its top five bits choose how far to rotate
// the mixed word. The & 31 keeps the left shift valid when rot is 0, since a shift by 32 is
// undefined.
uint32_t Rng::next_u32() {
    uint64_t old = _state;
    _state = old * 6364136223846793005ULL + _inc;
    uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = uint32_t(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

// The largest draw gives 4294967295 / 4294967296, so the result stays below 1.
double Rng::randf() { return next_u32() * (1.0 / 4294967296.0); }

double Rng::range(double lo, double hi) { return lo + (hi - lo) * randf(); }

// An empty or reversed range returns lo without using a draw. Otherwise 0..8 has a span of 9 and
// the remainder picks one of nine values.
int Rng::randi_range(int lo, int hi) {
    if (hi <= lo) return lo;
    uint32_t span = uint32_t(hi - lo) + 1u;
    return lo + int(next_u32() % span);
}

double Rng::randfn(double mean, double deviation) {
    // Box-Muller; 1 - randf() keeps the log argument above zero.
    double u1 = 1.0 - randf();
    double u2 = randf();
    return mean + deviation * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * PI * u2);
}

uint64_t hash_text(const char* text, uint64_t seed) {
    uint64_t h = seed;
    for (const char* p = text; *p; ++p) {
        h ^= uint8_t(*p);
        h *= 0x100000001b3ULL;
    }
    return h;
}

// _b[6] holds the previous white sample, scaled, so it must be added to the sum before it is
// replaced.
float PinkNoise::next_from(float w) {
    _b[0] = 0.99886f * _b[0] + w * 0.0555179f;
    _b[1] = 0.99332f * _b[1] + w * 0.0750759f;
    _b[2] = 0.96900f * _b[2] + w * 0.1538520f;
    _b[3] = 0.86650f * _b[3] + w * 0.3104856f;
    _b[4] = 0.55000f * _b[4] + w * 0.5329522f;
    _b[5] = -0.7616f * _b[5] - w * 0.0168980f;
    float out = _b[0] + _b[1] + _b[2] + _b[3] + _b[4] + _b[5] + _b[6] + w * 0.5362f;
    _b[6] = w * 0.115926f;
    return out * 0.11f;
}

float BrownNoise::next(Rng& rng) {
    // The 0.996 factor leaks a little of the sum away each sample; without it the integrated noise
    // would wander without limit.
    _y = 0.996f * _y + 0.06f * rng.white();
    return _y * 1.6f;
}

// Dividing by a0 once here spares process() that division. The delay state is left alone, so a
// sweep can redesign the filter while it runs.
void Biquad::_set(double b0, double b1, double b2, double a0, double a1, double a2) {
    _b0 = b0 / a0;
    _b1 = b1 / a0;
    _b2 = b2 / a0;
    _a1 = a1 / a0;
    _a2 = a2 / a0;
}

// Holds cutoffs between 10 Hz and 19845 Hz, below the 22050 Hz Nyquist limit where the designs
// break down.
static double _clamp_freq(double f) { return std::clamp(f, 10.0, SAMPLE_RATE * 0.45); }

void Biquad::lowpass(double freq, double q) {
    double w = 2.0 * PI * _clamp_freq(freq) / SAMPLE_RATE;
    double c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    _set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::highpass(double freq, double q) {
    double w = 2.0 * PI * _clamp_freq(freq) / SAMPLE_RATE;
    double c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    _set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::bandpass(double freq, double q) {
    double w = 2.0 * PI * _clamp_freq(freq) / SAMPLE_RATE;
    double c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    _set(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::peaking(double freq, double q, double gain_db) {
    // This is the square root of the linear gain, because it is applied once in the numerator and
    // once in the denominator. +6 dB gives about 1.41, which makes a gain of about 2 at the
    // centre; 0 dB makes both sides equal and passes the signal unchanged.
    double a = std::pow(10.0, gain_db / 40.0);
    double w = 2.0 * PI * _clamp_freq(freq) / SAMPLE_RATE;
    double c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    _set(1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
}

float Biquad::process(float x) {
    double y = _b0 * x + _z1;
    // _z1 has to be updated first, as it needs the old _z2.
    _z1 = _b1 * x - _a1 * y + _z2;
    _z2 = _b2 * x - _a2 * y;
    return float(y);
}

void OnePole::set_cutoff(double freq) {
    _a = float(1.0 - std::exp(-2.0 * PI * _clamp_freq(freq) / SAMPLE_RATE));
}

float OnePole::process(float x) {
    _y += _a * (x - _y);
    return _y;
}

// r is the pole radius, chosen so that r to the power of decay * SAMPLE_RATE is 1/1000, which is
// -60 dB. Decay is held to at least 1 ms to keep the division valid. The input gain shrinks as r
// nears 1, offsetting the build-up of a long ring.
void Resonator::set(double freq, double decay) {
    double r = std::exp(-6.907755 / (std::max(decay, 1e-3) * SAMPLE_RATE));  // ln(1000)
    double w = 2.0 * PI * _clamp_freq(freq) / SAMPLE_RATE;
    _c1 = 2.0 * r * std::cos(w);
    _c2 = -r * r;
    _gain = (1.0 - r * r) * 0.5;
}

float Resonator::process(float x) {
    double y = _gain * x + _c1 * _y1 + _c2 * _y2;
    _y2 = _y1;
    _y1 = y;
    return float(y);
}

// Each mode gets a fresh resonator run over the whole output. Past the end of the excitation it is
// fed zeros, so it rings on freely. Mode levels simply add up, so the sum may exceed 1.
Buffer modal_strike(const std::vector<Mode>& modes, const Buffer& excitation, double seconds) {
    Buffer out(samples(seconds), 0.0f);
    for (const Mode& m : modes) {
        Resonator r;
        r.set(m.freq, m.decay);
        for (size_t i = 0; i < out.size(); ++i) {
            float x = i < excitation.size() ? excitation[i] : 0.0f;
            out[i] += float(m.amp) * r.process(x);
        }
    }
    return out;
}

// Here `decay` is the time to fall to 1/e, not to -60 dB as in Mode: with 0.01 the burst is at
// 0.37 after 10 ms and reaches -60 dB after about 69 ms.
Buffer noise_burst(Rng& rng, double seconds, double decay, double brightness) {
    Buffer b(samples(seconds));
    Biquad lp;
    lp.lowpass(brightness);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / SAMPLE_RATE;
        b[i] = lp.process(rng.white()) * float(std::exp(-t / decay));
    }
    return b;
}

Reverb::Reverb(double room, double damping, uint64_t seed) {
    static const int COMBS[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int APS[] = {556, 441, 341, 225};
    Rng rng(seed);
    for (int len : COMBS) {
        _combs_l.push_back({std::vector<float>(size_t(len), 0.0f)});
        // Right-hand delays are 23 to 31 samples longer than the left ones, so the two sides
        // differ for the same mono input. The seed affects only these lengths.
        _combs_r.push_back({std::vector<float>(size_t(len + 23 + rng.randi_range(0, 8)), 0.0f)});
    }
    for (int len : APS) {
        _aps_l.push_back({std::vector<float>(size_t(len), 0.0f)});
        _aps_r.push_back({std::vector<float>(size_t(len + 23), 0.0f)});
    }
    // A room of 0.7 gives a feedback of 0.896. It must stay below 1 or the combs would grow
    // instead of dying away.
    _feedback = float(0.7 + 0.28 * room);
    _damp = float(damping * 0.4);
}

// Gives only the reverberated signal; the caller adds the dry one. The left side stays silent for
// the first 1116 samples, about 25 ms, until its shortest comb returns the input.
void Reverb::process(float in, float& out_l, float& out_r) {
    auto run = [&](std::vector<Comb>& combs, std::vector<AllPass>& aps) {
        float acc = 0.0f;
        for (Comb& c : combs) {
            float y = c.buf[c.pos];
            // The low-pass sits inside the feedback loop, so high frequencies lose more on each
            // trip round the comb.
            c.store = y * (1.0f - _damp) + c.store * _damp;
            c.buf[c.pos] = in * 0.015f + c.store * _feedback;
            c.pos = (c.pos + 1) % c.buf.size();
            acc += y;
        }
        for (AllPass& a : aps) {
            float b = a.buf[a.pos];
            a.buf[a.pos] = acc + b * 0.5f;
            a.pos = (a.pos + 1) % a.buf.size();
            acc = b - acc;
        }
        return acc;
    };
    out_l = run(_combs_l, _aps_l);
    out_r = run(_combs_r, _aps_r);
}

// `decay` is a 1/e time constant. With an attack of 0 the second test cannot pass, so nothing is
// divided by zero.
double env_ad(double t, double attack, double decay) {
    if (t < 0.0) return 0.0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

double env_adsr(double t, double a, double d, double s, double hold, double r) {
    if (t < 0.0) return 0.0;
    if (t < a) return t / a;
    if (t < a + d) return 1.0 + (s - 1.0) * (t - a) / d;
    if (t < a + d + hold) return s;
    // Time since the release began. A zero r fails the test below and gives 0 without dividing.
    double tr = t - a - d - hold;
    return tr < r ? s * (1.0 - tr / r) : 0.0;
}

double smoothstep01(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

PeriodicCurve::PeriodicCurve(Rng& rng, size_t period, int points, double lo, double hi)
    : _period(std::max<size_t>(period, 1)) {
    _v.resize(size_t(std::max(points, 1)));
    for (double& v : _v) v = rng.range(lo, hi);
}

// With a period of 100 and 4 points, i = 90 gives x = 3.6, so the value is about 65% of the way
// from _v[3] to _v[0]. Wrapping the second index is what joins the end to the start.
double PeriodicCurve::at(size_t i) const {
    double x = double(i % _period) / double(_period) * double(_v.size());
    size_t k = size_t(x);
    double f = x - double(k);
    double a = _v[k % _v.size()], b = _v[(k + 1) % _v.size()];
    double w = 0.5 - 0.5 * std::cos(PI * f);
    return a + (b - a) * w;
}

double peak_of(const Buffer& b) {
    double p = 0.0;
    for (float x : b) p = std::max(p, double(std::fabs(x)));
    return p;
}

double rms_of(const Buffer& b) {
    if (b.empty()) return 0.0;
    double s = 0.0;
    for (float x : b) s += double(x) * x;
    return std::sqrt(s / double(b.size()));
}

void scale(Buffer& b, double gain) {
    for (float& x : b) x = float(x * gain);
}

void normalize_peak(Buffer& b, double peak_db) {
    double p = peak_of(b);
    // A silent buffer is left as it is, rather than divided by a peak near zero.
    if (p > 1e-9) scale(b, db_to_gain(peak_db) / p);
}

// The first sample of a fade-in and the last of a fade-out become exactly 0. In a buffer shorter
// than both fades together they overlap and multiply.
void fade(Buffer& b, double in_seconds, double out_seconds) {
    size_t n_in = std::min(samples(in_seconds), b.size());
    size_t n_out = std::min(samples(out_seconds), b.size());
    for (size_t i = 0; i < n_in; ++i) b[i] *= float(double(i) / double(n_in));
    for (size_t i = 0; i < n_out; ++i) b[b.size() - 1 - i] *= float(double(i) / double(n_out));
}

// dst never grows: whatever falls before its start or past its end is dropped, so a negative
// offset cuts off the head of src.
void mix_into(Buffer& dst, const Buffer& src, long offset, double gain) {
    for (size_t i = 0; i < src.size(); ++i) {
        long j = offset + long(i);
        if (j >= 0 && j < long(dst.size())) dst[size_t(j)] += float(src[i] * gain);
    }
}

void mix_wrapped(Buffer& dst, const Buffer& src, long offset, double gain) {
    if (dst.empty()) return;
    long n = long(dst.size());
    for (size_t i = 0; i < src.size(); ++i) {
        // The % of a negative number is negative in C++, hence the second one: with n = 10,
        // position -3 becomes 7.
        long j = ((offset + long(i)) % n + n) % n;
        dst[size_t(j)] += float(src[i] * gain);
    }
}

void trim_silence_tail(Buffer& b, double threshold_db, double min_seconds) {
    // The threshold is relative to the buffer's own peak. For an all-zero buffer it is 0, nothing
    // is below it, and the length stays.
    double thr = db_to_gain(threshold_db) * peak_of(b);
    size_t end = b.size();
    while (end > samples(min_seconds) && std::fabs(b[end - 1]) < thr) --end;
    b.resize(end);
}

}  // namespace sfxgen
