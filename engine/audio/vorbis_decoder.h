#pragma once
// An stb_vorbis decoder over bytes in memory, with all of its memory in one buffer of ours: the
// decoder never calls malloc (nothing is allocated on the mixer's thread while it decodes) and a
// file that fails half-way through opening cannot leak what it had set up.
#include <cstdint>
#include <span>
#include <vector>

struct stb_vorbis;

namespace engine {

class VorbisDecoder {
public:
    VorbisDecoder() = default;
    ~VorbisDecoder();
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    // Opens the stream, growing the buffer while the decoder reports it too small. The bytes must
    // outlive the decoder. False (with stb_vorbis's error code in *error) when it cannot be read.
    bool open(std::span<const uint8_t> bytes, int* error = nullptr);
    stb_vorbis* get() const { return _vorbis; }

private:
    std::vector<char> _memory;
    stb_vorbis* _vorbis = nullptr;
};

}  // namespace engine
