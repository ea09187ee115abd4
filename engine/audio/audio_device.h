#pragma once
// Where the mix goes. The SDL device pulls blocks from the mixer on its own audio thread; the
// null device has no thread and no output: the main thread advances the mixer by each frame's
// time, so every voice's state (playing, ended, paused, looping) is exactly what it would be with
// sound. No SDL type appears here.
#include <memory>
#include <string>

namespace engine {

class Mixer;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual int mix_rate() const = 0;
    // True when the device mixes on its own thread; offline renders are then refused.
    virtual bool is_realtime() const = 0;
    // Starts pulling from the mixer (which outlives the device's use of it).
    virtual void start(Mixer& mixer) = 0;
    // Stops pulling; after it returns the mixer is not touched again.
    virtual void stop() = 0;
    // Called once per frame on the main thread with the frame's time.
    virtual void advance(double /*delta*/) {}
    virtual const char* name() const = 0;
};

std::unique_ptr<AudioDevice> make_null_audio_device(int mix_rate = 48000);

// Opens the system's audio output through SDL (stereo float; the rate and block the system
// grants). Null with a reason in *error when there is no usable device.
std::unique_ptr<AudioDevice> open_sdl_audio_device(int mix_rate, int block_frames, std::string* error);

}  // namespace engine
