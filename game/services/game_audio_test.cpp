/*
 * Runs a real GameAudio inside a scene tree and audio server and checks the state it leaves in its
 * voices, loops and buses. The fixture replaces the random generator, the listener and the wall
 * test, so results depend on a seed and two plain fields. One-shot tests inspect the pools
 * straight after a play call. Glides, fades and muffling need simulated frames, whose counts are
 * worked out from the service's rates per second.
 */
#include "game/services/game_audio.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/audio/audio_server.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/test_user_dir.h"
#include "game/services/services_test_support.h"

namespace game {
namespace {

class GameAudioTest : public ::testing::Test {
protected:
    // The hooks are replaced after add_service has returned, so they affect later sounds but not
    // the service's own start.
    void SetUp() override {
        // This has to come before add_service, because entering the tree runs the service's start,
        // crash guard included.
        env.set("BF_GPU_GUARD", nullptr);
        audio = tree.add_service(std::make_unique<GameAudio>());
        audio->rng = &rng;
        audio->listener_position = [this](engine::Vector3& out) {
            out = ear;
            return true;
        };
        // The flag is read at each call, so a test can raise or remove the wall between two
        // sounds.
        audio->line_blocked = [this](const engine::Vector3&, const engine::Vector3&) { return wall; };
    }
    // Keeps the order of a frame: the service sets levels, the players take them up, then the
    // server advances by the same step.
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) {
            tree.process_frame(dt);
            engine::AudioPlayerCore::update_players(tree, engine::Transform3D{});
            server.flush(dt);
        }
    }

    TestUserDir dir;
    ScopedEnv env;
    ScopedPlatform platform;
    // Members are destroyed in reverse order, so the tree, with the service and its players, goes
    // before this server.
    engine::AudioServer server;
    engine::SceneTree tree;
    engine::Rng rng{7};
    // Borrowed; the tree owns the service.
    GameAudio* audio = nullptr;
    engine::Vector3 ear{0.0f};
    bool wall = false;
};

TEST_F(GameAudioTest, BusesAndEffectsAreBuilt) {
    ASSERT_GE(audio->bus_music, 0);
    ASSERT_GE(audio->bus_amb, 0);
    ASSERT_GE(audio->bus_sfx, 0);
    // The compressor listens to the SFX bus, so loud effects turn the ambience down.
    const auto* comp = server.get_bus_effect_as<engine::CompressorSettings>(audio->bus_amb, 1);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->sidechain_bus, audio->bus_sfx);
    ASSERT_NE(server.get_bus_effect_as<engine::ReverbSettings>(audio->bus_sfx, 1), nullptr);
    ASSERT_NE(server.get_bus_effect_as<engine::LimiterSettings>(engine::MASTER_BUS, 0), nullptr);
    EXPECT_EQ(audio->loops.size(), 8u);
}

TEST_F(GameAudioTest, EleventhOneShotCutsTheFirstVoice) {
    // A fixed variant gives all ten voices the same stream pointer, so a changed pointer shows
    // which voice was taken. No frame runs, so none can finish early.
    for (int i = 0; i < GameAudio::POOL_2D; ++i) audio->play("thunder", 0.0, 0.0, 0);
    const auto thunder = audio->pool_2d[0]->stream;
    audio->play("ui_click");
    EXPECT_NE(audio->pool_2d[0]->stream, thunder);
    for (int i = 1; i < GameAudio::POOL_2D; ++i) EXPECT_EQ(audio->pool_2d[size_t(i)]->stream, thunder);
    EXPECT_TRUE(audio->pool_2d[0]->is_playing());
}

TEST_F(GameAudioTest, VariantsAndUnknownIds) {
    ASSERT_EQ(audio->variant_count("thunder"), 2);
    audio->play("thunder", 0.0, 0.0, 1);
    const auto second = audio->pool_2d[0]->stream;
    // Stopping voice 0 makes it idle, so the next one-shot lands there again.
    audio->pool_2d[0]->stop();
    audio->play("thunder", 0.0, 0.0, 0);
    EXPECT_NE(audio->pool_2d[0]->stream, second);
    for (int i = 0; i < 6; ++i) {
        audio->pool_2d[0]->stop();
        audio->play("thunder", 0.0, 0.0, 5);  // out of range: a random one
        EXPECT_TRUE(audio->pool_2d[0]->is_playing());
    }
    for (auto* p : audio->pool_2d) p->stop();
    audio->play("no_such_sound");
    audio->play_at("no_such_sound", {1, 2, 3});
    for (auto* p : audio->pool_2d) EXPECT_FALSE(p->is_playing());
    // An unknown id is dropped before a positional voice is created.
    EXPECT_TRUE(audio->pool_3d.empty());
}

