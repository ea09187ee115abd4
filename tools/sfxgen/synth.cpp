/*
 * Builds short mono sounds from oscillators, filtered noise and struck resonant modes. The small
 * generators each return a buffer, and the larger ones, such as the splash, mix several of these
 * at offsets and then filter the sum. Pitch and level come in as curves of time in seconds. Random
 * values are drawn from the caller's generator as the code runs, so changing the number or order
 * of draws changes the rest of the sound, and whatever is made from that generator afterwards.
 */
#include "tools/sfxgen/synth.h"

#include <algorithm>

namespace sfxgen {

// Moves by equal ratios in equal times: from 1000 to 250 the halfway value is 500, not 625. The
// clamp holds the end value afterwards. `seconds` must not be zero.
Curve glide(double a, double b, double seconds) {
    return [=](double t) {
        double x = std::clamp(t / seconds, 0.0, 1.0);
        return a * std::pow(b / a, x);
    };
}

Buffer bubble_chirp(double freq, double tau, double rise) {
    // After six decay times the level is e^-6, about 0.25%, so the buffer ends without an audible
    // cut.
    Buffer b(samples(tau * 6.0));
    double phase = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / SAMPLE_RATE;
        double f = freq * (1.0 + rise * t);
        // Phase is accumulated step by step because the frequency changes; computing sin(2*pi*f*t)
        // from the current f would bend the pitch further than intended.
        phase += 2.0 * PI * f / SAMPLE_RATE;
        // A 1.5 ms fade-in avoids a click at the start.
        double attack = std::min(1.0, t / 0.0015);
        b[i] = float(std::sin(phase) * std::exp(-t / tau) * attack);
    }
    return b;
}

Buffer random_bubble(Rng& rng, double f_lo, double f_hi, double tau_lo, double tau_hi, double rise_lo, double rise_hi) {
    double f = rng.range(f_lo, f_hi);
    double tau = rng.range(tau_lo, tau_hi);
    double rise = rng.range(rise_lo, rise_hi);
    return bubble_chirp(f, tau, rise);
}

Buffer splash(Rng& rng, double seconds, double size) {
    Buffer out(samples(seconds), 0.0f);
    // Impact: a low thump of noise whose brightness falls quickly.
    double impact_decay = 0.03 + 0.05 * size;
    // The cutoff falls as the splash grows: 800 Hz at size 0.5, 550 Hz at size 1.5.
    Buffer thump = rumble(rng, std::min(seconds, 0.5), 300.0 + 500.0 / (0.5 + size),
                          [=](double t) { return env_ad(t, 0.004, impact_decay); }, false);
    mix_into(out, thump, 0, 1.2);
    // Spray: bright hiss swelling a moment after the impact and hissing out.
    double spray_len = seconds * 0.9;
    Buffer spray = swept_noise(
        rng, spray_len, glide(1800.0 + 1500.0 * size, 900.0, spray_len), 0.8,
        [=](double t) { return env_ad(t, 0.02 + 0.03 * size, spray_len * 0.22); });
    mix_into(out, spray, samples(0.005), 0.5);
    // Falling droplets and bubbles over the tail.
    int drops = int(6 + 22 * size);
    for (int k = 0; k < drops; ++k) {
        // The power pulls drops towards the start: a draw of 0.5 becomes about 0.33. The latest
        // possible start is 0.02 s past 80% of the length.
        double at = 0.02 + std::pow(rng.randf(), 1.6) * seconds * 0.8;
        double scale_f = 1.0 / (0.6 + 0.4 * size);
        Buffer bub = random_bubble(rng, 500.0 * scale_f, 2200.0 * scale_f, 0.006, 0.02, 2.0, 12.0);
        double level = 0.25 * std::exp(-at / (seconds * 0.5)) * rng.range(0.3, 1.0);
        mix_into(out, bub, long(samples(at)), level);
    }
    // Water is darker than raw noise: roll the top off.
    Biquad lp1, lp2;
    lp1.lowpass(4500.0);
    lp2.lowpass(6000.0);
    for (float& x : out) x = lp2.process(lp1.process(x));
    return out;
}

Buffer wood_knock(Rng& rng, double freq, double decay, double seconds) {
    // The ratios are not whole numbers, so the partials do not fuse into a musical note. Higher
    // ones are quieter and die sooner: the fourth lasts decay / 3.4 at a quarter of the level.
    static const double RATIOS[] = {1.0, 2.57, 4.12, 6.31};
    std::vector<Mode> modes;
    for (int k = 0; k < 4; ++k)
        modes.push_back({freq * RATIOS[k] * rng.range(0.97, 1.03), decay / (1.0 + k * 0.8), 1.0 / (1.0 + k)});
    Buffer hit = noise_burst(rng, 0.006, 0.0015, 3500.0);
    Buffer out = modal_strike(modes, hit, seconds);
    // A little of the raw hit is added back at the start to keep the contact noise that the
    // resonances smooth away.
    mix_into(out, hit, 0, 0.15);
    return out;
}

