#pragma once
// What every player node has in common: the sound to play and how, one voice of the current
// AudioServer while the node is inside a tree, and the per-frame sync that sends changed fields
// to that voice. The fields are plain: change them at any time; they reach the mixer at the end
// of the frame (or at once when play() is called).
//
// A player pauses by itself while its node cannot process (the tree is paused and the node is
// pausable); `stream_paused` is the caller's own pause on top of that. Leaving the tree stops the
// sound and gives the voice back; entering again with `autoplay` starts it again.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"
#include "engine/core/signal.h"

namespace engine {

class Node;
class SceneTree;
struct Transform3D;

class AudioPlayerCore {
public:
    std::shared_ptr<const AudioStream> stream;  // a new stream stops the player
    float volume_db = 0.0f;
    float pitch_scale = 1.0f;                   // > 0
    std::string bus = "Master";                 // an unknown name plays on Master
    bool loop = false;
    bool autoplay = false;                      // start on entering the tree
    bool stream_paused = false;

    Signal<> finished;  // the stream reached its end (never for a stop() or a looping player)

    AudioPlayerCore() = default;
    virtual ~AudioPlayerCore();
    AudioPlayerCore(const AudioPlayerCore&) = delete;
    AudioPlayerCore& operator=(const AudioPlayerCore&) = delete;

    // Starts from `from_seconds` (a looping player wraps it into the stream). Only inside a tree.
    void play(double from_seconds = 0.0);
    void stop();
    // From play() until stop() or the stream's end; a paused player still counts as playing.
    bool is_playing() const;
    // Playing and heard now: not paused by the caller or by the tree's pause.
    bool is_audible() const;
    double get_length() const { return stream ? stream->get_length() : 0.0; }
    VoiceId get_voice() const { return _voice; }

    // Runs the per-frame sync of every player inside `tree`, with the listener's global transform,
    // then emits the `finished` signals of players whose streams ended. Called by the audio hook
    // before AudioServer::flush.
    static void update_players(SceneTree& tree, const Transform3D& listener);

protected:
    // The owning node calls these from its tree hooks.
    void _attach_voice(Node* owner, bool positional);
    void _detach_voice();
    // Positional players fill in their placement; 2D players leave it centred.
    virtual VoiceSpatial _spatial(const Transform3D& /*listener*/) const { return {}; }

private:
    void _sync(bool can_process, const VoiceSpatial& spatial);
    AudioServer* _server_now() const;

    Node* _owner = nullptr;
    AudioServer* _server = nullptr;
    VoiceId _voice;
    std::shared_ptr<const AudioStream> _sent_stream;
    std::string _sent_bus_name;
    int _sent_bus = MASTER_BUS;
    bool _watch_end = false;  // a play is running whose natural end emits `finished`
    size_t _registry_index = SIZE_MAX;
};

}  // namespace engine
