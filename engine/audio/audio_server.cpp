/*
 * Keeps the caller's copy of all bus and voice state and turns each change into a command for the
 * mixer. Setters update the copy at once, so getters answer without asking the mixer, and queue
 * the command in _pending. flush(), or render() on an offline device, moves the waiting commands
 * into the shared queue as a batch, lets the mixer run, and then reads the events that come back.
 * Those events report voices that ended and return playbacks to be deleted here. Voices are
 * addressed by slot and generation, so an id kept after its voice was freed matches nothing.
 */
#include "engine/audio/audio_server.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {
// The first server made becomes current and stays so until it is destroyed; a second one made
// meanwhile does not replace it, nor take over afterwards.
AudioServer* g_current = nullptr;
// Getters return these by reference for a bad bus or voice, so they must outlive the call.
const std::string EMPTY_NAME;
const std::shared_ptr<const AudioStream> NO_STREAM;
}  // namespace

// Members are initialised in their declaration order, which has to keep _device before _rate and
// _link before _mixer, since the later ones use the earlier.
AudioServer::AudioServer(std::unique_ptr<AudioDevice> device)
    : _device(device ? std::move(device) : make_null_audio_device()),
      _rate(_device->mix_rate()),
      _link(std::make_unique<MixerLink>()),
      _mixer(std::make_unique<Mixer>(_rate, *_link)),
      _voices(MIXER_MAX_VOICES) {
    // Master goes straight into the list at index 0, without an AddBus command, and sends to no
    // other bus (-1).
    _buses.push_back(BusState{"Master", -1});
    _free_slots.reserve(MIXER_MAX_VOICES);
    for (uint32_t s = MIXER_MAX_VOICES; s-- > 0;) _free_slots.push_back(s);  // slot 0 is handed out first
    _pending.reserve(256);
    // Started last, since the device may use the mixer from here on.
    _device->start(*_mixer);
    if (!g_current) g_current = this;
}

AudioServer::~AudioServer() {
    if (g_current == this) g_current = nullptr;
    // The device stops first, so that this thread can run the mixer's command handling itself
    // below.
    _device->stop();
    // Hand every command still waiting to the mixer, so the playbacks and effects they carry end
    // up owned (and freed) by it.
    while (_pending_sent < _pending.size() || _link->commands.size() > 0) {
        // Each round moves what fits into the queue and empties it again, so a backlog larger than
        // the queue takes several rounds.
        _push_pending();
        _mixer->apply_commands();
    }
    // The link outlives the mixer, so release events still in it can be read afterwards and their
    // playbacks deleted.
    _mixer.reset();
    _read_events();
    _device.reset();
}

AudioServer* AudioServer::current() { return g_current; }

// ---- Commands --------------------------------------------------------------------------------------

void AudioServer::_send(const MixCommand& cmd) { _pending.push_back(cmd); }

// Sends the voice's complete parameters, not just the changed one, so a later command can replace
// an earlier one. Setting volume and then pitch gives one command; with a voice_play() between
// them there are two, because only the last waiting command is looked at and the order around the
// play is kept.
void AudioServer::_send_params(uint32_t slot) {
    const VoiceState& v = _voices[slot];
    const float gain = db_to_linear(v.volume_db);
    const mix::VoiceParams p{static_cast<int>(slot), gain, v.pitch, v.bus, v.loop,
                             v.spatial.pan_l, v.spatial.pan_r, v.spatial.cutoff_hz};
    // Several changes to one voice in a row travel as one command.
    if (_pending.size() > _pending_sent) {
        if (auto* last = std::get_if<mix::VoiceParams>(&_pending.back()); last && last->slot == p.slot) {
            *last = p;
            return;
        }
    }
    _send(p);
}

