/*
 * Keeps one UTF-8 string that typing appends to and BACKSPACE cuts from the end, and draws it or
 * the placeholder inside the style box. Each key edit changes _text first, then queues a redraw
 * and emits text_changed, so listeners already see the new value.
 */
#include "engine/ui/line_edit.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/keys.h"

namespace engine {

// Emits no text_changed and applies no max_length; both happen only for keys handled in
// _gui_input.
void LineEdit::set_text(std::string_view text) {
    _text = std::string(text);
    queue_redraw();
}

Vector2 LineEdit::_get_minimum_size() const {
    Vector2 m(MIN_TEXT_WIDTH, 0.0f);
    if (const std::shared_ptr<Font> font = get_theme_font()) m.y = std::ceil(font->get_height(get_theme_font_size()));
    if (auto s = get_theme_stylebox("normal")) m += s->get_minimum_size();
    return m;
}

void LineEdit::_draw() {
    Rect2 inner({0, 0}, get_size());
    if (auto s = get_theme_stylebox("normal")) {
        s->draw(_draw_list(), inner);
        inner = s->content_rect(inner);
    }
    const std::shared_ptr<Font> font = get_theme_font();
    if (!font) return;
    const int size = get_theme_font_size();
    const bool empty = _text.empty();
    const Color c = get_theme_color(empty ? "font_placeholder_color" : "font_color");
    // This y is the baseline: the centring offset is floored to whole pixels, then the ascent is
    // added.
    const float y = inner.position.y + std::floor((inner.size.y - font->get_height(size)) * 0.5f) + font->get_ascent(size);
    draw_string(*font, {inner.position.x, y}, empty ? std::string_view(placeholder_text) : std::string_view(_text), size, c);
}

void LineEdit::_gui_input(const InputEvent& e) {
    if (e.type == InputType::MouseButton && e.button == MouseButton::Left) {
        accept_event();
        return;
    }
    if (e.type != InputType::Key || !e.pressed || !editable) return;
    if (e.keycode == key::ENTER) {
        text_submitted.emit(_text);
        accept_event();
        return;
    }
    if (e.keycode == key::BACKSPACE) {
        if (!_text.empty()) {
            // Steps back over UTF-8 continuation bytes so that a whole code point goes: for the
            // bytes C3 A9, cut moves from 1 to 0.
            size_t cut = _text.size() - 1;
            while (cut > 0 && (static_cast<unsigned char>(_text[cut]) & 0xC0) == 0x80) --cut;
            _text.resize(cut);
            queue_redraw();
            text_changed.emit(_text);
        }
        // The key is consumed even when the text was already empty, but text_changed is not
        // emitted then.
        accept_event();
        return;
    }
    if (e.keycode >= 32 && e.keycode < 127) {
        if (max_length > 0 && utf8_length(_text) >= static_cast<size_t>(max_length)) return;
        char c = static_cast<char>(e.keycode);
        if ((e.modifiers & KEY_MOD_SHIFT) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        _text.push_back(c);
        queue_redraw();
        text_changed.emit(_text);
        accept_event();
    }
}

}  // namespace engine
