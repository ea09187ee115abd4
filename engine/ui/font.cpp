/*
 * Turns UTF-8 text into positioned glyphs and wrapped lines. FontFace owns the FreeType and
 * HarfBuzz handles, and a Font pairs a face with its fallbacks and language flags. shape_text
 * decodes the text, resolves its direction, splits it into runs of one font and one level, puts
 * the runs in visual order and shapes each in unscaled font units. Wrapping builds on that:
 * find_breaks offers byte offsets, wrap_paragraph picks among them by width and shapes each line
 * again by itself. A FreeType size belongs to the shared face, so it has to be set before glyphs
 * are loaded. A global counter moves on when a font's fallbacks or language flags are set.
 */
#include "engine/ui/font.h"

#include <algorithm>
#include <map>

#include <fribidi.h>
#include <hb-ft.h>
#include <linebreak.h>

#include "engine/core/log.h"
#include "engine/ui/font_face.h"
#include "engine/ui/translation.h"

namespace engine {

namespace {

// Started on first use and kept for the life of the process. A failed start is not tried again, so
// the functions that open a face check for null.
FT_Library ft_library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) log_error("FreeType could not start; text will not draw");
        return l;
    }();
    return lib;
}

// U+3000 is the full-width space of East Asian text.
bool is_blank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == 0x3000; }

// Besides the Unicode mark categories, the zero-width joiner (U+200D) and the variation selectors
// count as marks: they modify a neighbouring character, so they should stay in its font and on its
// line.
bool is_mark(char32_t c) {
    const hb_unicode_general_category_t g = hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
    return g == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK || g == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           g == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F);
}

bool is_thai(char32_t c) { return c >= 0x0E00 && c <= 0x0E7F; }
// Thai vowels written before the consonant they follow in speech: never break after them.
bool is_thai_leading(char32_t c) { return c >= 0x0E40 && c <= 0x0E44; }
// Thai signs that belong to the syllable before them: never break before them.
bool is_thai_trailing(char32_t c) {
    return c == 0x0E30 || c == 0x0E31 || (c >= 0x0E32 && c <= 0x0E3A) || c == 0x0E45 || (c >= 0x0E47 && c <= 0x0E4E);
}

std::string effective_lang(std::string_view lang) {
    return lang.empty() ? TranslationServer::get_locale() : std::string(lang);
}

// The font of the chain that sets `cp`: see the header for the order.
const Font* pick_font(const Font& main, char32_t cp, std::string_view lang, const Font* current) {
    // Blanks and marks stay with the font already in use. Otherwise a space between two words set
    // in a fallback would go back to the main font and split one run into three, and a mark could
    // be parted from its base.
    if (current && (is_blank(cp) || is_mark(cp)) && current->has_char(cp)) return current;
    if (main.has_char(cp)) return &main;
    // Three passes over the fallbacks: those flagged for the language, then those with no flag,
    // then those flagged against it. With "ja" and the fallbacks A (no flag) and B (flagged on), B
    // wins for a character both have, though A comes first. A font flagged off still serves as a
    // last resort.
    for (int pass = 0; pass < 3; ++pass) {
        for (const auto& f : main.get_fallbacks()) {
            if (!f) continue;
            const std::optional<bool> flag = f->get_language_support(lang);
            const int want = flag ? (*flag ? 0 : 2) : 1;
            if (want == pass && f->has_char(cp)) return f.get();
        }
    }
    // No font has the character, so it stays in the current run and draws as that font's missing
    // glyph.
    return current ? current : &main;
}

// A half-open stretch [begin, end) of code points that HarfBuzz can shape in one call: one font
// and one embedding level. An odd level runs right to left.
struct Run {
    size_t begin = 0;  // code point indices
    size_t end = 0;
    const Font* font = nullptr;
    FriBidiLevel level = 0;
};

}  // namespace

// ---- FontFace ----

namespace {
// Ids start at 1 and are not reused, so a new face cannot be mistaken for one destroyed earlier,
// even at the same address.
uint64_t next_face_id() {
    static uint64_t next = 1;
    return next++;
}
}  // namespace

