// The composer of the two music loops. A seeded walk through a small set of chord progressions
// on a fixed beat grid: a soft pad holds each chord, a plucked string picks arpeggios, a round
// bass marks the roots and (menu only) a bell line answers every other phrase. Notes that ring
// past the end wrap to the start and the reverb runs in its steady state, so the track loops.
#include <algorithm>
#include <array>

#include "tools/sfxgen/recipes.h"
#include "tools/sfxgen/synth.h"

namespace sfxgen {

namespace {

double _midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Karplus-Strong plucked string.
Buffer _pluck(Rng& rng, double freq, double seconds, double brightness) {
    Buffer out(samples(seconds), 0.0f);
    size_t period = std::max<size_t>(2, size_t(SAMPLE_RATE / freq + 0.5));
    std::vector<float> line(period);
    Biquad lp1, lp2;
    lp1.lowpass(brightness);
    lp2.lowpass(brightness);
    for (float& x : line) x = lp2.process(lp1.process(rng.white()));
    size_t pos = 0;
    float prev = 0.0f;
    for (size_t i = 0; i < out.size(); ++i) {
        float cur = line[pos];
        float next = 0.498f * (cur + prev);
        prev = cur;
        line[pos] = next;
        pos = (pos + 1) % period;
        out[i] = cur;
    }
    fade(out, 0.0, std::min(0.05, seconds * 0.5));
    return out;
}

// A warm pad voice: three detuned saws, low-passed, with a slow swell.
Buffer _pad(double freq, double seconds, double cutoff) {
    Buffer out(samples(seconds), 0.0f);
    for (double detune : {-0.006, 0.0, 0.0071}) {
        Buffer v = tone(seconds, constant(freq * (1.0 + detune)),
                        [=](double t) { return env_adsr(t, seconds * 0.3, seconds * 0.2, 0.8, seconds * 0.2, seconds * 0.3); },
                        Wave::SAW);
        mix_into(out, v, 0, 0.33);
    }
    Biquad lp1, lp2;
    lp1.lowpass(cutoff);
    lp2.lowpass(cutoff);
    for (float& x : out) x = lp2.process(lp1.process(x));
    return out;
}

Buffer _bass(double freq, double seconds) {
    Buffer b = tone(seconds, constant(freq), [=](double t) { return env_ad(t, 0.01, seconds * 0.35); });
    Buffer o = tone(seconds, constant(freq * 2.0), [=](double t) { return 0.25 * env_ad(t, 0.01, seconds * 0.15); }, Wave::TRIANGLE);
    mix_into(b, o, 0, 1.0);
    return b;
}

Buffer _bell(double freq, double seconds) {
    return fm_tone(seconds, constant(freq), 3.5, [=](double t) { return 1.2 * std::exp(-t / 0.4); },
                   [=](double t) { return env_ad(t, 0.003, seconds * 0.3); });
}

struct Style {
    double bpm;
    int root;                    // MIDI note of the key's tonic
    bool minor;
    double pad_cutoff;
    double pluck_density;        // chance of a pluck on each eighth
    bool bells;
};

struct Stereo {
    Buffer l, r;
    void add(const Buffer& b, long at, double gain, double pan) {   // pan -1..1
        double gl = gain * std::sqrt(0.5 * (1.0 - pan)), gr = gain * std::sqrt(0.5 * (1.0 + pan));
        mix_wrapped(l, b, at, gl);
        mix_wrapped(r, b, at, gr);
    }
};

Sound _compose(Rng& rng, double seconds, const Style& st) {
    // Scale degrees (semitones) of the chords, written as roots on the scale.
    static const std::array<int, 7> MAJOR = {0, 2, 4, 5, 7, 9, 11};
    static const std::array<int, 7> MINOR = {0, 2, 3, 5, 7, 8, 10};
    static const std::vector<std::array<int, 4>> PROGRESSIONS = {
        {0, 5, 3, 4}, {0, 3, 5, 4}, {5, 3, 0, 4}, {0, 4, 5, 3}, {3, 0, 4, 5},
    };
    const auto& scale_deg = st.minor ? MINOR : MAJOR;
    auto degree_note = [&](int degree, int octave) {
        int d = ((degree % 7) + 7) % 7;
        return st.root + scale_deg[size_t(d)] + 12 * (octave + (degree >= 7 ? 1 : 0));
    };

    const size_t beat = size_t(60.0 / st.bpm * SAMPLE_RATE + 0.5);
    const size_t bar = beat * 4;
    int bars = std::max(4, int(std::round(seconds * SAMPLE_RATE / double(bar) / 4.0)) * 4);
    const size_t total = bar * size_t(bars);
    Stereo mix{Buffer(total, 0.0f), Buffer(total, 0.0f)};
    const double bar_s = double(bar) / SAMPLE_RATE, beat_s = double(beat) / SAMPLE_RATE;

    int phrase = 0;
    std::array<int, 4> prog = PROGRESSIONS[0];
    for (int b = 0; b < bars; ++b) {
        if (b % 4 == 0) {
            // A new phrase: every other phrase repeats the first progression, so the piece returns home.
            prog = phrase % 2 == 0 ? PROGRESSIONS[0] : PROGRESSIONS[size_t(rng.randi_range(1, int(PROGRESSIONS.size()) - 1))];
            ++phrase;
        }
        int chord = prog[size_t(b % 4)];
        long at = long(bar * size_t(b));
        std::array<int, 3> tones = {degree_note(chord, 0), degree_note(chord + 2, 0), degree_note(chord + 4, 0)};
        // Pad: the triad across the bar, ringing a little into the next.
        for (int k = 0; k < 3; ++k)
            mix.add(_pad(_midi_hz(tones[size_t(k)] - 12), bar_s * 1.3, st.pad_cutoff), at, 0.16, (k - 1) * 0.5);
        // Bass on beats 1 and 3.
        mix.add(_bass(_midi_hz(tones[0] - 24), beat_s * 1.8), at, 0.45, 0.0);
        mix.add(_bass(_midi_hz(tones[0] - 24), beat_s * 1.8), at + long(beat * 2), 0.3, 0.0);
        // Plucked arpeggio on eighths.
        for (int e = 0; e < 8; ++e) {
            if (rng.randf() > st.pluck_density) continue;
            int t = tones[size_t(rng.randi_range(0, 2))];
            if (rng.randf() < 0.35) t += 12;
            Buffer p = _pluck(rng, _midi_hz(t), beat_s * 2.5, 3000.0);
            mix.add(p, at + long(beat / 2 * size_t(e)), e == 0 ? 0.32 : 0.22, rng.range(-0.6, 0.6));
        }
        // Bells: a short answer in the second half of odd phrases.
        if (st.bells && phrase % 2 == 0 && b % 4 >= 2) {
            for (int q = 0; q < 3; ++q) {
                if (rng.randf() < 0.35) continue;
                int t = degree_note(chord + 2 * rng.randi_range(0, 3), 1);
                mix.add(_bell(_midi_hz(t), beat_s * 3.0), at + long(beat * size_t(q + 1)), 0.1, rng.range(-0.4, 0.4));
            }
        }
    }

    Reverb rev(0.8, 0.5, rng.next_u32());
    Biquad hl, hr;
    hl.highpass(35.0);
    hr.highpass(35.0);
    auto ch = render_periodic(total, 2, [&](size_t i, float* out) {
        float wl, wr;
        rev.process(0.5f * (mix.l[i] + mix.r[i]), wl, wr);
        out[0] = hl.process(mix.l[i] + 0.9f * wl);
        out[1] = hr.process(mix.r[i] + 0.9f * wr);
    });
    return Sound{ch, -3.0};
}

Sound music_calm(Rng& rng, double s, int) {
    return _compose(rng, s, Style{68.0, 62, false, 1400.0, 0.45, false});
}

Sound music_menu(Rng& rng, double s, int) {
    return _compose(rng, s, Style{76.0, 57, true, 1100.0, 0.55, true});
}

}  // namespace

const std::vector<RecipeEntry>& music_recipes() {
    static const std::vector<RecipeEntry> LIST = {
        {"music_menu", music_menu},
        {"music_calm", music_calm},
    };
    return LIST;
}

}  // namespace sfxgen