// Mute only overrides the gain that is sent; the stored volume is kept and comes back on unmuting.
void AudioServer::_send_bus_gain(int bus) {
    const BusState& b = _buses[static_cast<size_t>(bus)];
    _send(mix::BusGain{bus, b.mute ? 0.0f : db_to_linear(b.volume_db)});
}

void AudioServer::_push_pending() {
    // One place is always kept for the batch's closing marker, so a batch is either whole in the
    // queue or not there at all. When the mixer has fallen that far behind, the commands wait here
    // for the next frame (in order) rather than being dropped.
    if (_pending.empty() || _link->commands.size() + 1 >= MixCommandQueue::capacity()) return;
    // In a queue with room for 8, this stops at 7 commands and the marker takes the eighth place.
    // The rest stay in _pending for a later batch.
    while (_pending_sent < _pending.size() && _link->commands.size() + 1 < MixCommandQueue::capacity()) {
        _link->commands.push(_pending[_pending_sent]);
        ++_pending_sent;
    }
    _link->commands.push(mix::Commit{});
    // Raised only after the marker is in the queue. The release order means that a thread reading
    // the new count with acquire also sees the commands pushed before it.
    _link->committed.fetch_add(1, std::memory_order_release);
    // Keep the capacity: this runs every frame.
    _pending.erase(_pending.begin(), _pending.begin() + static_cast<ptrdiff_t>(_pending_sent));
    _pending_sent = 0;
}

void AudioServer::_read_events() {
    while (std::optional<MixEvent> e = _link->events.pop()) {
        if (e->type == MixEvent::Type::ReleasePlayback) {
            // Playbacks are deleted here, not by the mixer, so mixing does not have to spend time
            // freeing them.
            delete e->playback;
            continue;
        }
        if (e->slot < 0 || e->slot >= MIXER_MAX_VOICES) continue;
        VoiceState& v = _voices[static_cast<size_t>(e->slot)];
        // The serial ties an end event to one particular play. If play 7 ends just as the voice is
        // restarted as play 8, the late event for 7 must not mark the new play as finished.
        if (v.alive && v.serial == e->serial) {
            v.playing = false;
            v.paused = false;
        }
    }
}

// The order matters: commands go out before the device advances, so mixing done there includes
// this frame's changes, and events are read last, so ended voices are known by the next sync.
void AudioServer::flush(double delta) {
    _push_pending();
    _device->advance(delta);
    _read_events();
}

// Refused on a realtime device, which runs the mixer on its own. The buffer must hold two floats
// per frame; zero frames is accepted and still passes the waiting commands on.
bool AudioServer::render(float* out, int frames) {
    if (_device->is_realtime() || !out || frames < 0) return false;
    _push_pending();
    _mixer->mix(out, frames);
    _read_events();
    return true;
}

std::vector<float> AudioServer::render(int frames) {
    if (_device->is_realtime() || frames <= 0) return {};
    std::vector<float> out(static_cast<size_t>(frames) * 2, 0.0f);
    render(out.data(), frames);
    return out;
}

// ---- Buses -----------------------------------------------------------------------------------------

int AudioServer::add_bus(std::string_view name, std::string_view send) {
    if (name.empty() || get_bus_index(name) >= 0) {
        log_warning("audio: a bus needs a new, non-empty name: '" + std::string(name) + "'");
        return -1;
    }
    if (_buses.size() >= MIXER_MAX_BUSES) {
        log_warning("audio: no room for bus '" + std::string(name) + "'");
        return -1;
    }
    // An unknown send gives -1, which becomes Master. The target already exists, so its index is
    // lower than the new bus's and the sends cannot form a loop.
    const int target = std::max(get_bus_index(send), MASTER_BUS);
    const int index = static_cast<int>(_buses.size());
    _buses.push_back(BusState{std::string(name), target});
    _send(mix::AddBus{index, target});
    return index;
}

int AudioServer::get_bus_index(std::string_view name) const {
    for (size_t i = 0; i < _buses.size(); ++i)
        if (_buses[i].name == name) return static_cast<int>(i);
    return -1;
}

