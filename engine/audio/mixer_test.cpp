/*
 * Drives the mixer mostly from the outside: a script of voice, bus and effect calls goes to an
 * AudioServer, then render() or flush() moves time on, and the test compares the returned samples
 * or the voice states with values worked out by hand. render() gives interleaved stereo, so frame
 * i has its left sample at 2 * i. Gain changes glide over one block, which is why level checks
 * begin some way into the buffer. Further down, a counting stream shows whether samples were
 * really decoded, the SPSC queue is tested by itself, and a device with its own mixing thread runs
 * against commands from the main thread.
 */
#include "engine/audio/mixer.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_test_signals.h"
#include "engine/audio/spsc_queue.h"

namespace engine {
namespace {

using namespace audio_test;

// Renders in blocks until the voice stops; the frame count at which it was last heard playing,
// accurate to the block size. -1 when it never stops within `limit` frames.
int frames_until_stopped(AudioServer& audio, VoiceId v, int block, int limit) {
    // The state is looked at before each block, so the result is a multiple of `block` and a voice
    // that ends inside a block is reported at that block's end: with blocks of 64, an end at frame
    // 100 gives 128.
    for (int done = 0; done < limit; done += block) {
        if (!audio.voice_is_playing(v)) return done;
        audio.render(block);
    }
    return -1;
}

TEST(Mixer, PitchAndSourceRateSetTheLength) {
    struct Row { float pitch; int source_rate; double seconds; double expected_seconds; };
    const Row rows[] = {
        {1.0f, RATE, 1.0, 1.0}, {2.0f, RATE, 1.0, 0.5}, {0.5f, RATE, 0.5, 1.0},
        {1.0f, 24000, 0.5, 0.5},  // a lower-rate file lasts as long as it should, not half
        {1.5f, 44100, 0.9, 0.6},
    };
    for (const Row& r : rows) {
        AudioServer audio;
        const VoiceId v = audio.create_voice();
        audio.voice_set_stream(v, tone(440.0f, r.seconds, 0.5f, r.source_rate));
        audio.voice_set_pitch(v, r.pitch);
        audio.voice_play(v);
        const int block = 64;
        // The limit is four times the longest expected length divided by one second; a voice that
        // never ends gives -1, which is far outside the tolerance and fails the row.
        const int got = frames_until_stopped(audio, v, block, 4 * RATE);
        // One block of tolerance covers the rounding up to a block boundary, and two frames more
        // are allowed for the end of the resampled signal.
        EXPECT_NEAR(got, r.expected_seconds * RATE, block + 2) << "pitch " << r.pitch << " at " << r.source_rate << " Hz";
    }
}

TEST(Mixer, LoopingVoiceRestartsWithoutASeam) {
    // Exactly ten cycles of 480 Hz in 1000 frames: a perfect loop continues the same sine.
    AudioServer audio;
    const VoiceId v = audio.create_voice();
    audio.voice_set_stream(v, AudioSample::from_frames(sine(480.0f, 1000), 1, RATE));
    audio.voice_set_loop(v, true);
    audio.voice_play(v);
    // 10037 frames cross the loop point ten times and stop 37 frames into the next pass. The
    // length is also no multiple of MIXER_BLOCK_FRAMES, so seams and block edges fall at different
    // places.
    const std::vector<float> out = audio.render(10 * 1000 + 37);
    const std::vector<float> ideal = sine(480.0f, 10 * 1000 + 37);
    // A repeated or dropped frame at a seam would shift the phase of everything after it, so
    // comparing with one continuous sine catches an error in any pass, not just a click at the
    // seam.
    for (size_t i = 0; i < ideal.size(); ++i) ASSERT_NEAR(out[2 * i], ideal[i], 1e-5) << "frame " << i;
    EXPECT_TRUE(audio.voice_is_playing(v));
    EXPECT_TRUE(audio.voice_is_looping(v));
}

// A one-shot's offset shortens what is left to play, while a loop's offset is taken modulo the
// loop length. The first server checks only the playing states; the second renders the loop alone
// so that its samples can be compared.
TEST(Mixer, OffsetStartsAndLoopOffsetsWrap) {
    AudioServer audio;
    const VoiceId once = audio.create_voice(), looped = audio.create_voice();
    audio.voice_set_stream(once, tone(440.0f, 1.0));
    audio.voice_play(once, 0.75);  // a quarter of a second left
    audio.voice_set_stream(looped, AudioSample::from_frames(sine(480.0f, 1000), 1, RATE));
    audio.voice_set_loop(looped, true);
    audio.voice_set_bus(looped, audio.add_bus("Muted"));
    audio.set_bus_mute(audio.get_bus_index("Muted"), true);
    audio.voice_play(looped, 2.5 + 100.0 / RATE);  // wraps to frame 100 of the 1000-frame loop
    // 0.25 s is 12000 frames; 66 is the block of 64 plus two frames of slack.
    EXPECT_NEAR(frames_until_stopped(audio, once, 64, RATE), RATE / 4, 66);
    EXPECT_TRUE(audio.voice_is_playing(looped));

    AudioServer fresh;
    const VoiceId v = fresh.create_voice();
    fresh.voice_set_stream(v, AudioSample::from_frames(sine(480.0f, 1000), 1, RATE));
    fresh.voice_set_loop(v, true);
    // 2.5 s is 120000 frames, or 120 whole loops, so the extra 100 frames decide the position. The
    // ideal sine is therefore 200 frames long and compared from its frame 100.
    fresh.voice_play(v, 2.5 + 100.0 / RATE);
    const std::vector<float> out = fresh.render(100);
    const std::vector<float> ideal = sine(480.0f, 200);
    for (int i = 0; i < 100; ++i) ASSERT_NEAR(out[2 * i], ideal[100 + i], 1e-5) << "frame " << i;
}

TEST(Mixer, MutedBusesAreSilentButTheirVoicesKeepPlaying) {
    // Muting is tried on the voice's own bus and on the master bus further down the chain; neither
    // may stop the voice.
    for (const char* muted : {"SFX", "Master"}) {
        AudioServer audio;
        const int sfx = audio.add_bus("SFX");
        const VoiceId v = audio.create_voice();
        audio.voice_set_stream(v, tone(440.0f, 1.0));
        audio.voice_set_bus(v, sfx);
        audio.voice_play(v);
        audio.set_bus_mute(audio.get_bus_index(muted), true);
        audio.render(MIXER_BLOCK_FRAMES);  // the gain glides to silence within one block
        // Silence must be exact here, not just quiet, because the glide was used up by the render
        // before. The tone lasts 48000 frames and the three renders take 512 + 24000 + 4096 =
        // 28608, so the voice cannot run out before the last check.
        const std::vector<float> out = audio.render(RATE / 2);
        EXPECT_EQ(peak(out), 0.0f) << muted;
        EXPECT_TRUE(audio.voice_is_playing(v)) << muted;
        // Unmuted it is heard again (after the short gain glide of one block).
        audio.set_bus_mute(audio.get_bus_index(muted), false);
        const std::vector<float> back = audio.render(4096);
        // A sine's RMS is its amplitude over the square root of two, so a tone of amplitude 0.5
        // gives about 0.354. The window starts at 1024 to leave the glide out.
        EXPECT_NEAR(rms(back, 1024, 4096), 0.5 / std::sqrt(2.0), 0.01) << muted;
    }
}

TEST(Mixer, BusVolumeInDecibels) {
    struct Row { float db; double gain; };
    // Gain is 10^(dB / 20): -6.0206 dB gives 0.5 and -20 dB gives 0.1. The two lowest rows need
    // only lie within the 0.002 tolerance of silence.
    const Row rows[] = {{0.0f, 1.0}, {-6.0206f, 0.5}, {-20.0f, 0.1}, {-80.0f, 0.0}, {-200.0f, 0.0}};
    for (const Row& r : rows) {
        AudioServer audio;
        const int music = audio.add_bus("Music");
        const VoiceId v = audio.create_voice();
        audio.voice_set_stream(v, tone(440.0f, 1.0, 0.5f));
        audio.voice_set_bus(v, music);
        audio.set_bus_volume_db(music, r.db);
        audio.voice_play(v);
        const std::vector<float> out = audio.render(8192);
        EXPECT_NEAR(rms(out, 2048, 8192), r.gain * 0.5 / std::sqrt(2.0), 0.002) << r.db << " dB";
    }
}

// The same script run on the null device (time passes, nothing is mixed) and rendered offline
// must leave every voice in the same logical state at every frame.
TEST(Mixer, NullDeviceReportsTheSameStateAsARenderedMix) {
    AudioServer null_side, rendered;
    // Both servers get their calls from this one struct, in the same order, so a difference in
    // state can only come from how time was advanced.
    struct Script {
        AudioServer& audio;
        VoiceId shot, loop, paused, pitched;
        explicit Script(AudioServer& a) : audio(a) {
            const int sfx = audio.add_bus("SFX");
            audio.add_bus_effect(sfx, ReverbSettings{});
            shot = audio.create_voice();
            loop = audio.create_voice();
            paused = audio.create_voice();
            pitched = audio.create_voice();
            for (VoiceId v : {shot, loop, paused, pitched}) {
                audio.voice_set_stream(v, tone(300.0f, 0.4));
                audio.voice_set_bus(v, sfx);
            }
            audio.voice_set_loop(loop, true);
            audio.voice_set_pitch(pitched, 2.0f);
            for (VoiceId v : {shot, loop, paused, pitched}) audio.voice_play(v);
        }
        // With 800 output frames per step, the 0.4 s tone lasts 24 steps. The paused voice plays 5
        // steps, waits until step 40 and needs 19 more, ending near step 59; the one-shot
        // restarted at 0.2 s at step 50 has 12 steps left and ends near step 62. All of it fits in
        // the 90 steps.
        void frame(int n) {
            if (n == 5) audio.voice_set_paused(paused, true);
            if (n == 40) audio.voice_set_paused(paused, false);
            if (n == 50) audio.voice_play(shot, 0.2);
        }
    };
    Script a(null_side), b(rendered);
    const double dt = 1.0 / 60.0;
    for (int n = 0; n < 90; ++n) {
        // Both scripts must run before either side advances, so that a change made in step n takes
        // effect at the same point in time on both.
        a.frame(n);
        b.frame(n);
        null_side.flush(dt);
        // RATE / 60 is exactly 800, the same time as dt, so the two clocks do not drift apart over
        // the run.
        rendered.render(RATE / 60);
        for (auto [va, vb] : {std::pair{a.shot, b.shot}, {a.loop, b.loop}, {a.paused, b.paused}, {a.pitched, b.pitched}}) {
            ASSERT_EQ(null_side.voice_is_playing(va), rendered.voice_is_playing(vb)) << "frame " << n;
            ASSERT_EQ(null_side.voice_is_paused(va), rendered.voice_is_paused(vb)) << "frame " << n;
        }
        ASSERT_EQ(null_side.playing_voice_count(), rendered.playing_voice_count()) << "frame " << n;
    }
    // The one-shots have ended, the loop plays on and the paused voice finished after resuming.
    EXPECT_FALSE(null_side.voice_is_playing(a.shot));
    EXPECT_FALSE(null_side.voice_is_playing(a.pitched));
    EXPECT_TRUE(null_side.voice_is_playing(a.loop));
    EXPECT_FALSE(null_side.voice_is_playing(a.paused));
    EXPECT_FALSE(null_side.render(16).empty()) << "the null device also renders offline";
}

// A stream over a sample that counts the frames its playbacks made and the frames they skipped.
struct Counted {
    int64_t read = 0, skipped = 0;
};
class CountingStream final : public AudioStream {
public:
    // The rate, channel count and length are copied from the wrapped sample into the inherited
    // fields, so the stream describes itself just as the sample would.
    CountingStream(std::shared_ptr<AudioSample> inner, Counted& counts) : _inner(std::move(inner)), _counts(counts) {
        _rate = _inner->sample_rate();
        _channels = _inner->channels();
        _frames = _inner->length_frames();
    }
    std::unique_ptr<AudioPlayback> instantiate() const override {
        // Playbacks made from one stream share one Counted, so its totals add up over all voices
        // using that stream. The Counted is held by reference and must outlive them; the test
        // declares it before its servers for that reason.
        return std::make_unique<Counting>(_inner->instantiate(), _counts);
    }

private:
    struct Counting final : AudioPlayback {
        Counting(std::unique_ptr<AudioPlayback> in, Counted& c) : inner(std::move(in)), counts(c) {}
        // What is added is the number of frames the inner playback returned, not the number asked
        // for, so a short read at the end of the sample counts only what it delivered. Seeks are
        // passed on uncounted.
        int read(float* lr, int frames) override { return add(counts.read, inner->read(lr, frames)); }
        int skip(int frames) override { return add(counts.skipped, inner->skip(frames)); }
        void seek(int64_t frame) override { inner->seek(frame); }
        int64_t position() const override { return inner->position(); }
        int64_t length() const override { return inner->length(); }
        static int add(int64_t& to, int n) { return to += n, n; }
        std::unique_ptr<AudioPlayback> inner;
        Counted& counts;
    };
    std::shared_ptr<AudioSample> _inner;
    Counted& _counts;
};

// The null device advances voices without making their samples; the same script rendered into a
// buffer reads them. Their states match frame by frame, and once the null side is rendered too it
// gives the very samples the rendered side gives: the voices skipped to the right places.
TEST(Mixer, TheNullDeviceMakesNoSamplesAndAVoiceHeardLaterIsWhereItWouldBe) {
    Counted unheard, heard;
    AudioServer null_side, rendered;
    struct Script {
        VoiceId loop, shot, offset;
        Script(AudioServer& audio, Counted& counts) {
            // 16000 frames of 440 Hz hold about 146.7 cycles, so the loop does not join up
            // smoothly and a voice that resumes at a wrong position gives visibly different
            // samples.
            std::vector<float> lr = sine(440.0f, RATE / 3, 0.5f, RATE, 2);
            for (size_t i = 1; i < lr.size(); i += 2) lr[i] *= -0.5f;  // the right side differs
            auto stream = std::make_shared<CountingStream>(AudioSample::from_frames(lr, 2, RATE), counts);
            loop = audio.create_voice();
            shot = audio.create_voice();
            offset = audio.create_voice();
            for (VoiceId v : {loop, shot, offset}) audio.voice_set_stream(v, stream);
            audio.voice_set_loop(loop, true);
            audio.voice_set_pitch(loop, 1.37f);
            audio.voice_set_pitch(shot, 0.9f);
            audio.voice_play(loop);
            audio.voice_play(shot);
            audio.voice_set_loop(offset, true);
            audio.voice_play(offset, 0.31);
        }
    };
    Script a(null_side, unheard), b(rendered, heard);
    // 45 steps make 36000 output frames. The 0.9 pitch one-shot needs about 17800 and ends; the
    // 1.37 pitch loop covers about 49320 source frames, three passes and 1320 more, so the
    // skipping has to wrap correctly several times.
    for (int n = 0; n < 45; ++n) {
        null_side.flush(1.0 / 60.0);
        rendered.render(RATE / 60);
        for (auto [va, vb] : {std::pair{a.loop, b.loop}, {a.shot, b.shot}, {a.offset, b.offset}})
            ASSERT_EQ(null_side.voice_is_playing(va), rendered.voice_is_playing(vb)) << "frame " << n;
    }
    EXPECT_FALSE(null_side.voice_is_playing(a.shot)) << "the one-shot has run out";
    EXPECT_TRUE(null_side.voice_is_playing(a.loop));
    // This has to be checked before the null side is rendered below, since that render does read
    // samples.
    EXPECT_EQ(unheard.read, 0) << "the null device made samples no one hears";
    EXPECT_GT(unheard.skipped, RATE / 2);
    EXPECT_GT(heard.read, RATE / 2);
    const std::vector<float> late = null_side.render(2048), along = rendered.render(2048);
    // The loop below indexes both buffers by the size of the first, so unequal sizes must end the
    // test here.
    ASSERT_EQ(late.size(), along.size());
    for (size_t i = 0; i < late.size(); ++i) ASSERT_NEAR(late[i], along[i], 1e-6f) << "sample " << i;
    // Two silent buffers would also match, so this makes sure the comparison was made on real
    // sound.
    EXPECT_GT(rms(along, 0, 1024), 0.1);
}

TEST(Mixer, PausedVoiceHoldsItsPlace) {
    AudioServer audio;
    const VoiceId v = audio.create_voice();
    audio.voice_set_stream(v, tone(440.0f, 0.25));
    audio.voice_play(v);
    audio.render(RATE / 10);
    audio.voice_set_paused(v, true);
    // A whole second of pause is longer than the 0.15 s left, so a voice that went on advancing
    // would have ended by now. The peak covers the render from its first frame, so pausing has to
    // silence the voice at once.
    const std::vector<float> held = audio.render(RATE);
    EXPECT_EQ(peak(held), 0.0f);
    EXPECT_TRUE(audio.voice_is_playing(v));
    audio.voice_set_paused(v, false);
    // 0.15 s were left when it was paused.
    EXPECT_NEAR(frames_until_stopped(audio, v, 64, RATE), RATE * 15 / 100, 66);
}

TEST(Mixer, StaleVoiceIdsAreIgnored) {
    AudioServer audio;
    const VoiceId old = audio.create_voice();
    audio.voice_set_stream(old, tone(440.0f, 1.0));
    audio.voice_play(old);
    audio.free_voice(old);
    const VoiceId reused = audio.create_voice();
    // The rest of the test means something only if both ids name the same slot; then the
    // generation alone tells them apart.
    ASSERT_EQ(reused.slot, old.slot) << "the freed slot is the next handed out";
    EXPECT_NE(reused.generation, old.generation);
    EXPECT_FALSE(audio.is_voice_valid(old));
    EXPECT_FALSE(audio.voice_is_playing(old));
    audio.voice_set_stream(old, tone(440.0f, 1.0));  // must not reach the slot's new owner
    audio.voice_play(old);
    EXPECT_FALSE(audio.voice_is_playing(reused));
    EXPECT_EQ(audio.voice_get_stream(reused), nullptr);
    // Silence shows two things: the freed voice's tone is gone, and the calls made with the stale
    // id started nothing in the reused slot.
    EXPECT_EQ(peak(audio.render(2048)), 0.0f);
}

TEST(Mixer, RunningOutOfVoicesGivesInvalidIds) {
    AudioServer audio;
    std::vector<VoiceId> ids;
    for (int i = 0; i < MIXER_MAX_VOICES; ++i) ids.push_back(audio.create_voice());
    for (VoiceId id : ids) ASSERT_TRUE(id.is_valid());
    // All MIXER_MAX_VOICES slots are taken, so this request must fail with an invalid id; freeing
    // any one voice makes room again.
    const VoiceId extra = audio.create_voice();
    EXPECT_FALSE(extra.is_valid());
    audio.voice_play(extra);  // harmless
    audio.free_voice(ids[7]);
    EXPECT_TRUE(audio.create_voice().is_valid());
}

TEST(Mixer, StreamSwapAndFreeHandPlaybacksBack) {
    // Under ASan a playback that is never handed back would show as a leak; this churns many.
    AudioServer audio;
    const VoiceId v = audio.create_voice();
    for (int i = 0; i < 300; ++i) {
        audio.voice_set_stream(v, tone(440.0f, 0.01));
        audio.voice_play(v);
        // The tone is 480 frames long and only 64 are rendered, so the next pass swaps the stream
        // while the old playback is still in use.
        audio.render(64);
    }
    const VoiceId w = audio.create_voice();
    audio.voice_set_stream(w, tone(440.0f, 1.0));
    audio.voice_play(w);
    audio.free_voice(w);
    // Gives the mixer a chance to apply the release of a voice freed while playing and to hand its
    // playback back.
    audio.render(RATE / 10);
    EXPECT_EQ(audio.playing_voice_count(), 0);
}

TEST(Mixer, StopPositionalVoicesLeavesTheOthers) {
    AudioServer audio;
    const VoiceId flat = play_tone(audio, 440.0f, 0.5f), placed = play_tone(audio, 440.0f, 0.5f);
    audio.voice_set_positional(placed, true);
    audio.stop_positional_voices();
    // Nothing is rendered before these checks, so the stop must show in the server's own state at
    // once.
    EXPECT_TRUE(audio.voice_is_playing(flat));
    EXPECT_FALSE(audio.voice_is_playing(placed));
}

TEST(Mixer, AFrameWithMoreCommandsThanTheQueueHoldsLosesNone) {
    AudioServer audio;
    const VoiceId a = play_tone(audio, 440.0f, 0.5f), b = play_tone(audio, 440.0f, 0.5f);
    // Alternating voices cannot be merged: well over the queue's 8192 places in one frame.
    for (int i = 0; i < 12000; ++i) {
        // The last pass has i = 11999, which is odd, so this voice ends at -6.0206 dB: amplitude
        // 0.5 halved to 0.25, while the other voice is close to silent. Losing the final commands
        // would leave a different level.
        audio.voice_set_volume_db(a, i % 2 ? -6.0206f : 0.0f);
        audio.voice_set_volume_db(b, -80.0f + (i % 7));
    }
    audio.voice_set_volume_db(b, -80.0f);
    audio.render(64);  // the first part of the commands
    audio.render(64);  // the rest
    const std::vector<float> out = audio.render(4096);
    EXPECT_NEAR(rms(out, 1024, 4096), 0.25 / std::sqrt(2.0), 0.003) << "the last volumes won";
}

TEST(SpscQueue, CarriesEveryItemInOrderBetweenThreads) {
    // With 64 places for 200000 items the indexes wrap thousands of times, and the threads keep
    // meeting the full and the empty queue.
    SpscQueue<uint64_t, 64> q;
    constexpr uint64_t COUNT = 200000;
    std::thread producer([&] {
        // The counter moves on only when push succeeds, so a refused item is offered again and
        // none is left out.
        for (uint64_t i = 0; i < COUNT;)
            if (q.push(i)) ++i;
    });
    uint64_t expected = 0;
    bool in_order = true;
    while (expected < COUNT) {
        if (std::optional<uint64_t> v = q.pop()) {
            // The result is gathered in a flag instead of asserted here, because returning from
            // the test with the producer still joinable would end the program in std::thread's
            // destructor.
            in_order = in_order && *v == expected;
            ++expected;
        }
    }
    producer.join();
    EXPECT_TRUE(in_order);
    EXPECT_EQ(q.size(), 0u);
}

TEST(SpscQueue, RefusesWhenFull) {
    SpscQueue<int, 4> q;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(q.push(i));
    // All four places are usable, none is kept free to tell full from empty. The refused 99 must
    // leave no trace: the pops below see 0 to 4 only.
    EXPECT_FALSE(q.push(99));
    EXPECT_EQ(q.pop(), 0);
    EXPECT_TRUE(q.push(4));
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(q.pop(), i);
    EXPECT_FALSE(q.pop().has_value());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A device whose own thread mixes without pause, as fast as it can, to shake out races between
// the main thread's commands and the mixer (run under the sanitizers).
class BusyThreadDevice final : public AudioDevice {
public:
    int mix_rate() const override { return audio_test::RATE; }
    bool is_realtime() const override { return true; }
    const char* name() const override { return "busy-thread"; }
    void start(Mixer& mixer) override {
        // Set before the thread is created; otherwise its loop could find the flag false and end
        // at once. The thread keeps a reference to the mixer, which must stay alive until stop()
        // has returned.
        _run = true;
        _thread = std::thread([this, &mixer] {
            std::vector<float> out(512);
            while (_run.load(std::memory_order_relaxed)) mixer.mix(out.data(), 256);
        });
    }
    void stop() override {
        // Relaxed reads of this flag are enough since it guards no other data; the join is what
        // guarantees that no mix() call is still running. The joinable check lets stop() be called
        // twice, as it is when the destructor follows an explicit stop.
        _run = false;
        if (_thread.joinable()) _thread.join();
    }
    ~BusyThreadDevice() override { stop(); }

private:
    std::atomic<bool> _run{false};
    std::thread _thread;
};

TEST(Mixer, CommandsFromTheMainThreadWhileAnotherThreadMixes) {
    AudioServer audio(std::make_unique<BusyThreadDevice>());
    const int sfx = audio.add_bus("SFX");
    audio.add_bus_effect(sfx, ReverbSettings{});
    audio.add_bus_effect(MASTER_BUS, LimiterSettings{});
    // 0.002 s is 96 frames, less than one 256-frame mix call, so voices end on the mixing thread
    // all the time while the main thread replays, swaps and frees them.
    const std::shared_ptr<AudioSample> shortest = audio_test::tone(300.0f, 0.002);
    std::vector<VoiceId> voices;
    // The fixed seed repeats the same operations on every run; only their timing against the
    // mixing thread varies. The low 8 bits are shifted out because they have short periods in this
    // kind of generator.
    uint32_t seed = 7;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int frame = 0; frame < 3000; ++frame) {
        for (int op = 0; op < 8; ++op) {
            switch (next(6)) {
                case 0:
                    // At most 40 ids are held, well below MIXER_MAX_VOICES.
                    if (voices.size() < 40) voices.push_back(audio.create_voice());
                    break;
                case 1:
                    if (!voices.empty()) {
                        const size_t k = next(static_cast<uint32_t>(voices.size()));
                        audio.free_voice(voices[k]);
                        // The id leaves the list as soon as its voice is freed, so later
                        // operations pick only from voices not yet freed.
                        voices.erase(voices.begin() + static_cast<ptrdiff_t>(k));
                    }
                    break;
                case 2:
                    if (!voices.empty()) audio.voice_set_stream(voices[next(static_cast<uint32_t>(voices.size()))], shortest);
                    break;
                case 3:
                    if (!voices.empty()) audio.voice_play(voices[next(static_cast<uint32_t>(voices.size()))]);
                    break;
                case 4:
                    if (!voices.empty()) audio.voice_set_bus(voices[next(static_cast<uint32_t>(voices.size()))], sfx);
                    break;
                default:
                    audio.set_bus_effect(sfx, 0, ReverbSettings{.room_size = next(100) / 100.0f});
                    break;
            }
        }
        audio.flush(1.0 / 60.0);
    }
    for (VoiceId v : voices) audio.voice_stop(v);
    audio.flush(0.0);
    // The count must be zero without waiting for the mixing thread, whatever it has got through by
    // then.
    EXPECT_EQ(audio.playing_voice_count(), 0);
}

}  // namespace
}  // namespace engine
