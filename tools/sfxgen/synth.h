#pragma once
// Building blocks the sound recipes share: bubbles, splashes, struck bodies, swept noise, tones
// and the "far away" treatment. All mono, at SAMPLE_RATE.

#include <functional>

#include "tools/sfxgen/dsp.h"

namespace sfxgen {

using Curve = std::function<double(double)>;   // a value over time in seconds

// One air bubble: a sine whose pitch rises as it nears the surface, decaying with `tau` s.
Buffer bubble_chirp(double freq, double tau, double rise);
// A bubble with frequency, decay and rise drawn from the ranges, in that order. (Draws are kept
// in separate statements everywhere: the order of a call's arguments is up to the compiler.)
Buffer random_bubble(Rng& rng, double f_lo, double f_hi, double tau_lo, double tau_hi, double rise_lo, double rise_hi);

// A body of water struck: an impact thump, a spray hiss and bubbles, over `seconds`.
// `size` 0.2 (a drip into a puddle) .. 1.5 (a body landing in the flood).
Buffer splash(Rng& rng, double seconds, double size);

// Struck bodies. Wood: soft, low, fast decay; metal: bright, inharmonic, ringing.
Buffer wood_knock(Rng& rng, double freq, double decay, double seconds);
Buffer metal_ping(Rng& rng, double freq, double decay, double seconds);

// Noise through a band-pass whose centre follows `freq` (Hz) with quality `q`, shaped by `amp`.
Buffer swept_noise(Rng& rng, double seconds, const Curve& freq, double q, const Curve& amp);
// Low-passed noise shaped by `amp` (brown noise when `brown`).
Buffer rumble(Rng& rng, double seconds, double cutoff, const Curve& amp, bool brown);

enum class Wave { SINE, TRIANGLE, SQUARE, SAW };
// A tone whose frequency and level follow curves; band-limited enough for the short UI sounds.
Buffer tone(double seconds, const Curve& freq, const Curve& amp, Wave wave = Wave::SINE);
// Frequency modulation: carrier `freq`, modulator at `ratio` × carrier with index `index`.
Buffer fm_tone(double seconds, const Curve& freq, double ratio, const Curve& index, const Curve& amp);

// Distance: low-pass at `cutoff`, then a long reverberant tail mixed at `wet`; grows the buffer by
// `tail` seconds.
void make_far(Buffer& b, double cutoff, double wet, double tail, uint64_t seed);

// Random impulses at `rate` per second with decays of `decay` s, band-passed at `freq`: crackle.
Buffer crackle(Rng& rng, double seconds, double rate, double decay, double freq, const Curve& density);

inline Curve constant(double v) {
    return [v](double) { return v; };
}
// Straight line from a at t=0 to b at t=seconds, held after.
inline Curve ramp(double a, double b, double seconds) {
    return [=](double t) { return t >= seconds ? b : a + (b - a) * (t / seconds); };
}
// Exponential glide from a to b over seconds (both positive).
Curve glide(double a, double b, double seconds);

}  // namespace sfxgen