const std::string& AudioServer::get_bus_name(int bus) const {
    return _bus_ok(bus) ? _buses[static_cast<size_t>(bus)].name : EMPTY_NAME;
}

// NaN and infinities are taken as 0 dB, and the rest is limited: 30 becomes 24. An unknown bus is
// ignored.
void AudioServer::set_bus_volume_db(int bus, float db) {
    if (!_bus_ok(bus)) return;
    _buses[static_cast<size_t>(bus)].volume_db = std::clamp(finite_or(db, 0.0f), AUDIO_SILENCE_DB, 24.0f);
    _send_bus_gain(bus);
}

float AudioServer::get_bus_volume_db(int bus) const {
    return _bus_ok(bus) ? _buses[static_cast<size_t>(bus)].volume_db : 0.0f;
}

void AudioServer::set_bus_mute(int bus, bool mute) {
    if (!_bus_ok(bus)) return;
    _buses[static_cast<size_t>(bus)].mute = mute;
    _send_bus_gain(bus);
}

bool AudioServer::is_bus_mute(int bus) const { return _bus_ok(bus) && _buses[static_cast<size_t>(bus)].mute; }

// ---- Effects ---------------------------------------------------------------------------------------

int AudioServer::add_bus_effect(int bus, const EffectSettings& settings) {
    if (!_bus_ok(bus)) return -1;
    BusState& b = _buses[static_cast<size_t>(bus)];
    if (b.effects.size() >= MIXER_MAX_EFFECTS) {
        log_warning("audio: bus '" + b.name + "' has no room for another effect");
        return -1;
    }
    const int index = static_cast<int>(b.effects.size());
    b.effects.push_back(settings);
    // The command carries a raw pointer and ownership travels with it to the mixer, which is why
    // the destructor drains the queue instead of dropping it.
    _send(mix::AddEffect{bus, make_audio_effect(settings, _rate).release()});
    _send(mix::ConfigureEffect{bus, index, settings});
    return index;
}

int AudioServer::get_bus_effect_count(int bus) const {
    return _bus_ok(bus) ? static_cast<int>(_buses[static_cast<size_t>(bus)].effects.size()) : 0;
}

bool AudioServer::set_bus_effect(int bus, int effect, const EffectSettings& settings) {
    if (!_bus_ok(bus)) return false;
    std::vector<EffectSettings>& fx = _buses[static_cast<size_t>(bus)].effects;
    if (effect < 0 || effect >= static_cast<int>(fx.size())) return false;
    // The mixer's effect object was made for one kind of settings, so only values of the same
    // variant alternative may replace them.
    if (fx[static_cast<size_t>(effect)].index() != settings.index()) {
        log_once("audio_effect_kind", "audio: new effect settings must be of the effect's own kind");
        return false;
    }
    fx[static_cast<size_t>(effect)] = settings;
    _send(mix::ConfigureEffect{bus, effect, settings});
    return true;
}

// The pointer leads into the bus's effect list and can go stale when another effect is added to
// that bus.
const EffectSettings* AudioServer::get_bus_effect(int bus, int effect) const {
    if (!_bus_ok(bus)) return nullptr;
    const std::vector<EffectSettings>& fx = _buses[static_cast<size_t>(bus)].effects;
    if (effect < 0 || effect >= static_cast<int>(fx.size())) return nullptr;
    return &fx[static_cast<size_t>(effect)];
}

void AudioServer::set_bus_effect_enabled(int bus, int effect, bool enabled) {
    // The lookup serves only as a range check; the stored settings do not record whether the
    // effect is enabled.
    if (get_bus_effect(bus, effect)) _send(mix::EnableEffect{bus, effect, enabled});
}

// ---- Voices ----------------------------------------------------------------------------------------

