/*
 * Measures the bus effects from outside: each test builds an AudioServer, puts effects on a bus,
 * plays sine tones and renders blocks offline. Levels are then compared with a calculated
 * response, a plain render or a limit. Successive renders on one server continue the same sound,
 * so several tests change something between two renders and compare the parts. Measurements mostly
 * use the later part of a block, where filters and envelopes have settled.
 */
#include "engine/audio/audio_effects.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_test_signals.h"

namespace engine {
namespace {

using namespace audio_test;

TEST(AudioEffects, LowPassTakesTheEnergyOfAButterworthFilter) {
    struct Row { float cutoff_hz, tone_hz; };
    const Row rows[] = {{650.0f, 1000.0f}, {650.0f, 200.0f}, {1800.0f, 1000.0f}, {1800.0f, 6000.0f}, {5000.0f, 12000.0f}};
    for (const Row& r : rows) {
        AudioServer audio;
        // The resonance keeps its default of 0.7071, and the Butterworth formula below holds for
        // that value.
        audio.add_bus_effect(MASTER_BUS, LowPassSettings{r.cutoff_hz});
        play_tone(audio, r.tone_hz, 0.5f);
        const std::vector<float> out = audio.render(RATE);
        // A second-order Butterworth response on the warped frequency axis of a digital filter.
        auto warp = [](double hz) { return std::tan(std::numbers::pi * hz / RATE); };
        const double expected = 1.0 / std::sqrt(1.0 + std::pow(warp(r.tone_hz) / warp(r.cutoff_hz), 4.0));
        // Divides by the RMS of a 0.5 sine, so this is the filter's gain. The first half second is
        // left out to skip the filter's start. For the first row the gain is around -8 dB.
        const double measured = rms(out, RATE / 2, RATE) / (0.5 / std::sqrt(2.0));
        EXPECT_NEAR(to_db(measured), to_db(expected), 0.3) << r.cutoff_hz << " Hz cutoff, " << r.tone_hz << " Hz tone";
    }
}

TEST(AudioEffects, OpenLowPassLeavesTheSignalUntouched) {
    AudioServer plain, filtered;
    filtered.add_bus_effect(MASTER_BUS, LowPassSettings{AUDIO_CUTOFF_OPEN_HZ});
    play_tone(plain, 9000.0f, 0.5f);
    play_tone(filtered, 9000.0f, 0.5f);
    // Exact equality is possible because a bypassed filter returns without any arithmetic on the
    // samples.
    EXPECT_EQ(plain.render(4096), filtered.render(4096));
}

TEST(AudioEffects, LowPassFollowsCutoffChangedBetweenFrames) {
    AudioServer audio;
    const int fx = audio.add_bus_effect(MASTER_BUS, LowPassSettings{AUDIO_CUTOFF_OPEN_HZ});
    // The tone lasts 3 s and the test renders 1 s in all, so the drop in level comes from the
    // filter and not from the tone ending.
    play_tone(audio, 3000.0f, 0.5f, MASTER_BUS, 3.0);
    const std::vector<float> open = audio.render(RATE / 2);
    ASSERT_TRUE(audio.set_bus_effect(MASTER_BUS, fx, LowPassSettings{650.0f}));
    const std::vector<float> shut = audio.render(RATE / 2);
    // 3000 Hz is about 4.6 times the cutoff, and a second-order slope leaves roughly 1/21 of the
    // level there, well under the limit of 0.1.
    EXPECT_LT(rms(shut, RATE / 4, RATE / 2), rms(open, RATE / 4, RATE / 2) * 0.1);
    EXPECT_FLOAT_EQ(audio.get_bus_effect_as<LowPassSettings>(MASTER_BUS, fx)->cutoff_hz, 650.0f);
    // Settings of another kind are refused and leave the mirror as it was.
    EXPECT_FALSE(audio.set_bus_effect(MASTER_BUS, fx, LimiterSettings{}));
    EXPECT_NE(audio.get_bus_effect_as<LowPassSettings>(MASTER_BUS, fx), nullptr);
}

// An ambience bus whose compressor listens to another bus. The buses are added by the member
// initialisers, in declaration order, so they exist before the constructor body uses them. The 6 s
// tone outlasts the 4 s that the longest test renders.
struct DuckingMix {
    AudioServer audio;
    int amb = audio.add_bus("Amb");
    int sfx = audio.add_bus("SFX");
    static constexpr float AMB_HZ = 300.0f;
    static constexpr float SFX_HZ = 2000.0f;