TEST_F(GameAudioTest, FullPositionalPoolIsReusedInTurn) {
    for (int i = 0; i < GameAudio::POOL_3D; ++i) audio->play_at("thunder", {0, 0, float(i)});
    ASSERT_EQ(audio->pool_3d.size(), 16u);
    // Voices are taken even at 50 m, beyond the default max_dist of 40.
    for (int i = 0; i < 3; ++i) audio->play_at("wood_crack", {50, 0, 0});
    EXPECT_EQ(audio->steal, 3);
    const auto crack = audio->pool_3d[0]->stream;
    EXPECT_EQ(audio->pool_3d[1]->stream, crack);
    EXPECT_EQ(audio->pool_3d[2]->stream, crack);
    EXPECT_NE(audio->pool_3d[3]->stream, crack);
    EXPECT_EQ(audio->pool_3d.size(), 16u);
}

TEST_F(GameAudioTest, Occlusion) {
    struct Case {
        bool under, wall;
        float distance;
        float cutoff, db;
    };
    // With the ear at the origin, distance is simply x. A wall muffles at 10 m, but not at 2 m,
    // inside the 3 m minimum, nor under water.
    const Case cases[] = {
        {false, true, 10.0f, 1100.0f, -5.0f}, {false, false, 10.0f, 5000.0f, 0.0f},
        {false, true, 2.0f, 5000.0f, 0.0f},   {true, true, 10.0f, 5000.0f, 0.0f},
    };
    for (const Case& c : cases) {
        audio->set_underwater(c.under);
        wall = c.wall;
        for (auto* p : audio->pool_3d) p->stop();
        audio->play_at("splash_small", {c.distance, 0, 0});
        auto* v = audio->pool_3d[0];
        EXPECT_FLOAT_EQ(v->attenuation_filter_cutoff_hz, c.cutoff) << c.under << c.wall << c.distance;
        EXPECT_FLOAT_EQ(v->volume_db, c.db) << c.under << c.wall << c.distance;
        EXPECT_FLOAT_EQ(v->unit_size, 6.0f);
    }
}

TEST_F(GameAudioTest, AmbienceGlidesStopsAndRestarts) {
    // Levels are clamped to 1, so 1.5 becomes a target of 1.0.
    audio->ambience("amb_rain", 1.5);
    audio->ambience("no_loop", 1.0);  // ignored
    GameAudio::Loop& rain = audio->loops["amb_rain"];
    EXPECT_DOUBLE_EQ(rain.target, 1.0);
    frames(30);  // 0.5 s at 0.6 per second
    EXPECT_NEAR(rain.cur, 0.3, 1e-9);
    EXPECT_TRUE(rain.player->is_playing());
    EXPECT_NEAR(rain.player->volume_db, 20.0 * std::log10(0.3), 1e-3);
    audio->silence_ambience();
    // Falling from 0.3 at 0.6 per second takes 30 frames; the other ten are margin.
    frames(40);
    EXPECT_DOUBLE_EQ(rain.cur, 0.0);
    EXPECT_FALSE(rain.player->is_playing());
    audio->ambience("amb_rain", 0.5);
    frames(2);
    EXPECT_TRUE(rain.player->is_playing());
}

TEST_F(GameAudioTest, LoopStartOffsetStaysInsideTheLoop) {
    engine::Rng r(3);
    // Lengths up to one second must give exactly 0, while 1.5 allows 0 to 0.5 and 30 allows 0 to
    // 29.
    for (double length : {0.0, 0.4, 0.99, 1.0, 1.5, 30.0}) {
        for (int i = 0; i < 50; ++i) {
            const double at = GameAudio::loop_start(length, r);
            EXPECT_GE(at, 0.0) << length;
            EXPECT_LE(at, std::max(0.0, length - 1.0)) << length;
        }
    }
}