// Second half of construction, shared by create and open; _ft must already hold an open face.
void FontFace::_finish() {
    _id = next_face_id();
    // HarfBuzz reads the tables through FreeType, so compressed (WOFF2) files shape too.
    _hb_face = hb_ft_face_create_referenced(_ft);
    _hb_font = hb_font_create(_hb_face);
    // A face without scalable outlines can report 0 units per em; 1000 stands in so that later
    // divisions by it stay finite.
    _upem = static_cast<float>(_ft->units_per_EM > 0 ? _ft->units_per_EM : 1000);
    const int upem = static_cast<int>(_upem);
    // With the scale equal to the units per em, HarfBuzz answers in font units. One HarfBuzz font
    // then serves every size, and shape_text multiplies by size / units per em.
    hb_font_set_scale(_hb_font, upem, upem);
}

std::shared_ptr<FontFace> FontFace::create(std::vector<uint8_t> data, int face_index) {
    FT_Library lib = ft_library();
    if (!lib || data.empty()) return nullptr;
    std::shared_ptr<FontFace> f(new FontFace());
    // FreeType reads from this buffer for as long as the face is open and makes no copy, so the
    // bytes move into the object before the face is opened on them.
    f->_data = std::move(data);
    if (FT_New_Memory_Face(lib, f->_data.data(), static_cast<FT_Long>(f->_data.size()), face_index, &f->_ft) != 0) {
        f->_ft = nullptr;
        return nullptr;
    }
    f->_finish();
    return f;
}

// Faces are shared by path and index through weak pointers, so the cache does not keep a face
// alive: once the last user lets go, the next call opens the file again. Failures are not stored,
// so a file that turns up later can still be opened. The path is compared as written.
std::shared_ptr<FontFace> FontFace::open(const std::string& path, int face_index) {
    static std::map<std::pair<std::string, int>, std::weak_ptr<FontFace>> cache;
    const auto key = std::make_pair(path, face_index);
    if (auto it = cache.find(key); it != cache.end()) {
        if (auto f = it->second.lock()) return f;
    }
    FT_Library lib = ft_library();
    if (!lib) return nullptr;
    std::shared_ptr<FontFace> f(new FontFace());
    if (FT_New_Face(lib, path.c_str(), face_index, &f->_ft) != 0) {
        f->_ft = nullptr;
        return nullptr;
    }
    f->_finish();
    cache[key] = f;
    return f;
}

// Each handle drops its own reference, the HarfBuzz font before the face it was made from. _data
// is a member and so is freed after this body, when FreeType no longer needs it.
FontFace::~FontFace() {
    if (_hb_font) hb_font_destroy(_hb_font);
    if (_hb_face) hb_face_destroy(_hb_face);
    if (_ft) FT_Done_Face(_ft);
}

// The size is state of the shared FT_Face, so whoever loads glyphs must call this first; a
// repeated size costs nothing. FreeType takes 26.6 fixed point, hence the 64, and at 72 dpi a
// point is one pixel. Sizes below 1 are set as 1.
void FontFace::set_size(int size) {
    if (size == _size) return;
    _size = size;
    FT_Set_Char_Size(_ft, 0, static_cast<FT_F26Dot6>(std::max(size, 1)) * 64, 72, 72);
}

// ---- Font ----

std::shared_ptr<Font> Font::load(const std::string& path, int face_index) {
    std::shared_ptr<FontFace> face = FontFace::open(path, face_index);
    if (!face) {
        log_once("font-bad:" + path, "font file missing or not a font: " + path);
        return nullptr;
    }
    auto f = std::make_shared<Font>();
    f->_face_ptr = std::move(face);
    f->_path = path;
    return f;
}

