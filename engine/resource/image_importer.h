#pragma once
// Image files: PNG and JPEG (8-bit, R8/RG8/RGB8/RGBA8 by their channel count; decoded by libpng and
// libjpeg-turbo, see engine/render/image_decode.h) and Radiance HDR (RGBAF, read by the
// engine's own bounded reader, radiance_hdr.h).
// Safe on worker threads.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "engine/render/image.h"
#include "engine/resource/resource_loader.h"

namespace engine {

// Decodes a PNG, JPEG or HDR image held in memory; nullopt (and the reason) when it cannot.
std::optional<Image> decode_image(std::span<const uint8_t> bytes, std::string* error = nullptr);
// The importer behind .png, .jpg, .jpeg and .hdr: a Texture with the file's image.
ImportResult import_image(const std::filesystem::path& file, const std::string& path);

}  // namespace engine