Buffer metal_ping(Rng& rng, double freq, double decay, double seconds) {
    static const double RATIOS[] = {1.0, 2.76, 5.40, 8.93, 13.34};
    std::vector<Mode> modes;
    for (int k = 0; k < 5; ++k)
        modes.push_back({freq * RATIOS[k] * rng.range(0.99, 1.01), decay / (1.0 + k * 0.5), 1.0 / (1.0 + 0.6 * k)});
    Buffer hit = noise_burst(rng, 0.003, 0.0008, 9000.0);
    Buffer out = modal_strike(modes, hit, seconds);
    mix_into(out, hit, 0, 0.08);
    return out;
}

Buffer swept_noise(Rng& rng, double seconds, const Curve& freq, double q, const Curve& amp) {
    Buffer b(samples(seconds));
    Biquad bp;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / SAMPLE_RATE;
        // The filter is retuned once per 32 samples to save work, while the level follows its
        // curve at each sample.
        if (i % 32 == 0) bp.bandpass(freq(t), q);
        b[i] = float(bp.process(rng.white()) * amp(t));
    }
    return b;
}

Buffer rumble(Rng& rng, double seconds, double cutoff, const Curve& amp, bool brown) {
    Buffer b(samples(seconds));
    Biquad lp1, lp2;
    lp1.lowpass(cutoff);
    lp2.lowpass(cutoff);
    BrownNoise bn;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / SAMPLE_RATE;
        float x = brown ? bn.next(rng) : rng.white();
        b[i] = float(lp2.process(lp1.process(x)) * amp(t));
    }
    return b;
}

static double _wave(Wave w, double phase) {
    // Keeps the fractional part, so the growing phase maps to one cycle in 0..1.
    double p = phase - std::floor(phase);
    switch (w) {
        case Wave::SINE: return std::sin(2.0 * PI * p);
        case Wave::TRIANGLE: return 1.0 - 4.0 * std::fabs(p - 0.5);
        case Wave::SQUARE: return p < 0.5 ? 1.0 : -1.0;
        case Wave::SAW: return 2.0 * p - 1.0;
    }
    return 0.0;
}

Buffer tone(double seconds, const Curve& freq, const Curve& amp, Wave wave) {
    Buffer b(samples(seconds));
    double phase = 0.0;
    OnePole smooth;
    // The other waves have corners or jumps, so a lower cutoff softens their harsh upper
    // harmonics; the sine has none to remove.
    smooth.set_cutoff(wave == Wave::SINE ? 20000.0 : 6000.0);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / SAMPLE_RATE;
        phase += freq(t) / SAMPLE_RATE;
        b[i] = smooth.process(float(_wave(wave, phase) * amp(t)));
    }
    return b;
}

Buffer fm_tone(double seconds, const Curve& freq, double ratio, const Curve& index, const Curve& amp) {
    Buffer b(samples(seconds));
    double pc = 0.0, pm = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / SAMPLE_RATE;
        double f = freq(t);
        pm += 2.0 * PI * f * ratio / SAMPLE_RATE;
        pc += 2.0 * PI * f / SAMPLE_RATE;
        b[i] = float(std::sin(pc + index(t) * std::sin(pm)) * amp(t));
    }
    return b;
}

void make_far(Buffer& b, double cutoff, double wet, double tail, uint64_t seed) {
    // Silence is appended before filtering so that the reverb has room to ring out after the
    // source ends.
    b.resize(b.size() + samples(tail), 0.0f);
    Biquad lp1, lp2;
    lp1.lowpass(cutoff);
    lp2.lowpass(cutoff * 1.3);
    Reverb rev(0.85, 0.6, seed);
    for (float& x : b) {
        float dry = lp2.process(lp1.process(x));
        float l, r;
        rev.process(dry, l, r);
        x = float(dry * (1.0 - wet) + (l + r) * 0.5f * wet * 3.0);
    }
}

Buffer crackle(Rng& rng, double seconds, double rate, double decay, double freq, const Curve& density) {
    Buffer out(samples(seconds), 0.0f);
    double t = 0.0;
    while (true) {
        // Draws exponentially distributed gaps, which makes the pops irregular: at a rate of 10, a
        // draw of 0.5 gives a gap of about 0.069 s.
        t += -std::log(1.0 - rng.randf()) / rate;
        if (t >= seconds) break;
        // Thins the pops by chance: a density of 0.25 keeps about a quarter of them, and 0 or less
        // drops nearly all.
        if (rng.randf() > density(t)) continue;
        double pop_decay = decay * rng.range(0.5, 1.5);
        double pop_freq = freq * rng.range(0.6, 1.6);
        Buffer pop = noise_burst(rng, decay * 5.0, pop_decay, pop_freq);
        mix_into(out, pop, long(samples(t)), rng.range(0.2, 1.0));
    }
    Biquad hp;
    hp.highpass(freq * 0.3);
    for (float& x : out) x = hp.process(x);
    return out;
}

}  // namespace sfxgen
