/*
 * Turns the bytes of sound files into float samples or a compressed stream. load_audio_file reads
 * the whole file, picks a reader by the first four bytes and does the logging; the readers
 * themselves only return null and pass a reason back through fail. The WAV reader first walks the
 * chunks to note the format and the place of the data, then converts. The Ogg reader pulls blocks
 * from a VorbisDecoder until it gives no more.
 */
#include "engine/audio/audio_decode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/audio/vorbis_decoder.h"
#include "engine/core/log.h"


namespace engine {

namespace {

constexpr size_t MAX_SOUND_FILE_BYTES = size_t{512} << 20;  // larger files are refused

// The top byte is widened to unsigned before its shift, as a value of 128 or more would otherwise
// run into the sign bit of int.
uint32_t read_u32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
uint16_t read_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

std::shared_ptr<AudioSample> fail(std::string* error, std::string_view why) {
    if (error) *error = std::string(why);
    return nullptr;
}

// One sample of the given format at p, as a float in [-1, 1].
float wav_sample(const uint8_t* p, int bits, bool is_float) {
    // NaN and infinity become silence, so they can't spread through later mixing.
    if (is_float) {
        float f;
        std::memcpy(&f, p, 4);
        return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
    }
    switch (bits) {
        // 8-bit WAV is unsigned with its middle at 128: byte 0 gives -1, 128 gives 0, 255 about
        // 0.992.
        case 8: return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16: return static_cast<int16_t>(read_u16(p)) / 32768.0f;
        case 24: {
            // The three bytes go to the top of the word, and the shift back down copies the sign:
            // FF FF FF becomes -1, not 16777215.
            int32_t v = static_cast<int32_t>((p[0] << 8) | (p[1] << 16) | (uint32_t{p[2]} << 24)) >> 8;
            return static_cast<float>(v) / 8388608.0f;
        }
        default: return static_cast<float>(static_cast<int32_t>(read_u32(p))) / 2147483648.0f;
    }
}

}  // namespace

std::shared_ptr<AudioSample> decode_wav(std::span<const uint8_t> bytes, std::string* error) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return fail(error, "not a RIFF WAVE file");
    int channels = 0, rate = 0, bits = 0, format = 0;
    size_t block = 0;
    const uint8_t* data = nullptr;
    size_t data_size = 0;
    size_t pos = 12;
    // Nothing is converted during the walk, so the chunks may come in any order; of repeated ones
    // the last counts. The condition ensures that the 8-byte chunk header can be read.
    while (pos + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + pos;
        const size_t size = std::min<size_t>(read_u32(chunk + 4), bytes.size() - pos - 8);  // a cut file keeps what it has
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            format = read_u16(body);
            channels = read_u16(body + 2);
            rate = static_cast<int>(std::min<uint32_t>(read_u32(body + 4), 768000));
            block = read_u16(body + 12);
            bits = read_u16(body + 14);
            // Needs 26 bytes of body because the two bytes read start at offset 24.
            if (format == 0xFFFE && size >= 26) format = read_u16(body + 24);  // extensible: the sub-format
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = body;
            data_size = size;
        }
        // Chunks are padded to an even length: a 5-byte body advances 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    if (channels == 0 || rate == 0) return fail(error, "WAV file without a format chunk");
    if (!data) return fail(error, "WAV file without a data chunk");
    const bool is_float = format == 3 && bits == 32;
    if (!(format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) && !is_float)
        return fail(error, "unsupported WAV encoding (PCM 8/16/24/32 or 32-bit float only)");
    const size_t bytes_per_sample = static_cast<size_t>(bits / 8);
    // A larger block is fine, since frames are stepped by block and the excess is skipped. A
    // smaller one would make the samples of one frame run into the next, and this check also keeps
    // the divisor below from being zero.
    if (block < bytes_per_sample * static_cast<size_t>(channels)) return fail(error, "WAV block size too small");
    const int keep = std::min(channels, 2);
    // Rounds down, so a partial last frame is dropped.
    const size_t frames = data_size / block;
    std::vector<float> out(frames * static_cast<size_t>(keep));
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < keep; ++c)
            out[f * keep + c] = wav_sample(data + f * block + c * bytes_per_sample, bits, is_float);
    return AudioSample::from_frames(std::move(out), keep, rate);
}

std::shared_ptr<AudioSample> decode_ogg(std::span<const uint8_t> bytes, std::string* error) {
    if (bytes.empty() || bytes.size() > MAX_SOUND_FILE_BYTES) return fail(error, "empty or oversized Ogg data");
    VorbisDecoder decoder;
    std::string why;
    if (!decoder.open(bytes, &why)) return fail(error, "not an Ogg Vorbis stream (" + why + ")");
    const int keep = std::clamp(decoder.channels(), 1, 2);
    std::vector<float> out;
    const int64_t hint = decoder.length_frames();
    // The reported length only sizes the reservation; the loop below goes by what is really
    // decoded, so a wrong or huge value costs no samples.
    if (hint > 0 && hint < (int64_t{1} << 28)) out.reserve(static_cast<size_t>(hint) * size_t(keep));
    float chunk[4096];
    for (;;) {
        // Counted in frames, not floats: 4096 for mono, 2048 for stereo, either of which fills
        // chunk exactly.
        const int got = decoder.read(chunk, keep, 4096 / keep);
        if (got <= 0) break;
        out.insert(out.end(), chunk, chunk + static_cast<ptrdiff_t>(got) * keep);
    }
    if (out.empty() || decoder.rate() == 0) return fail(error, "Ogg Vorbis stream holds no samples");
    return AudioSample::from_frames(std::move(out), keep, decoder.rate());
}

std::shared_ptr<AudioStream> load_audio_file(const std::string& path, AudioLoadMode mode) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log_warning("audio: cannot open " + path);
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > MAX_SOUND_FILE_BYTES) {
        log_warning("audio: " + path + " is too large");
        return nullptr;
    }
    std::string error;
    std::shared_ptr<AudioStream> result;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
        // Streaming hands the compressed bytes over to the stream; decoding only looks at them
        // while this function runs.
        if (mode == AudioLoadMode::Stream)
            result = AudioStreamOgg::from_bytes(std::move(bytes), &error);
        else
            result = decode_ogg(bytes, &error);
    } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        result = decode_wav(bytes, &error);
    } else {
        error = "neither Ogg Vorbis nor WAV";
    }
    if (!result) log_warning("audio: cannot read " + path + ": " + error);
    return result;
}

}  // namespace engine
