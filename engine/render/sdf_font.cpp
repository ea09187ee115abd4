/*
 * Opens a font with FreeType and turns its glyphs into distance-field images, packed into one
 * shared atlas texture. load reads a file and passes it to from_bytes, which opens the face and
 * takes the metrics; get_glyph then renders each character the first time it is asked for and
 * caches the result. Sizes and offsets are in pixels at BASE_SIZE. Looking up a glyph changes the
 * face, the cache, the packing position and the atlas, so one font must not be used from two
 * threads at once.
 */
#include "engine/render/sdf_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// clang-format off
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
// clang-format on

#include "engine/core/log.h"
#include "engine/core/user_files.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"

namespace engine {

namespace {

// FreeType's verdict in words, for the log (from its own table of error texts).
std::string ft_reason(FT_Error e) {
#undef FTERRORS_H_
// FreeType's error header lists its codes as macro calls. With these three macros, including it
// here expands to a switch that returns the text for a code. Its include guard is undefined above
// so that it expands even if it was included before.
#define FT_ERRORDEF(code, value, text) \
    case value: return text;
#define FT_ERROR_START_LIST switch (e) {
#define FT_ERROR_END_LIST }
#include FT_ERRORS_H
    // Reached for a code that the table does not list.
    return "FreeType error " + std::to_string(int(e));
}

}  // namespace

// Each font has a FreeType library of its own: fonts may be made on worker threads, and a
// library's faces are not to be used from two threads at once.
struct SdfFont::Impl {
    std::vector<uint8_t> bytes;  // FreeType reads the face from here while it lives
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes first, because closing the library also frees its faces and the face would
    // then be freed twice. The bytes are a member, so they outlive this body and stay valid for
    // both calls.
    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// Defined here because Impl is a complete type only in this file, and destroying the pointer to it
// needs that.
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

// Takes over the bytes and returns null when they cannot be used as a scalable font. The font is
// built in place, so on an early return its destructor closes whatever was opened so far.
std::shared_ptr<SdfFont> SdfFont::from_bytes(std::vector<uint8_t> bytes, std::string font_name) {
    std::shared_ptr<SdfFont> f(new SdfFont());
    f->name = std::move(font_name);
    f->_impl = std::make_unique<Impl>();
    Impl& im = *f->_impl;
    im.bytes = std::move(bytes);
    const auto refuse = [&](const std::string& why) -> std::shared_ptr<SdfFont> {
        log_once("sdf_font_bad:" + f->name, "SdfFont: '" + f->name + "' is not a font it can read (" + why + ")");
        return nullptr;
    };
    if (FT_Error e = FT_Init_FreeType(&im.library)) return refuse(ft_reason(e));
    if (im.bytes.empty()) return refuse("empty file");
    if (FT_Error e = FT_New_Memory_Face(im.library, im.bytes.data(), FT_Long(im.bytes.size()), 0, &im.face))
        return refuse(ft_reason(e));
    // units_per_EM is the divisor for the scale below, so zero has to be refused here.
    if (!FT_IS_SCALABLE(im.face) || im.face->units_per_EM == 0) return refuse("no outlines");
    if (FT_Error e = FT_Set_Pixel_Sizes(im.face, 0, FT_UInt(BASE_SIZE))) return refuse(ft_reason(e));
    // The distance field reaches PADDING pixels each side of the outline: 0 that far outside, 128
    // on it, 255 that far inside.
    FT_Int spread = PADDING;
    FT_Property_Set(im.library, "sdf", "spread", &spread);
    // Turns font units into pixels at BASE_SIZE. With 2048 units to the em, an ascender of 1024
    // becomes half of BASE_SIZE.
    f->_scale = float(BASE_SIZE) / float(im.face->units_per_EM);
    f->_ascent = float(im.face->ascender) * f->_scale;
    f->_line_height = float(im.face->height) * f->_scale;
    f->_atlas = Texture::from_image(Image(ATLAS_SIZE, ATLAS_SIZE, ImageFormat::R8));
    // Glyphs lie one pixel apart, so smaller mip levels would mix the distances of neighbours.
    f->_atlas->mipmaps = false;
    f->_atlas->repeat = false;
    f->_atlas->force_linear = true;
    return f;
}

// FreeType returns index 0 for a character the font lacks. Nothing is rendered or cached by this
// check.
bool SdfFont::has_glyph(char32_t cp) const { return FT_Get_Char_Index(_impl->face, FT_ULong(cp)) != 0; }

float SdfFont::get_kerning(char32_t left, char32_t right) const {
    FT_Face face = _impl->face;
    if (!FT_HAS_KERNING(face)) return 0.0f;
    FT_Vector k{};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, FT_ULong(left)), FT_Get_Char_Index(face, FT_ULong(right)),
                       FT_KERNING_UNSCALED, &k))
        return 0.0f;
    // Unscaled kerning is in font units, so it needs the same scale as the other metrics. A
    // negative value pulls the pair together.
    return float(k.x) * _scale;
}