std::shared_ptr<Font> Font::load_memory(std::vector<uint8_t> data, std::string name, int face_index) {
    std::shared_ptr<FontFace> face = FontFace::create(std::move(data), face_index);
    if (!face) {
        log_once("font-bad:" + name, "not a font file: " + name);
        return nullptr;
    }
    auto f = std::make_shared<Font>();
    f->_face_ptr = std::move(face);
    f->_path = std::move(name);
    return f;
}

Font::~Font() = default;

namespace {
// One counter for all fonts. Shaped text kept from an earlier value may have used other fallbacks,
// so a holder can compare numbers to know when to shape again.
uint64_t g_text_generation = 1;
}  // namespace

uint64_t text_generation() { return g_text_generation; }
void bump_text_generation() { ++g_text_generation; }

void Font::set_fallbacks(std::vector<std::shared_ptr<Font>> fallbacks) {
    _fallbacks = std::move(fallbacks);
    bump_text_generation();
}

void Font::set_language_support(std::string_view lang, bool on) {
    _languages[std::string(lang)] = on;
    bump_text_generation();
}

std::string Font::get_file_name() const {
    const size_t slash = _path.find_last_of('/');
    return slash == std::string::npos ? _path : _path.substr(slash + 1);
}

// Three answers: flagged on, flagged off, or nothing said. The exact tag wins, then the part
// before the first separator, so "pt_BR" falls back to a flag set for "pt". The reverse does not
// hold: a flag for "pt_BR" says nothing about "pt".
std::optional<bool> Font::get_language_support(std::string_view lang) const {
    if (lang.empty()) return std::nullopt;
    if (auto it = _languages.find(lang); it != _languages.end()) return it->second;
    const size_t us = lang.find_first_of("_-");
    if (us != std::string_view::npos) {
        if (auto it = _languages.find(lang.substr(0, us)); it != _languages.end()) return it->second;
    }
    return std::nullopt;
}

// Glyph index 0 is the font's missing glyph.
bool Font::has_char(char32_t cp) const { return FT_Get_Char_Index(_face_ptr->ft(), cp) != 0; }

float Font::get_ascent(int size) const {
    return static_cast<float>(_face_ptr->ft()->ascender) * static_cast<float>(size) / _face_ptr->units_per_em();
}

// FreeType gives the descender as a negative number below the baseline; the sign is turned so that
// this is a distance downwards. A descender of -483 in a 2048-unit font at size 16 gives 483 * 16
// / 2048, about 3.77.
float Font::get_descent(int size) const {
    return static_cast<float>(-_face_ptr->ft()->descender) * static_cast<float>(size) / _face_ptr->units_per_em();
}

// ---- UTF-8 ----

char32_t utf8_next(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) { return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int n = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        n = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 3;
        cp = b0 & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= n; ++k) {
        if (!cont(i + static_cast<size_t>(k))) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
    }
    i += static_cast<size_t>(n) + 1;
    return cp;
}

std::u32string utf8_to_u32(std::string_view text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) out.push_back(utf8_next(text, i));
    return out;
}

namespace {

// Maps one code point to one code point, by ranges and without regard to locale. Characters whose
// capital takes several letters, such as U+00DF, come back unchanged, as do scripts not listed.
char32_t upper_of(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 0x20;
    if (c < 0x80) return c;
    // U+00F7 is the division sign, which sits among the letters but has no capital.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c == 0x17F) return U'S';
    // Latin Extended-A: pairs upper/lower, with the lower on the odd code point ...
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c - 1 : c;
    // ... or on the even one.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    if (c == 0x1A1 || c == 0x1B0) return c - 1;  // Vietnamese ơ ư
    // Must come before the range below, which would turn it into U+03A2, an unassigned code point.
    if (c == 0x3C2) return 0x3A3;  // final sigma
    if (c >= 0x3B1 && c <= 0x3C9) return c - 0x20;
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) return (c & 1) ? c - 1 : c;
    if (c >= 0x1E00 && c <= 0x1EFF) return (c & 1) ? c - 1 : c;  // Latin Extended Additional (Vietnamese)
    return c;
}

}  // namespace

