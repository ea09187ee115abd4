#pragma once
// Ogg Vorbis encoding of generated sounds (libvorbisenc). The stream serial number comes from the
// caller, so the same samples always give the same bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sfxgen/dsp.h"

namespace sfxgen {

// `channels` holds one buffer per channel (1 or 2), all of the same length; samples are clamped
// to [-1, 1]. `quality` is libvorbis's VBR quality (-0.1..1). Returns empty bytes on failure.
std::vector<uint8_t> encode_ogg(const std::vector<Buffer>& channels, double quality,
                                uint32_t serial, const std::string& title);

// Writes bytes to `path` through a temporary file and a rename, creating parent folders.
bool write_file_atomic(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace sfxgen
