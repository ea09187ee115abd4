#pragma once
// Image files: PNG and JPEG (8-bit, kept as RGBA8, or R8/RG8/RGB8 by their channel count) and
// Radiance HDR (RGBAF). Decoded with stb_image; safe on worker threads.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "engine/render/image.h"
#include "engine/resource/resource_loader.h"

namespace engine {

// Decodes an encoded image held in memory (any format stb_image reads); nullopt when it cannot.
std::optional<Image> decode_image(std::span<const uint8_t> bytes, std::string* error = nullptr);
// The importer behind .png, .jpg, .jpeg and .hdr: a Texture with the file's image.
ImportResult import_image(const std::filesystem::path& file, const std::string& path);

}  // namespace engine
