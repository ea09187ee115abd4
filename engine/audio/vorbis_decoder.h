#pragma once
// An Ogg Vorbis decoder over bytes in memory: the reference decoder (libvorbisfile), read through
// callbacks over the span, so damaged or hostile files give an error or an early end, never a
// read outside the bytes. Opening allocates; decoding reuses the decoder's buffers once the first
// packets are through (libvorbis may still grow them for an unusually large packet).
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace engine {

class VorbisDecoder {
public:
    VorbisDecoder();
    ~VorbisDecoder();
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    // Opens the stream. The bytes must outlive the decoder. False (with the reason in *error)
    // when it cannot be read.
    bool open(std::span<const uint8_t> bytes, std::string* error = nullptr);
    bool is_open() const;

    int channels() const;        // of the stream; 0 when not open
    int rate() const;            // samples per second; 0 when not open
    int64_t length_frames() const;  // the stream's length; 0 when not open or not known

    // Decodes up to `frames` frames of the first `channels` channels (1 or 2), interleaved into
    // `out`; a stream part with fewer channels repeats its first. Returns the frames written: 0 at
    // the end of the stream and where damage stops decoding.
    int read(float* out, int channels, int frames);
    // Moves to frame `frame` (0 = the start); false when the stream cannot seek there.
    bool seek(int64_t frame);

private:
    struct File;
    std::unique_ptr<File> _file;
};

}  // namespace engine