// The result can differ in byte length from the input (U+017F takes two bytes, its capital S one),
// so byte offsets into the original do not carry over. Invalid bytes come out as U+FFFD.
std::string utf8_to_upper(std::string_view text) {
    std::u32string u = utf8_to_u32(text);
    for (char32_t& c : u) c = upper_of(c);
    return u32_to_utf8(u);
}

// The thresholds are the largest values that fit 7, 11 and 16 payload bits. U+0416 takes two
// bytes: 0xC0 | 0x10 = D0, then 0x80 | 0x16 = 96.
std::string u32_to_utf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// ---- Shaping ----

ShapedText shape_text(const Font& font, std::string_view text, int size, std::string_view lang_in) {
    ShapedText out;
    out.ascent = font.get_ascent(size);
    out.descent = font.get_descent(size);
    // The ascent and descent are already set, so an empty line still has its height.
    if (text.empty()) return out;
    const std::string lang = effective_lang(lang_in);

    std::u32string cps;
    std::vector<uint32_t> byte_of;  // byte offset of each code point
    for (size_t i = 0; i < text.size();) {
        byte_of.push_back(static_cast<uint32_t>(i));
        char32_t c = utf8_next(text, i);
        // Fonts seldom have glyphs for these controls and would draw a missing-glyph box; a space
        // stands in. One code point replaces one, so byte_of stays in step.
        if (c == U'\n' || c == U'\r' || c == U'\t') c = U' ';
        cps.push_back(c);
    }
    const auto n = static_cast<FriBidiStrIndex>(cps.size());

    std::vector<FriBidiCharType> types(cps.size());
    std::vector<FriBidiBracketType> brackets(cps.size());
    std::vector<FriBidiLevel> levels(cps.size(), 0);
    std::vector<FriBidiChar> fchars(cps.begin(), cps.end());
    fribidi_get_bidi_types(fchars.data(), n, types.data());
    fribidi_get_bracket_types(fchars.data(), n, types.data(), brackets.data());
    // Neutral asks FriBidi to take the paragraph's direction from the first strong character; the
    // call below writes the resolved direction back here.
    FriBidiParType base = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) == 0) {
        // If the levels cannot be resolved, the text is laid out left to right.
        std::fill(levels.begin(), levels.end(), FriBidiLevel(0));
    }
    out.rtl = FRIBIDI_IS_RTL(base);

    // Runs of one level and one font, in logical order.
    std::vector<Run> runs;
    const Font* current = nullptr;
    for (size_t k = 0; k < cps.size(); ++k) {
        const Font* f = pick_font(font, cps[k], lang, current);
        current = f;
        if (runs.empty() || runs.back().font != f || runs.back().level != levels[k]) {
            runs.push_back({k, k + 1, f, levels[k]});
        } else {
            runs.back().end = k + 1;
        }
    }

    // Visual order of the runs (rule L2): reverse every stretch at or above each odd level.
    std::vector<size_t> order(runs.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    FriBidiLevel max_level = 0;
    // Above any real level, so text with no right-to-left run skips the loop below.
    FriBidiLevel min_odd = 127;
    for (const Run& r : runs) {
        max_level = std::max(max_level, r.level);
        if (r.level % 2 == 1) min_odd = std::min(min_odd, r.level);
    }
    // Levels 0 1 2 1 for runs A B C D: at level 2 only C is turned, which changes nothing; at
    // level 1 the stretch B C D becomes D C B, giving A D C B. Only whole runs move here; HarfBuzz
    // orders the glyphs inside each.
    for (int lvl = max_level; lvl >= min_odd && lvl > 0; --lvl) {
        for (size_t k = 0; k < order.size();) {
            if (runs[order[k]].level < lvl) {
                ++k;
                continue;
            }
            size_t e = k;
            while (e < order.size() && runs[order[e]].level >= lvl) ++e;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(k), order.begin() + static_cast<std::ptrdiff_t>(e));
            k = e;
        }
    }

    hb_buffer_t* buf = hb_buffer_create();
    hb_language_t hb_lang = hb_language_from_string(lang.c_str(), -1);
    float pen = 0.0f;
    for (size_t ri : order) {
        const Run& r = runs[ri];
        FontFace* face = r.font->_face();
        hb_buffer_clear_contents(buf);
        // The whole text is passed with the run as a window into it, so HarfBuzz sees the
        // neighbours and Arabic letters can join across a run boundary. Cluster values are
        // therefore indices into all of `cps`, not into the run.
        hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(cps.data()), static_cast<int>(cps.size()),
                            static_cast<unsigned>(r.begin), static_cast<int>(r.end - r.begin));
        hb_buffer_set_direction(buf, r.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_language(buf, hb_lang);
        // Fills in only what is still unset, here the script; the direction and language set above
        // stand.
        hb_buffer_guess_segment_properties(buf);
        hb_shape(face->hb(), buf, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
        const float k = static_cast<float>(size) / face->units_per_em();
        // HarfBuzz returns right-to-left runs already in visual order, so the pen only ever has to
        // add advances.
        for (unsigned g = 0; g < count; ++g) {
            ShapedGlyph sg;
            sg.font = r.font;
            sg.glyph = info[g].codepoint;
            // From code point index to byte offset: where a two-byte letter comes first, code
            // point 1 is byte 2.
            sg.cluster = info[g].cluster < byte_of.size() ? byte_of[info[g].cluster] : 0;
            sg.x = pen;
            sg.advance = static_cast<float>(pos[g].x_advance) * k;
            // HarfBuzz's y grows upwards and the screen's grows downwards.
            sg.offset = {static_cast<float>(pos[g].x_offset) * k, -static_cast<float>(pos[g].y_offset) * k};
            const char first = text[sg.cluster];
            // Looks at the original text, as `cps` holds a space here. Line ends take no room,
            // while a tab keeps the width of the space.
            if (first == '\n' || first == '\r') sg.advance = 0.0f;
            pen += sg.advance;
            out.glyphs.push_back(sg);
        }
    }
    hb_buffer_destroy(buf);
    // The sum of the advances, not the extent of the ink, which can stick out at either end.
    out.width = pen;
    return out;
}