AudioServer::VoiceState* AudioServer::_voice(VoiceId id) {
    if (id.slot >= MIXER_MAX_VOICES) return nullptr;
    VoiceState& v = _voices[id.slot];
    // Freeing a voice raises its slot's generation, so an id {3, 5} stops matching once slot 3 is
    // at generation 6, even if the slot is in use again.
    return v.alive && v.generation == id.generation ? &v : nullptr;
}

const AudioServer::VoiceState* AudioServer::_voice(VoiceId id) const {
    return const_cast<AudioServer*>(this)->_voice(id);
}

VoiceId AudioServer::create_voice() {
    if (_free_slots.empty()) {
        log_once("audio_voices_full", "audio: all voices are in use; a player stays silent");
        return {};
    }
    const uint32_t slot = _free_slots.back();
    _free_slots.pop_back();
    VoiceState& v = _voices[slot];
    // The generation must survive the reset below, or ids from the slot's earlier voices could
    // match again.
    const uint32_t generation = v.generation;
    v = VoiceState{};
    v.generation = generation;
    v.alive = true;
    // Sends the defaults, so the mixer does not go on with the parameters of the slot's previous
    // voice.
    _send_params(slot);
    return {slot, generation};
}

void AudioServer::free_voice(VoiceId id) {
    VoiceState* v = _voice(id);
    if (!v) return;
    // Commands keep their order, so the release arrives before anything a new voice sends for this
    // slot, and the slot can be handed out again at once.
    _send(mix::VoiceRelease{static_cast<int>(id.slot)});
    v->alive = false;
    v->stream.reset();
    ++v->generation;  // every id of the old voice goes stale
    _free_slots.push_back(id.slot);
}

bool AudioServer::is_voice_valid(VoiceId id) const { return _voice(id) != nullptr; }

void AudioServer::voice_set_stream(VoiceId id, std::shared_ptr<const AudioStream> stream) {
    VoiceState* v = _voice(id);
    if (!v) return;
    std::unique_ptr<AudioPlayback> pb = stream ? stream->instantiate() : nullptr;
    // Read before the stream is moved from in the next step.
    const int rate = stream ? stream->sample_rate() : 0;
    v->stream = std::move(stream);
    v->playing = v->paused = false;
    // The playback passes to the mixer as a raw pointer and comes back through a ReleasePlayback
    // event. A null stream sends a null playback.
    _send(mix::VoiceStream{static_cast<int>(id.slot), pb.release(), rate});
}

const std::shared_ptr<const AudioStream>& AudioServer::voice_get_stream(VoiceId id) const {
    const VoiceState* v = _voice(id);
    return v ? v->stream : NO_STREAM;
}

void AudioServer::voice_play(VoiceId id, double from_seconds) {
    VoiceState* v = _voice(id);
    if (!v || !v->stream) return;
    const int64_t length = v->stream->length_frames();
    // The upper limit keeps the product with the sample rate well within 64 bits; a negative start
    // becomes 0.
    const double seconds = std::isfinite(from_seconds) ? std::clamp(from_seconds, 0.0, 1e6) : 0.0;
    int64_t from = static_cast<int64_t>(std::floor(seconds * v->stream->sample_rate()));
    // For a stream of 96000 frames at 48000 Hz, a start at 5 s is frame 240000: a looping voice
    // wraps it to 48000, the others stop at the end, 96000. The length check avoids a modulo by
    // zero. The loop flag must be set before playing to count here.
    from = v->loop && length > 0 ? from % length : std::min(from, length);
    v->playing = true;
    v->paused = false;
    v->serial = ++_serial;
    _send(mix::VoicePlay{static_cast<int>(id.slot), v->serial, from});
}

void AudioServer::voice_stop(VoiceId id) {
    VoiceState* v = _voice(id);
    if (!v) return;
    v->playing = v->paused = false;
    _send(mix::VoiceStop{static_cast<int>(id.slot)});
}

