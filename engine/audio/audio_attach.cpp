/*
 * Ties an audio server to a scene tree and drives it once a frame. attach_audio picks a device,
 * wraps it in a server and a session, and the session puts itself in the tree's audio_hook. From
 * then on each hook call refreshes the listener, syncs the players and flushes the server. The
 * hook holds a bare pointer to the session and the session a reference to the tree, so the session
 * has to be destroyed while the tree still exists.
 */
#include "engine/audio/audio_attach.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string_view>

#include "engine/audio/audio_player_core.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/scene/scene_tree.h"

namespace engine {

AudioSession::AudioSession(SceneTree& tree, std::unique_ptr<AudioServer> server)
    : _tree(tree), _server(std::move(server)) {
    _tree.audio_hook = [this](double delta) { update(delta); };
}

AudioSession::~AudioSession() { _tree.audio_hook = nullptr; }

void AudioSession::update(double delta) {
    if (listener) {
        // Filled through a temporary, so a callback that writes to t and then returns false leaves
        // _listener unchanged.
        Transform3D t;
        if (listener(t)) _listener = t;
    }
    // Players go before the flush so that what they ask for is in this frame's batch.
    AudioPlayerCore::update_players(_tree, _listener);
    _server->flush(delta);
}

VoiceId play_test_tone(AudioServer& server, double seconds, float volume_db) {
    const int rate = server.mix_rate();
    const int frames = static_cast<int>(std::clamp(seconds, 0.01, 60.0) * rate);
    std::vector<float> pcm(static_cast<size_t>(frames));
    const int fade = std::min(frames / 2, rate / 100);  // 10 ms in and out, so it does not click
    for (int i = 0; i < frames; ++i) {
        // The smallest of the three wins: 1 in the middle, a ramp from 0 at the first frame and
        // back to 0 at the last. At 48000 Hz the ramp is 480 frames.
        const float edge = std::min({1.0f, static_cast<float>(i) / fade, static_cast<float>(frames - 1 - i) / fade});
        pcm[static_cast<size_t>(i)] = edge * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * i / rate));
    }
    const VoiceId v = server.create_voice();
    server.voice_set_stream(v, AudioSample::from_frames(std::move(pcm), 1, rate));
    server.voice_set_volume_db(v, volume_db);
    server.voice_play(v);
    return v;
}

std::unique_ptr<AudioSession> attach_audio(SceneTree& tree, bool headless, const AudioAttachOptions& options) {
    std::unique_ptr<AudioDevice> device;
    if (!headless) {
        std::string error;
        device = open_sdl_audio_device(options.mix_rate, options.block_frames, &error);
        if (!device) {
            // One line; the reason (and the audio system's own messages) only when asked.
            if (OS::env_flag("BF_AUDIO_VERBOSE"))
                log_warning("audio: " + error + "; running without sound");
            else
                log_warning("audio: running without sound");
        } else {
            log_info(std::string("audio: ") + device->name() + " output at " + std::to_string(device->mix_rate()) +
                     " Hz");
        }
    }
    // Reached both when headless and when opening failed, so the server is built with a device
    // either way.
    if (!device) device = make_null_audio_device(options.mix_rate);
    auto session = std::make_unique<AudioSession>(tree, std::make_unique<AudioServer>(std::move(device)));

    const char* tone = std::getenv("BF_AUDIO_TEST_TONE");
    if (tone && *tone && std::string_view(tone) != "0") play_test_tone(session->server());
    return session;
}

}  // namespace engine
