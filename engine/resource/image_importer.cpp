/*
 * Turns image bytes into an Image, and an image file into a Texture that carries the resource path
 * and the file's stem as its name. The format is chosen from the bytes alone, so a misnamed file
 * still reaches the right decoder. An unreadable file and undecodable contents give different
 * error codes.
 */
#include "engine/resource/image_importer.h"

#include "engine/core/user_files.h"
#include "engine/render/image_decode.h"
#include "engine/render/texture.h"
#include "engine/resource/radiance_hdr.h"

namespace engine {

std::optional<Image> decode_image(std::span<const uint8_t> bytes, std::string* error) {
    // The limit keeps any size passed on within a signed 32-bit int.
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX)) {
        if (error) *error = "empty or oversized image data";
        return std::nullopt;
    }
    if (is_radiance_hdr(bytes)) return decode_radiance_hdr(bytes, error);
    return decode_png_or_jpeg(bytes, error);
}

ImportResult import_image(const std::filesystem::path& file, const std::string& path) {
    std::optional<std::string> bytes = read_file(file);
    if (!bytes) return {{}, LoadError::FileNotFound, "cannot read " + file.string()};
    std::string why;
    std::optional<Image> img = decode_image({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, &why);
    if (!img) return {{}, LoadError::FileCorrupt, path + ": " + why};
    auto tex = Texture::from_image(std::move(*img));
    tex->path = path;
    tex->name = file.stem().string();
    return {tex, LoadError::Ok, {}};
}

}  // namespace engine
