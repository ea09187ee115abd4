#include "engine/resource/image_importer.h"

#include <cstring>

#include <stb_image.h>

#include "engine/core/user_files.h"
#include "engine/render/image_decode.h"
#include "engine/render/texture.h"

namespace engine {

std::optional<Image> decode_image(std::span<const uint8_t> bytes, std::string* error) {
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX)) {
        if (error) *error = "empty or oversized image data";
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int len = int(bytes.size());
    if (stbi_is_hdr_from_memory(data, len)) {
        int w = 0, h = 0, comp = 0;
        float* px = stbi_loadf_from_memory(data, len, &w, &h, &comp, 4);
        if (!px) {
            if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "bad HDR image";
            return std::nullopt;
        }
        std::vector<uint8_t> out(size_t(w) * size_t(h) * 4 * sizeof(float));
        std::memcpy(out.data(), px, out.size());
        stbi_image_free(px);
        return Image(w, h, ImageFormat::RGBAF, std::move(out));
    }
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
