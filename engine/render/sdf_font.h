#pragma once
// SdfFont: a TrueType or OpenType font rasterised on demand into a signed-distance-field atlas, for
// text drawn in the 3D world (Label3D). FreeType reads the font (it checks every table against the
// file's length, so a damaged or cut font is refused, not overread). Glyphs are made at BASE_SIZE pixels with a soft edge of PADDING
// pixels, so one atlas serves every text size. CPU only; the atlas is a Texture the device
// uploads again when glyphs were added.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/render/resource.h"

namespace engine {

class Texture;

class SdfFont : public RenderResource {
public:
    static constexpr int BASE_SIZE = 48;    // pixels per em of the stored glyphs
    static constexpr int PADDING = 6;       // distance-field reach around each glyph, pixels
    static constexpr int ATLAS_SIZE = 1024;

    struct Glyph {
        bool found = false;        // the font has this code point
        Vector2 uv0{0.0f}, uv1{0.0f};  // atlas rectangle (v down)
        Vector2 size{0.0f};        // quad size in BASE_SIZE pixels
        Vector2 offset{0.0f};      // quad top-left from the pen position (y down), pixels
        float advance = 0.0f;      // pen advance, pixels
    };

    // Null (logged once, with FreeType's reason) when the file is missing or is not a font it can read.
    static std::shared_ptr<SdfFont> load(const std::string& file);
    static std::shared_ptr<SdfFont> from_bytes(std::vector<uint8_t> bytes, std::string font_name = {});
    ~SdfFont() override;

    // Fonts tried in order for code points this one lacks.
    std::vector<std::shared_ptr<SdfFont>> fallbacks;

    bool has_glyph(char32_t code_point) const;
    // Rasterises on first use. A code point the font lacks reads an unfound glyph.
    const Glyph& get_glyph(char32_t code_point);
    float get_kerning(char32_t left, char32_t right) const;  // pixels
    float get_ascent() const { return _ascent; }              // pixels above the baseline
    float get_line_height() const { return _line_height; }    // baseline to baseline, pixels
    const std::shared_ptr<Texture>& get_atlas() const { return _atlas; }

private:
    SdfFont() = default;
    struct Impl;
    std::unique_ptr<Impl> _impl;
    std::unordered_map<char32_t, Glyph> _glyphs;
    std::shared_ptr<Texture> _atlas;
    float _scale = 1.0f;
    float _ascent = 0.0f;
    float _line_height = 0.0f;
    int _pen_x = 1, _pen_y = 1, _row_height = 0;
};

// Code points of UTF-8 text; malformed bytes read as U+FFFD.
std::u32string utf8_to_utf32(const std::string& text);

}  // namespace engine