float text_width(const Font& font, std::string_view text, int size, std::string_view lang) {
    return shape_text(font, text, size, lang).width;
}

// Returns the largest size in the range whose line fits `max_width`, or the smallest size when
// none does. Swapped limits are put right, and sizes start at 1.
int fit_font_size(const Font& font, std::string_view text, int min_size, int max_size, float max_width,
                  std::string_view lang) {
    if (max_size < min_size) std::swap(min_size, max_size);
    min_size = std::max(min_size, 1);
    max_size = std::max(max_size, min_size);
    // Widths grow linearly with the size: start from the estimate, then step to the exact answer.
    const float at_one = text_width(font, text, 1, lang);
    // Nothing with a width to fit, such as empty text.
    if (at_one <= 0.0f) return max_size;
    // A width of 2.5 at size 1 and 50 to fill gives a first guess of 20. The steps below only make
    // up for rounding.
    int s = std::clamp(static_cast<int>(max_width / at_one), min_size, max_size);
    while (s < max_size && text_width(font, text, s + 1, lang) <= max_width) ++s;
    while (s > min_size && text_width(font, text, s, lang) > max_width) --s;
    return s;
}

// Sets the size on the shared face, so it changes what later FreeType loads on that face use. A
// glyph that cannot be loaded gives a default GlyphInk.
GlyphInk glyph_ink(const Font& font, uint32_t glyph, int size) {
    GlyphInk ink;
    FontFace* face = font._face();
    face->set_size(size);
    if (FT_Load_Glyph(face->ft(), glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return ink;
    const FT_Glyph_Metrics& m = face->ft()->glyph->metrics;
    // Metrics are 26.6 fixed point, hence 64. The bearing is measured up from the baseline and is
    // negated for a y that grows downwards.
    ink.offset = {static_cast<float>(m.horiBearingX) / 64.0f, -static_cast<float>(m.horiBearingY) / 64.0f};
    ink.size = {static_cast<float>(m.width) / 64.0f, static_cast<float>(m.height) / 64.0f};
    // The linear advance is 16.16 fixed point and unrounded, hence 65536.
    ink.advance = static_cast<float>(face->ft()->glyph->linearHoriAdvance) / 65536.0f;
    return ink;
}

// Goes through the same fallback choice as shaping, but with no current font, so a blank or a mark
// is looked up like any other character.
GlyphInk char_ink(const Font& font, char32_t cp, int size, std::string_view lang) {
    const Font* f = pick_font(font, cp, effective_lang(lang), nullptr);
    return glyph_ink(*f, FT_Get_Char_Index(f->_face()->ft(), cp), size);
}

// ---- Line breaking ----

BreakPoints find_breaks(std::string_view text, std::string_view lang_in) {
    static const bool inited = [] {
        init_linebreak();
        return true;
    }();
    (void)inited;
    BreakPoints out;
    if (text.size() < 2) return out;
    std::string lang = effective_lang(lang_in);
    // Only the language part is passed on, so "zh_TW" becomes "zh".
    if (const size_t us = lang.find('_'); us != std::string::npos) lang.resize(us);
    std::vector<char> brks(text.size());
    set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(text.data()), text.size(), lang.empty() ? nullptr : lang.c_str(),
                        brks.data());
    // Code point starts, for the Thai rule.
    char32_t prev = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const char32_t c = utf8_next(text, i);
        if (start > 0) {
            // The library stores its verdict for a break after a character at that character's
            // last byte, which is the byte just before this one.
            const char b = brks[start - 1];
            if (b == LINEBREAK_MUSTBREAK) {
                out.mandatory.push_back(start);
                out.allowed.push_back(start);
            } else if (b == LINEBREAK_ALLOWBREAK) {
                out.allowed.push_back(start);
            } else if (is_thai(prev) && is_thai(c) && !is_thai_leading(prev) && !is_thai_trailing(c) && !is_mark(c)) {
                out.allowed.push_back(start);
            }
        }
        prev = c;
    }
    return out;
}

