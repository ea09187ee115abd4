/*
 * Turns text with [b] tags into wrapped lines of normal and bold pieces and draws them. _parse
 * strips the tags into _plain and records in _runs where the weight changes; get_lines cuts _plain
 * into pieces that hold byte offsets into it, and _draw and get_content_height work from those
 * lines. Both steps are cached and refreshed on demand: the parse follows text_generation(), the
 * lines follow the width and _style_key(). A new parse must also drop the lines, since their
 * offsets would point into the old text.
 */
#include "engine/ui/rich_text_label.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/translation.h"

namespace engine {

void RichTextLabel::set_text(std::string_view bbcode) {
    if (bbcode == _text) return;
    _text = std::string(bbcode);
    _parse();
    _lines_width = -1.0f;
    update_minimum_size();
    queue_redraw();
}

const std::string& RichTextLabel::get_parsed_text() const {
    if (_parsed_generation != text_generation()) _parse();
    return _plain;
}

// For "a[b]bc[/b]d", _plain becomes "abcd" and _runs {0, normal}, {1, bold}, {3, normal}. Tags do
// not nest: one [/b] ends bold however many [b] came before. Any other bracketed text is kept as
// it is.
void RichTextLabel::_parse() const {
    _parsed_generation = text_generation();
    _lines_width = -1.0f;  // the lines follow the new text
    // The source is translated with its tags still in it, so a translation can place its own bold
    // parts.
    const std::string src = auto_translate ? tr(_text) : _text;
    _plain.clear();
    _runs.clear();
    bool bold = false;
    // A run at offset 0 means _runs.back() is valid below and every byte has a weight.
    _runs.push_back({0, false});
    for (size_t i = 0; i < src.size();) {
        if (src.compare(i, 3, "[b]") == 0 || src.compare(i, 4, "[/b]") == 0) {
            bold = src[i + 1] == 'b';
            i += bold ? 3 : 4;
            // Tags with no text between them overwrite the last run, which keeps the run starts
            // strictly ascending; _bold_at and get_lines rely on that order.
            if (_runs.back().first == _plain.size()) {
                _runs.back().second = bold;
            } else {
                _runs.push_back({_plain.size(), bold});
            }
            continue;
        }
        _plain.push_back(src[i++]);
    }
}

bool RichTextLabel::_bold_at(size_t byte) const {
    bool b = false;
    for (const auto& [start, bold] : _runs) {
        if (start > byte) break;
        b = bold;
    }
    return b;
}

// Covers what the measured widths depend on besides the text: both fonts, by address, and both
// sizes. Colour and line separation are left out because they do not affect wrapping.
uint64_t RichTextLabel::_style_key() const {
    const auto nf = get_theme_font("normal_font");
    const auto bf = get_theme_font("bold_font");
    const uint64_t k = (reinterpret_cast<uintptr_t>(nf.get()) * 31u) ^ reinterpret_cast<uintptr_t>(bf.get());
    return k ^ (static_cast<uint64_t>(get_theme_font_size("normal_font_size")) << 48) ^
           (static_cast<uint64_t>(get_theme_font_size("bold_font_size")) << 56);
}

// The returned reference is to the cache, so a later call that rebuilds the lines changes its
// contents.
const std::vector<RichTextLabel::Line>& RichTextLabel::get_lines() const {
    if (_parsed_generation != text_generation()) _parse();
    const float width = std::max(get_size().x, 1.0f);
    const uint64_t key = _style_key();
    // The width is at least 1, so the -1 set by _parse can never match and forces a rebuild.
    if (width == _lines_width && key == _lines_key) return _lines;
    _lines_width = width;
    _lines_key = key;
    // There is at least one line even for empty text, so an empty label with a font is still one
    // line high.
    _lines.assign(1, Line{});
    const std::shared_ptr<Font> nf = get_theme_font("normal_font");
    const std::shared_ptr<Font> bf = get_theme_font("bold_font");
    const int ns = get_theme_font_size("normal_font_size");
    const int bs = get_theme_font_size("bold_font_size");
    if (!nf || _plain.empty()) return _lines;

    // Segments between break opportunities, each split where bold starts or stops.
    const BreakPoints bp = find_breaks(_plain);
    std::vector<size_t> cuts = bp.allowed;
    cuts.push_back(_plain.size());
    size_t seg_start = 0;
    // Without a bold font, bold text uses the normal font at the bold size; _draw does the same,
    // so drawn text matches the measured width.
    auto measure = [&](size_t a, size_t b, bool bold) {
        const Font& f = bold && bf ? *bf : *nf;
        return text_width(f, std::string_view(_plain).substr(a, b - a), bold ? bs : ns);
    };
    for (size_t cut : cuts) {
        std::vector<Piece> seg;
        size_t a = seg_start;
        while (a < cut) {
            const bool bold = _bold_at(a);
            size_t b = cut;
            for (const auto& [start, bl] : _runs) {
                if (start > a && start < b) {
                    b = start;
                    break;
                }
            }
            Piece p;
            p.start = a;
            p.end = b;
            p.bold = bold;
            // Line-break characters are left out of the piece, so they are neither measured nor
            // drawn, while a = b still steps past them.
            size_t vis_end = b;
            while (vis_end > a && (_plain[vis_end - 1] == '\n' || _plain[vis_end - 1] == '\r')) --vis_end;
            p.width = measure(a, vis_end, bold);
            p.end = vis_end;
            seg.push_back(p);
            a = b;
        }
        float seg_w = 0.0f;
        // With width 100 and 60 already used, a 40 wide word followed by a blank stays on the
        // line, as only the blank sticks out.
        float seg_fit = 0.0f;  // without trailing blanks
        for (const Piece& p : seg) seg_w += p.width;
        if (!seg.empty()) {
            const Piece& last = seg.back();
            size_t e = last.end;
            while (e > last.start && _plain[e - 1] == ' ') --e;
            seg_fit = seg_w - last.width + measure(last.start, e, last.bold);
        }
        Line* line = &_lines.back();
        // A line without pieces takes the segment whatever its width; otherwise an overlong word
        // would leave an empty line above it.
        if (!line->pieces.empty() && line->width + seg_fit > width) {
            _lines.push_back(Line{});
            line = &_lines.back();
        }
        for (Piece p : seg) {
            if (seg_fit > width) {
                // A word wider than the whole line: split it between characters.
                size_t a = p.start;
                while (a < p.end) {
                    size_t b = a;
                    size_t i = a;
                    while (i < p.end) {
                        size_t j = i;
                        utf8_next(_plain, j);
                        // The b > a test lets the first character through even if it is too wide,
                        // so each part takes something and the loop ends.
                        if (b > a && line->width + measure(a, j, p.bold) > width) break;
                        b = i = j;
                    }
                    Piece part = p;
                    part.start = a;
                    part.end = b;
                    part.x = line->width;
                    part.width = measure(a, b, p.bold);
                    line->width += part.width;
                    line->pieces.push_back(part);
                    a = b;
                    if (a < p.end) {
                        _lines.push_back(Line{});
                        // push_back may move the lines in memory, so the pointer has to be fetched
                        // again.
                        line = &_lines.back();
                    }
                }
                continue;
            }
            // The running width still includes blanks after earlier words, which puts this piece
            // after the gap.
            p.x = line->width;
            line->width += p.width;
            line->pieces.push_back(p);
        }
        if (std::find(bp.mandatory.begin(), bp.mandatory.end(), cut) != bp.mandatory.end()) _lines.push_back(Line{});
        seg_start = cut;
    }
    // A line's width leaves out its trailing blanks, as the fit check did.
    for (Line& l : _lines) {
        if (l.pieces.empty()) continue;
        const Piece& last = l.pieces.back();
        size_t e = last.end;
        while (e > last.start && _plain[e - 1] == ' ') --e;
        l.width = last.x + measure(last.start, e, last.bold);
    }
    return _lines;
}

float RichTextLabel::get_content_height() const {
    const std::shared_ptr<Font> nf = get_theme_font("normal_font");
    const std::shared_ptr<Font> bf = get_theme_font("bold_font");
    if (!nf) return 0.0f;
    // Must stay the same line height as in _draw. Heights of 18 and 20 with a separation of 4 give
    // 24, so three lines need 72.
    const float lh = std::max(nf->get_height(get_theme_font_size("normal_font_size")),
                              (bf ? bf : nf)->get_height(get_theme_font_size("bold_font_size"))) +
                     static_cast<float>(get_theme_constant("line_separation"));
    return std::ceil(lh * static_cast<float>(get_lines().size()));
}

// The minimum width is zero because the text wraps to whatever width it is given.
Vector2 RichTextLabel::_get_minimum_size() const { return {0.0f, fit_content ? get_content_height() : 0.0f}; }

void RichTextLabel::_resized() {
    // The old count has to be read before get_lines() rewraps. If the number of lines stays the
    // same, so does the height, and no new minimum size is requested.
    const size_t before = _lines.size();
    if (get_lines().size() != before) update_minimum_size();
}

void RichTextLabel::_draw() {
    const std::shared_ptr<Font> nf = get_theme_font("normal_font");
    const std::shared_ptr<Font> bf = get_theme_font("bold_font");
    if (!nf) return;
    const int ns = get_theme_font_size("normal_font_size");
    const int bs = get_theme_font_size("bold_font_size");
    const Font& bold_font = bf ? *bf : *nf;
    const float lh = std::max(nf->get_height(ns), bold_font.get_height(bs)) +
                     static_cast<float>(get_theme_constant("line_separation"));
    // The larger ascent serves both fonts, so normal and bold pieces on a line share one baseline.
    const float asc = std::max(nf->get_ascent(ns), bold_font.get_ascent(bs));
    const Color c = get_theme_color("font_color");
    float y = 0.0f;
    for (const Line& line : get_lines()) {
        for (const Piece& p : line.pieces) {
            const std::string_view s = std::string_view(_plain).substr(p.start, p.end - p.start);
            draw_string(p.bold ? bold_font : *nf, {p.x, y + asc}, s, p.bold ? bs : ns, c);
        }
        y += lh;
    }
}

}  // namespace engine