    explicit DuckingMix(int key_bus_name_index) {
        audio.add_bus_effect(amb, CompressorSettings{.threshold_db = -22.0f, .ratio = 3.0f, .attack_ms = 8.0f,
                                                     .release_ms = 450.0f, .sidechain_bus = key_bus_name_index});
        play_tone(audio, AMB_HZ, 0.1f, amb, 6.0);
    }
    double amb_level(const std::vector<float>& out, int from, int to) const {
        return tone_amplitude(out, from, to, AMB_HZ);
    }
};

TEST(AudioEffects, CompressorKeyedFromSfxDucksTheAmbience) {
    DuckingMix mix(1 + 1);  // keyed from the SFX bus (index 2)
    ASSERT_EQ(mix.sfx, 2);
    const std::vector<float> quiet = mix.audio.render(RATE / 2);
    const double amb_alone = mix.amb_level(quiet, RATE / 4, RATE / 2);
    // The SFX bus plays nothing yet, so the key envelope stays at zero and the compressor applies
    // no gain reduction.
    EXPECT_NEAR(amb_alone, 0.1, 0.005) << "the ambience alone stays under the threshold";

    const VoiceId shot = play_tone(mix.audio, DuckingMix::SFX_HZ, 0.5f, mix.sfx, 1.0);
    const std::vector<float> loud = mix.audio.render(RATE / 2);
    // A key 16 dB over the threshold at ratio 3 pulls the ambience down by about 10.7 dB.
    const double ducked_db = to_db(mix.amb_level(loud, RATE / 4, RATE / 2) / amb_alone);
    // The range is wide because the envelope is smoothed: between the peaks of the key's sine it
    // falls a little, so the ducking need not match the calculated figure exactly.
    EXPECT_LT(ducked_db, -8.0);
    EXPECT_GT(ducked_db, -13.0);

    // Once the effects stop, the ambience comes back within a few release times.
    mix.audio.voice_stop(shot);
    const std::vector<float> after = mix.audio.render(3 * RATE);
    // The last half second starts 2.5 s after the stop, more than five release times of 450 ms. By
    // then the envelope has fallen from about 0.5 to well under the threshold of about 0.08.
    EXPECT_NEAR(to_db(mix.amb_level(after, 5 * RATE / 2, 3 * RATE) / amb_alone), 0.0, 0.5);
}

TEST(AudioEffects, CompressorIgnoresAMutedKeyAndItsOwnQuietSignal) {
    DuckingMix mix(2);
    mix.audio.set_bus_mute(mix.sfx, true);  // the key hears the bus's output, which is silent
    play_tone(mix.audio, DuckingMix::SFX_HZ, 0.5f, mix.sfx, 1.0);
    const std::vector<float> out = mix.audio.render(RATE / 2);
    EXPECT_NEAR(mix.amb_level(out, RATE / 4, RATE / 2), 0.1, 0.005);
    // The 2000 Hz tone must be absent from the mix as well, which shows that the mute silenced the
    // bus and not just the key.
    EXPECT_NEAR(tone_amplitude(out, RATE / 4, RATE / 2, DuckingMix::SFX_HZ), 0.0, 1e-6);
}

TEST(AudioEffects, HardLimiterKeepsPeaksUnderTheCeiling) {
    const float ceiling = db_to_linear(-0.8f);
    for (float amp : {0.5f, 0.95f, 3.0f, 40.0f}) {
        AudioServer audio;
        audio.add_bus_effect(MASTER_BUS, LimiterSettings{.ceiling_db = -0.8f, .pre_gain_db = 0.0f});
        play_tone(audio, 440.0f, std::min(amp, 1.0f));
        // Anything above 1.0 goes to a second tone: 3.0 is played as 1.0 plus 2.0, and for 0.5 and
        // 0.95 this tone has amplitude zero.
        play_tone(audio, 1250.0f, std::max(amp - 1.0f, 0.0f));
        const std::vector<float> out = audio.render(RATE / 2);
        // No tolerance is allowed here; the limiter aims slightly below the ceiling to leave room
        // for rounding.
        EXPECT_LE(peak(out), ceiling) << "amplitude " << amp;
        if (amp < ceiling) {
            EXPECT_NEAR(peak(out), amp, 0.01) << "a signal under the ceiling passes unchanged";
        } else {
            EXPECT_GT(peak(out), ceiling * 0.95f) << "a loud signal is held at the ceiling, not far below";
        }
    }
}

TEST(AudioEffects, ReverbAddsATailAfterTheDrySoundEnds) {
    AudioServer dry, wet;
    const ReverbSettings settings{.room_size = 0.35f, .damping = 0.7f, .spread = 0.8f, .hipass = 0.15f,
                                  .dry = 1.0f, .wet = 0.07f, .predelay_ms = 45.0f, .predelay_feedback = 0.25f};
    wet.add_bus_effect(MASTER_BUS, settings);
    play_tone(dry, 800.0f, 0.5f, MASTER_BUS, 0.25);
    play_tone(wet, 800.0f, 0.5f, MASTER_BUS, 0.25);
    const std::vector<float> d = dry.render(RATE / 2), w = wet.render(RATE / 2);
    // After the tone ends (0.25 s) only the tail is left.
    EXPECT_EQ(rms(d, RATE * 3 / 10, RATE * 4 / 10), 0.0);
    // The window starts at 0.3 s, when the 0.25 s tone and the 45 ms pre-delay are both over.
    EXPECT_GT(rms(w, RATE * 3 / 10, RATE * 4 / 10), 1e-3);
    // The 45 ms pre-delay: nothing but the dry tone in the first 40 ms.
    for (int i = 0; i < RATE * 40 / 1000; ++i) ASSERT_FLOAT_EQ(w[2 * i], d[2 * i]) << "frame " << i;
    EXPECT_LT(peak(w), 1.0f);
}

// Every float setting of all four effects is NaN. The fallbacks open the low-pass, set the
// compressor's ratio to 1, which means no compression, and give the reverb and limiter their usual
// defaults.
TEST(AudioEffects, NonFiniteSettingsFallBackInsteadOfPoisoningTheMix) {
    AudioServer audio;
    const float nan = std::nanf("");
    audio.add_bus_effect(MASTER_BUS, LowPassSettings{nan, nan});
    audio.add_bus_effect(MASTER_BUS, CompressorSettings{nan, nan, nan, nan, nan, -1});
    audio.add_bus_effect(MASTER_BUS, ReverbSettings{nan, nan, nan, nan, nan, nan, nan, nan});
    audio.add_bus_effect(MASTER_BUS, LimiterSettings{nan, nan, nan});
    play_tone(audio, 500.0f, 0.5f);
    const std::vector<float> out = audio.render(RATE / 4);
    for (float v : out) ASSERT_TRUE(std::isfinite(v));
    // Finite samples alone would not be enough: the limiter comes last and turns non-finite
    // samples into zeros, so a spoiled mix would show up as silence.
    EXPECT_GT(rms(out, 0, RATE / 4), 0.1);
}

}  // namespace
}  // namespace engine
