#pragma once
// The audio of a running game, in one call from the app shell:
//
//   std::unique_ptr<engine::AudioSession> audio = engine::attach_audio(tree, options.headless);
//   audio->listener = [&tree](engine::Transform3D& t) { ... current camera ... return true; };
//   app.run(tree);
//   audio.reset();  // before the tree goes
//
// attach_audio makes the AudioServer (SDL output when not headless; when no device can be opened
// it logs one line and falls back to the null device, so the game runs the same without sound)
// and sets the tree's audio_hook: each frame, after rendering, every player in the tree syncs
// with the listener and the frame's commands go to the mixer in one batch.
//
// BF_AUDIO_TEST_TONE (any value but empty or "0") plays a 440 Hz tone for two seconds on Master
// at start, to check the output device by ear.
#include <functional>
#include <memory>

#include "engine/audio/audio_server.h"
#include "engine/core/math_types.h"

namespace engine {

class SceneTree;

class AudioSession {
public:
    AudioSession(SceneTree& tree, std::unique_ptr<AudioServer> server);
    ~AudioSession();  // clears the tree's audio hook, then closes the device
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;

    AudioServer& server() { return *_server; }

    // Fills in the listener's global transform (it looks down its -z axis); false or unset
    // leaves the listener where it was last (at the origin, looking down -z, at first).
    std::function<bool(Transform3D&)> listener;

    // One frame: players sync, then AudioServer::flush(delta). The tree's hook calls this.
    void update(double delta);

private:
    SceneTree& _tree;
    std::unique_ptr<AudioServer> _server;
    Transform3D _listener;
};

struct AudioAttachOptions {
    int mix_rate = 48000;
    int block_frames = 512;  // the device's callback size: ~10.7 ms at 48 kHz
};

std::unique_ptr<AudioSession> attach_audio(SceneTree& tree, bool headless, const AudioAttachOptions& options = {});

// The 440 Hz check tone, playing on a voice of its own on Master.
VoiceId play_test_tone(AudioServer& server, double seconds = 2.0, float volume_db = -12.0f);

}  // namespace engine
