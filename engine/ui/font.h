#pragma once
// Fonts and text measurement, the same headless as in a window.
//
//   auto body = engine::Font::load("assets/fonts/Body.ttf");          // TTF, OTF, TTC or WOFF2
//   body->set_fallbacks({cjk, arabic});                               // replaceable at run time
//   engine::ShapedText t = engine::shape_text(*body, "Hello", 16);    // glyphs, width, ascent ...
//   auto lines = engine::wrap_text(*body, text, 16, 300.0f);          // engine line breaker
//
// Shaping is HarfBuzz at the font's design units, scaled linearly to the pixel size (no hinting), so
// a width measured headless equals the width drawn. Each code point is set in the first font of the
// chain that has it: the main font, then its fallbacks (those flagged for the text's language
// first, those flagged off for it last). Right-to-left runs come from FriBidi and are shaped
// right-to-left; a line's glyphs are stored in visual order, left to right.
//
// Line breaking: libunibreak's rules (which break between CJK ideographs), plus breaks between the
// grapheme clusters of Thai text, which has no spaces. A word wider than the line is broken between
// characters. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math_types.h"

namespace engine {

// One face of a font file. Shared by every Font that uses it.
class FontFace;

class Font {
public:
    // Loads a font file (a face of a collection by index). Null when the file is missing or not a
    // font (logged once per path).
    static std::shared_ptr<Font> load(const std::string& path, int face_index = 0);
    static std::shared_ptr<Font> load_memory(std::vector<uint8_t> data, std::string name = {}, int face_index = 0);

    ~Font();

    const std::string& get_path() const { return _path; }
    std::string get_file_name() const;  // the path's last part ("Body.ttf")

    // Fallbacks are tried in order for characters this font lacks. A copy is kept.
    void set_fallbacks(std::vector<std::shared_ptr<Font>> fallbacks);
    const std::vector<std::shared_ptr<Font>>& get_fallbacks() const { return _fallbacks; }

    // Language flags ("ja", "zh_CN" ...): steer which fallback sets a character for a language.
    void set_language_support(std::string_view lang, bool on);
    // The flag for `lang`, else for its language part ("zh" of "zh_TW"), else none.
    std::optional<bool> get_language_support(std::string_view lang) const;

    bool has_char(char32_t cp) const;
    // Vertical metrics at `size` px: ascent above the baseline, descent below (positive).
    float get_ascent(int size) const;
    float get_descent(int size) const;
    float get_height(int size) const { return get_ascent(size) + get_descent(size); }

    FontFace* _face() const { return _face_ptr.get(); }

private:
    std::shared_ptr<FontFace> _face_ptr;
    std::string _path;
    std::vector<std::shared_ptr<Font>> _fallbacks;
    std::map<std::string, bool, std::less<>> _languages;
};

// One glyph after shaping, positioned on the line.
struct ShapedGlyph {
    const Font* font = nullptr;  // the font of the chain that supplies it
    uint32_t glyph = 0;          // glyph index in that font
    uint32_t cluster = 0;        // byte offset of its characters in the source text
    float x = 0.0f;              // pen position of the glyph's origin from the line's left, px
    float advance = 0.0f;        // px
    Vector2 offset{0.0f};        // shaping offset (y down), px
};

struct ShapedText {
    std::vector<ShapedGlyph> glyphs;  // visual order, left to right
    float width = 0.0f;               // sum of advances, px
    float ascent = 0.0f;              // of the main font, px
    float descent = 0.0f;
    bool rtl = false;                 // the paragraph's base direction is right to left
    float height() const { return ascent + descent; }
};

// The ink box of one glyph: offset of its top-left from the pen position on the baseline (y down),
// its size and its advance, in px.
struct GlyphInk {
    Vector2 offset{0.0f};
    Vector2 size{0.0f};
    float advance = 0.0f;
};

// Shapes one line (line breaks are shaped as blanks of no width). `lang` picks fallbacks and
// HarfBuzz's language; empty means the current locale's.
ShapedText shape_text(const Font& font, std::string_view text, int size, std::string_view lang = {});
float text_width(const Font& font, std::string_view text, int size, std::string_view lang = {});
// The largest size in [min_size, max_size] at which `text` is at most `max_width` px wide;
// min_size when even that is wider.
int fit_font_size(const Font& font, std::string_view text, int min_size, int max_size, float max_width,
                  std::string_view lang = {});
// Ink box of a glyph of `font` at `size` px.
GlyphInk glyph_ink(const Font& font, uint32_t glyph, int size);
// Ink box of the glyph that sets one character (through the fallback chain).
GlyphInk char_ink(const Font& font, char32_t cp, int size, std::string_view lang = {});

// A line of wrapped text: a byte range of the source with trailing blanks and the break removed.
struct TextLine {
    size_t start = 0;
    size_t end = 0;
    float width = 0.0f;
};

// Splits `text` at its line breaks and wraps each paragraph to `max_width` px (0 or less: no wrap).
// When `shaped` is given it receives each line shaped, ready to draw (one per returned line).
std::vector<TextLine> wrap_text(const Font& font, std::string_view text, int size, float max_width,
                                std::string_view lang = {}, std::vector<ShapedText>* shaped = nullptr);
// The same lines as strings, for callers that lay text out themselves.
std::vector<std::string> wrap_text_lines(const Font& font, std::string_view text, int size, float max_width,
                                         std::string_view lang = {});

// Positions (byte offsets, 0 < pos < text.size()) before which a line may break, and before which
// it must (after a line break). Thai clusters count as breakable.
struct BreakPoints {
    std::vector<size_t> allowed;
    std::vector<size_t> mandatory;
};
BreakPoints find_breaks(std::string_view text, std::string_view lang = {});

// Rises whenever something that changes how any text measures changed: a font's fallbacks or
// language flags, the locale, the catalogues, pseudo-localisation, the default font. Widgets compare
// it to re-measure and redraw without being told one by one.
uint64_t text_generation();
void bump_text_generation();

// UTF-8 helpers: decode one code point at `i` (advancing it; bad bytes read as U+FFFD).
char32_t utf8_next(std::string_view text, size_t& i);
std::u32string utf8_to_u32(std::string_view text);
// Upper case for the scripts the game's languages use (Latin incl. Vietnamese, Greek, Cyrillic);
// other characters stay as they are ("ß" too).
std::string utf8_to_upper(std::string_view text);
std::string u32_to_utf8(std::u32string_view text);

}  // namespace engine