TEST_F(GameAudioTest, MusicFadesOutBeforeTheNextTrack) {
    audio->play_music("music_menu", 0.9);
    frames(2);
    EXPECT_EQ(audio->music_id, "music_menu");
    EXPECT_TRUE(audio->music->is_playing());
    // The unclamped rise would be 1.05, so this also checks that the level stops at its target.
    frames(180);  // 3 s at 0.35 per second
    EXPECT_NEAR(audio->music_cur, 0.9, 1e-9);
    audio->play_music("music_menu", 0.5);  // the same track: only the level
    EXPECT_TRUE(audio->music_next.empty());
    EXPECT_DOUBLE_EQ(audio->music_target, 0.5);
    audio->play_music("music_calm", 0.8);
    // Half a second at 0.8 per second takes the level from 0.9 to about 0.5, so the old track is
    // still loaded. Silence comes after about 68 frames, within the next 60.
    frames(30);
    EXPECT_EQ(audio->music_id, "music_menu");  // still fading out
    EXPECT_LT(audio->music_cur, 0.9);
    frames(60);
    EXPECT_EQ(audio->music_id, "music_calm");
    audio->play_music("");
    frames(240);
    EXPECT_FALSE(audio->music->is_playing());
}

TEST_F(GameAudioTest, VolumesFromTheSettings) {
    // A music volume this close to zero mutes the bus instead of just lowering it.
    audio->music_vol = 0.005;
    audio->sfx_vol = 0.0;
    audio->apply_volumes();
    EXPECT_TRUE(server.is_bus_mute(audio->bus_music));
    // Amb follows the effects volume, so sfx_vol at zero brings both buses to the -80 dB floor.
    EXPECT_FLOAT_EQ(server.get_bus_volume_db(audio->bus_amb), -80.0f);
    EXPECT_FLOAT_EQ(server.get_bus_volume_db(audio->bus_sfx), -80.0f);
    audio->music_vol = 0.5;
    audio->apply_volumes();
    EXPECT_FALSE(server.is_bus_mute(audio->bus_music));
    EXPECT_NEAR(server.get_bus_volume_db(audio->bus_music), 20.0 * std::log10(0.5), 1e-4);
}

TEST_F(GameAudioTest, UnderwaterAndIndoorMuffling) {
    audio->set_underwater(true);
    frames(120);
    EXPECT_NEAR(audio->_lp, GameAudio::UNDER_CUTOFF_HZ, 1.0);
    const auto* sfx = server.get_bus_effect_as<engine::LowPassSettings>(audio->bus_sfx, 0);
    EXPECT_NEAR(sfx->cutoff_hz, 650.0f, 1.0f);
    EXPECT_NEAR(server.get_bus_effect_as<engine::ReverbSettings>(audio->bus_sfx, 1)->wet, 0.22f, 0.01f);
    audio->set_underwater(false);
    audio->indoor = 1.0;
    // Indoors the low-pass closes on Amb alone; effects keep their full range and gain a wetter
    // reverb instead.
    frames(240);
    EXPECT_NEAR(audio->_lp, 20000.0, 1.0);
    EXPECT_NEAR(server.get_bus_effect_as<engine::LowPassSettings>(audio->bus_amb, 0)->cutoff_hz, 1800.0f, 2.0f);
    EXPECT_NEAR(server.get_bus_effect_as<engine::LowPassSettings>(audio->bus_sfx, 0)->cutoff_hz, 20000.0f, 2.0f);
    const auto* reverb = server.get_bus_effect_as<engine::ReverbSettings>(audio->bus_sfx, 1);
    EXPECT_NEAR(reverb->wet, 0.24f, 1e-3f);
    EXPECT_NEAR(reverb->room_size, 0.55f, 1e-3f);
}

TEST_F(GameAudioTest, EmitterIsALoopOnTheAmbienceBusNotStarted) {
    engine::Node* holder = tree.get_root()->add_child(std::make_unique<engine::Node>("Holder"));
    engine::AudioPlayer3D* e = audio->emitter(holder, "amb_fire", -2.0, 3.0, 25.0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->get_parent(), holder);
    EXPECT_TRUE(e->loop);
    EXPECT_EQ(e->bus, "Amb");
    EXPECT_NE(e->stream, nullptr);
    EXPECT_FLOAT_EQ(e->unit_size, 3.0f);
    EXPECT_FLOAT_EQ(e->max_distance, 25.0f);
    // The caller has to start the emitter.
    EXPECT_FALSE(e->is_playing());
}

}  // namespace
}  // namespace game
