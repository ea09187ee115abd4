#include "tools/common/png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "stb_image_write.h"

namespace tools {

namespace {

void _append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> encode_png(int width, int height, int channels, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4 ||
        pixels.size() != size_t(width) * size_t(height) * size_t(channels))
        return out;
    stbi_write_png_compression_level = 8;
    stbi_write_png_to_func(_append, &out, width, height, channels, pixels.data(), width * channels);
    return out;
}

bool write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    if ((!ok || !closed) && error) *error = path + ": write failed";
    return ok && closed;
}

bool write_file_text(const std::string& path, const std::string& text, std::string* error) {
    return write_file_bytes(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

}  // namespace tools
