/*
 * Walks the node trees from the given roots and gathers a line of text for each fitting problem.
 * Every visible control is handed to one inspection, which ignores anything but labels and buttons
 * with text in them, measures that text with the control's own font and then tests its box against
 * the screen. Nothing is changed on the way, and one widget can yield two lines: text too large
 * and box off screen.
 */
#include "game/runs/text_fit.h"

#include <algorithm>
#include <cstdio>

#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/font.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"

namespace game {

namespace {

// The first 28 characters (code points) of a text, line breaks as blanks, in single quotes.
std::string widget_name(const std::string& text) {
    std::string out = "'";
    int chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // UTF-8 continuation bytes have the form 10xxxxxx and don't count, so a two-byte letter is
        // one character. The loop stops at the start of the 29th character, which keeps the last
        // one whole.
        const bool starts = (c & 0xC0) != 0x80;
        if (starts && ++chars > 28) break;
        out += c == '\n' ? ' ' : char(c);
    }
    return out + "'";
}

// An empty text counts as blank too.
bool blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    // The rest after the last break is kept even when empty, so there is at least one line: "a"
    // with a break after it gives "a" and "".
    lines.push_back(text.substr(from));
    return lines;
}

float widest(const engine::Font& font, int size, const std::vector<std::string>& lines) {
    float w = 0.0f;
    for (const std::string& line : lines) w = std::max(w, engine::text_width(font, line, size));
    return w;
}

// All three numbers are passed on each call; a format that uses only two ignores the last.
std::string fmt_line(const char* format, const std::string& name, int a, int b, int c = 0) {
    char buf[512];
    std::snprintf(buf, sizeof(buf), format, name.c_str(), a, b, c);
    return buf;
}

std::string box_text(const engine::Rect2& r) {
    char buf[128];
    std::snprintf(buf, sizeof(buf), "(%.0f, %.0f, %.0f x %.0f)", r.position.x, r.position.y, r.size.x, r.size.y);
    return buf;
}

void look_at(const engine::Control& c, const engine::Rect2& screen, std::vector<std::string>& out) {
    const auto* label = dynamic_cast<const engine::Label*>(&c);
    const auto* button = dynamic_cast<const engine::Button*>(&c);
    if (!label && !button) return;
    const std::string text = label ? label->get_displayed_text() : button->get_displayed_text();
    if (blank(text)) return;
    const std::shared_ptr<engine::Font> font = c.get_theme_font();
    if (!font) return;
    const int size = c.get_theme_font_size();
    const std::string name = widget_name(text);
    const engine::Vector2 box = c.get_size();
    // Only a label that neither wraps nor clips is judged by width. The others are judged by
    // height, from their line count.
    if (label && !label->get_autowrap() && !label->get_clip_text()) {
        const float w = widest(*font, size, split_lines(text));
        if (w > box.x + 2.0f && box.x > 4.0f) out.push_back(fmt_line("%s %d px wide in %d", name, int(w), int(box.x)));
    } else if (label) {
        const int lines = label->get_line_count();
        // Three lines at 20 px with 3 px spacing need 69; a box of 66 still passes, one of 65 is
        // reported.
        const float need = float(lines) * (font->get_height(size) + label->get_line_spacing());
        if (need > box.y + 3.0f && label->get_max_lines_visible() < 0)
            out.push_back(fmt_line("%s %d lines need %d px, has %d", name, lines, int(need), int(box.y)));
    } else {
        float w = widest(*font, size, button->get_lines());
        // The side margins take room from the text, so they are added to its width; without a
        // style none are.
        if (const std::shared_ptr<engine::StyleBox> style = c.get_theme_stylebox("normal"))
            w += style->get_margin(engine::Side::Left) + style->get_margin(engine::Side::Right);
        if (!button->clip_text && w > box.x + 2.0f)
            out.push_back(fmt_line("button %s %d px in %d", name, int(w), int(box.x)));
    }
    // The box on screen: its own rectangle carried by its global transform.
    const engine::Transform2D xf = c.get_global_transform();
    // All four corners are carried over, because under a rotated or mirrored transform the
    // extremes needn't be the first and last.
    const engine::Vector2 corners[4] = {xf.xform({0.0f, 0.0f}), xf.xform({box.x, 0.0f}), xf.xform({0.0f, box.y}),
                                        xf.xform(box)};
    engine::Vector2 lo = corners[0], hi = corners[0];
    for (const engine::Vector2& k : corners) {
        lo = glm::min(lo, k);
        hi = glm::max(hi, k);
    }
    const engine::Vector2 s0 = screen.position, s1 = screen.position + screen.size;
    const bool off = lo.x < s0.x - 2.0f || lo.y < s0.y - 2.0f || hi.x > s1.x + 2.0f || hi.y > s1.y + 2.0f;
    if (hi.x - lo.x > 2.0f && off) out.push_back(name + " off screen " + box_text({lo, hi - lo}));
}

void walk(const engine::Node& n, const engine::Rect2& screen, std::vector<std::string>& out) {
    if (const auto* c = dynamic_cast<const engine::Control*>(&n)) {
        if (!c->is_visible_in_tree()) return;  // nothing under a hidden control shows
        look_at(*c, screen, out);
    }
    // Nodes that aren't controls are passed through, so widgets below them are still found.
    for (const engine::Node* child : n.get_children()) walk(*child, screen, out);
}

}  // namespace

std::vector<std::string> text_overflows(const std::vector<const engine::Node*>& roots, const engine::Rect2& screen) {
    std::vector<std::string> out;
    for (const engine::Node* root : roots)
        if (root) walk(*root, screen, out);
    return out;
}

}  // namespace game
