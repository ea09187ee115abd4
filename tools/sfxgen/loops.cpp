// Loop recipes: the ambience beds (stereo) and the positional emitters (mono). Every loop is built
// from sources that repeat with the loop's period (periodic noise tables, periodic control
// curves, events wrapped around the end) and rendered through render_periodic, so it has no seam.
#include <algorithm>

#include "tools/sfxgen/recipes.h"
#include "tools/sfxgen/synth.h"

namespace sfxgen {

namespace {

// Whole-number cycles per loop keep periodic tones seamless.
double _cycles_rate(double freq, double seconds) { return std::max(1.0, std::round(freq * seconds)) / seconds; }

// Random events (drops, pops, bubbles) scattered over one period and wrapped at its end.
template <class Make>
Buffer _events(Rng& rng, size_t period, double per_second, Make make) {
    // The number of events is fixed by the rate and only their places are random: 14 per second
    // over 10 s gives n = 140. An event that starts near the end carries on from the start of the
    // buffer, so its tail is not cut at the loop point. The position is drawn before make takes
    // its own values from the same generator, so changing that order changes what a given seed
    // sounds like.
    Buffer out(period, 0.0f);
    double seconds = double(period) / SAMPLE_RATE;
    int n = int(per_second * seconds);
    for (int k = 0; k < n; ++k) {
        double at = rng.range(0.0, seconds);
        mix_wrapped(out, make(rng), long(samples(at)), 1.0);
    }
    return out;
}


// A maker of noise-burst events (pops, taps, crackles) with random decay, brightness and level.
auto _bursts(double seconds, double decay_lo, double decay_hi, double freq_lo, double freq_hi, double gain_lo,
             double gain_hi) {
    // Captures by copy, because the maker is called after _bursts has returned and its parameters
    // are gone.
    return [=](Rng& r) {
        double decay = r.range(decay_lo, decay_hi);
        double freq = r.range(freq_lo, freq_hi);
        Buffer b = noise_burst(r, seconds, decay, freq);
        scale(b, r.range(gain_lo, gain_hi));
        return b;
    };
}

// Shared by the rain and the fire: 10 ms bursts whose levels span a factor of ten, so some stand
// out from the patter.
const auto _drop = _bursts(0.01, 0.0008, 0.002, 3000.0, 9000.0, 0.1, 1.0);

Buffer _bubble(Rng& rng) {
    Buffer b = random_bubble(rng, 250.0, 1100.0, 0.01, 0.035, 3.0, 12.0);
    scale(b, rng.range(0.2, 1.0));
    return b;
}

// Rain: a pink hiss bed between 400 Hz and 8 kHz with a slow level drift, and the patter of
// drops; the storm adds a gusting low roar.
Sound _rain(Rng& rng, double seconds, double heavy) {
    size_t n = samples(seconds);
    Buffer wl = periodic_white(rng, n), wr = periodic_white(rng, n);
    // Each side gets its own drops, which makes the patter wide. The rate scales with heavy: 350
    // per second at 1.0 and 630 at 1.8.
    Buffer drops_l = _events(rng, n, 350.0 * heavy, _drop), drops_r = _events(rng, n, 350.0 * heavy, _drop);
    PeriodicCurve swell(rng, n, int(seconds / 3.0), 0.75, 1.0);
    PeriodicCurve gust(rng, n, int(seconds / 4.0), 0.0, 1.0);
    PinkNoise pl, pr;
    // A filter carries state from sample to sample, so each side and each layer needs its own; a
    // shared one would mix the signals.
    Biquad hl, hr, ll, lr, dl, dr, rl, rr;
    hl.highpass(400.0);
    hr.highpass(400.0);
    ll.lowpass(8000.0);
    lr.lowpass(8000.0);
    dl.lowpass(7000.0);
    dr.lowpass(7000.0);
    rl.lowpass(180.0);
    rr.lowpass(180.0);
    auto ch = render_periodic(n, 2, [&](size_t i, float* out) {
        float lv = float(swell.at(i));
        // The roar is switched on by heavy rather than scaled with it: 1.0 gives 0, while 1.8
        // passes the 1.2 threshold and gives 0.35 to 1.0 along the gust curve.
        float storm = float(heavy > 1.2 ? 0.35 + 0.65 * gust.at(i) : 0.0);
        float bed_l = ll.process(hl.process(pl.next_from(wl[i])));
        float bed_r = lr.process(hr.process(pr.next_from(wr[i])));
        // The roar borrows the other side's noise, read a third of a loop ahead, so it does not
        // follow the bed on its own side. The modulo keeps the read periodic: with n = 441000, i =
        // 300000 reads index 6000.
        out[0] = lv * (bed_l + 0.6f * dl.process(drops_l[i])) + storm * 2.0f * rl.process(wr[(i + n / 3) % n]);
        out[1] = lv * (bed_r + 0.6f * dr.process(drops_r[i])) + storm * 2.0f * rr.process(wl[(i + n / 3) % n]);
    });
    return Sound{ch, -3.0};
}

Sound amb_rain(Rng& rng, double s, int) { return _rain(rng, s, 1.0); }
Sound amb_storm(Rng& rng, double s, int) { return _rain(rng, s, 1.8); }

// Wind: noise through a resonant band whose centre and level follow gust curves; the storm wind
// adds a howl (a narrower, higher band) and more bottom.
Sound _wind(Rng& rng, double seconds, bool storm) {
    size_t n = samples(seconds);
    Buffer wl = periodic_white(rng, n), wr = periodic_white(rng, n);
    // One curve point per 1.5 s in a storm and per 2.5 s otherwise, so 30 s has 20 or 12 points
    // and the storm gusts change faster.
    int points = int(seconds / (storm ? 1.5 : 2.5));
    PeriodicCurve level(rng, n, points, storm ? 0.45 : 0.25, 1.0);
    PeriodicCurve centre_l(rng, n, points, storm ? 350.0 : 250.0, storm ? 1100.0 : 700.0);
    PeriodicCurve centre_r(rng, n, points, storm ? 350.0 : 250.0, storm ? 1100.0 : 700.0);
    PeriodicCurve howl(rng, n, points, 600.0, 1400.0);
    PinkNoise pl, pr;
    Biquad bl, br, hl, hr, ll, lr, tl, tr;
    ll.lowpass(storm ? 220.0 : 160.0);
    lr.lowpass(storm ? 220.0 : 160.0);
    tl.lowpass(2200.0);
    tr.lowpass(2200.0);
    auto ch = render_periodic(n, 2, [&](size_t i, float* out) {
        // These four band filters get their settings only here. Retuning on every 32nd sample,
        // about 0.7 ms apart at 44100 Hz, follows the slow curves closely without working out new
        // coefficients for each sample.
        if (i % 32 == 0) {
            bl.bandpass(centre_l.at(i), storm ? 1.2 : 1.6);
            br.bandpass(centre_r.at(i), storm ? 1.2 : 1.6);
            hl.bandpass(howl.at(i), 8.0);
            // The right howl sits 5% higher, for example 1050 Hz against 1000 Hz, so the two sides
            // do not whistle in unison.
            hr.bandpass(howl.at(i) * 1.05, 8.0);
        }
        float lv = float(level.at(i));
        // Squaring the level makes the howl come out mainly in strong gusts: level 1.0 gives 0.5,
        // but 0.45 gives only about 0.1.
        float howl_amt = storm ? 0.5f * lv * lv : 0.0f;
        float sl = pl.next_from(wl[i]) * 3.0f, sr = pr.next_from(wr[i]) * 3.0f;
        // The bottom layer reads the noise half a loop away from the band layer, so the two do not
        // move together. The howl is added outside lv because howl_amt already contains the level.
        out[0] = tl.process(lv * (bl.process(sl) + 0.9f * ll.process(wl[(i + n / 2) % n])) + howl_amt * hl.process(sl));
        out[1] = tr.process(lv * (br.process(sr) + 0.9f * lr.process(wr[(i + n / 2) % n])) + howl_amt * hr.process(sr));
    });
    return Sound{ch, -3.0};
}

Sound amb_wind(Rng& rng, double s, int) { return _wind(rng, s, false); }
Sound amb_wind_storm(Rng& rng, double s, int) { return _wind(rng, s, true); }

// Water lapping at walls: low noise swelling with each small wave, and gurgles.
Sound amb_water(Rng& rng, double s, int) {
    size_t n = samples(s);
    Buffer wl = periodic_white(rng, n), wr = periodic_white(rng, n);
    // Separate curves for left and right let the waves reach each side at different times. One
    // point per 1.1 s gives 21 points for a 24 s loop.
    PeriodicCurve waves_l(rng, n, int(s / 1.1), 0.15, 1.0), waves_r(rng, n, int(s / 1.1), 0.15, 1.0);
    Buffer gl = _events(rng, n, 5.0, _bubble), gr = _events(rng, n, 5.0, _bubble);
    Biquad al, ar, bl, br;
    al.lowpass(420.0, 0.9);
    ar.lowpass(420.0, 0.9);
    bl.bandpass(1100.0, 1.0);
    br.bandpass(1100.0, 1.0);
    auto ch = render_periodic(n, 2, [&](size_t i, float* out) {
        float a = float(waves_l.at(i)), b = float(waves_r.at(i));
        // The brighter band is multiplied by the wave level twice, so it fades faster than the low
        // noise: at a = 0.5 the low part has gain 1.25 and the band 0.05. Gurgles stay outside the
        // swell and are heard between waves too.
        out[0] = a * (2.5f * al.process(wl[i]) + 0.2f * a * bl.process(wl[(i + n / 2) % n])) + 0.3f * gl[i];
        out[1] = b * (2.5f * ar.process(wr[i]) + 0.2f * b * br.process(wr[(i + n / 2) % n])) + 0.3f * gr[i];
    });
    return Sound{ch, -3.0};
}

// Under water: a dark pressure rumble, a faint hum and muffled bubbles.
Sound amb_under(Rng& rng, double s, int) {
    size_t n = samples(s);
    Buffer wl = periodic_white(rng, n), wr = periodic_white(rng, n);
    Buffer bubbles = _events(rng, n, 3.0, _bubble);
    PeriodicCurve swell(rng, n, int(s / 3.0), 0.6, 1.0);
    Biquad l1, l2, r1, r2, bb;
    // Two low-passes in series on each side give a steeper cut above 250 Hz than one would.
    l1.lowpass(250.0);
    l2.lowpass(250.0);
    r1.lowpass(250.0);
    r2.lowpass(250.0);
    bb.lowpass(700.0);
    const double hum = std::round(60.0 * s) / s;   // whole cycles per loop
    auto ch = render_periodic(n, 2, [&](size_t i, float* out) {
        float sw = float(swell.at(i));
        float h = float(0.04 * std::sin(2.0 * PI * hum * double(i) / SAMPLE_RATE));
        // Filtered once per sample and used on both sides. Calling bb.process for each output
        // would advance its state twice per sample.
        float bub = 0.25f * bb.process(bubbles[i]);
        out[0] = sw * 6.0f * l2.process(l1.process(wl[i])) + h + bub;
        out[1] = sw * 6.0f * r2.process(r1.process(wr[i])) + h + bub;
    });
    return Sound{ch, -4.0};
}

// Built from bubbles alone, with no noise bed; 28 per second on each side, scattered
// independently, keep the texture dense and wide.
Sound bubbles_loop(Rng& rng, double s, int) {
    size_t n = samples(s);
    Buffer l = _events(rng, n, 28.0, _bubble), r = _events(rng, n, 28.0, _bubble);
    Biquad fl, fr;
    fl.lowpass(1800.0);
    fr.lowpass(1800.0);
    auto ch = render_periodic(n, 2, [&](size_t i, float* out) {
        out[0] = fl.process(l[i]);
        out[1] = fr.process(r[i]);
    });
    return Sound{ch, -4.0};
}

// Radio static: band-limited hiss with flutter, crackle and now and then a tuning whistle.
Sound radio_static(Rng& rng, double s, int) {
    size_t n = samples(s);
    Buffer w = periodic_white(rng, n);
    // Equal bounds pin the decay and the brightness, so the pops differ in level and in their
    // noise.
    Buffer pops = _events(rng, n, 12.0, _bursts(0.006, 0.001, 0.001, 6000.0, 6000.0, 0.5, 2.0));
    PeriodicCurve flutter(rng, n, int(s * 3.0), 0.5, 1.0);
    PeriodicCurve whistle(rng, n, int(s / 2.0), -1.0, 1.0);
    Biquad hp, lp;
    hp.highpass(500.0);
    lp.lowpass(3800.0);
    const double carrier = _cycles_rate(1100.0, s);
    // The rounding can move a slow rate noticeably: for 7 s, 3.5 cycles become 4, or about 0.57
    // Hz. Below one cycle the helper still gives one, so the drift never stops.
    const double drift = _cycles_rate(0.5, s);
    auto ch = render_periodic(n, 2, [&](size_t i, float* out) {
        double t = double(i) / SAMPLE_RATE;
        // Only the top of the curve's -1 to 1 range is heard: 0.6 and below give 0, 0.8 gives 0.5
        // and 1.0 gives 1. That makes the whistle an occasional event.
        double wv = std::max(0.0, whistle.at(i) - 0.6) * 2.5;
        // The sine term bends the pitch by up to 300 * drift: with drift at 0.5 Hz the whistle
        // glides 150 Hz either side of the carrier, roughly 950 to 1250 Hz. Both terms finish
        // whole cycles in a loop, so the phase meets itself at the end.
        double phase = 2.0 * PI * carrier * t + 300.0 * std::sin(2.0 * PI * drift * t);
        // Flutter acts on the hiss alone; the pops join after it but still pass through the radio
        // band.
        float x = lp.process(hp.process(w[i] * float(flutter.at(i)) + pops[i]));
        float v = x + float(0.12 * wv * std::sin(phase));
        out[0] = v;
        out[1] = v;
    });
    return Sound{ch, -4.0};
}

// ---- emitters (mono) ----------------------------------------------------------------------

Sound amb_fire(Rng& rng, double s, int) {
    size_t n = samples(s);
    Buffer w = periodic_white(rng, n);
    // Two layers of crackle: sparse, longer pops here and a denser, quieter layer of 10 ms drops
    // below.
    Buffer pops = _events(rng, n, 14.0, _bursts(0.02, 0.001, 0.004, 1500.0, 5000.0, 0.3, 1.4));
    Buffer hiss_pops = _events(rng, n, 60.0, _drop);
    PeriodicCurve flicker(rng, n, int(s * 2.0), 0.5, 1.0);
    Biquad roar1, roar2, hiss;
    roar1.lowpass(260.0);
    roar2.lowpass(260.0);
    hiss.bandpass(3000.0, 0.7);
    auto ch = render_periodic(n, 1, [&](size_t i, float* out) {
        float f = float(flicker.at(i));
        // Flicker moves only the roar, which two low-passes keep dark. The hiss reads the same
        // noise half a loop away, and the pops are added unfiltered to keep their sharp attack.
        out[0] = f * 5.0f * roar2.process(roar1.process(w[i])) + 0.06f * hiss.process(w[(i + n / 2) % n]) + pops[i] +
                 0.3f * hiss_pops[i];
    });
    return Sound{ch, -2.0};
}

Sound drain_pour(Rng& rng, double s, int) {
    size_t n = samples(s);
    Buffer w = periodic_white(rng, n);
    Buffer gurgles = _events(rng, n, 18.0, _bubble);
    PeriodicCurve turb(rng, n, int(s * 4.0), 0.6, 1.0);
    PeriodicCurve centre(rng, n, int(s * 3.0), 900.0, 1600.0);
    Biquad bp, lp;
    lp.lowpass(500.0);
    auto ch = render_periodic(n, 1, [&](size_t i, float* out) {
        // The moving centre gives the stream its changing colour; bp has no other setting, so this
        // step cannot be dropped.
        if (i % 32 == 0) bp.bandpass(centre.at(i), 1.2);
        // The turbulence curve scales the band and the low body together, while the gurgles keep
        // their own levels.
        out[0] = float(turb.at(i)) * (bp.process(w[i]) + 1.5f * lp.process(w[(i + n / 2) % n])) + 0.4f * gurgles[i];
    });
    return Sound{ch, -2.0};
}

Sound tarp_rain(Rng& rng, double s, int) {
    size_t n = samples(s);
    Buffer w = periodic_white(rng, n);
    Buffer taps = _events(rng, n, 160.0, _bursts(0.03, 0.002, 0.006, 900.0, 2200.0, 0.2, 1.0));
    Biquad body, hiss;
    body.bandpass(520.0, 1.5);
    hiss.highpass(2000.0);
    auto ch = render_periodic(n, 1, [&](size_t i, float* out) {
        // The taps are used twice: through the 520 Hz band for the ring of the sheet, and dry at a
        // lower gain for the attack of each drop.
        out[0] = body.process(taps[i]) * 2.5f + 0.4f * taps[i] + 0.08f * hiss.process(w[i]);
    });
    return Sound{ch, -2.0};
}

Sound heli_loop(Rng& rng, double s, int) {
    size_t n = samples(s);
    Buffer w = periodic_white(rng, n);
    const double blade = _cycles_rate(19.0, s);     // blade passes per second
    const double whine = _cycles_rate(1150.0, s);
    const double engine = _cycles_rate(76.0, s);
    Biquad chop_bp, chop_lp, body_lp;
    chop_bp.bandpass(300.0, 0.9);
    chop_lp.lowpass(1500.0);
    body_lp.lowpass(140.0);
    auto ch = render_periodic(n, 1, [&](size_t i, float* out) {
        double t = double(i) / SAMPLE_RATE;
        // Position within the current blade pass, from 0 up to 1. The decay below is therefore a
        // fraction of a pass, not a time: the pulse is down to 37% at p = 0.09 and below 1% at p =
        // 0.5.
        double p = std::fmod(t * blade, 1.0);
        double pulse = std::exp(-p / 0.09);                 // each blade's slap
        // The pulse jumps back to 1 at each pass, and the low-pass after it softens that edge.
        float slap = chop_lp.process(float(pulse) * chop_bp.process(w[i]) * 3.0f);
        // Exactly three cycles per pass, about 57 Hz, so each thud starts at the same phase and
        // the tone still fits the loop.
        float thud = float(pulse * std::sin(2.0 * PI * blade * 3.0 * t)) * 0.35f;
        float eng = body_lp.process(w[(i + n / 2) % n]) * 2.0f + float(0.08 * std::sin(2.0 * PI * engine * t));
        float wh = float(0.035 * std::sin(2.0 * PI * whine * t) + 0.015 * std::sin(2.0 * PI * whine * 2.0 * t));
        out[0] = slap + thud + eng + wh;
    });
    return Sound{ch, -2.0};
}

Sound generator_loop(Rng& rng, double s, int) {
    size_t n = samples(s);
    Buffer w = periodic_white(rng, n);
    const double firing = _cycles_rate(25.0, s);
    const double hum = _cycles_rate(50.0, s);
    Biquad exhaust, rattle;
    exhaust.lowpass(300.0, 1.2);
    rattle.bandpass(2400.0, 2.0);
    auto ch = render_periodic(n, 1, [&](size_t i, float* out) {
        double t = double(i) / SAMPLE_RATE;
        double p = std::fmod(t * firing, 1.0);
        double pulse = std::exp(-p / 0.12);
        // The constant 0.6 gives each firing the same thump and the noise part makes the strokes
        // differ. Here the pulse goes in before the filter, which rounds it; the rattle below is
        // filtered first and then gated, so its attack stays sharp.
        float bang = exhaust.process(float(pulse) * (0.6f + 0.4f * w[i]));
        float rat = rattle.process(w[(i + n / 3) % n]) * float(0.15 * pulse);
        float hm = float(0.05 * std::sin(2.0 * PI * hum * t) + 0.03 * std::sin(2.0 * PI * hum * 3.0 * t));
        out[0] = 2.0f * bang + rat + hm;
    });
    return Sound{ch, -2.0};
}

Sound wire_buzz(Rng& rng, double s, int) {
    size_t n = samples(s);
    const double mains = _cycles_rate(50.0, s);
    Buffer arcs = _events(rng, n, 6.0, [](Rng& r) {
        // The arc's envelope falls to 37% after 30 ms and to about 7% by the end of its 80 ms.
        Buffer b = crackle(r, 0.08, 500.0, 0.0005, 5000.0, [](double t) { return std::exp(-t / 0.03); });
        scale(b, r.range(0.3, 1.0));
        return b;
    });
    PeriodicCurve swell(rng, n, int(s * 1.5), 0.7, 1.0);
    Biquad tone_bp;
    tone_bp.bandpass(600.0, 0.9);
    auto ch = render_periodic(n, 1, [&](size_t i, float* out) {
        double t = double(i) / SAMPLE_RATE;
        double buzz = 0.0;
        // Harmonics k = 1 to 12 of twice the mains rate, weighted 1/k, give a saw-like buzz from
        // about 100 to 1200 Hz. As whole multiples of a rounded rate they all close at the loop
        // point.
        for (int k = 1; k <= 12; ++k) buzz += std::sin(2.0 * PI * mains * 2.0 * k * t) / k;   // 100 Hz family
        // The swell shapes the steady buzz only; the arcs come on top at full level.
        out[0] = float(swell.at(i)) * tone_bp.process(float(buzz)) + arcs[i];
    });
    return Sound{ch, -2.0};
}

}  // namespace

const std::vector<RecipeEntry>& loop_recipes() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<RecipeEntry> LIST = {
        {"amb_rain", amb_rain}, {"amb_storm", amb_storm}, {"amb_wind", amb_wind},
        {"amb_wind_storm", amb_wind_storm}, {"amb_water", amb_water}, {"amb_under", amb_under},
        {"bubbles_loop", bubbles_loop}, {"radio_static", radio_static}, {"amb_fire", amb_fire},
        {"drain_pour", drain_pour}, {"tarp_rain", tarp_rain}, {"heli_loop", heli_loop},
        {"generator_loop", generator_loop}, {"wire_buzz", wire_buzz},
    };
    return LIST;
}

}  // namespace sfxgen
