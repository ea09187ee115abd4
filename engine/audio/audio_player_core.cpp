#include "engine/audio/audio_player_core.h"

#include "engine/core/math_types.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

namespace engine {

namespace {
// Players inside a tree, for the per-frame sync (main thread only).
std::vector<AudioPlayerCore*> g_players;
}  // namespace

AudioPlayerCore::~AudioPlayerCore() { _detach_voice(); }

AudioServer* AudioPlayerCore::_server_now() const {
    // The server may have been replaced (tests make several); a stale one is never touched.
    return _server && _server == AudioServer::current() ? _server : nullptr;
}

void AudioPlayerCore::_attach_voice(Node* owner, bool positional) {
    _detach_voice();
    _owner = owner;
    _registry_index = g_players.size();
    g_players.push_back(this);
    _server = AudioServer::current();
    if (!_server) return;
    _voice = _server->create_voice();
    _server->voice_set_positional(_voice, positional);
    _sent_stream.reset();
    _sent_bus_name.clear();
    _sync(owner->can_process(), VoiceSpatial{});
    if (autoplay) play();
}

void AudioPlayerCore::_detach_voice() {
    if (_registry_index != SIZE_MAX) {
        // Swap-remove, keeping the moved player's index right.
        AudioPlayerCore* last = g_players.back();
        g_players[_registry_index] = last;
        last->_registry_index = _registry_index;
        g_players.pop_back();
        _registry_index = SIZE_MAX;
    }
    if (AudioServer* s = _server_now()) s->free_voice(_voice);
    _server = nullptr;
    _voice = {};
    _owner = nullptr;
    _watch_end = false;
}

void AudioPlayerCore::_sync(bool can_process, const VoiceSpatial& spatial) {
    AudioServer* s = _server_now();
    if (!s) return;
    if (stream != _sent_stream) {
        s->voice_set_stream(_voice, stream);
        _sent_stream = stream;
        _watch_end = false;
    }
    if (bus != _sent_bus_name) {
        _sent_bus_name = bus;
        _sent_bus = std::max(s->get_bus_index(bus), MASTER_BUS);
    }
    // The server drops unchanged values cheaply, but comparing here keeps the command batch small.
    if (s->voice_get_volume_db(_voice) != std::clamp(finite_or(volume_db, 0.0f), AUDIO_SILENCE_DB, 24.0f))
        s->voice_set_volume_db(_voice, volume_db);
    if (pitch_scale > 0.0f && s->voice_get_pitch(_voice) != std::min(pitch_scale, 16.0f)) s->voice_set_pitch(_voice, pitch_scale);
    if (s->voice_get_bus(_voice) != _sent_bus) s->voice_set_bus(_voice, _sent_bus);
    if (s->voice_is_looping(_voice) != loop) s->voice_set_loop(_voice, loop);
    const VoiceSpatial* now = s->voice_get_spatial(_voice);
    if (now && (now->pan_l != spatial.pan_l || now->pan_r != spatial.pan_r || now->cutoff_hz != spatial.cutoff_hz))
        s->voice_set_spatial(_voice, spatial);
    s->voice_set_paused(_voice, stream_paused || !can_process);
}

void AudioPlayerCore::play(double from_seconds) {
    AudioServer* s = _server_now();
    if (!s || !_owner) return;
    // Playing at once from the fields as they are now, placed as of the last frame.
    const VoiceSpatial* placed = s->voice_get_spatial(_voice);
    _sync(_owner->can_process(), placed ? *placed : VoiceSpatial{});
    s->voice_play(_voice, from_seconds);
    s->voice_set_paused(_voice, stream_paused || !_owner->can_process());
    _watch_end = s->voice_is_playing(_voice);
}

void AudioPlayerCore::stop() {
    _watch_end = false;
    if (AudioServer* s = _server_now()) s->voice_stop(_voice);
}

bool AudioPlayerCore::is_playing() const {
    const AudioServer* s = _server_now();
    return s && s->voice_is_playing(_voice);
}

bool AudioPlayerCore::is_audible() const {
    const AudioServer* s = _server_now();
    return s && s->voice_is_playing(_voice) && !s->voice_is_paused(_voice);
}

void AudioPlayerCore::update_players(SceneTree& tree, const Transform3D& listener) {
    // Signals run after the walk: a handler may free players or start new ones.
    std::vector<NodeRef<Node>> ended;
    for (AudioPlayerCore* p : g_players) {
        if (!p->_owner || p->_owner->get_tree() != &tree) continue;
        p->_sync(p->_owner->can_process(), p->_spatial(listener));
        if (p->_watch_end && !p->is_playing()) {
            p->_watch_end = false;
            ended.emplace_back(p->_owner);
        }
    }
    for (const NodeRef<Node>& ref : ended) {
        if (auto* p = dynamic_cast<AudioPlayerCore*>(ref.get())) p->finished.emit();
    }
}

}  // namespace engine
