#pragma once
// PNG and JPEG files in memory to Images, decoded by libpng and libjpeg-turbo. Damaged or hostile
// data gives nullopt and a reason, never a crash; safe on worker threads.
//
// Channels follow the file: PNG grey R8, grey + alpha RG8, colour RGB8, colour + alpha RGBA8, a
// palette RGB8 (RGBA8 with a transparency chunk); 16-bit samples keep their high byte; sub-byte
// grey is scaled to 0..255. JPEG: grey R8, colour RGB8 (CMYK files are refused). A side over
// IMAGE_DECODE_MAX_SIDE or more than IMAGE_DECODE_MAX_PIXELS pixels is refused before decoding.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/render/image.h"

namespace engine {

inline constexpr int IMAGE_DECODE_MAX_SIDE = 16384;
inline constexpr int64_t IMAGE_DECODE_MAX_PIXELS = int64_t(1) << 26;  // 8192 x 8192

bool is_png(std::span<const uint8_t> bytes);
bool is_jpeg(std::span<const uint8_t> bytes);

std::optional<Image> decode_png(std::span<const uint8_t> bytes, std::string* error = nullptr);
std::optional<Image> decode_jpeg(std::span<const uint8_t> bytes, std::string* error = nullptr);
// Either of the two, told apart by the file's signature.
std::optional<Image> decode_png_or_jpeg(std::span<const uint8_t> bytes, std::string* error = nullptr);

}  // namespace engine
