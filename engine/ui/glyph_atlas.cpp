/*
 * Rasterises each glyph on first request, packs it into a page in left-to-right shelves, and
 * answers later requests from a map keyed by face, glyph and size. get() does the lookup and
 * copying, while _place() picks the spot. The shelf cursor describes only the newest page, so
 * older pages receive no more glyphs.
 */
#include "engine/ui/glyph_atlas.h"

#include <algorithm>

#include "engine/ui/font.h"
#include "engine/ui/font_face.h"

namespace engine {

GlyphAtlas& GlyphAtlas::shared() {
    static GlyphAtlas atlas;
    return atlas;
}

// A 10x12 glyph on a fresh page lands at (0,0) and leaves the cursor at x 11 with a shelf height
// of 13. Returns false when a side exceeds 1023 pixels.
bool GlyphAtlas::_place(int w, int h, int& x, int& y) {
    constexpr int PAD = 1;  // keeps bilinear sampling from bleeding into a neighbour
    if (w + PAD > PAGE_SIZE || h + PAD > PAGE_SIZE) return false;
    if (_pages.empty() || _shelf_x + w + PAD > PAGE_SIZE) {
        _shelf_x = 0;
        _shelf_y += _shelf_h;
        _shelf_h = 0;
    }
    if (_pages.empty() || _shelf_y + h + PAD > PAGE_SIZE) {
        auto page = Texture::from_image(Image(PAGE_SIZE, PAGE_SIZE, ImageFormat::RGBA8));
        page->mipmaps = false;
        page->repeat = false;
        page->force_linear = true;
        page->name = "glyph_atlas";
        _pages.push_back(std::move(page));
        _shelf_x = _shelf_y = _shelf_h = 0;
    }
    x = _shelf_x;
    y = _shelf_y;
    _shelf_x += w + PAD;
    _shelf_h = std::max(_shelf_h, h + PAD);
    return true;
}

const AtlasGlyph& GlyphAtlas::get(const Font& font, uint32_t glyph, int size) {
    FontFace* face = font._face();
    const Key key{face->id(), glyph, size};
    if (auto it = _glyphs.find(key); it != _glyphs.end()) return it->second;
    // The blank entry is stored before rasterising, so a glyph that fails, has no ink or does not
    // fit is not tried again.
    AtlasGlyph& out = _glyphs[key];
    face->set_size(size);
    if (FT_Load_Glyph(face->ft(), glyph, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0) return out;
    const FT_GlyphSlot slot = face->ft()->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    const int w = static_cast<int>(bm.width);
    const int h = static_cast<int>(bm.rows);
    if (w == 0 || h == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return out;
    int x = 0, y = 0;
    if (!_place(w, h, x, y)) return out;
    Texture& page = *_pages.back();
    std::vector<uint8_t>& px = page.image->data_mut();
    for (int r = 0; r < h; ++r) {
        // Rows are pitch bytes apart, which can differ from the width.
        const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
        for (int c = 0; c < w; ++c) {
            uint8_t* d = &px[(static_cast<size_t>(y + r) * PAGE_SIZE + static_cast<size_t>(x + c)) * 4];
            d[0] = d[1] = d[2] = 255;
            d[3] = src[c];
        }
    }
    page.rows_changed(y, y + h);
    const float inv = 1.0f / static_cast<float>(PAGE_SIZE);
    out.page = &page;
    out.uv = Rect2(static_cast<float>(x) * inv, static_cast<float>(y) * inv, static_cast<float>(w) * inv,
                   static_cast<float>(h) * inv);
    // FreeType measures bitmap_top upwards from the baseline, while y runs down here.
    out.offset = {static_cast<float>(slot->bitmap_left), -static_cast<float>(slot->bitmap_top)};
    out.size = {static_cast<float>(w), static_cast<float>(h)};
    return out;
}

}  // namespace engine
