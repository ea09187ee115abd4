#pragma once
// GlyphAtlas: rasterised glyphs packed into shared RGBA8 pages (white, coverage in alpha), for the
// text the canvas draws. Pages are Textures; new glyphs mark the rows they were written to
// (Texture::rows_changed), so the render device sends only those rows. Glyphs are rasterised unhinted at whole pixel sizes, matching the
// linear metrics of shaping. Main thread only.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/texture.h"
#include "engine/ui/ui_types.h"

namespace engine {

class Font;

struct AtlasGlyph {
    const Texture* page = nullptr;  // null for a glyph without ink (a blank)
    Rect2 uv;                       // in 0..1 of the page
    Vector2 offset{0.0f};           // bitmap top-left from the pen position on the baseline, px
    Vector2 size{0.0f};             // bitmap size, px
};

class GlyphAtlas {
public:
    static constexpr int PAGE_SIZE = 1024;

    static GlyphAtlas& shared();

    const AtlasGlyph& get(const Font& font, uint32_t glyph, int size);
    size_t page_count() const { return _pages.size(); }
    size_t glyph_count() const { return _glyphs.size(); }

private:
    struct Key {
        uint64_t face;
        uint32_t glyph;
        int size;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<uint64_t>()(k.face) ^ (std::hash<uint64_t>()((uint64_t(k.glyph) << 16) ^ uint64_t(k.size)) * 31u);
        }
    };
    std::unordered_map<Key, AtlasGlyph, KeyHash> _glyphs;
    std::vector<std::shared_ptr<Texture>> _pages;
    int _shelf_x = 0, _shelf_y = 0, _shelf_h = 0;

    bool _place(int w, int h, int& x, int& y);
};

}  // namespace engine
