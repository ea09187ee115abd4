/*
 * Measures and draws a button and turns left mouse events into its signals. The text is translated
 * and split anew for each measurement and each drawing, so both work on the same lines. The
 * disabled and held flags, together with hovering, select one draw mode, which in turn picks the
 * style box and the font colour.
 */
#include "engine/ui/button.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/translation.h"

namespace engine {

namespace {

// Each break starts a new line, even an empty one: "a\n" gives "a" and "". An empty string gives
// one empty line, so an empty button is still one line tall.
std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> out;
    size_t a = 0;
    while (true) {
        const size_t nl = s.find('\n', a);
        out.push_back(s.substr(a, nl == std::string::npos ? std::string::npos : nl - a));
        if (nl == std::string::npos) break;
        a = nl + 1;
    }
    return out;
}

}  // namespace

void Button::set_text(std::string_view text) {
    if (text == _text) return;
    _text = std::string(text);
    update_minimum_size();
    queue_redraw();
}

std::string Button::get_displayed_text() const { return auto_translate ? tr(_text) : _text; }

std::vector<std::string> Button::get_lines() const { return split_lines(get_displayed_text()); }

void Button::set_disabled(bool d) {
    _disabled = d;
    // Forgets a press in progress, so a release that arrives after the button is enabled again
    // emits nothing.
    if (d) _down = false;
    queue_redraw();
}

Button::DrawMode Button::get_draw_mode() const {
    // The order is the precedence: disabled beats held, and held beats hovered, so a held button
    // looks pressed even with the pointer outside.
    if (_disabled) return DrawMode::Disabled;
    if (_down) return DrawMode::Pressed;
    if (is_hovered()) return DrawMode::Hover;
    return DrawMode::Normal;
}

std::shared_ptr<StyleBox> Button::get_current_style() const {
    if (flat) return nullptr;
    switch (get_draw_mode()) {
        case DrawMode::Disabled: return get_theme_stylebox("disabled");
        case DrawMode::Pressed: return get_theme_stylebox("pressed");
        case DrawMode::Hover: return get_theme_stylebox("hover");
        case DrawMode::Normal: break;
    }
    return get_theme_stylebox("normal");
}

Vector2 Button::_get_minimum_size() const {
    Vector2 m(0.0f);
    if (const std::shared_ptr<Font> font = get_theme_font()) {
        const int size = get_theme_font_size();
        const std::vector<std::string> lines = get_lines();
        // Clipped text asks for no width, but its height still counts.
        if (!clip_text) {
            for (const std::string& l : lines) m.x = std::max(m.x, std::ceil(text_width(*font, l, size)));
        }
        m.y = std::ceil(static_cast<float>(lines.size()) * font->get_height(size));
    }
    // The normal style is used in every state, so the minimum size does not change with hovering
    // or pressing.
    if (auto s = get_theme_stylebox("normal")) m += s->get_minimum_size();
    return m;
}

void Button::_draw() {
    clip_contents = clip_text;  // a clipped button keeps its text inside its rect
    const Rect2 box({0, 0}, get_size());
    std::shared_ptr<StyleBox> style = get_current_style();
    if (style) style->draw(_draw_list(), box);
    // Content sits inside the normal style's margins in every state, so text never jumps.
    Rect2 inner = box;
    if (auto n = get_theme_stylebox("normal")) inner = n->content_rect(box);
    const std::shared_ptr<Font> font = get_theme_font();
    if (!font) return;
    const char* color_name = "font_color";
    switch (get_draw_mode()) {
        case DrawMode::Disabled: color_name = "font_disabled_color"; break;
        case DrawMode::Pressed: color_name = "font_pressed_color"; break;
        case DrawMode::Hover: color_name = "font_hover_color"; break;
        case DrawMode::Normal: break;
    }
    const Color color = get_theme_color(color_name);
    const int size = get_theme_font_size();
    const std::vector<std::string> lines = get_lines();
    const float lh = font->get_height(size);
    // Centres the lines as one block: two lines of 20 in a height of 60 start 10 down. Text taller
    // than the box gives a negative offset and sticks out evenly.
    float y = inner.position.y + std::floor((inner.size.y - lh * static_cast<float>(lines.size())) * 0.5f);
    for (const std::string& l : lines) {
        draw_string(*font, {inner.position.x, y + font->get_ascent(size)}, l, size, color, alignment, inner.size.x);
        y += lh;
    }
}

void Button::_gui_input(const InputEvent& e) {
    if (e.type != InputType::MouseButton || e.button != MouseButton::Left || _disabled) return;
    if (e.pressed) {
        _down = true;
        queue_redraw();
        button_down.emit();
        accept_event();
        return;
    }
    if (!_down) return;
    // The state changes before the signals go out, so handlers already see is_pressed() as false.
    // button_up comes first and fires wherever the release happens; pressed needs the pointer near
    // the button.
    _down = false;
    queue_redraw();
    accept_event();
    button_up.emit();
    const Rect2 slop = Rect2({0, 0}, get_size()).grow(RELEASE_SLOP);
    if (slop.has_point(e.position)) pressed.emit();
}

}  // namespace engine
