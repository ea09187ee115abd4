#pragma once
// Checks on the font files the font step writes: does a file open as a font, and which
// characters of a text has it no glyph for. Used by the font step's tests.

#include <cstdint>
#include <string>
#include <vector>

namespace fontgen {

// Code points of UTF-8 text; a malformed byte becomes U+FFFD.
std::vector<uint32_t> utf8_code_points(const std::string& text);

struct FontInfo {
    bool loaded = false;
    std::string family;     // FreeType's family name, empty when not loaded
    std::string style;      // its style name ("SemiBold", "Black")
    long glyphs = 0;
};

FontInfo inspect_font(const std::string& path);

// The characters of `text` (spaces and line breaks ignored) that the font has no glyph for.
// Every character counts as missing when the file does not open.
std::vector<uint32_t> missing_chars(const std::string& path, const std::string& text);

}  // namespace fontgen
