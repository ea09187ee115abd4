// One-shot recipes: water, the survivor, work, danger, the town and the interface.
#include <algorithm>

#include "tools/sfxgen/recipes.h"
#include "tools/sfxgen/synth.h"

namespace sfxgen {

namespace {

// Gives a recipe an all-zero canvas of the full length, so events can be mixed in at random
// offsets and in any order.
Buffer _silence(double seconds) { return Buffer(samples(seconds), 0.0f); }

// Filters in place with a filter created for this one call, so no state carries over from another
// buffer. Samples must go through first to last, since each output depends on the ones before it.
void _highpass(Buffer& b, double freq) {
    Biquad hp;
    hp.highpass(freq);
    for (float& x : b) x = hp.process(x);
}

void _lowpass(Buffer& b, double freq) {
    Biquad lp;
    lp.lowpass(freq);
    for (float& x : b) x = lp.process(x);
}

// A low body thump: a sine dropping in pitch plus low noise.
Buffer _thump(Rng& rng, double seconds, double f_hi, double f_lo, double decay) {
    // The pitch glide lasts twice the decay and the noise decays in 0.6 of it, so the noise gives
    // the impact and the sine carries the tail. With decay 0.12 the glide takes 0.24 s and the
    // noise decay is 0.072 s.
    Buffer out = tone(seconds, glide(f_hi, f_lo, decay * 2.0), [=](double t) { return env_ad(t, 0.002, decay); });
    Buffer body = rumble(rng, seconds, 400.0, [=](double t) { return env_ad(t, 0.001, decay * 0.6); }, false);
    mix_into(out, body, 0, 0.8);
    return out;
}

// ---- water -------------------------------------------------------------------------------

Sound splash_big(Rng& rng, double s, int) { return mono(splash(rng, s, rng.range(0.9, 1.2))); }
Sound splash_small(Rng& rng, double s, int) { return mono(splash(rng, s, rng.range(0.3, 0.5))); }
Sound splash_jump(Rng& rng, double s, int) {
    Buffer b = splash(rng, s, 1.5);
    // The thump is a fixed 0.5 s whatever length is asked for, and only its noise part draws from
    // rng, after the splash has taken its own draws.
    mix_into(b, _thump(rng, 0.5, 90.0, 45.0, 0.12), 0, 0.8);
    return mono(b);
}

// Three layers enter one after another: the low slap at once, the wash after 10 ms and the drops
// after 50 ms. The low-pass comes last so that it dulls all three together.
Sound wave_slap(Rng& rng, double s, int) {
    Buffer b = rumble(rng, s, 350.0, [](double t) { return env_ad(t, 0.01, 0.07); }, false);
    Buffer wash = swept_noise(rng, s, glide(2200.0, 450.0, s), 0.9,
                              [=](double t) { return env_ad(t, 0.04, s * 0.3); });
    mix_into(b, wash, samples(0.01), 0.8);
    Buffer drops = splash(rng, s, 0.3);
    mix_into(b, drops, samples(0.05), 0.35);
    _lowpass(b, 3500.0);
    return mono(b);
}

Sound bubble(Rng& rng, double s, int) {
    Buffer b = _silence(s);
    int n = rng.randi_range(3, 7);
    for (int k = 0; k < n; ++k) {
        // Starts stay within the first 60% of the sound, which leaves room for the last bubble to
        // ring out. For s = 0.5 no bubble starts after 0.3 s.
        double at = rng.range(0.0, s * 0.6);
        Buffer one = random_bubble(rng, 300.0, 900.0, 0.015, 0.04, 3.0, 10.0);
        mix_into(b, one, long(samples(at)), rng.range(0.4, 1.0));
    }
    _lowpass(b, 2500.0);
    return mono(b, -4.0);
}

Sound drip(Rng& rng, double s, int) {
    Buffer b = _silence(s);
    Buffer tick = noise_burst(rng, 0.004, 0.0008, 8000.0);
    mix_into(b, tick, 0, 0.3);
    Buffer plink = random_bubble(rng, 1100.0, 2200.0, 0.012, 0.025, 15.0, 30.0);
    mix_into(b, plink, samples(0.002), 1.0);
    // Mixes the same plink buffer again instead of making a new one, so the echo has exactly the
    // pitch of the direct sound, 43 ms behind it.
    mix_into(b, plink, samples(0.045), 0.18);   // the echo off a near wall
    return mono(b, -4.0);
}

Sound paddle(Rng& rng, double s, int) {
    Buffer b = swept_noise(rng, s, glide(700.0, 1800.0, s * 0.5), 1.2,
                           [=](double t) { return env_ad(t, s * 0.25, s * 0.2); });
    Buffer drops = splash(rng, s * 0.8, 0.25);
    // The drops start at 20% of the length and last 80% of it, so they end together with the
    // stroke. Change the two factors as a pair.
    mix_into(b, drops, long(samples(s * 0.2)), 0.6);
    return mono(b, -3.0);
}

Sound surge(Rng& rng, double s, int) {
    // The envelope is a rise over the first 30% multiplied by a fall that begins at 60% and ends
    // at s. For s = 4 it is full at 1.2 s, starts to drop at 2.4 s and reaches zero at 4 s. It
    // relies on smoothstep01 staying at 0 and 1 outside its range.
    Buffer b = rumble(rng, s, 900.0, [=](double t) { return smoothstep01(t / (s * 0.3)) * (1.0 - smoothstep01((t - s * 0.6) / (s * 0.4))); }, true);
    // The centre frequency follows a half sine: 500 Hz at the start, 1400 Hz in the middle and 500
    // Hz again at the end.
    Buffer roar = swept_noise(rng, s, [=](double t) { return 500.0 + 900.0 * std::sin(PI * t / s); }, 0.6,
                              [=](double t) { return std::sin(PI * std::min(t / s, 1.0)); });
    mix_into(b, roar, 0, 0.5);
    Buffer sub = tone(s, constant(38.0), [=](double t) { return 0.5 * std::sin(PI * std::min(t / s, 1.0)); });
    mix_into(b, sub, 0, 1.0);
    return mono(b);
}

Sound drown(Rng& rng, double s, int) {
    Buffer b = _silence(s);
    int n = 26;
    for (int k = 0; k < n; ++k) {
        // k is the draw order, not the time order. The latest possible start shrinks as k grows,
        // from 0.85 s at k = 0 to about 0.6 s at k = 25, so bubbles crowd towards the beginning
        // and thin out at the end.
        double at = rng.range(0.0, s * 0.85) * (1.0 - 0.3 * k / n);
        Buffer one = random_bubble(rng, 180.0, 600.0, 0.02, 0.06, 2.0, 6.0);
        // The cast keeps k / n from being an integer division, which would give 0 for every k. The
        // last bubble gets about 0.42 of the gain it would have had as the first.
        mix_into(b, one, long(samples(at)), rng.range(0.3, 1.0) * (1.0 - double(k) / n * 0.6));
    }
    Buffer groan = tone(s, glide(180.0, 90.0, s), [=](double t) { return 0.25 * env_ad(t, 0.2, s * 0.4); }, Wave::TRIANGLE);
    mix_into(b, groan, 0, 1.0);
    _lowpass(b, 900.0);
    return mono(b);
}

Sound gasp(Rng& rng, double s, int variant) {
    // A sharp in-breath: breath noise through the formants of an open "ha", rising.
    double f1 = variant == 0 ? 800.0 : 650.0;
    // The lower formant climbs by 30%: from 800 to 1040 Hz for variant 0 and from 650 to 845 Hz
    // for any other variant. The two layers mixed in below are the same for all variants.
    Buffer b = swept_noise(rng, s, ramp(f1, f1 * 1.3, s), 2.0,
                           [=](double t) { return env_ad(t, s * 0.3, s * 0.18); });
    Buffer f2 = swept_noise(rng, s, ramp(1700.0, 2100.0, s), 3.0,
                            [=](double t) { return env_ad(t, s * 0.3, s * 0.18); });
    mix_into(b, f2, 0, 0.6);
    Buffer hiss = swept_noise(rng, s, constant(4200.0), 1.0, [=](double t) { return 0.3 * env_ad(t, s * 0.35, s * 0.1); });
    mix_into(b, hiss, 0, 1.0);
    return mono(b, -3.0);
}

// ---- the survivor and work ---------------------------------------------------------------

Sound step(Rng& rng, double s, int) {
    Buffer b = _thump(rng, s, rng.range(110.0, 150.0), 60.0, 0.025);
    Buffer scuff = swept_noise(rng, s, constant(rng.range(1500.0, 3000.0)), 1.0,
                               [](double t) { return env_ad(t, 0.004, 0.02); });
    // The scuff trails the thump by 4 ms, so the heel is heard before the sole drags.
    mix_into(b, scuff, samples(0.004), 0.4);
    return mono(b, -4.0);
}

Sound step_wet(Rng& rng, double s, int) {
    Buffer b = _thump(rng, s, 120.0, 60.0, 0.02);
    Buffer slosh = splash(rng, s, 0.2);
    mix_into(b, slosh, samples(0.01), 0.9);
    return mono(b, -4.0);
}

Sound cloth(Rng& rng, double s, int) {
    // Both ends are drawn in statements of their own. C++ leaves the evaluation order of function
    // arguments open, so two draws inside one call could swap and the same seed would give another
    // sound.
    double from = rng.range(1800.0, 2600.0);
    double to = rng.range(3000.0, 4500.0);
    // A half sine over the length, with a ripple of about 6.4 Hz (40 radians per second) that
    // moves the level between 0.4 and 1.0. Capping x at 1 keeps the half sine from turning
    // negative past the end.
    Buffer b = swept_noise(rng, s, ramp(from, to, s), 0.9,
                           [=](double t) { double x = t / s; return std::sin(PI * std::min(x, 1.0)) * (0.7 + 0.3 * std::sin(40.0 * t)); });
    _highpass(b, 700.0);
    return mono(b, -4.0);
}

Sound hammer(Rng& rng, double s, int) {
    Buffer b = metal_ping(rng, rng.range(1900.0, 2600.0), 0.12, s);
    Buffer body = wood_knock(rng, rng.range(170.0, 230.0), 0.09, s);
    // The wooden body is mixed louder than the metal ping. mono() only passes on a target peak, so
    // what counts in these gains is the balance between layers, not the absolute level.
    mix_into(b, body, 0, 1.3);
    return mono(b);
}

Sound wood_hit(Rng& rng, double s, int) {
    // Separate statements fix the order of the two draws, so the same seed keeps giving the same
    // knock.
    double freq = rng.range(220.0, 360.0);
    double decay = rng.range(0.08, 0.14);
    Buffer b = wood_knock(rng, freq, decay, s);
    return mono(b);
}

Sound chop(Rng& rng, double s, int) {
    Buffer b = wood_knock(rng, rng.range(150.0, 220.0), 0.1, s);
    Buffer crack = swept_noise(rng, s, constant(3200.0), 0.8, [](double t) { return env_ad(t, 0.001, 0.012); });
    mix_into(b, crack, 0, 0.8);
    // The splinters last 60% of the length and start 10 ms after the blow, so the crack at time
    // zero stands alone for a moment.
    Buffer splinter = crackle(rng, s * 0.6, 90.0, 0.002, 3000.0, [](double t) { return std::exp(-t / 0.08); });
    mix_into(b, splinter, samples(0.01), 0.5);
    return mono(b);
}

// Two pings start together with very different decays: the high clank is gone after a few
// hundredths of a second, and the low ring of 0.35 s is left.
Sound rung(Rng& rng, double s, int) {
    Buffer b = metal_ping(rng, rng.range(520.0, 760.0), 0.35, s);
    Buffer clank = metal_ping(rng, rng.range(1800.0, 2400.0), 0.05, s);
    mix_into(b, clank, 0, 0.4);
    return mono(b, -3.0);
}

Sound spark(Rng& rng, double s, int) {
    Buffer b = crackle(rng, s, 260.0, 0.0008, 5000.0, [=](double t) { return std::exp(-t / (s * 0.35)); });
    // The buzz fades with a time constant of 30 ms whatever s is, while the crackle above scales
    // with s. A longer spark therefore gets more crackle but not more buzz.
    Buffer buzz = tone(s * 0.5, constant(rng.range(180.0, 260.0)), [=](double t) { return 0.15 * std::exp(-t / 0.03); }, Wave::SAW);
    mix_into(b, buzz, 0, 1.0);
    return mono(b, -3.0);
}

Sound raft_creak(Rng& rng, double s, int) {
    // Stick-slip friction: a pulse train of wandering rate through wooden body resonances.
    Buffer pulses = _silence(s);
    // t is the time of the next pulse and rate the pulses per second, so the first gaps are
    // between about 14 and 29 ms.
    double t = 0.0, rate = rng.range(35.0, 70.0);
    while (t < s) {
        // A half sine over the whole length makes the creak swell and die away.
        double amp = std::sin(PI * t / s);
        // Pulses at the faint ends are skipped, the one at t = 0 among them, and a skipped pulse
        // takes no amplitude draw from rng. The index is capped because samples(t) may come out
        // equal to the buffer size when t is just below s.
        if (amp > 0.02) pulses[samples(t) < pulses.size() ? samples(t) : pulses.size() - 1] += float(amp * rng.range(0.6, 1.0));
        rate *= rng.range(0.97, 1.035);
        // The rate is a random walk by multiplication, so it needs bounds. Between 25 and 110 per
        // second the gap stays between 9 and 40 ms, which also guarantees that the loop moves on
        // to its end.
        rate = std::clamp(rate, 25.0, 110.0);
        t += 1.0 / rate;
    }
    // Elements of a braced list are evaluated left to right, so these draws have a fixed order,
    // unlike draws in function arguments.
    std::vector<Mode> modes = {{rng.range(380.0, 480.0), 0.05, 1.0}, {rng.range(820.0, 980.0), 0.04, 0.7},
                               {rng.range(1500.0, 1800.0), 0.03, 0.4}, {210.0, 0.06, 0.5}};
    return mono(modal_strike(modes, pulses, s));
}

Sound cans_rattle(Rng& rng, double s, int) {
    Buffer b = _silence(s);
    int hits = rng.randi_range(8, 14);
    for (int k = 0; k < hits; ++k) {
        // The power pulls the hits towards the start: a draw of 0.5 becomes about 0.41, so the hit
        // lands at 0.325 of s instead of 0.4. No hit starts later than 0.8 of s, and the 0.15 s
        // ping then ends in time if s is at least 0.75.
        double at = std::pow(rng.randf(), 1.3) * s * 0.8;
        double freq = rng.range(900.0, 2400.0);
        double decay = rng.range(0.03, 0.09);
        Buffer can = metal_ping(rng, freq, decay, 0.15);
        mix_into(b, can, long(samples(at)), rng.range(0.3, 1.0));
    }
    return mono(b);
}

Sound items(Rng& rng, double s, int) {
    Buffer b = _silence(s);
    for (int k = 0; k < 5; ++k) {
        double at = rng.range(0.0, s * 0.6);
        // Odd k gives wood and even k gives metal, so the five items are always three metal and
        // two wooden ones. Only the chosen branch draws from rng.
        Buffer thing = k % 2 ? wood_knock(rng, rng.range(300.0, 600.0), 0.05, 0.12)
                             : metal_ping(rng, rng.range(1200.0, 2600.0), 0.04, 0.12);
        mix_into(b, thing, long(samples(at)), rng.range(0.4, 0.9));
    }
    Buffer shuffle = swept_noise(rng, s, constant(2500.0), 0.8, [=](double t) { return 0.25 * std::sin(PI * std::min(t / s, 1.0)); });
    mix_into(b, shuffle, 0, 1.0);
    return mono(b);
}

Sound fire_light(Rng& rng, double s, int) {
    // The 0.8 stops the sine short of a full half cycle, so the flame settles above where it
    // began. The centre goes from 250 Hz to a peak of 2850 Hz at 62.5% of the length and ends near
    // 1780 Hz.
    Buffer b = swept_noise(rng, s, [=](double t) { return 250.0 + 2600.0 * std::sin(PI * std::min(t / s, 1.0) * 0.8); }, 0.7,
                           [=](double t) { return env_ad(t, s * 0.25, s * 0.3); });
    // The envelope grows in step with time, so the pops come in as the fire catches.
    Buffer pops = crackle(rng, s, 40.0, 0.002, 2500.0, [=](double t) { return t / s; });
    mix_into(b, pops, 0, 0.6);
    return mono(b);
}

Sound eat(Rng& rng, double s, int) {
    Buffer b = _silence(s);
    int bites = 2;
    for (int k = 0; k < bites; ++k) {
        // For s = 0.6 the bites start at 0.02 and 0.29 s. Each crunch lasts 0.18 s, so the first
        // is over before the second begins.
        double at = 0.02 + k * s * 0.45;
        Buffer crunch = crackle(rng, s * 0.3, 700.0, 0.0012, 2800.0, [&](double t) { return std::exp(-t / 0.06); });
        mix_into(b, crunch, long(samples(at)), 1.0);
        Buffer chew = _thump(rng, 0.12, 160.0, 90.0, 0.03);
        mix_into(b, chew, long(samples(at)), 0.4);
    }
    return mono(b, -3.0);
}

Sound heartbeat(Rng& rng, double s, int) {
    Buffer b = _silence(s);
    mix_into(b, _thump(rng, 0.16, 70.0, 40.0, 0.035), 0, 1.0);              // lub
    // The beats sit at fixed times and don't stretch with s. The second starts 30 ms before the
    // first has ended and finishes at 0.27 s, so s has to be at least that long to hold both.
    mix_into(b, _thump(rng, 0.14, 80.0, 45.0, 0.028), long(samples(0.13)), 0.7);  // dub
    _lowpass(b, 300.0);
    return mono(b);
}

// ---- danger -------------------------------------------------------------------------------

Sound punch(Rng& rng, double s, int) {
    Buffer b = _thump(rng, s, rng.range(110.0, 160.0), 55.0, 0.04);
    // The slap rises in half a millisecond and decays in 8 ms, so it gives only the edge of the
    // blow and leaves the weight to the thump.
    Buffer slap = swept_noise(rng, s, constant(rng.range(2000.0, 3500.0)), 0.8, [](double t) { return env_ad(t, 0.0005, 0.008); });
    mix_into(b, slap, 0, 1.2);
    return mono(b);
}

Sound wood_crack(Rng& rng, double s, int) {
    // The floor of 0.3 keeps the fibres cracking to the end: the envelope falls from 1.0 to about
    // 0.36 at t = s instead of dying out.
    Buffer b = crackle(rng, s, 120.0, 0.003, 2200.0, [=](double t) { return 0.3 + 0.7 * std::exp(-t / (s * 0.4)); });
    Buffer snap = wood_knock(rng, 140.0, 0.12, s);
    mix_into(b, snap, long(samples(s * 0.15)), 1.5);
    Buffer groan = tone(s, glide(90.0, 60.0, s), [=](double t) { return 0.2 * env_ad(t, 0.1, s * 0.3); }, Wave::SAW);
    // Only the groan is filtered, and before it is mixed in. Filtering b afterwards would take the
    // highs out of the crackle and the snap too.
    _lowpass(groan, 400.0);
    mix_into(b, groan, 0, 1.0);
    return mono(b);
}

Sound flare_launch(Rng& rng, double s, int) {
    Buffer b = _thump(rng, 0.3, 160.0, 60.0, 0.05);
    Buffer hiss = swept_noise(rng, s, glide(900.0, 5000.0, s * 0.6), 0.9,
                              [=](double t) { return env_ad(t, 0.05, s * 0.35); });
    mix_into(b, hiss, samples(0.02), 0.9);
    Buffer fizz = crackle(rng, s, 300.0, 0.0006, 6000.0, [=](double t) { return std::exp(-t / (s * 0.5)); });
    mix_into(b, fizz, 0, 0.3);
    return mono(b);
}

Sound thunder(Rng& rng, double s, int variant) {
    // Variant 0: close, with a crack; variant 1: distant rolling.
    bool close = variant == 0;
    Buffer b = _silence(s);
    int rolls = close ? 4 : 6;
    for (int k = 0; k < rolls; ++k) {
        double at = (close ? 0.15 : 0.3) + rng.range(0.0, s * 0.55);
        // Cuts the roll so that it ends no later than s. With s = 4 a distant roll starting at 2.5
        // s can last at most 1.5 s.
        double len = std::min(s - at, rng.range(1.0, 2.5));
        // With a short s a late start can leave almost nothing, or even less than zero. Such a
        // roll is dropped, after its start and length have already been drawn. For s = 0.5 a close
        // roll starting at 0.425 s has only 0.075 s left.
        if (len <= 0.1) continue;
        // Phone speakers hardly reach below 200 Hz: the rolls keep body up to a few hundred Hz.
        Buffer roll = rumble(rng, len, close ? 700.0 : 420.0, [=](double t) { return env_ad(t, len * 0.2, len * 0.3); }, true);
        // The cut length may end the roll while it is still audible, so its last 30% is faded to
        // avoid a click.
        fade(roll, 0.0, len * 0.3);
        mix_into(b, roll, long(samples(at)), rng.range(0.5, 1.0));
    }
    Buffer sub = tone(s, constant(rng.range(32.0, 42.0)), [=](double t) { return 0.35 * env_ad(t, 0.4, s * 0.35); });
    mix_into(b, sub, 0, 1.0);
    if (close) {
        Buffer crack = crackle(rng, 0.6, 400.0, 0.002, 2500.0, [](double t) { return std::exp(-t / 0.15); });
        // The crack starts at time zero, at least 0.15 s ahead of the first roll, and has the
        // highest gain of the layers.
        mix_into(b, crack, 0, 1.6);
    }
    fade(b, 0.0, s * 0.3);
    return mono(b);
}

// The layers are staggered by 20 ms each: the body blow, then the crunch, then the water.
Sound shark_bite(Rng& rng, double s, int) {
    Buffer b = _thump(rng, s, 100.0, 45.0, 0.08);
    Buffer crunch = crackle(rng, 0.25, 500.0, 0.0015, 1800.0, [](double t) { return std::exp(-t / 0.07); });
    mix_into(b, crunch, samples(0.02), 1.0);
    Buffer water = splash(rng, s, 0.7);
    mix_into(b, water, samples(0.04), 0.7);
    return mono(b);
}

Sound snare_snap(Rng& rng, double s, int) {
    Buffer b = swept_noise(rng, s, constant(4000.0), 1.0, [](double t) { return env_ad(t, 0.0003, 0.006); });
    Buffer whip = swept_noise(rng, s, glide(3000.0, 600.0, s * 0.5), 2.0, [=](double t) { return 0.5 * env_ad(t, 0.01, s * 0.2); });
    mix_into(b, whip, 0, 1.0);
    mix_into(b, wood_knock(rng, 380.0, 0.06, s), samples(0.02), 0.9);
    return mono(b);
}

Sound nail_board(Rng& rng, double s, int) {
    Buffer b = _silence(s);
    int hits = 3;
    for (int k = 0; k < hits; ++k) {
        // For s = 1 the blows fall at 0, 0.3 and 0.6 s. Each sound is made s - at long, so all
        // three ring out to the same end, and the ping goes up from 2200 to 2450 and 2700 Hz.
        double at = k * s * 0.3;
        mix_into(b, metal_ping(rng, 2200.0 + 250.0 * k, 0.07, s - at), long(samples(at)), 0.7);
        mix_into(b, wood_knock(rng, 200.0, 0.07, s - at), long(samples(at)), 0.9);
    }
    return mono(b);
}

Sound zap(Rng& rng, double s, int) {
    // The pitch wobbles between 80 and 120 Hz, 13 times a second, which makes the hum unsteady.
    Buffer b = tone(s, [](double t) { return 100.0 + 20.0 * std::sin(2.0 * PI * 13.0 * t); },
                    [=](double t) { return env_ad(t, 0.003, s * 0.4); }, Wave::SAW);
    Buffer crack = crackle(rng, s, 600.0, 0.0006, 4500.0, [=](double t) { return std::exp(-t / (s * 0.3)); });
    mix_into(b, crack, 0, 1.0);
    Biquad bp;
    bp.peaking(1200.0, 1.0, 6.0);
    // The boost around 1200 Hz runs over the finished mix, so hum and crackle share the same
    // colour.
    for (float& x : b) x = bp.process(x);
    return mono(b, -3.0);
}

Sound shark_drone(Rng& rng, double s, int) {
    // A low string swell: two detuned saws a semitone apart, slowly opening.
    Buffer b = tone(s, constant(55.0), [=](double t) { return env_ad(t, s * 0.4, s * 0.35); }, Wave::SAW);
    // The two fundamentals beat against each other about 3.3 times a second, the difference of
    // their frequencies. This one also swells later, at half the length instead of 40%.
    Buffer b2 = tone(s, constant(58.27), [=](double t) { return env_ad(t, s * 0.5, s * 0.3); }, Wave::SAW);
    mix_into(b, b2, 0, 0.8);
    Biquad lp;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / SAMPLE_RATE;
        // The cutoff moves from 150 to 650 Hz and back. Recomputing it for every 64th sample saves
        // work and is still fine enough for so slow a sweep. Since 0 % 64 is 0, the filter is set
        // up before its first sample.
        if (i % 64 == 0) lp.lowpass(150.0 + 500.0 * std::sin(PI * std::min(t / s, 1.0)), 2.0);
        b[i] = lp.process(b[i]);
    }
    Buffer hush = rumble(rng, s, 200.0, [=](double t) { return 0.2 * std::sin(PI * std::min(t / s, 1.0)); }, true);
    // The noise is added after the filter loop, so the moving cutoff doesn't touch it.
    mix_into(b, hush, 0, 1.0);
    return mono(b);
}

// ---- the town and far sounds -------------------------------------------------------------

Sound gull(Rng& rng, double s, int) {
    Buffer b = _silence(s);
    int calls = rng.randi_range(2, 3);
    // The extra 0.3 of a slot leaves quiet after the last call. With two calls and s = 2.3 a slot
    // is 1 s: the calls run from 0 to 0.8 and from 1 to 1.8 s, and 0.5 s remains.
    double each = s / (calls + 0.3);
    for (int k = 0; k < calls; ++k) {
        double f = rng.range(1500.0, 2000.0);
        double len = each * 0.8;
        // The pitch arches up while a steady fall pulls it down. For f = 1600 it starts at 1600
        // Hz, passes 1700 Hz halfway and ends at 1120 Hz.
        Buffer call = fm_tone(len, [=](double t) { double x = t / len; return f * (1.0 + 0.25 * std::sin(PI * x)) * (1.0 - 0.3 * x); },
                              0.5, [=](double t) { return 2.5 * std::sin(PI * std::min(t / len, 1.0)); },
                              [=](double t) { return env_ad(t, 0.02, len * 0.45); });
        mix_into(b, call, long(samples(k * each)), 1.0 - 0.2 * k);
    }
    _highpass(b, 500.0);
    return mono(b, -3.0);
}

Sound pigeon_coo(Rng& rng, double s, int) {
    Buffer b = _silence(s);
    int coos = rng.randi_range(2, 3);
    double each = s / coos;
    for (int k = 0; k < coos; ++k) {
        double f = rng.range(330.0, 420.0);
        double len = each * 0.85;
        // The pitch arches from 0.9 to 1.1 of f and back, 360 to 440 Hz for f = 400. The 22 Hz
        // term flutters the level between half and full for the throaty roll.
        Buffer coo = fm_tone(len, [=](double t) { double x = t / len; return f * (0.9 + 0.2 * std::sin(PI * x)); }, 1.0,
                             constant(0.6),
                             [=](double t) { double x = std::min(t / len, 1.0); return std::sin(PI * x) * (0.75 + 0.25 * std::sin(2.0 * PI * 22.0 * t)); });
        mix_into(b, coo, long(samples(k * each)), 1.0);
    }
    _lowpass(b, 1800.0);
    return mono(b, -4.0);
}

Sound wing_flap(Rng& rng, double s, int) {
    Buffer b = _silence(s);
    double t = 0.0, gap = 0.07;
    // A flap lasts 0.09 s, so stopping 0.1 s before the end lets the last one finish. An s of 0.1
    // or less gives silence.
    while (t < s - 0.1) {
        Buffer flap = swept_noise(rng, 0.09, glide(600.0, 1800.0, 0.05), 0.8, [](double x) { return env_ad(x, 0.015, 0.025); });
        mix_into(b, flap, long(samples(t)), std::exp(-t / (s * 0.7)));
        t += gap;
        // Each gap is 12% longer than the one before, so the bird slows down: flaps at 0, 0.07,
        // 0.148 and 0.236 s.
        gap *= 1.12;
    }
    return mono(b, -3.0);
}

Sound cat_meow(Rng& rng, double s, int variant) {
    // A glottal pulse through formants that sweep "m-i-a-o-w", with the pitch rising then falling.
    double f0 = variant == 0 ? 560.0 : 700.0;
    // The pitch peaks at 1.35 times f0 at about 42% of the length, 756 Hz for variant 0. From 83%
    // on the cap holds it at f0. The level rises over the first sixth and falls from 60% on.
    Buffer src = tone(s, [=](double t) { double x = t / s; return f0 * (1.0 + 0.35 * std::sin(PI * std::min(x * 1.2, 1.0))); },
                      [=](double t) { double x = std::min(t / s, 1.0); return smoothstep01(x * 6.0) * (1.0 - smoothstep01((x - 0.6) / 0.4)); },
                      Wave::SAW);
    // A little broadband noise goes in before the formants, so that breath and voice pass through
    // the same mouth.
    Buffer noise = rumble(rng, s, 6000.0, constant(0.05), false);
    mix_into(src, noise, 0, 1.0);
    Buffer out(src.size(), 0.0f);
    Biquad f1, f2, f3;
    for (size_t i = 0; i < src.size(); ++i) {
        double x = double(i) / double(src.size());
        // The formants are updated every 32 samples, starting with the first. The lower one opens
        // from 350 to 950 Hz and closes again by about 77% of the length, while the middle one
        // slides from 2200 down towards 1300 Hz.
        if (i % 32 == 0) {
            double v = std::sin(PI * std::min(x * 1.3, 1.0));
            f1.bandpass(350.0 + 600.0 * v, 5.0);
            f2.bandpass(2200.0 - 900.0 * x, 6.0);
            f3.bandpass(3000.0, 6.0);
        }
        // The three filters run side by side on the same source sample. Chaining them would leave
        // almost nothing, because their bands lie apart.
        out[i] = f1.process(src[i]) + 0.6f * f2.process(src[i]) + 0.2f * f3.process(src[i]);
    }
    _lowpass(out, 4500.0);
    return mono(out, -3.0);
}

Sound strobe_tick(Rng& rng, double s, int) {
    Buffer b = noise_burst(rng, s, 0.002, 9000.0);
    Buffer ping = tone(s, constant(3100.0), [](double t) { return env_ad(t, 0.0005, 0.006); });
    mix_into(b, ping, 0, 0.7);
    _highpass(b, 1200.0);
    return mono(b, -6.0);
}

Sound siren_far(Rng& rng, double s, int) {
    // Holds back 1.5 s, the same figure that make_far gets below, so change both together. s must
    // be longer than that: 8 s gives 6.5 s of siren.
    double body = s - 1.5;
    // The phase offset starts the wail at its lowest point, 450 Hz. It reaches 950 Hz after 1.1 s
    // and is back after 2.2 s. The min() term brings the level to zero over the last 0.4 s.
    Buffer b = tone(body, [=](double t) { return 700.0 + 250.0 * std::sin(2.0 * PI * t / 2.2 - PI / 2.0); },
                    [=](double t) { return env_ad(t, 0.4, body * 0.6) * std::min(1.0, (body - t) / 0.4); }, Wave::TRIANGLE);
    make_far(b, 1600.0, 0.5, 1.5, rng.next_u32());
    return mono(b, -3.0);
}

Sound alarm_far(Rng& rng, double s, int) {
    double body = s - 1.5;
    // The tone is on for the first quarter second of every half second, two beeps a second, and
    // the last 0.2 s of the body fades out.
    Buffer b = tone(body, constant(1040.0),
                    [=](double t) { double cyc = std::fmod(t, 0.5); return (cyc < 0.25 ? 1.0 : 0.0) * std::min(1.0, (body - t) / 0.2); },
                    Wave::SQUARE);
    make_far(b, 2200.0, 0.45, 1.5, rng.next_u32());
    return mono(b, -3.0);
}

Sound loudspeaker_far(Rng& rng, double s, int) {
    // An announcement too far to make out: voiced syllables with wandering formants, band-limited
    // like a horn speaker, echoing off the facades.
    double body = s - 1.5;
    Buffer voice = _silence(body);
    double t = 0.1;
    // A syllable lasts at most 0.3 s, so one that starts before this limit still ends inside the
    // body.
    while (t < body - 0.3) {
        double len = rng.range(0.12, 0.3);
        double f0 = rng.range(110.0, 150.0);
        Buffer syl = tone(len, [=](double x) { return f0 * (1.0 - 0.15 * x / len); },
                          [=](double x) { return std::sin(PI * std::min(x / len, 1.0)); }, Wave::SAW);
        // Both filters are new for every syllable, so each gets its own vowel and no ringing from
        // the one before.
        Biquad fa, fb;
        fa.bandpass(rng.range(500.0, 900.0), 4.0);
        fb.bandpass(rng.range(1100.0, 2200.0), 5.0);
        for (float& x : syl) x = fa.process(x) + 0.7f * fb.process(x);
        mix_into(voice, syl, long(samples(t)), 1.0);
        // About one gap in five is a pause of 0.2 to 0.4 s, as between phrases; the rest are short
        // breaks between syllables.
        t += len + (rng.randf() < 0.2 ? rng.range(0.2, 0.4) : rng.range(0.02, 0.06));
    }
    _highpass(voice, 350.0);
    // The copy is taken before mixing, so the delayed voice is the dry one and gives a single echo
    // 0.33 s later, not a chain of repeats.
    Buffer echo = voice;
    mix_into(voice, echo, long(samples(0.33)), 0.4);
    make_far(voice, 2600.0, 0.5, 1.5, rng.next_u32());
    return mono(voice, -3.0);
}

Sound groan_far(Rng& rng, double s, int) {
    // A building straining: a slow stick-slip creak in low wood and steel modes.
    double body = s - 1.0;
    Buffer pulses = _silence(body);
    double t = 0.0, rate = rng.range(14.0, 22.0);
    while (t < body) {
        double amp = std::sin(PI * t / body);
        size_t i = std::min(samples(t), pulses.size() - 1);
        // Unlike raft_creak, this draws an amplitude for every pulse, even the silent one at t =
        // 0.
        pulses[i] += float(amp * rng.range(0.5, 1.0));
        // At 8 to 40 pulses per second the slips are 25 to 125 ms apart, slow enough to be heard
        // one by one.
        rate = std::clamp(rate * rng.range(0.96, 1.04), 8.0, 40.0);
        t += 1.0 / rate;
    }
    std::vector<Mode> modes = {{rng.range(70.0, 95.0), 0.3, 1.0}, {rng.range(150.0, 190.0), 0.25, 0.7},
                               {rng.range(310.0, 360.0), 0.2, 0.35}, {rng.range(620.0, 700.0), 0.4, 0.15}};
    Buffer b = modal_strike(modes, pulses, body);
    make_far(b, 900.0, 0.4, 1.0, rng.next_u32());
    return mono(b, -3.0);
}

// ---- interface ---------------------------------------------------------------------------

Sound ui_click(Rng&, double s, int) {
    // The interface recipes ignore both the random source and the variant, so their samples depend
    // on the length alone.
    Buffer b = tone(s, constant(2000.0), [](double t) { return env_ad(t, 0.0005, 0.004); });
    return mono(b, -8.0);
}

Sound ui_open(Rng&, double s, int) {
    // Steps up by a fifth, 660 to 990 Hz, at 45% of the length. One envelope spans both notes, so
    // the second is already quieter. ui_close plays the same pair downwards; keep the two matched.
    Buffer b = tone(s, [=](double t) { return t < s * 0.45 ? 660.0 : 990.0; },
                    [=](double t) { return env_ad(t, 0.004, s * 0.25); }, Wave::TRIANGLE);
    return mono(b, -8.0);
}

Sound ui_close(Rng&, double s, int) {
    Buffer b = tone(s, [=](double t) { return t < s * 0.45 ? 990.0 : 660.0; },
                    [=](double t) { return env_ad(t, 0.004, s * 0.25); }, Wave::TRIANGLE);
    return mono(b, -8.0);
}

Sound ui_confirm(Rng&, double s, int) {
    Buffer b = tone(s, constant(784.0), [=](double t) { return env_ad(t, 0.004, s * 0.2); });
    Buffer up = tone(s * 0.7, constant(988.0), [=](double t) { return env_ad(t, 0.004, s * 0.25); });
    // Starts at 30% and lasts 70%, so the upper note ends exactly with the sound.
    mix_into(b, up, long(samples(s * 0.3)), 1.0);
    return mono(b, -7.0);
}

Sound ui_error(Rng&, double s, int) {
    // Gates the tone into two buzzes. For s = 0.3 they run from 0 to 114 ms and from 150 to 264
    // ms. The low-pass that follows rounds off the hard edges of the gate.
    Buffer b = tone(s, constant(170.0), [=](double t) { return (std::fmod(t, s * 0.5) < s * 0.38 ? 1.0 : 0.0) * env_ad(t, 0.003, s); }, Wave::SQUARE);
    _lowpass(b, 1400.0);
    return mono(b, -8.0);
}

Sound ui_boon(Rng&, double s, int) {
    Buffer b = _silence(s);
    const double NOTES[] = {784.0, 988.0, 1175.0, 1568.0};
    for (int k = 0; k < 4; ++k) {
        double at = k * 0.08;
        // The notes start 80 ms apart and all ring to the same end, so s must exceed 0.24. The
        // modulation dies away with a time constant of 0.15 s, so each bell starts bright and
        // turns pure.
        double len = s - at;
        Buffer bell = fm_tone(len, constant(NOTES[k]), 3.5, [=](double t) { return 1.5 * std::exp(-t / 0.15); },
                              [=](double t) { return env_ad(t, 0.002, len * 0.22); });
        mix_into(b, bell, long(samples(at)), 0.6);
    }
    return mono(b, -6.0);
}

Sound ui_select(Rng&, double s, int) {
    Buffer b = tone(s, constant(1320.0), [=](double t) { return env_ad(t, 0.002, s * 0.2); }, Wave::TRIANGLE);
    return mono(b, -8.0);
}

}  // namespace

