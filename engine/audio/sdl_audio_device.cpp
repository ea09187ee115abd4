#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>

#include "engine/audio/audio_device.h"
#include "engine/audio/mixer.h"
#include "engine/core/os.h"

namespace engine {

namespace {

// ALSA's library prints its own error lines straight to stderr (a burst of them when there is no
// sound card) while SDL probes it. Unless BF_AUDIO_VERBOSE is set, give it an error handler that
// says nothing; the caller reports the outcome in one line. The library is the one SDL loads, so
// the handler set here is the one its calls use.
void _ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
    if (OS::env_flag("BF_AUDIO_VERBOSE")) return;
    static const bool done = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
        if (!alsa) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (set) set(&_ignore_alsa_error);
        return set != nullptr;  // the library stays loaded, for SDL and for the handler
    }();
    (void)done;
}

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
    quiet_alsa();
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
