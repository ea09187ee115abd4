#include <SDL.h>

#include <algorithm>

#include "engine/audio/audio_device.h"
#include "engine/audio/mixer.h"

namespace engine {

namespace {

class SdlAudioDevice final : public AudioDevice {
public:
    SdlAudioDevice() = default;
    ~SdlAudioDevice() override {
        if (_id != 0) {
            stop();
            SDL_CloseAudioDevice(_id);
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    void opened(SDL_AudioDeviceID id, int rate) {
        _id = id;
        _rate = rate;
    }
    int mix_rate() const override { return _rate; }
    bool is_realtime() const override { return true; }
    const char* name() const override { return "sdl"; }

    void start(Mixer& mixer) override {
        SDL_LockAudioDevice(_id);
        _mixer = &mixer;
        SDL_UnlockAudioDevice(_id);
        SDL_PauseAudioDevice(_id, 0);
    }

    void stop() override {
        SDL_PauseAudioDevice(_id, 1);
        // Taking the device's lock waits for a callback in progress to finish.
        SDL_LockAudioDevice(_id);
        _mixer = nullptr;
        SDL_UnlockAudioDevice(_id);
    }

    static void callback(void* user, Uint8* stream, int len) {
        auto* self = static_cast<SdlAudioDevice*>(user);
        float* out = reinterpret_cast<float*>(stream);
        const int frames = len / static_cast<int>(2 * sizeof(float));
        if (self->_mixer)
            self->_mixer->mix(out, frames);
        else
            std::fill(out, out + frames * 2, 0.0f);
    }

private:
    SDL_AudioDeviceID _id = 0;
    int _rate = 0;
    Mixer* _mixer = nullptr;
};

}  // namespace

std::unique_ptr<AudioDevice> open_sdl_audio_device(int mix_rate, int block_frames, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = std::string("could not start the audio system: ") + SDL_GetError();
        return nullptr;
    }
    // From here the device object owns the subsystem reference (its destructor releases it).
    auto device = std::make_unique<SdlAudioDevice>();
    SDL_AudioSpec want{};
    want.freq = std::clamp(mix_rate, 8000, 192000);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(std::clamp(block_frames, 128, 8192));
    want.callback = &SdlAudioDevice::callback;
    want.userdata = device.get();
    SDL_AudioSpec got{};
    // Only the rate may differ from what we asked; SDL converts anything else for us.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        if (error) *error = std::string("could not open an audio device: ") + SDL_GetError();
        return nullptr;
    }
    device->opened(id, got.freq);
    return device;
}

}  // namespace engine
