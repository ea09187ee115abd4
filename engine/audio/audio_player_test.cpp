/*
 * Runs player nodes through whole frames against an offline server and checks both the rendered
 * samples and the state the voices report. Each scene-based test puts players into a tree, starts
 * them, and calls render(), which first syncs the fields to the voices and then mixes, so a field
 * change is heard only after the next render() or play(). The spatial tests compare measured gains
 * with unit_size / distance, and the others follow a voice through entering, leaving, pausing and
 * ending. The last test uses a headless session instead, where the tree's own frame drives the
 * sync and the mixing.
 */
#include "engine/audio/audio_player.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <numbers>

#include "engine/audio/audio_attach.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/audio/audio_test_signals.h"
#include "engine/audio/spatial.h"
#include "engine/scene/scene_tree.h"

namespace engine {
namespace {

using namespace audio_test;

// A tree with its own offline server; the listener sits at the origin looking down -z.
struct PlayerScene {
    // Declared before the tree, so it is destroyed after it: players still in the tree detach from
    // a server that exists.
    AudioServer audio;
    SceneTree tree;
    Transform3D listener;

    // Entering the tree attaches the voice and reads autoplay right then, so that field must be
    // set before the call. The returned pointer stays usable only while the node lives; the tree
    // owns it.
    template <class P>
    P* add(std::unique_ptr<P> p, Node* parent = nullptr) {
        return (parent ? parent : tree.get_root())->add_child(std::move(p));
    }
    // One frame's sync, then `frames` of mix.
    std::vector<float> render(int frames) {
        // The sync must come before the mix, or the samples would show the fields and listener of
        // the frame before.
        AudioPlayerCore::update_players(tree, listener);
        return audio.render(frames);
    }
};

// The tone has amplitude 0.5, which is why the tests divide a measured amplitude by 0.5 to get the
// gain.
std::unique_ptr<AudioPlayer3D> emitter_at(Vector3 pos, float unit, float max_d, float hz = 200.0f) {
    auto p = std::make_unique<AudioPlayer3D>();
    p->stream = tone(hz, 2.0, 0.5f);
    p->unit_size = unit;
    p->max_distance = max_d;
    p->set_position(pos);
    return p;
}

// With a range of 40 m the fade starts at 40 - 40 / 5 = 32 m, so the 32 m row still expects the
// plain 2 / 32 = 0.0625, while 40 m expects exact silence.
TEST(AudioPlayer3D, QuieterWithDistanceAndSilentPastMaxDistance) {
    struct Row { float distance; double expected_gain; };
    // Unit 2 m, range 40 m: full inside 2 m, 2/d beyond, faded out over the last 8 m.
    const Row rows[] = {{1.0f, 1.0}, {2.0f, 1.0}, {4.0f, 0.5}, {20.0f, 0.1}, {32.0f, 2.0 / 32.0},
                        {40.0f, 0.0}, {60.0f, 0.0}};
    // Starts above the largest possible gain, so the first row passes the comparison with its
    // predecessor.
    double previous = 2.0;
    for (const Row& r : rows) {
        PlayerScene s;
        AudioPlayer3D* p = s.add(emitter_at({0.0f, 0.0f, -r.distance}, 2.0f, 40.0f));
        p->play();
        const std::vector<float> out = s.render(RATE / 4);
        // Only the second half of the quarter second is measured, which keeps the start of the
        // sound out of the result.
        const double gain = tone_amplitude(out, RATE / 8, RATE / 4, 200.0f) / 0.5;
        EXPECT_NEAR(gain, r.expected_gain, 0.01) << r.distance << " m";
        EXPECT_LE(gain, previous + 1e-6) << "never louder further away";
        previous = gain;
        if (r.expected_gain == 0.0) {
            EXPECT_EQ(peak(out), 0.0f) << r.distance << " m";
        }
        EXPECT_TRUE(p->is_playing()) << "a voice out of reach still plays on, unheard";
    }
    EXPECT_GT(spatial_distance_gain(2.0f, {6.0f, 40.0f}), spatial_distance_gain(20.0f, {6.0f, 40.0f}));
}

// The curve is steepest just past 6 m, where 6 / d falls by about 6 / 36 = 0.167 per metre, or
// 0.0017 per 0.01 m step, just under the limit. Cutting off at 40 m without a fade would jump by 6
// / 40 = 0.15 and fail.
TEST(AudioPlayer3D, FadeNearMaxDistanceHasNoStep) {
    const SpatialSettings s{6.0f, 40.0f};
    float last = spatial_distance_gain(0.0f, s);
    for (float d = 0.0f; d <= 41.0f; d += 0.01f) {
        const float g = spatial_distance_gain(d, s);
        ASSERT_LE(std::fabs(g - last), 0.002f) << d << " m";
        last = g;
    }
    EXPECT_EQ(spatial_distance_gain(40.0f, s), 0.0f);
    EXPECT_EQ(spatial_distance_gain(std::nanf(""), s), 0.0f) << "a broken distance is silent, not loud";
}

TEST(AudioPlayer3D, DistanceLowPassCutsHighsMoreThanLows) {
    // The same emitter near and far: far away the 6 kHz tone loses much more than the distance
    // gain alone, the 150 Hz tone about the distance gain only.
    auto level = [](float hz, float distance) {
        // Every call builds its own scene, so each tone is measured alone. At 60 m the fade, which
        // starts at 160 m for this range, plays no part.
        PlayerScene s;
        AudioPlayer3D* p = s.add(emitter_at({0.0f, 0.0f, -distance}, 2.0f, 200.0f, hz));
        p->attenuation_filter_cutoff_hz = 2500.0f;
        p->play();
        const std::vector<float> out = s.render(RATE / 4);
        return tone_amplitude(out, RATE / 8, RATE / 4, hz) / 0.5;
    };
    const double distance_gain = 2.0 / 60.0;
    EXPECT_NEAR(level(150.0f, 60.0f) / distance_gain, 1.0, 0.05);
    EXPECT_LT(level(6000.0f, 60.0f) / distance_gain, 0.5);
    EXPECT_NEAR(level(6000.0f, 1.0f), 1.0, 0.02) << "inside the unit size the filter is open";
}

// At 5 m with a unit size of 10 m the distance gain is full, so the difference between the
// channels comes from panning alone. Channel 0 is left and 1 is right.
TEST(AudioPlayer3D, PansTowardTheSideTheSoundIsOn) {
    PlayerScene s;
    AudioPlayer3D* p = s.add(emitter_at({5.0f, 0.0f, 0.0f}, 10.0f, 100.0f));  // right of the listener
    p->play();
    std::vector<float> out = s.render(RATE / 8);
    EXPECT_GT(rms(out, 1024, RATE / 8, 1), 2.0 * rms(out, 1024, RATE / 8, 0));
    // Turning the listener half round puts the sound on the left.
    s.listener.basis = glm::mat3(glm::rotate(glm::mat4(1.0f), static_cast<float>(std::numbers::pi), Vector3(0, 1, 0)));
    out = s.render(RATE / 8);
    // The window starts later than in the first check, to leave out the frames right after the
    // turn.
    EXPECT_GT(rms(out, 2048, RATE / 8, 0), 2.0 * rms(out, 2048, RATE / 8, 1));
}

TEST(AudioPlayer3D, FollowsItsParentAndGoesWithIt) {
    PlayerScene s;
    Node3D* heli = s.add(std::make_unique<Node3D>("Heli"));
    AudioPlayer3D* loop = s.add(emitter_at({0.0f, 0.0f, 0.0f}, 1.0f, 100.0f), heli);
    loop->loop = true;
    loop->play();
    // Moved after play(), so the expected gain of 1 / 10 is reached only if the sync reads the
    // emitter's global position anew.
    heli->set_position({0.0f, 0.0f, -10.0f});
    std::vector<float> out = s.render(RATE / 8);
    EXPECT_NEAR(tone_amplitude(out, 2048, RATE / 8, 200.0f) / 0.5, 0.1, 0.01);
    EXPECT_EQ(s.audio.playing_voice_count(), 1);
    heli->queue_free();
    s.tree.process_frame(1.0 / 60.0);  // the tree has no audio hook here; frees happen anyway
    out = s.render(RATE / 8);
    EXPECT_EQ(s.audio.playing_voice_count(), 0);
    // The samples are interleaved stereo, so skipping 2048 of them skips the first 1024 frames
    // after the voice was released.
    EXPECT_EQ(peak(std::vector<float>(out.begin() + 2048, out.end())), 0.0f);
}

TEST(AudioPlayer, AutoplayOnEnteringAndStopOnLeavingTheTree) {
    PlayerScene s;
    auto made = std::make_unique<AudioPlayer>();
    made->stream = tone(440.0f, 1.0);
    made->autoplay = true;
    AudioPlayer* p = s.add(std::move(made));
    EXPECT_TRUE(p->is_playing());
    EXPECT_GT(rms(s.render(4096), 0, 4096), 0.3);

    // The returned pointer keeps the node alive outside the tree, so p can still be asked; it has
    // no server by then and reports not playing.
    std::unique_ptr<Node> out_of_tree = s.tree.get_root()->remove_child(p);
    EXPECT_FALSE(p->is_playing());
    EXPECT_EQ(s.audio.playing_voice_count(), 0);
    s.tree.get_root()->add_child(std::move(out_of_tree));
    EXPECT_TRUE(p->is_playing()) << "autoplay starts it again on re-entering";
}

TEST(AudioPlayer, FinishedFiresOnceAtTheEndButNotOnStopOrLoop) {
    PlayerScene s;
    auto make = [&](bool loop) {
        auto p = std::make_unique<AudioPlayer>();
        p->stream = tone(440.0f, 0.05);
        p->loop = loop;
        return s.add(std::move(p));
    };
    AudioPlayer* once = make(false);
    AudioPlayer* looped = make(true);
    AudioPlayer* stopped = make(false);
    int ends[3] = {0, 0, 0};
    once->finished.connect([&] { ++ends[0]; });
    looped->finished.connect([&] { ++ends[1]; });
    stopped->finished.connect([&] { ++ends[2]; });
    for (AudioPlayer* p : {once, looped, stopped}) p->play();
    stopped->stop();
    // Twenty frames last a third of a second, over six times the 0.05 s stream: enough for the
    // looping player to wrap repeatedly and for a repeated signal to show up in the count.
    for (int frame = 0; frame < 20; ++frame) s.render(RATE / 60);
    EXPECT_EQ(ends[0], 1);
    EXPECT_EQ(ends[1], 0);
    EXPECT_EQ(ends[2], 0);
    EXPECT_TRUE(looped->is_playing());
}

TEST(AudioPlayer, FieldsChangedDuringTheFrameReachTheVoice) {
    PlayerScene s;
    const int sfx = s.audio.add_bus("SFX");
    auto made = std::make_unique<AudioPlayer>();
    made->stream = tone(440.0f, 1.0);
    AudioPlayer* p = s.add(std::move(made));
    p->bus = "SFX";
    p->volume_db = -6.0206f;
    p->play();
    // Checked before any render: play() itself syncs the fields, so the bus has already arrived.
    EXPECT_EQ(s.audio.voice_get_bus(p->get_voice()), sfx);
    std::vector<float> out = s.render(4096);
    // -6.0206 dB is a gain of 0.5, and a sine of amplitude 0.25 has an rms of 0.25 / sqrt(2).
    EXPECT_NEAR(rms(out, 1024, 4096), 0.25 / std::sqrt(2.0), 0.003);
    p->stream_paused = true;
    // One block is rendered and ignored, so the pause has taken hold before exact silence is
    // demanded.
    s.render(MIXER_BLOCK_FRAMES);
    EXPECT_EQ(peak(s.render(1024)), 0.0f);
    EXPECT_TRUE(p->is_playing());
    EXPECT_FALSE(p->is_audible());
    p->bus = "Nowhere";
    s.render(16);
    EXPECT_EQ(s.audio.voice_get_bus(p->get_voice()), MASTER_BUS);
}

TEST(AudioPlayer, PausedTreePausesPausablePlayersOnly) {
    PlayerScene s;
    auto make = [&](ProcessMode mode) {
        auto p = std::make_unique<AudioPlayer>();
        p->stream = tone(440.0f, 1.0);
        p->set_process_mode(mode);
        AudioPlayer* raw = s.add(std::move(p));
        raw->play();
        return raw;
    };
    AudioPlayer* game = make(ProcessMode::Pausable);
    AudioPlayer* menu = make(ProcessMode::Always);
    s.tree.set_paused(true);
    // Pausing the tree does not touch the voices by itself; the sync in render() asks each node
    // whether it can process and passes that on.
    s.render(64);
    EXPECT_FALSE(game->is_audible());
    EXPECT_TRUE(menu->is_audible());
    s.tree.set_paused(false);
    s.render(64);
    EXPECT_TRUE(game->is_audible());
}

TEST(AudioSession, HeadlessSessionDrivesPlayersFromTheTreeFrame) {
    SceneTree tree;
    // Attached before the player enters the tree, because a player picks up the current server
    // only on entering.
    std::unique_ptr<AudioSession> session = attach_audio(tree, true);
    ASSERT_TRUE(tree.audio_hook);
    EXPECT_STREQ(session->server().device_name(), "null");
    auto made = std::make_unique<AudioPlayer>();
    made->stream = tone(440.0f, 0.5);
    made->autoplay = true;
    AudioPlayer* p = tree.get_root()->add_child(std::move(made));
    bool ended = false;
    p->finished.connect([&] { ended = true; });
    int frames = 0;
    while (!ended && frames < 200) {
        tree.process_frame(1.0 / 60.0);
        ++frames;
    }
    // Half a second is 30 frames of 1/60 s; the end is noticed at the next frame's sync.
    EXPECT_TRUE(ended);
    // The stream runs out in the mix of about frame 30, after that frame's sync, so the signal
    // comes one frame later; the bounds leave a frame either side.
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 32);
    session.reset();
    EXPECT_FALSE(tree.audio_hook);
    tree.process_frame(1.0 / 60.0);  // players of a closed session stay quiet and harmless
    EXPECT_FALSE(p->is_playing());
}

}  // namespace
}  // namespace engine
