#pragma once
// The main thread's side of audio: buses, effects and voices by index, a mirror of their state
// that callers read (is_playing, paused, volumes, effect settings) and the command batches sent
// to the mixer once per frame by flush(). Every call is main-thread only and never waits for the
// mixer. A stale or unknown voice id is ignored by setters and reads as stopped.
//
// Frame use: change things at any time during the frame, then flush(delta) once at its end.
// Tests and tools without a device use the null device and render() into a buffer.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_effects.h"
#include "engine/audio/audio_stream.h"
#include "engine/audio/mixer.h"

namespace engine {

struct VoiceId {
    uint32_t slot = UINT32_MAX;
    uint32_t generation = 0;
    bool is_valid() const { return slot != UINT32_MAX; }
    friend bool operator==(const VoiceId&, const VoiceId&) = default;
};

// What a positional voice's listener-relative placement asks of the mixer.
struct VoiceSpatial {
    float pan_l = 1.0f, pan_r = 1.0f;              // per-side gains (distance and panning)
    float cutoff_hz = AUDIO_CUTOFF_OPEN_HZ;       // the voice's low-pass
};

class AudioServer {
public:
    // Takes the device (the null device when given none). The first server made while none is
    // current becomes AudioServer::current() until it is destroyed.
    explicit AudioServer(std::unique_ptr<AudioDevice> device = nullptr);
    ~AudioServer();
    AudioServer(const AudioServer&) = delete;
    AudioServer& operator=(const AudioServer&) = delete;

    static AudioServer* current();

    int mix_rate() const { return _rate; }
    const char* device_name() const { return _device->name(); }
    bool is_realtime() const { return _device->is_realtime(); }

    // ---- Buses. Bus 0 is "Master"; new buses send to "Master" unless told otherwise. ----
    int add_bus(std::string_view name, std::string_view send = "Master");  // -1 when full or the name is taken
    int get_bus_index(std::string_view name) const;                         // -1 for an unknown name
    int bus_count() const { return static_cast<int>(_buses.size()); }
    const std::string& get_bus_name(int bus) const;
    void set_bus_volume_db(int bus, float db);
    float get_bus_volume_db(int bus) const;
    void set_bus_mute(int bus, bool mute);
    bool is_bus_mute(int bus) const;

    // ---- Effects on a bus, run in the order added. ----
    int add_bus_effect(int bus, const EffectSettings& settings);  // its index, or -1
    int get_bus_effect_count(int bus) const;
    // New settings for an effect; settings of a different kind than the effect are refused.
    bool set_bus_effect(int bus, int effect, const EffectSettings& settings);
    const EffectSettings* get_bus_effect(int bus, int effect) const;  // null when there is none
    template <typename S>
    const S* get_bus_effect_as(int bus, int effect) const {
        const EffectSettings* s = get_bus_effect(bus, effect);
        return s ? std::get_if<S>(s) : nullptr;
    }
    void set_bus_effect_enabled(int bus, int effect, bool enabled);

    // ---- Voices ----
    VoiceId create_voice();  // invalid when all MIXER_MAX_VOICES are in use
    void free_voice(VoiceId id);
    bool is_voice_valid(VoiceId id) const;

    void voice_set_stream(VoiceId id, std::shared_ptr<const AudioStream> stream);  // stops the voice
    const std::shared_ptr<const AudioStream>& voice_get_stream(VoiceId id) const;
    // Starts from `from_seconds` into the stream (clamped; a looping voice wraps it into the
    // stream's length). Playing again restarts.
    void voice_play(VoiceId id, double from_seconds = 0.0);
    void voice_stop(VoiceId id);
    void voice_set_paused(VoiceId id, bool paused);
    void voice_set_volume_db(VoiceId id, float db);
    void voice_set_pitch(VoiceId id, float pitch);  // > 0; other values keep the previous pitch
    void voice_set_bus(VoiceId id, int bus);        // an unknown bus sends to Master
    void voice_set_loop(VoiceId id, bool loop);
    void voice_set_spatial(VoiceId id, const VoiceSpatial& spatial);

    // True from voice_play until the voice is stopped or its stream ends (a paused voice is still
    // playing; a looping voice plays until stopped).
    bool voice_is_playing(VoiceId id) const;
    bool voice_is_paused(VoiceId id) const;
    bool voice_is_looping(VoiceId id) const;
    float voice_get_volume_db(VoiceId id) const;
    float voice_get_pitch(VoiceId id) const;
    int voice_get_bus(VoiceId id) const;
    const VoiceSpatial* voice_get_spatial(VoiceId id) const;
    int playing_voice_count() const;  // voices playing and not paused

    // Stops every voice whose spatial flag is set (see voice_set_positional).
    void voice_set_positional(VoiceId id, bool positional);
    void stop_positional_voices();

    // ---- Frame ----
    // Sends this frame's changes to the mixer as one batch, reads back what it reported and, on
    // the null device, advances the mix by `delta` seconds.
    void flush(double delta);
    // Offline render (null device only): sends pending changes and mixes `frames` interleaved
    // stereo frames into `out`. Returns false, leaving `out` untouched, on a realtime device.
    bool render(float* out, int frames);
    std::vector<float> render(int frames);  // the same into a new buffer (empty when refused)

private:
    struct BusState {
        std::string name;
        int send = MASTER_BUS;
        float volume_db = 0.0f;
        bool mute = false;
        std::vector<EffectSettings> effects;
    };
    struct VoiceState {
        uint32_t generation = 1;
        bool alive = false;
        std::shared_ptr<const AudioStream> stream;
        bool playing = false, paused = false, loop = false, positional = false;
        uint32_t serial = 0;  // the current play; reports of older plays are ignored
        float volume_db = 0.0f, pitch = 1.0f;
        int bus = MASTER_BUS;
        VoiceSpatial spatial;
    };

    VoiceState* _voice(VoiceId id);
    const VoiceState* _voice(VoiceId id) const;
    bool _bus_ok(int bus) const { return bus >= 0 && bus < static_cast<int>(_buses.size()); }
    void _send(const MixCommand& cmd);
    void _send_params(uint32_t slot);
    void _send_bus_gain(int bus);
    void _push_pending();
    void _read_events();

    std::unique_ptr<AudioDevice> _device;
    int _rate;
    std::unique_ptr<MixerLink> _link;
    std::unique_ptr<Mixer> _mixer;
    std::vector<BusState> _buses;
    std::vector<VoiceState> _voices;
    std::vector<uint32_t> _free_slots;
    std::vector<MixCommand> _pending;  // this frame's commands, in call order
    size_t _pending_sent = 0;          // how many of them the queue has taken
    uint32_t _serial = 0;
};

}  // namespace engine