// Results are cached whatever the outcome, so a missing or blank glyph is also tried just once.
// found stays unset for a character the font lacks.
const SdfFont::Glyph& SdfFont::get_glyph(char32_t cp) {
    auto it = _glyphs.find(cp);
    if (it != _glyphs.end()) return it->second;
    Glyph g;
    FT_Face face = _impl->face;
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(cp));
    // A glyph the font has but whose outline is damaged draws nothing and still advances.
    if (index != 0 && !FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) {
        g.found = true;
        // The linear advance is 16.16 fixed point, where 65536 stands for one pixel: 1572864
        // becomes 24.
        g.advance = float(face->glyph->linearHoriAdvance) / 65536.0f;
        FT_GlyphSlot slot = face->glyph;
        // FreeType returns 0 on success, hence the negation. A space has no outline points and
        // stops here, with its advance already set.
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0 &&
            !FT_Render_Glyph(slot, FT_RENDER_MODE_SDF) && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const FT_Bitmap& bm = slot->bitmap;
            const int w = int(bm.width), h = int(bm.rows);
            // Glyphs are packed in rows. When one no longer fits in the width, the pen returns to
            // x 1 and moves down by the tallest glyph of the row plus a one pixel gap: from y 1
            // with a tallest of 40, it goes to 42.
            if (w > 0 && h > 0 && _pen_x + w + 1 > ATLAS_SIZE) {
                _pen_x = 1;
                _pen_y += _row_height + 1;
                _row_height = 0;
            }
            if (w <= 0 || h <= 0) {
                // nothing to draw (a space)
            } else if (w + 2 <= ATLAS_SIZE && _pen_y + h + 1 <= ATLAS_SIZE) {
                Image& atlas = *_atlas->image;
                for (int y = 0; y < h; ++y) {
                    // pitch is the distance in bytes between rows and can differ from the width,
                    // so the rows are copied one at a time.
                    const uint8_t* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
                    std::memcpy(&atlas.data_mut()[size_t(_pen_y + y) * ATLAS_SIZE + size_t(_pen_x)], row, size_t(w));
                }
                g.uv0 = Vector2(float(_pen_x), float(_pen_y)) / float(ATLAS_SIZE);
                g.uv1 = Vector2(float(_pen_x + w), float(_pen_y + h)) / float(ATLAS_SIZE);
                g.size = Vector2(float(w), float(h));
                // bitmap_top counts upwards from the baseline, while y runs downwards here. A top
                // of 30 gives an offset of -30.
                g.offset = Vector2(float(slot->bitmap_left), float(-slot->bitmap_top));
                // Leaves a one pixel gap: a glyph 30 wide placed at x 1 moves the pen to 32.
                _pen_x += w + 1;
                _row_height = std::max(_row_height, h);
                // Raises the texture's version, so the device uploads the atlas again on next use.
                _atlas->changed();
            } else {
                // The glyph keeps its advance, so text set with it still has the right spacing.
                log_once("sdf_atlas_full:" + name, "SdfFont: the glyph atlas of '" + name + "' is full; new glyphs are blank");
            }
        }
    }
    return _glyphs.emplace(cp, g).first->second;
}

// Decodes UTF-8 into code points. Where a sequence is malformed or cut short, its first byte
// becomes U+FFFD and decoding resumes at the very next byte, so the loop always moves on and later
// text survives.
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
            // The lead byte gives the number of bytes to follow and the top bits of the code
            // point.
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
        // The last byte of the sequence must lie inside the text, so a lead byte at the very end
        // fails here before anything past it is read.
        bool ok = i + extra < n;
        for (size_t k = 1; ok && k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            // Each following byte adds six bits. For C2 B7, the lead leaves 0x02, and shifting
            // that and adding 0x37 gives 0xB7, the middle dot.
            cp = (cp << 6) | (s[i + k] & 0x3Fu);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Skips the lead byte alone: E2 41 42 gives U+FFFD, then A and B.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

}  // namespace engine
