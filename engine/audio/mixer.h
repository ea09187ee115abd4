#pragma once
// The mixer: voices resampled and filtered into buses, buses run through their effects and summed
// into the master bus. It runs on one thread at a time (the device's callback, or the main thread
// for the null device and offline renders) and learns everything from MixCommands popped from a
// lock-free queue; what it has to say back (a voice ended, a playback may be freed) goes out as
// MixEvents on a second queue. It never allocates or frees while mixing: playbacks and effects are
// made on the main thread, handed over in commands and handed back in events.
#include <array>
#include <atomic>
#include <cstdint>
#include <variant>
#include <vector>

#include "engine/audio/audio_effects.h"
#include "engine/audio/audio_stream.h"
#include "engine/audio/spsc_queue.h"

namespace engine {

constexpr int MIXER_MAX_BUSES = 16;
constexpr int MIXER_MAX_EFFECTS = 8;    // per bus
constexpr int MIXER_MAX_VOICES = 128;
constexpr int MIXER_BLOCK_FRAMES = 512;  // longer requests are mixed in blocks of this size
constexpr int MASTER_BUS = 0;

namespace mix {

struct AddBus { int bus; int send; };
struct BusSend { int bus; int send; };
struct BusGain { int bus; float gain; };                   // linear, 0 when muted
struct AddEffect { int bus; AudioEffect* effect; };        // the mixer takes ownership
struct ConfigureEffect { int bus; int index; EffectSettings settings; };
struct EnableEffect { int bus; int index; bool enabled; };
struct VoiceParams {
    int slot;
    float gain;       // linear, the voice's own volume
    float pitch;      // playback speed factor, > 0
    int bus;
    bool loop;
    float pan_l, pan_r;  // per-side gains from panning and distance (1, 1 for a 2D voice)
    float cutoff_hz;     // the voice's own low-pass; AUDIO_CUTOFF_OPEN_HZ for none
};
struct VoiceStream { int slot; AudioPlayback* playback; int source_rate; };  // the old playback is handed back
struct VoicePlay { int slot; uint32_t serial; int64_t from_frame; };
struct VoiceStop { int slot; };
struct VoicePause { int slot; bool paused; };
struct VoiceRelease { int slot; };  // stop and hand back the playback; the slot starts afresh
struct Commit {};                   // ends one batch of the main thread's commands

}  // namespace mix

using MixCommand = std::variant<mix::AddBus, mix::BusSend, mix::BusGain, mix::AddEffect, mix::ConfigureEffect,
                                mix::EnableEffect, mix::VoiceParams, mix::VoiceStream, mix::VoicePlay,
                                mix::VoiceStop, mix::VoicePause, mix::VoiceRelease, mix::Commit>;

struct MixEvent {
    enum class Type : uint8_t { VoiceFinished, ReleasePlayback };
    Type type = Type::VoiceFinished;
    int slot = -1;
    uint32_t serial = 0;                // VoiceFinished: the play that ended
    AudioPlayback* playback = nullptr;  // ReleasePlayback: free it on the main thread
};

using MixCommandQueue = SpscQueue<MixCommand, 8192>;
using MixEventQueue = SpscQueue<MixEvent, 4096>;

// The two queues between the main thread and the mixer, and the count of committed batches: the
// mixer only takes whole batches, so one frame's changes are heard together.
struct MixerLink {
    MixCommandQueue commands;
    MixEventQueue events;
    std::atomic<uint64_t> committed{0};
};

class Mixer {
public:
    Mixer(int mix_rate, MixerLink& link);
    ~Mixer();  // frees every playback and effect it still holds (call with no thread mixing)
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Applies every whole batch waiting in the queue, mixes `frames` interleaved stereo frames
    // into `out` (overwriting it) and posts the events. With `out` null nothing is heard: voices
    // only advance (the null device), so voices end exactly when they would have been heard end,
    // and their streams are not decoded (the read positions move on; a voice heard again later
    // reads back the samples around its position first).
    void mix(float* out, int frames);

    // Applies waiting batches without mixing (used when the server shuts down).
    void apply_commands();

    int mix_rate() const { return _rate; }

private:
    struct Voice;
    struct Bus;

    void _apply(const MixCommand& cmd);
    void _mix_block(float* out, int frames);
    bool _render_voice(Voice& v, float* lr, int frames);  // false when the voice ended in this block
    bool _next_frame(Voice& v, float* frame);
    int _pull(Voice& v, float* lr, int frames);  // reads when heard, else skips
    void _catch_up(Voice& v);
    void _release_playback(AudioPlayback* pb);
    void _post(const MixEvent& e);
    void _flush_events();
    void _update_order();

    int _rate;
    MixerLink& _link;
    uint64_t _consumed = 0;
    std::vector<Voice> _voices;
    std::vector<Bus> _buses;
    std::array<int, MIXER_MAX_BUSES> _order{};  // bus indexes, every bus after those feeding it
    int _order_count = 0;
    std::vector<float> _bus_buffers;             // MIXER_MAX_BUSES x block x 2
    std::vector<float> _scratch;                 // one voice's block
    std::vector<MixEvent> _pending;              // events the full queue could not take yet
    bool _audible = true;                        // the block being mixed is heard
};

}  // namespace engine
