/*
 * Stands in for sound hardware: the caller reports elapsed time, which becomes a number of frames
 * for the mixer to produce with no output buffer. Calls to advance do nothing until start has
 * handed over a mixer, and again after stop.
 */
#include <algorithm>
#include <cmath>

#include "engine/audio/audio_device.h"
#include "engine/audio/mixer.h"

namespace engine {

namespace {

class NullAudioDevice final : public AudioDevice {
public:
    explicit NullAudioDevice(int rate) : _rate(rate) {}
    int mix_rate() const override { return _rate; }
    bool is_realtime() const override { return false; }
    void start(Mixer& mixer) override { _mixer = &mixer; }
    void stop() override { _mixer = nullptr; }
    const char* name() const override { return "null"; }

    void advance(double delta) override {
        if (!_mixer) return;
        // Whole frames only; the remainder carries to the next call so no time is lost.
        _debt += std::clamp(std::isfinite(delta) ? delta : 0.0, 0.0, 1.0) * _rate;
        // At 44100 Hz a step of 0.0167 s owes 736.47 frames: 736 are mixed and 0.47 stays in
        // _debt.
        const int frames = static_cast<int>(_debt);
        _debt -= frames;
        _mixer->mix(nullptr, frames);
    }

private:
    int _rate;
    Mixer* _mixer = nullptr;
    double _debt = 0.0;
};

}  // namespace

std::unique_ptr<AudioDevice> make_null_audio_device(int mix_rate) {
    return std::make_unique<NullAudioDevice>(std::clamp(mix_rate, 8000, 192000));
}

}  // namespace engine