namespace {

bool is_trim_byte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Moves the end `b` back over trailing blanks, stopping at `a`, so a range of blanks alone becomes
// empty.
size_t trim_end(std::string_view s, size_t a, size_t b) {
    while (b > a && is_trim_byte(s[b - 1])) --b;
    return b;
}

// Greedy wrap of one paragraph (no line breaks inside) starting at byte `base` of the whole text.
void wrap_paragraph(const Font& font, std::string_view para, size_t base, int size, float max_width,
                    std::string_view lang, std::vector<TextLine>& lines, std::vector<ShapedText>* shaped_out) {
    // Records a line in offsets of the whole text and shapes it alone, so its width and glyphs are
    // those that will be drawn.
    auto emit = [&](size_t a, size_t b) {
        b = trim_end(para, a, b);
        ShapedText line = shape_text(font, para.substr(a, b - a), size, lang);
        lines.push_back({base + a, base + b, line.width});
        if (shaped_out) shaped_out->push_back(std::move(line));
    };
    // A width of zero or less means no wrapping. An empty paragraph still gives a line, so blank
    // lines keep their place.
    if (max_width <= 0.0f || para.empty()) {
        emit(0, para.size());
        return;
    }
    // Width of any byte range from one shaping of the whole paragraph.
    const ShapedText shaped = shape_text(font, para, size, lang);
    std::vector<float> prefix(para.size() + 1, 0.0f);
    // After the summing below, prefix[i] is the advance of the clusters that start before byte i.
    // Two letters 5 and 6 wide give 0, 5, 11, so the second alone measures 11 - 5 = 6. Working by
    // cluster keeps this right for right-to-left text, whose glyphs are not in logical order.
    for (const ShapedGlyph& g : shaped.glyphs) prefix[g.cluster + 1] += g.advance;
    for (size_t i = 1; i < prefix.size(); ++i) prefix[i] += prefix[i - 1];
    auto width = [&](size_t a, size_t b) { return prefix[trim_end(para, a, b)] - prefix[a]; };

    // Character boundaries that keep marks with their base, for breaking an over-long word.
    std::vector<size_t> chars;
    for (size_t i = 0; i < para.size();) {
        utf8_next(para, i);
        if (i < para.size()) {
            size_t j = i;
            if (!is_mark(utf8_next(para, j))) chars.push_back(i);
        }
    }
    std::vector<size_t> breaks = find_breaks(para, lang).allowed;
    // The end counts as a break, so a search from a start inside the paragraph always finds one.
    breaks.push_back(para.size());
    // The estimate from the whole paragraph's shaping is checked against the line shaped alone
    // (joining forms and marks can differ at a line's ends).
    auto exact = [&](size_t a, size_t b) {
        b = trim_end(para, a, b);
        return text_width(font, para.substr(a, b - a), size, lang);
    };

    size_t start = 0;
    while (true) {
        const auto first = std::upper_bound(breaks.begin(), breaks.end(), start);  // never the end
        auto fit = breaks.end();
        // Ends on the last break that fits by the estimate, or leaves `fit` at the end iterator
        // when not even the first does. Trailing blanks are not counted, so a space may hang over
        // the edge.
        for (auto it = first; it != breaks.end() && width(start, *it) <= max_width; ++it) fit = it;
        size_t end = std::string_view::npos;
        if (fit != breaks.end()) {
            while (fit != first && exact(start, *fit) > max_width) --fit;
            // The walk back may stop at `first` without having fitted; `end` then stays unset and
            // the piece is broken between characters below.
            if (fit != first || exact(start, *fit) <= max_width) end = *fit;
        }
        if (end == std::string_view::npos) {
            // The piece up to the next break is too wide alone: break it between characters,
            // taking at least one character per line.
            const size_t limit = *first;
            for (size_t c : chars) {
                if (c <= start) continue;
                if (c >= limit || width(start, c) > max_width || exact(start, c) > max_width) break;
                end = c;
            }
            // Not even one character fits, so one is taken regardless. Without it `end` would not
            // move past `start` and the loop would never finish.
            if (end == std::string_view::npos) {
                end = limit;
                for (size_t c : chars) {
                    if (c > start) {
                        end = std::min(c, limit);
                        break;
                    }
                }
            }
        }
        // The next line starts at the break itself, not at the trimmed end, so blanks trimmed from
        // this line do not open the next one.
        emit(start, end);
        if (end >= para.size()) break;
        start = end;
    }
}

}  // namespace

