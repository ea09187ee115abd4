#pragma once
// Reading sound files: WAV (PCM 8/16/24/32-bit and 32-bit float) and Ogg Vorbis. Every reader
// takes untrusted bytes: a damaged or unsupported file gives null and a reason, never a crash.
// Files with more than two channels keep their first two.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/audio/audio_stream.h"

namespace engine {

std::shared_ptr<AudioSample> decode_wav(std::span<const uint8_t> bytes, std::string* error = nullptr);
std::shared_ptr<AudioSample> decode_ogg(std::span<const uint8_t> bytes, std::string* error = nullptr);

enum class AudioLoadMode {
    Decode,  // decode the whole file now (one-shots and short loops: no decoding while playing)
    Stream,  // Ogg stays compressed and is decoded as it plays (music); WAV is always decoded
};

// Reads a .wav or .ogg file (chosen by its first bytes, not its name). A missing or damaged
// file logs one warning naming the path and gives null.
std::shared_ptr<AudioStream> load_audio_file(const std::string& path, AudioLoadMode mode = AudioLoadMode::Decode);

}  // namespace engine