void AudioServer::voice_set_paused(VoiceId id, bool paused) {
    VoiceState* v = _voice(id);
    // Players call this every frame, so an unchanged value sends nothing. voice_play() clears the
    // flag, so a pause meant to hold must be set again after it.
    if (!v || v->paused == paused) return;
    v->paused = paused;
    _send(mix::VoicePause{static_cast<int>(id.slot), paused});
}

void AudioServer::voice_set_volume_db(VoiceId id, float db) {
    VoiceState* v = _voice(id);
    if (!v) return;
    v->volume_db = std::clamp(finite_or(db, 0.0f), AUDIO_SILENCE_DB, 24.0f);
    _send_params(id.slot);
}

void AudioServer::voice_set_pitch(VoiceId id, float pitch) {
    VoiceState* v = _voice(id);
    // A bad pitch leaves the old one in place, unlike a bad volume, which falls back to 0 dB.
    if (!v || !(pitch > 0.0f) || !std::isfinite(pitch)) return;
    v->pitch = std::min(pitch, 16.0f);
    _send_params(id.slot);
}

void AudioServer::voice_set_bus(VoiceId id, int bus) {
    VoiceState* v = _voice(id);
    if (!v) return;
    v->bus = _bus_ok(bus) ? bus : MASTER_BUS;
    _send_params(id.slot);
}

void AudioServer::voice_set_loop(VoiceId id, bool loop) {
    VoiceState* v = _voice(id);
    if (!v) return;
    v->loop = loop;
    _send_params(id.slot);
}

void AudioServer::voice_set_spatial(VoiceId id, const VoiceSpatial& spatial) {
    VoiceState* v = _voice(id);
    if (!v) return;
    v->spatial = spatial;
    _send_params(id.slot);
}

void AudioServer::voice_set_positional(VoiceId id, bool positional) {
    // Stays on this side, with no command sent; it only selects the voices for
    // stop_positional_voices().
    if (VoiceState* v = _voice(id)) v->positional = positional;
}

void AudioServer::stop_positional_voices() {
    for (uint32_t s = 0; s < MIXER_MAX_VOICES; ++s) {
        const VoiceState& v = _voices[s];
        // Paused voices are included, since pausing leaves playing set. The voices remain
        // allocated and can be played again.
        if (v.alive && v.positional && v.playing) voice_stop({s, v.generation});
    }
}

bool AudioServer::voice_is_playing(VoiceId id) const {
    const VoiceState* v = _voice(id);
    return v && v->playing;
}
bool AudioServer::voice_is_paused(VoiceId id) const {
    const VoiceState* v = _voice(id);
    return v && v->paused;
}
bool AudioServer::voice_is_looping(VoiceId id) const {
    const VoiceState* v = _voice(id);
    return v && v->loop;
}
// This and the other getters return a neutral default for a stale id, so callers need not check
// the id first.
float AudioServer::voice_get_volume_db(VoiceId id) const {
    const VoiceState* v = _voice(id);
    return v ? v->volume_db : 0.0f;
}
float AudioServer::voice_get_pitch(VoiceId id) const {
    const VoiceState* v = _voice(id);
    return v ? v->pitch : 1.0f;
}
int AudioServer::voice_get_bus(VoiceId id) const {
    const VoiceState* v = _voice(id);
    return v ? v->bus : MASTER_BUS;
}
const VoiceSpatial* AudioServer::voice_get_spatial(VoiceId id) const {
    const VoiceState* v = _voice(id);
    // The voice table is sized once in the constructor, so the address stays good, but the slot's
    // content is reset when another voice takes it.
    return v ? &v->spatial : nullptr;
}

// Counts only unpaused voices, whereas voice_is_playing() stays true during a pause.
int AudioServer::playing_voice_count() const {
    int n = 0;
    for (const VoiceState& v : _voices) n += v.alive && v.playing && !v.paused;
    return n;
}

}  // namespace engine