// Splits at '\n' and wraps each paragraph on its own: "a\n\nb" gives three lines, a trailing
// newline adds an empty one, and empty text gives one. The '\r' of a CRLF goes with the trailing
// blanks. `shaped`, when given, is cleared and filled with one entry per line, in the same order.
std::vector<TextLine> wrap_text(const Font& font, std::string_view text, int size, float max_width,
                                std::string_view lang, std::vector<ShapedText>* shaped) {
    std::vector<TextLine> lines;
    if (shaped) shaped->clear();
    size_t a = 0;
    while (true) {
        const size_t nl = text.find('\n', a);
        const size_t b = nl == std::string_view::npos ? text.size() : nl;
        wrap_paragraph(font, text.substr(a, b - a), a, size, max_width, lang, lines, shaped);
        if (nl == std::string_view::npos) break;
        a = nl + 1;
    }
    return lines;
}

// Copies each line out of `text` without its trailing blanks, so joining the results does not
// restore the original.
std::vector<std::string> wrap_text_lines(const Font& font, std::string_view text, int size, float max_width,
                                         std::string_view lang) {
    std::vector<std::string> out;
    for (const TextLine& l : wrap_text(font, text, size, max_width, lang)) {
        out.emplace_back(text.substr(l.start, l.end - l.start));
    }
    return out;
}

}  // namespace engine
