/*
 * Turns batches of mix commands into voice and bus state and renders that state as interleaved
 * stereo, block by block. Each mix() call first applies the committed batches; then, per block,
 * playing voices are resampled, filtered and added into their bus's buffer, and the buses run
 * through effects and gain in the order kept by _update_order(), with Master clamped into the
 * output. Playbacks arrive as raw pointers in commands and leave as events, so mixing itself never
 * deletes one. With a null output the voices advance by position alone, and _catch_up() restores
 * their samples once they are heard again.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace engine {

namespace {
constexpr int READ_CHUNK = 256;       // source frames a voice pulls from its playback at a time
// Reserved once in the constructor; _post() stops at the capacity, so the list does not allocate
// while mixing.
constexpr size_t PENDING_EVENTS = 1024;
constexpr float MAX_PITCH = 16.0f;
}  // namespace

struct Mixer::Voice {
    // Owned, though raw: assigning Voice{} does not free it, so it must go through
    // _release_playback() before it is overwritten.
    AudioPlayback* playback = nullptr;
    int source_rate = 0;
    // Sent back with VoiceFinished, so that the end of an earlier play can be told from the
    // current one.
    uint32_t serial = 0;
    bool playing = false;
    bool paused = false;
    bool loop = false;
    int bus = MASTER_BUS;
    float gain = 1.0f, pitch = 1.0f, pan_l = 1.0f, pan_r = 1.0f;
    float cutoff_hz = AUDIO_CUTOFF_OPEN_HZ;
    // The cutoff the filter was last set to; -1 stands for none yet.
    float applied_cutoff = -1.0f;
    float cur_l = 0.0f, cur_r = 0.0f;  // gains reached at the end of the last block
    bool fresh = true;                 // the first block after a start takes its gains at once
    Biquad lowpass;
    // Linear interpolation between source frames a and b, frac of the way from a to b.
    float a[2] = {0.0f, 0.0f}, b[2] = {0.0f, 0.0f};
    double frac = 0.0;
    // Set once a and b have been filled from the stream; until then they hold nothing to
    // interpolate.
    bool primed = false;
    // The stream has run out and b is silence; the voice still fades from a to b before it ends.
    bool source_ended = false;
    std::array<float, READ_CHUNK * 2> buf{};
    int buf_len = 0, buf_pos = 0;
    bool buf_unheard = false;  // positions were skipped unheard: buf, a and b hold no samples

    // Drops buffered frames and the interpolation state but leaves the playback's own position
    // alone; a caller that wants another start must also seek.
    void rewind_reader() {
        primed = false;
        source_ended = false;
        buf_len = buf_pos = 0;
        buf_unheard = false;
        frac = 0.0;
    }
};

struct Mixer::Bus {
    bool used = false;
    int send = MASTER_BUS;
    float gain = 1.0f, cur_gain = 1.0f;
    std::array<std::unique_ptr<AudioEffect>, MIXER_MAX_EFFECTS> effects;
    std::array<bool, MIXER_MAX_EFFECTS> enabled{};
    std::array<int, MIXER_MAX_EFFECTS> key_bus{};  // side-chain source of each effect, or -1
    int effect_count = 0;
};

// Rates below 8000 are raised to 8000, which also keeps the division by _rate valid. _bus_buffers
// holds one stereo block per bus index, used or not.
Mixer::Mixer(int mix_rate, MixerLink& link)
    : _rate(std::max(mix_rate, 8000)),
      _link(link),
      _voices(MIXER_MAX_VOICES),
      _buses(MIXER_MAX_BUSES),
      _bus_buffers(static_cast<size_t>(MIXER_MAX_BUSES) * MIXER_BLOCK_FRAMES * 2, 0.0f),
      _scratch(static_cast<size_t>(MIXER_BLOCK_FRAMES) * 2, 0.0f) {
    _buses[MASTER_BUS].used = true;
    // Master sends nowhere; -1 is what ends the chain of sends in _mix_block().
    _buses[MASTER_BUS].send = -1;
    _pending.reserve(PENDING_EVENTS);
    _update_order();
}

// Deletes the playbacks still held by voices and those in events not yet handed over; events
// already pushed to the link are no longer the mixer's to free.
Mixer::~Mixer() {
    for (Voice& v : _voices) delete v.playback;
    for (const MixEvent& e : _pending) delete e.playback;
}

void Mixer::apply_commands() {
    const uint64_t committed = _link.committed.load(std::memory_order_acquire);
    // Applies whole batches only: with 5 committed and 3 consumed, it pops through two Commit
    // markers and leaves later commands in the queue until their batch is counted.
    while (_consumed < committed) {
        while (std::optional<MixCommand> cmd = _link.commands.pop()) {
            if (std::holds_alternative<mix::Commit>(*cmd)) break;
            _apply(*cmd);
        }
        ++_consumed;
    }
}

void Mixer::_apply(const MixCommand& cmd) {
    auto bus_ok = [](int b) { return b >= 0 && b < MIXER_MAX_BUSES; };
    auto voice_ok = [](int s) { return s >= 0 && s < MIXER_MAX_VOICES; };
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, mix::AddBus>) {
                if (!bus_ok(c.bus) || c.bus == MASTER_BUS) return;
                _buses[c.bus].used = true;
                // A bad target or a send to itself falls back to Master, so a bus never adds its
                // buffer into itself.
                _buses[c.bus].send = bus_ok(c.send) && c.send != c.bus ? c.send : MASTER_BUS;
                _update_order();
            } else if constexpr (std::is_same_v<C, mix::BusSend>) {
                if (!bus_ok(c.bus) || c.bus == MASTER_BUS) return;
                _buses[c.bus].send = bus_ok(c.send) && c.send != c.bus ? c.send : MASTER_BUS;
                _update_order();
            } else if constexpr (std::is_same_v<C, mix::BusGain>) {
                if (bus_ok(c.bus)) _buses[c.bus].gain = std::max(finite_or(c.gain, 0.0f), 0.0f);
            } else if constexpr (std::is_same_v<C, mix::AddEffect>) {
                // Ownership is taken before the checks, so a refused effect is freed on return.
                std::unique_ptr<AudioEffect> fx(c.effect);
                if (!bus_ok(c.bus)) return;
                Bus& b = _buses[c.bus];
                if (b.effect_count >= MIXER_MAX_EFFECTS) return;
                b.enabled[b.effect_count] = true;
                b.key_bus[b.effect_count] = -1;
                b.effects[b.effect_count++] = std::move(fx);
            } else if constexpr (std::is_same_v<C, mix::ConfigureEffect>) {
                if (!bus_ok(c.bus) || c.index < 0 || c.index >= _buses[c.bus].effect_count) return;
                Bus& b = _buses[c.bus];
                b.effects[c.index]->configure(c.settings);
                const int key = std::holds_alternative<CompressorSettings>(c.settings)
                                    ? std::get<CompressorSettings>(c.settings).sidechain_bus
                                    : -1;
                // The order depends on side-chain sources, so it is rebuilt when the key changes;
                // other setting changes skip that work.
                if (key != b.key_bus[c.index]) {
                    b.key_bus[c.index] = bus_ok(key) && key != c.bus ? key : -1;
                    _update_order();
                }
            } else if constexpr (std::is_same_v<C, mix::EnableEffect>) {
                if (!bus_ok(c.bus) || c.index < 0 || c.index >= _buses[c.bus].effect_count) return;
                Bus& b = _buses[c.bus];
                // Resets only when the switch flips, so a repeated command leaves the effect's
                // running state alone.
                if (b.enabled[c.index] != c.enabled) b.effects[c.index]->reset();
                b.enabled[c.index] = c.enabled;
            } else if constexpr (std::is_same_v<C, mix::VoiceParams>) {
                if (!voice_ok(c.slot)) return;
                Voice& v = _voices[c.slot];
                v.gain = std::max(finite_or(c.gain, 0.0f), 0.0f);
                // The lower bound keeps the resampling step above zero, so a voice cannot stand
                // still while it counts as playing.
                v.pitch = std::clamp(finite_or(c.pitch, 1.0f), 0.01f, MAX_PITCH);
                v.bus = bus_ok(c.bus) ? c.bus : MASTER_BUS;
                v.loop = c.loop;
                v.pan_l = std::max(finite_or(c.pan_l, 1.0f), 0.0f);
                v.pan_r = std::max(finite_or(c.pan_r, 1.0f), 0.0f);
                v.cutoff_hz = finite_or(c.cutoff_hz, AUDIO_CUTOFF_OPEN_HZ);
            } else if constexpr (std::is_same_v<C, mix::VoiceStream>) {
                if (!voice_ok(c.slot)) {
                    _release_playback(c.playback);
                    return;
                }
                Voice& v = _voices[c.slot];
                // The old playback is handed back before the pointer is replaced. The voice then
                // stays silent until a VoicePlay, which has to come after this command.
                _release_playback(v.playback);
                v.playback = c.playback;
                v.source_rate = c.source_rate;
                v.playing = false;
                v.rewind_reader();
            } else if constexpr (std::is_same_v<C, mix::VoicePlay>) {
                if (!voice_ok(c.slot)) return;
                Voice& v = _voices[c.slot];
                v.serial = c.serial;
                if (!v.playback || v.source_rate <= 0) {
                    // Nothing can play, so the end is reported at once under this serial;
                    // otherwise the sender would wait for a finish that never comes.
                    _post({MixEvent::Type::VoiceFinished, c.slot, c.serial, nullptr});
                    return;
                }
                v.playback->seek(std::max<int64_t>(c.from_frame, 0));
                // Without this, frames buffered before the seek would be heard first.
                v.rewind_reader();
                v.playing = true;
                v.paused = false;
                v.fresh = true;
                v.lowpass.reset();
            } else if constexpr (std::is_same_v<C, mix::VoiceStop>) {
                if (voice_ok(c.slot)) _voices[c.slot].playing = false;
            } else if constexpr (std::is_same_v<C, mix::VoicePause>) {
                if (voice_ok(c.slot)) _voices[c.slot].paused = c.paused;
            } else if constexpr (std::is_same_v<C, mix::VoiceRelease>) {
                if (!voice_ok(c.slot)) return;
                // Must come before the reset below, which would lose the pointer.
                _release_playback(_voices[c.slot].playback);
                _voices[c.slot] = Voice{};
            }
        },
        cmd);
}

// Orders the buses so that each one is mixed after every bus that sends into it and after the
// side-chain sources of its effects. A loop in that graph is cut where it closes: the later bus
// then hears its key one block late, which is harmless.
void Mixer::_update_order() {
    std::array<uint8_t, MIXER_MAX_BUSES> state{};  // 0 new, 1 in progress, 2 placed
    _order_count = 0;
    // Depth-first: a bus is placed after the buses it depends on. If Music and SFX both send to
    // Master and Music is keyed by SFX, the order is SFX, Music, Master.
    auto visit = [&](auto& self, int b) -> void {
        if (state[b] != 0) return;
        state[b] = 1;
        for (int o = 0; o < MIXER_MAX_BUSES; ++o)
            if (_buses[o].used && o != b && _buses[o].send == b) self(self, o);
        for (int k = 0; k < _buses[b].effect_count; ++k)
            if (_buses[b].key_bus[k] >= 0 && _buses[_buses[b].key_bus[k]].used) self(self, _buses[b].key_bus[k]);
        state[b] = 2;
        _order[_order_count++] = b;
    };
    // Sends to a bus not in use are redirected to Master. The redirect is stored, so adding the
    // target later does not bring the old send back.
    for (int b = MIXER_MAX_BUSES - 1; b >= 0; --b)
        if (_buses[b].used && _buses[b].send != -1 && !_buses[_buses[b].send].used) _buses[b].send = MASTER_BUS;
    visit(visit, MASTER_BUS);
    for (int b = 0; b < MIXER_MAX_BUSES; ++b)
        if (_buses[b].used) visit(visit, b);  // buses cut off by a loop still get mixed
}

// Commands take effect at the start of a call, not between its blocks. A request for two and a
// half blocks gives two full ones and a half one; events that found the queue full are retried at
// the end.
void Mixer::mix(float* out, int frames) {
    apply_commands();
    int done = 0;
    while (done < frames) {
        const int n = std::min(MIXER_BLOCK_FRAMES, frames - done);
        _mix_block(out ? out + 2 * done : nullptr, n);
        done += n;
    }
    _flush_events();
}

// Both branches move the playback equally far, so a voice keeps its timing whether or not it is
// heard. The flag marks the buffer as having positions but no samples.
int Mixer::_pull(Voice& v, float* lr, int frames) {
    if (_audible) return v.playback->read(lr, frames);
    v.buf_unheard = true;
    return v.playback->skip(frames);
}

// Hands out one source frame, refilling the buffer when it is used up; false means the stream has
// no more. A looping stream of 100 frames fills 200 on the first round, 100 plus 100 after the
// seek, and 100 on later ones.
bool Mixer::_next_frame(Voice& v, float* frame) {
    if (v.buf_pos >= v.buf_len) {
        v.buf_pos = 0;
        v.buf_len = _pull(v, v.buf.data(), READ_CHUNK);
        if (v.buf_len < READ_CHUNK && v.loop) {
            // Seamless loop: the first frames of the next round follow the last of this one.
            v.playback->seek(0);
            v.buf_len += _pull(v, v.buf.data() + 2 * v.buf_len, READ_CHUNK - v.buf_len);
        }
        if (v.buf_len <= 0) return false;
    }
    frame[0] = v.buf[2 * v.buf_pos];
    frame[1] = v.buf[2 * v.buf_pos + 1];
    ++v.buf_pos;
    return true;
}

// Rebuilds a and b by seeking and reading single frames, then empties the buffer so that the next
// pull brings real samples. frac is kept, so the voice resumes at its exact place.
void Mixer::_catch_up(Voice& v) {
    v.buf_unheard = false;
    if (!v.primed) {
        v.buf_len = v.buf_pos = 0;
        return;
    }
    // The voice interpolates between source frames next - 2 (a) and next - 1 (b), or from the last
    // frame (a) to silence once the source ended; a loop counts round its length.
    const int64_t len = v.playback->length();
    auto wrap = [&](int64_t i) { return v.loop && len > 0 ? ((i % len) + len) % len : i; };
    // The playback stands ahead of the voice by the unread part of the buffer. At position 1000
    // with 200 frames unread, next is 800, so a is frame 798 and b is 799. In a loop of 1000
    // frames, position 56 with 156 unread gives -100, which wraps to 900.
    const int64_t next = wrap(v.playback->position() - (v.buf_len - v.buf_pos));
    auto frame_at = [&](int64_t i, float* out) {
        out[0] = out[1] = 0.0f;
        i = wrap(i);
        if (i < 0 || i >= len) return;
        float lr[2];
        v.playback->seek(i);
        if (v.playback->read(lr, 1) == 1) out[0] = lr[0], out[1] = lr[1];
    };
    if (v.source_ended) {
        frame_at(next - 1, v.a);
        v.b[0] = v.b[1] = 0.0f;
    } else {
        frame_at(next - 2, v.a);
        frame_at(next - 1, v.b);
    }
    v.playback->seek(next);
    v.buf_len = v.buf_pos = 0;
}

// Resamples one voice into lr, or only advances it when lr is null. Returns false in the block
// where the stream ends; the rest of that block is filled with silence.
bool Mixer::_render_voice(Voice& v, float* lr, int frames) {
    // Source frames per output frame: a 44100 Hz stream at pitch 1 in a 48000 Hz mix steps by
    // 0.91875.
    const double step = static_cast<double>(v.pitch) * v.source_rate / _rate;
    bool ended = false;
    // Heard again after positions skipped unheard: the samples around the position are read back.
    if (lr && v.buf_unheard) _catch_up(v);
    if (!v.primed) {
        v.primed = true;
        // Without a first frame the voice ends at once and the block stays silent; with just one
        // frame it fades from that frame to silence.
        if (!_next_frame(v, v.a)) ended = true;
        if (!ended && !_next_frame(v, v.b)) {
            v.b[0] = v.b[1] = 0.0f;
            v.source_ended = true;
        }
    }
    // The hot loop works on locals; the reader's buffer is read directly and refilled through
    // _next_frame only when it runs dry.
    float a0 = v.a[0], a1 = v.a[1], b0 = v.b[0], b1 = v.b[1];
    double frac = v.frac;
    bool source_ended = v.source_ended;
    int i = 0;
    for (; i < frames && !ended; ++i) {
        if (lr) {
            const float t = static_cast<float>(frac);
            lr[2 * i] = a0 + (b0 - a0) * t;
            lr[2 * i + 1] = a1 + (b1 - a1) * t;
        }
        frac += step;
        // A step above 1 passes several source frames per output frame, so this repeats until frac
        // is below 1 again.
        while (frac >= 1.0) {
            frac -= 1.0;
            if (source_ended) {
                ended = true;
                break;
            }
            a0 = b0;
            a1 = b1;
            if (v.buf_pos < v.buf_len) {
                b0 = v.buf[2 * v.buf_pos];
                b1 = v.buf[2 * v.buf_pos + 1];
                ++v.buf_pos;
            } else {
                float next[2];
                if (_next_frame(v, next)) {
                    b0 = next[0];
                    b1 = next[1];
                } else {
                    b0 = b1 = 0.0f;
                    source_ended = true;
                }
            }
        }
    }
    v.a[0] = a0;
    v.a[1] = a1;
    v.b[0] = b0;
    v.b[1] = b1;
    v.frac = frac;
    v.source_ended = source_ended;
    if (lr && i < frames) std::memset(lr + 2 * i, 0, sizeof(float) * 2 * static_cast<size_t>(frames - i));
    return !ended;
}

void Mixer::_mix_block(float* out, int frames) {
    const bool audible = out != nullptr;
    _audible = audible;
    const size_t stride = static_cast<size_t>(MIXER_BLOCK_FRAMES) * 2;
    if (audible) {
        // Buffers accumulate, so they must start each block at zero. Every bus in use is in
        // _order, and the others are never mixed into.
        for (int k = 0; k < _order_count; ++k)
            std::memset(_bus_buffers.data() + stride * static_cast<size_t>(_order[k]), 0, sizeof(float) * 2 * static_cast<size_t>(frames));
    }

    for (int s = 0; s < MIXER_MAX_VOICES; ++s) {
        Voice& v = _voices[s];
        if (!v.playing || v.paused || !v.playback) continue;
        // The buffer of an unused bus is neither cleared nor sent on, so the voice moves to Master
        // for good, until new parameters name a bus.
        if (!_buses[v.bus].used) v.bus = MASTER_BUS;
        float* lr = audible ? _scratch.data() : nullptr;
        if (!_render_voice(v, lr, frames)) {
            // The frames rendered before the end are still mixed below.
            v.playing = false;
            _post({MixEvent::Type::VoiceFinished, s, v.serial, nullptr});
        }
        // Gains and the fresh flag stay untouched while unheard, so a voice started unheard still
        // takes its gains at once when first heard.
        if (!audible) continue;
        if (v.cutoff_hz != v.applied_cutoff) {
            v.lowpass.set_lowpass(v.cutoff_hz, 0.7071f, _rate);
            v.applied_cutoff = v.cutoff_hz;
        }
        v.lowpass.process(lr, frames);
        const float tl = v.gain * v.pan_l, tr = v.gain * v.pan_r;
        if (v.fresh) {
            v.cur_l = tl;
            v.cur_r = tr;
            v.fresh = false;
        }
        // Gains glide across the block so per-frame volume changes do not click.
        const float dl = (tl - v.cur_l) / frames, dr = (tr - v.cur_r) / frames;
        float* bus = _bus_buffers.data() + stride * static_cast<size_t>(v.bus);
        float gl = v.cur_l, gr = v.cur_r;
        for (int i = 0; i < frames; ++i) {
            // Stepping before use puts the last frame on the target: from 0 to 0.5 over 100
            // frames, the gain runs from 0.005 to 0.5. Storing the target itself afterwards keeps
            // rounding from building up.
            gl += dl;
            gr += dr;
            bus[2 * i] += lr[2 * i] * gl;
            bus[2 * i + 1] += lr[2 * i + 1] * gr;
        }
        v.cur_l = tl;
        v.cur_r = tr;
    }
    if (!audible) return;

    for (int k = 0; k < _order_count; ++k) {
        const int b = _order[k];
        Bus& bus = _buses[b];
        float* lr = _bus_buffers.data() + stride * static_cast<size_t>(b);
        for (int e = 0; e < bus.effect_count; ++e) {
            if (!bus.enabled[e]) continue;
            const int key = bus.key_bus[e];
            // Buses are processed in place, so a key bus placed earlier supplies its signal after
            // its own effects and gain; once its gain has reached 0, it keys with silence.
            bus.effects[e]->process(lr, frames, key >= 0 ? _bus_buffers.data() + stride * static_cast<size_t>(key) : nullptr);
        }
        const float dg = (bus.gain - bus.cur_gain) / frames;
        float g = bus.cur_gain;
        for (int i = 0; i < frames; ++i) {
            g += dg;
            lr[2 * i] *= g;
            lr[2 * i + 1] *= g;
        }
        bus.cur_gain = bus.gain;
        if (bus.send >= 0) {
            float* dst = _bus_buffers.data() + stride * static_cast<size_t>(bus.send);
            for (int i = 0; i < frames * 2; ++i) dst[i] += lr[i];
        }
    }
    const float* master = _bus_buffers.data() + stride * MASTER_BUS;
    for (int i = 0; i < frames * 2; ++i) {
        const float x = master[i];
        // The finite test comes first because clamp would let NaN through; infinities also become
        // 0 rather than full scale.
        out[i] = std::isfinite(x) ? std::clamp(x, -1.0f, 1.0f) : 0.0f;
    }
}

void Mixer::_release_playback(AudioPlayback* pb) {
    if (pb) _post({MixEvent::Type::ReleasePlayback, -1, 0, pb});
}

void Mixer::_post(const MixEvent& e) {
    // Pushes directly only when nothing is waiting, so events arrive in the order they were
    // posted.
    if (_pending.empty() && _link.events.push(e)) return;
    if (_pending.size() < _pending.capacity()) _pending.push_back(e);
    // Beyond that the main thread has stopped listening; the event is lost (a playback leaks).
}

void Mixer::_flush_events() {
    size_t sent = 0;
    while (sent < _pending.size() && _link.events.push(_pending[sent])) ++sent;
    // Erasing moves the unsent events to the front and keeps the reserved capacity that _post()
    // relies on.
    _pending.erase(_pending.begin(), _pending.begin() + static_cast<ptrdiff_t>(sent));
}

}  // namespace engine
