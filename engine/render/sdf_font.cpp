#include "engine/render/sdf_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/user_files.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"

// Kept private to this file: the UI may bring its own copy of the rasteriser.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb/stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

struct SdfFont::Impl {
    std::vector<uint8_t> bytes;
    stbtt_fontinfo info{};
};

SdfFont::~SdfFont() = default;

std::shared_ptr<SdfFont> SdfFont::load(const std::string& file) {
    const std::optional<std::string> data = read_file(file);
    if (!data) {
        log_once("sdf_font_missing:" + file, "SdfFont: could not read '" + file + "'");
        return nullptr;
    }
    auto font = from_bytes(std::vector<uint8_t>(data->begin(), data->end()), file);
    if (font) font->path = file;
    return font;
}

std::shared_ptr<SdfFont> SdfFont::from_bytes(std::vector<uint8_t> bytes, std::string font_name) {
    std::shared_ptr<SdfFont> f(new SdfFont());
    f->name = std::move(font_name);
    f->_impl = std::make_unique<Impl>();
    f->_impl->bytes = std::move(bytes);
    const unsigned char* p = f->_impl->bytes.data();
    const int offset = f->_impl->bytes.size() >= 12 ? stbtt_GetFontOffsetForIndex(p, 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&f->_impl->info, p, offset)) {
        log_once("sdf_font_bad:" + f->name, "SdfFont: '" + f->name + "' is not a font it can read");
        return nullptr;
    }
    f->_scale = stbtt_ScaleForMappingEmToPixels(&f->_impl->info, float(BASE_SIZE));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&f->_impl->info, &ascent, &descent, &gap);
    f->_ascent = float(ascent) * f->_scale;
    f->_line_height = float(ascent - descent + gap) * f->_scale;
    f->_atlas = Texture::from_image(Image(ATLAS_SIZE, ATLAS_SIZE, ImageFormat::R8));
    f->_atlas->mipmaps = false;
    f->_atlas->repeat = false;
    f->_atlas->force_linear = true;
    return f;
}

bool SdfFont::has_glyph(char32_t cp) const { return stbtt_FindGlyphIndex(&_impl->info, int(cp)) != 0; }

float SdfFont::get_kerning(char32_t left, char32_t right) const {
    return float(stbtt_GetCodepointKernAdvance(&_impl->info, int(left), int(right))) * _scale;
}

const SdfFont::Glyph& SdfFont::get_glyph(char32_t cp) {
    auto it = _glyphs.find(cp);
    if (it != _glyphs.end()) return it->second;
    Glyph g;
    const int index = stbtt_FindGlyphIndex(&_impl->info, int(cp));
    if (index != 0) {
        g.found = true;
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&_impl->info, index, &adv, &lsb);
        g.advance = float(adv) * _scale;
        int w = 0, h = 0, xoff = 0, yoff = 0;
        unsigned char* sdf = stbtt_GetGlyphSDF(&_impl->info, _scale, index, PADDING, 128, 128.0f / float(PADDING), &w, &h,
                                               &xoff, &yoff);
        if (sdf && w > 0 && h > 0) {
            if (_pen_x + w + 1 > ATLAS_SIZE) {
                _pen_x = 1;
                _pen_y += _row_height + 1;
                _row_height = 0;
            }
            if (_pen_y + h + 1 <= ATLAS_SIZE) {
                Image& atlas = *_atlas->image;
                for (int y = 0; y < h; ++y)
                    std::memcpy(&atlas.data_mut()[size_t(_pen_y + y) * ATLAS_SIZE + size_t(_pen_x)], &sdf[y * w], size_t(w));
                g.uv0 = Vector2(float(_pen_x), float(_pen_y)) / float(ATLAS_SIZE);
                g.uv1 = Vector2(float(_pen_x + w), float(_pen_y + h)) / float(ATLAS_SIZE);
                g.size = Vector2(float(w), float(h));
                g.offset = Vector2(float(xoff), float(yoff));
                _pen_x += w + 1;
                _row_height = std::max(_row_height, h);
                _atlas->changed();
            } else {
                log_once("sdf_atlas_full:" + name, "SdfFont: the glyph atlas of '" + name + "' is full; new glyphs are blank");
            }
        }
        if (sdf) stbtt_FreeSDF(sdf, nullptr);
    }
    return _glyphs.emplace(cp, g).first->second;
}

std::u32string utf8_to_utf32(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        size_t extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        } else if ((c >> 5) == 0x6) {
            extra = 1, cp = c & 0x1Fu;
        } else if ((c >> 4) == 0xE) {
            extra = 2, cp = c & 0x0Fu;
        } else if ((c >> 3) == 0x1E) {
            extra = 3, cp = c & 0x07u;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = i + extra < n;
        for (size_t k = 1; ok && k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (s[i + k] & 0x3Fu);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

}  // namespace engine
