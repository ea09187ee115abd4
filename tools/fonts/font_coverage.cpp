/*
 * Opens font files with FreeType to report their names and glyph count, and decodes a text to find
 * the characters a font lacks. Each call opens the file anew through Face.
 */
#include "tools/fonts/font_coverage.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace fontgen {

std::vector<uint32_t> utf8_code_points(const std::string& text) {
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the number of continuation bytes; -1 marks a byte that
        // cannot start a character.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + size_t(extra) >= text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits. E2 86 91 starts as 2, then becomes 0x86 and
        // finally 0x2191.
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Moves on by one byte only, so a valid character right after a broken lead is still
            // decoded.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

namespace {

// One FreeType library and face, released on scope exit.
struct Face {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    explicit Face(const std::string& path) {
        if (FT_Init_FreeType(&lib) != 0) {
            lib = nullptr;
            return;
        }
        if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) face = nullptr;
    }
    ~Face() {
        // The face belongs to the library and must go first.
        if (face) FT_Done_Face(face);
        if (lib) FT_Done_FreeType(lib);
    }
};

}  // namespace

FontInfo inspect_font(const std::string& path) {
    FontInfo info;
    Face f(path);
    if (!f.face) return info;
    info.loaded = true;
    info.family = f.face->family_name ? f.face->family_name : "";
    info.style = f.face->style_name ? f.face->style_name : "";
    info.glyphs = f.face->num_glyphs;
    return info;
}

std::vector<uint32_t> missing_chars(const std::string& path, const std::string& text) {
    std::vector<uint32_t> missing;
    Face f(path);
    for (uint32_t cp : utf8_code_points(text)) {
        if (cp == ' ' || cp == '\n') continue;
        // Glyph index 0 is FreeType's "missing glyph". Repeated characters are reported each time.
        if (!f.face || FT_Get_Char_Index(f.face, cp) == 0) missing.push_back(cp);
    }
    return missing;
}

}  // namespace fontgen
