// GameAudio's cost per frame with 32 live voices: the ten 2D one-shots, the sixteen positional
// ones and six of the ambience loops all playing. "Update" is the service's own frame (loop
// glides, muffling, music fade); "FrameWithMix" adds the players' positional update and the
// mixer rendering one 60 Hz frame of sound through the buses and their effects.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/audio/audio_server.h"
#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/test_user_dir.h"
#include "game/services/game_audio.h"

namespace {

struct AudioScene {
    game::TestUserDir dir;
    engine::LogCapture quiet;
    engine::AudioServer server;
    engine::SceneTree tree;
    engine::Rng rng{11};
    game::GameAudio* audio = nullptr;

    AudioScene() {
        audio = tree.add_service(std::make_unique<game::GameAudio>());
        audio->rng = &rng;
        audio->listener_position = [](engine::Vector3& out) {
            out = engine::Vector3(0.0f);
            return true;
        };
        audio->line_blocked = [](const engine::Vector3&, const engine::Vector3& to) { return to.x > 0.0f; };
        for (const char* id : {"amb_rain", "amb_storm", "amb_wind", "amb_wind_storm", "amb_water", "radio_static"})
            audio->ambience(id, 0.6);
        audio->indoor = 0.5;
        for (int i = 0; i < 120; ++i) frame();  // the loops have glided up and are playing
        refill();
    }
    // Every idle pooled voice starts one of the long far sounds again.
    void refill() {
        int idle_2d = 0, idle_3d = game::GameAudio::POOL_3D - int(audio->pool_3d.size());  // the pool grows on demand
        for (const engine::AudioPlayer* p : audio->pool_2d) idle_2d += !p->is_playing();
        for (const engine::AudioPlayer3D* p : audio->pool_3d) idle_3d += !p->is_playing();
        for (int i = 0; i < idle_2d; ++i) audio->play("siren_far", -6.0);
        for (int i = 0; i < idle_3d; ++i)
            audio->play_at("groan_far", engine::Vector3(float(i % 4) * 6.0f - 9.0f, 0.0f, float(i / 4) * 5.0f), -8.0);
    }
    void frame() {
        tree.process_frame(1.0 / 60);
        engine::AudioPlayerCore::update_players(tree, engine::Transform3D{});
        server.flush(1.0 / 60);
    }
    int live() const {
        int n = 0;
        for (const engine::AudioPlayer* p : audio->pool_2d) n += p->is_playing();
        for (const engine::AudioPlayer3D* p : audio->pool_3d) n += p->is_playing();
        for (const auto& [id, loop] : audio->loops) n += loop.player && loop.player->is_playing();
        return n;
    }
};

void BM_GameAudioUpdate(benchmark::State& state) {
    AudioScene s;
    for (auto _ : state) s.audio->update(1.0 / 60);
    state.counters["live_voices"] = s.live();
}
BENCHMARK(BM_GameAudioUpdate);

void BM_GameAudioFrameWithMix(benchmark::State& state) {
    AudioScene s;
    int n = 0, fewest = 1000;
    for (auto _ : state) {
        s.frame();
        if (++n % 4 == 0) {  // keep the 32 voices live; the refill is not timed
            state.PauseTiming();
            fewest = std::min(fewest, s.live());
            s.refill();
            state.ResumeTiming();
        }
    }
    state.counters["live_voices"] = s.live();
    state.counters["fewest_live"] = fewest;
}
BENCHMARK(BM_GameAudioFrameWithMix)->Unit(benchmark::kMicrosecond);

}  // namespace
