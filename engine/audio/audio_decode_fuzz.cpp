// Feeds arbitrary bytes to the sound file readers: they must give null or a sample, never crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/audio/audio_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    if (auto s = engine::decode_wav(bytes)) {
        // Reading the decoded data back must stay in bounds.
        std::unique_ptr<engine::AudioPlayback> p = s->instantiate();
        float buf[512];
        while (p && p->read(buf, 256) == 256) {}
    }
    engine::decode_ogg(bytes);
    return 0;
}