// The recipes have internal linkage, so this list is the only way to reach them from outside. It
// is built on the first call and lives until the program ends, so the returned reference stays
// valid.
const std::vector<RecipeEntry>& oneshot_recipes() {
    static const std::vector<RecipeEntry> LIST = {
        {"splash_big", splash_big}, {"punch", punch}, {"wave_slap", wave_slap}, {"step", step},
        {"cloth", cloth}, {"hammer", hammer}, {"splash_small", splash_small}, {"bubble", bubble},
        {"step_wet", step_wet}, {"wood_hit", wood_hit}, {"chop", chop}, {"rung", rung}, {"spark", spark},
        {"raft_creak", raft_creak}, {"gull", gull}, {"pigeon_coo", pigeon_coo}, {"paddle", paddle},
        {"cans_rattle", cans_rattle}, {"drip", drip}, {"thunder", thunder}, {"cat_meow", cat_meow},
        {"gasp", gasp}, {"shark_bite", shark_bite}, {"splash_jump", splash_jump},
        {"wood_crack", wood_crack}, {"flare_launch", flare_launch}, {"fire_light", fire_light},
        {"items", items}, {"drown", drown}, {"heartbeat", heartbeat}, {"surge", surge}, {"eat", eat},
        {"zap", zap}, {"siren_far", siren_far}, {"strobe_tick", strobe_tick}, {"wing_flap", wing_flap},
        {"alarm_far", alarm_far}, {"groan_far", groan_far}, {"snare_snap", snare_snap},
        {"nail_board", nail_board}, {"shark_drone", shark_drone}, {"loudspeaker_far", loudspeaker_far},
        {"ui_click", ui_click}, {"ui_open", ui_open}, {"ui_close", ui_close}, {"ui_confirm", ui_confirm},
        {"ui_error", ui_error}, {"ui_boon", ui_boon}, {"ui_select", ui_select},
    };
    return LIST;
}

}  // namespace sfxgen
