#pragma once
// FontFace: one FreeType face with its HarfBuzz font, shared by the Fonts made from one file.
// Internal to engine/ui (the text and glyph-atlas code); game code uses Font.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

namespace engine {

class FontFace {
public:
    // Null result (empty face) when the bytes are not a font.
    static std::shared_ptr<FontFace> create(std::vector<uint8_t> data, int face_index);
    // Streams the file from disk (large collections are not read whole). One face per path and
    // index is shared while anything uses it.
    static std::shared_ptr<FontFace> open(const std::string& path, int face_index);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    FT_Face ft() const { return _ft; }
    hb_font_t* hb() const { return _hb_font; }
    float units_per_em() const { return _upem; }
    // Unique in this process, never reused (caches key glyphs by it, not by address).
    uint64_t id() const { return _id; }
    // Sets the FreeType size (26.6 from whole px) when it differs from the last one.
    void set_size(int size);

private:
    FontFace() = default;
    void _finish();
    std::vector<uint8_t> _data;  // FreeType reads from here for the face's life
    FT_Face _ft = nullptr;
    hb_face_t* _hb_face = nullptr;
    hb_font_t* _hb_font = nullptr;
    float _upem = 1000.0f;
    int _size = -1;
    uint64_t _id = 0;
};

}  // namespace engine
