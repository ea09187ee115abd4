/*
 * Lays out and draws a label's text. The setters store a value, then ask for a new minimum size
 * and a redraw, or for the redraw alone. The size, the line queries and _draw() share _layout(),
 * which wraps and shapes the displayed text into _cache and reuses it while text, font, size,
 * width and wrap flag stay the same. Cached lines are byte ranges into _cache.shown, so _layout()
 * has to run before either is read.
 */
#include "engine/ui/label.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/ui/translation.h"

namespace engine {

// Both calls are needed: a new text can measure the same as the old one and still look different.
void Label::_changed() {
    update_minimum_size();
    queue_redraw();
}

void Label::set_text(std::string_view text) {
    if (text == _text) return;
    _text = std::string(text);
    _changed();
}

void Label::set_autowrap(bool on) {
    if (on == _autowrap) return;
    _autowrap = on;
    _changed();
}

void Label::set_clip_text(bool on) {
    if (on == _clip) return;
    _clip = on;
    // A clipped label has no minimum width from its text, so lines may be wider than the label and
    // must be cut at its edge.
    clip_contents = on;
    _changed();
}

void Label::set_max_lines_visible(int n) {
    _max_lines = n;
    _changed();
}

void Label::set_visible_characters(int n) {
    _visible_chars = n;
    // Hidden characters still count in the layout, so revealing text step by step never moves the
    // widgets around it.
    queue_redraw();
}

void Label::set_auto_translate(bool on) {
    _auto_translate = on;
    _changed();
}

void Label::set_language(std::string_view lang) {
    _lang = std::string(lang);
    _changed();
}

void Label::set_uppercase(bool on) {
    _uppercase = on;
    _changed();
}

std::string Label::get_displayed_text() const {
    std::string shown = _auto_translate ? tr(_text) : _text;
    return _uppercase ? utf8_to_upper(shown) : shown;
}

const std::vector<TextLine>& Label::_layout() const {
    const std::shared_ptr<Font> font = get_theme_font();
    const int size = get_theme_font_size();
    // 0 means no wrapping, so a wrapping label that has no width yet uses 1 instead.
    const float width = _autowrap ? std::max(get_size().x, 1.0f) : 0.0f;
    std::string shown = get_displayed_text();
    if (_cache.font != font.get() || _cache.size != size || _cache.width != width || _cache.wrap != _autowrap ||
        _cache.shown != shown) {
        // The local string is moved away here; what follows must read _cache.shown.
        _cache.shown = std::move(shown);
        _cache.font = font.get();
        _cache.size = size;
        _cache.width = width;
        _cache.wrap = _autowrap;
        _cache.lines.clear();
        _cache.shaped.clear();
        // Without a font there are no lines, and the line count is 0.
        if (font) _cache.lines = wrap_text(*font, _cache.shown, size, width, _lang, &_cache.shaped);
    }
    return _cache.lines;
}

std::vector<std::string> Label::get_lines() const {
    std::vector<std::string> out;
    const std::vector<TextLine>& lines = _layout();
    for (const TextLine& l : lines) out.push_back(_cache.shown.substr(l.start, l.end - l.start));
    return out;
}

int Label::get_visible_line_count() const {
    const int n = get_line_count();
    // A limit of 0 is valid and shows nothing; only a negative one means all.
    return _max_lines >= 0 ? std::min(n, _max_lines) : n;
}

int Label::get_total_character_count() const {
    // Line breaks are not characters that appear (visible_characters skips them too).
    const std::string shown = get_displayed_text();
    // "AB CD\nEF" has 8 code points less 1 break, so 7. Counting bytes is right for '\n', which
    // never occurs inside a longer UTF-8 sequence.
    return static_cast<int>(utf8_length(shown) - static_cast<size_t>(std::count(shown.begin(), shown.end(), '\n')));
}

Vector2 Label::_get_minimum_size() const {
    const std::shared_ptr<Font> font = get_theme_font();
    Vector2 m(0.0f);
    if (font) {
        const int size = get_theme_font_size();
        const std::vector<TextLine>& lines = _layout();
        const int vis = get_visible_line_count();
        if (!_autowrap && !_clip) {
            for (const TextLine& l : lines) m.x = std::max(m.x, std::ceil(l.width));
        }
        // n lines have n - 1 gaps; without this test, no lines would give a negative height.
        if (vis > 0) {
            m.y = static_cast<float>(vis) * font->get_height(size) + static_cast<float>(vis - 1) * get_line_spacing();
        }
        m.y = std::ceil(m.y);
    }
    if (auto s = get_theme_stylebox("normal")) m += s->get_minimum_size();
    return m;
}

void Label::_resized() {
    // A wrapping label's height follows its width: ask the layout for another pass.
    if (_autowrap) {
        // Read before _layout() wraps again at the new width. Only a changed number of lines
        // changes the height.
        const size_t before = _cache.lines.size();
        if (_layout().size() != before) update_minimum_size();
    }
}

void Label::_draw() {
    Rect2 box({0, 0}, get_size());
    if (auto s = get_theme_stylebox("normal")) {
        s->draw(_draw_list(), box);
        box = s->content_rect(box);
    }
    const std::shared_ptr<Font> font = get_theme_font();
    if (!font) return;
    const int size = get_theme_font_size();
    const std::vector<TextLine>& lines = _layout();
    const int vis = get_visible_line_count();
    const float spacing = get_line_spacing();
    const float lh = font->get_height(size);
    const float block = static_cast<float>(vis) * lh + static_cast<float>(std::max(vis - 1, 0)) * spacing;
    float y = box.position.y;
    if (vertical_alignment == VAlign::Center) y += std::floor((box.size.y - block) * 0.5f);
    if (vertical_alignment == VAlign::Bottom) y += box.size.y - block;
    const Color color = get_theme_color("font_color");
    const Color shadow = get_theme_color("font_shadow_color");
    const Vector2 shadow_off(static_cast<float>(get_theme_constant("shadow_offset_x")),
                             static_cast<float>(get_theme_constant("shadow_offset_y")));
    // An outline: the text drawn in the outline colour at eight points round each glyph, for text
    // that must read over any background.
    const Color outline = get_theme_color("font_outline_color");
    const float outline_px = static_cast<float>(get_theme_constant("outline_size"));
    int chars_left = _visible_chars;
    for (int i = 0; i < vis; ++i) {
        std::string_view line = std::string_view(_cache.shown).substr(lines[i].start, lines[i].end - lines[i].start);
        const ShapedText* shaped = &_cache.shaped[static_cast<size_t>(i)];
        // Declared outside the branch because `shaped` may point to it until the line is drawn.
        ShapedText cut;
        if (chars_left >= 0) {
            // Cut the line after the characters still visible.
            size_t at = 0;
            int n = 0;
            while (at < line.size() && n < chars_left) {
                utf8_next(line, at);
                ++n;
            }
            chars_left -= n;
            if (at < line.size()) {
                // The part is shaped anew, as the glyphs of a shaped line need not match its
                // characters one to one.
                cut = shape_text(*font, line.substr(0, at), size, _lang);
                shaped = &cut;
            }
        }
        float x = box.position.x;
        const HAlign align = reading_align(horizontal_alignment, *shaped);
        if (align == HAlign::Center) x += std::round((box.size.x - shaped->width) * 0.5f);
        if (align == HAlign::Right) x += box.size.x - shaped->width;
        const Vector2 baseline(x, y + font->get_ascent(size));
        CanvasDrawList& canvas = _draw_list();
        // Shadow first, then outline, then the text, so that the text stays on top.
        if (shadow.a > 0.0f) canvas.add_text(*shaped, size, baseline + shadow_off, shadow);
        if (outline_px > 0.0f && outline.a > 0.0f) {
            for (int k = 0; k < 8; ++k) {
                // Steps of an eighth of a turn: with an outline of 2, k = 1 shifts the text by
                // about (1.41, 1.41).
                const float a = static_cast<float>(k) * 0.78539816f;
                canvas.add_text(*shaped, size, baseline + Vector2(std::cos(a), std::sin(a)) * outline_px, outline);
            }
        }
        canvas.add_text(*shaped, size, baseline, color);
        y += lh + spacing;
        // A negative count means no limit and never reaches 0 here.
        if (chars_left == 0) break;
    }
}

}  // namespace engine
