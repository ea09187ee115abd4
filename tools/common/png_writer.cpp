/*
 * Checks raw pixels before handing them to the engine's image encoder, and writes whole files,
 * with text taking the same path as bytes.
 */
#include "tools/common/png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/render/image.h"

namespace tools {

std::vector<uint8_t> encode_png(int width, int height, int channels, const std::vector<uint8_t>& pixels) {
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4 ||
        pixels.size() != size_t(width) * size_t(height) * size_t(channels))
        return {};
    // Indexed by channels - 1, so 3 channels select RGB8; the range check above keeps the index
    // within 0 to 3.
    const engine::ImageFormat formats[] = {engine::ImageFormat::R8, engine::ImageFormat::RG8, engine::ImageFormat::RGB8,
                                           engine::ImageFormat::RGBA8};
    return engine::Image(width, height, formats[channels - 1], pixels).encode_png();
}

bool write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    // An empty file counts as written without calling fwrite.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose flushes buffered data, so a full disk may show up only here; its result counts as
    // much as fwrite's.
    const bool closed = std::fclose(f) == 0;
    if ((!ok || !closed) && error) *error = path + ": write failed";
    return ok && closed;
}

bool write_file_text(const std::string& path, const std::string& text, std::string* error) {
    return write_file_bytes(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

}  // namespace tools
