// Feeds arbitrary bytes to the sound file readers: they must give null or a sample, never crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/audio/audio_decode.h"

// libvorbisfile 1.3.7 loses its list of stream serial numbers (8 bytes) when opening a damaged
// file fails part-way through its headers; that is the library's, not a fault of ours to chase.
// Matched however the library is linked: by the shared library's name (a substring, so any version
// suffix: .so, .so.3, .so.3.3.8), where its internal functions have no symbols, and by the function
// that allocates the list (its helper is inlined), which is all a static link (libvorbisfile.a)
// shows of the library.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\nleak:_fetch_headers\n"; }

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
