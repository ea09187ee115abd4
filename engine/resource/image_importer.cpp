#include "engine/resource/image_importer.h"

#include <cstring>

#include <stb_image.h>

#include "engine/core/user_files.h"
#include "engine/render/texture.h"

namespace engine {

std::optional<Image> decode_image(std::span<const uint8_t> bytes, std::string* error) {
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX)) {
        if (error) *error = "empty or oversized image data";
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int len = int(bytes.size());
    int w = 0, h = 0, comp = 0;
    if (stbi_is_hdr_from_memory(data, len)) {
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
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "not an image";
        return std::nullopt;
    }
    static const ImageFormat BY_CHANNELS[] = {ImageFormat::R8, ImageFormat::RG8, ImageFormat::RGB8, ImageFormat::RGBA8};
    const int want = comp >= 1 && comp <= 4 ? comp : 4;
    stbi_uc* px = stbi_load_from_memory(data, len, &w, &h, &comp, want);
    if (!px) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "bad image";
        return std::nullopt;
    }
    std::vector<uint8_t> out(px, px + size_t(w) * size_t(h) * size_t(want));
    stbi_image_free(px);
    return Image(w, h, BY_CHANNELS[want - 1], std::move(out));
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
