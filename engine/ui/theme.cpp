/*
 * Builds the engine's default theme and holds the process-wide default font. get_default runs
 * build_default once, on its first call, while the font lives apart in its own static slot, which
 * set_default_font replaces and get_default_font fills from disk when it is empty. The ThemeItems
 * methods turn a ThemeItem kind into the map that stores it, so a new kind needs a case in has,
 * names and remove alike.
 */
#include "engine/ui/theme.h"

#include <filesystem>

namespace engine {

namespace {

// Copies the keys out in the map's own order, so lists of names and types come back sorted.
template <class M>
std::vector<std::string> keys_of(const M& m) {
    std::vector<std::string> out;
    for (const auto& [k, v] : m) out.push_back(k);
    return out;
}

// The margins are per side and add up: margin_h 8 and margin_v 4 give a minimum size of 16 by 8.
std::shared_ptr<StyleBoxFlat> flat(Color bg, float radius, float margin_h, float margin_v) {
    auto s = std::make_shared<StyleBoxFlat>();
    s->bg_color = bg;
    s->set_corner_radius_all(radius);
    s->set_content_margin(Side::Left, margin_h);
    s->set_content_margin(Side::Right, margin_h);
    s->set_content_margin(Side::Top, margin_v);
    s->set_content_margin(Side::Bottom, margin_v);
    return s;
}

// The static inside the function is built on first use, so it is ready even for a caller that runs
// during static initialisation. The reference lets callers replace the font in place.
std::shared_ptr<Font>& default_font_slot() {
    static std::shared_ptr<Font> font;
    return font;
}

void build_default(Theme& t) {
    const Color text(0.875f, 0.875f, 0.875f, 1.0f);
    for (const char* w : {"Label", "Button", "LineEdit", "RichTextLabel"}) {
        t.set_color("font_color", w, text);
        // Alpha 0 leaves the shadow invisible, so the offsets below show only once a visible
        // colour is set.
        t.set_color("font_shadow_color", w, Color(0, 0, 0, 0));
        t.set_constant("shadow_offset_x", w, 1);
        t.set_constant("shadow_offset_y", w, 1);
    }
    t.set_constant("line_spacing", "Label", 3);
    t.set_constant("line_separation", "RichTextLabel", 0);
    t.set_color("font_hover_color", "Button", Color(0.95f, 0.95f, 0.95f, 1));
    t.set_color("font_pressed_color", "Button", Color(1, 1, 1, 1));
    t.set_color("font_disabled_color", "Button", Color(0.875f, 0.875f, 0.875f, 0.5f));
    t.set_color("font_focus_color", "Button", Color(0.95f, 0.95f, 0.95f, 1));
    // All four states share radius and margins, so a change of state alters the colour and not the
    // button's minimum size.
    t.set_stylebox("normal", "Button", flat(Color(0.1f, 0.1f, 0.1f, 0.6f), 3, 8, 4));
    t.set_stylebox("hover", "Button", flat(Color(0.225f, 0.225f, 0.225f, 0.6f), 3, 8, 4));
    t.set_stylebox("pressed", "Button", flat(Color(0.0f, 0.0f, 0.0f, 0.6f), 3, 8, 4));
    t.set_stylebox("disabled", "Button", flat(Color(0.1f, 0.1f, 0.1f, 0.3f), 3, 8, 4));
    t.set_stylebox("focus", "Button", std::make_shared<StyleBoxEmpty>());
    t.set_stylebox("normal", "LineEdit", flat(Color(0.1f, 0.1f, 0.1f, 0.6f), 3, 6, 4));
    t.set_color("font_placeholder_color", "LineEdit", Color(0.875f, 0.875f, 0.875f, 0.6f));
    t.set_stylebox("panel", "Panel", flat(Color(0.1f, 0.1f, 0.1f, 0.6f), 3, 0, 0));
    t.set_stylebox("panel", "PanelContainer", flat(Color(0.1f, 0.1f, 0.1f, 0.6f), 3, 0, 0));
    t.set_constant("separation", "BoxContainer", 4);
    t.set_constant("separation", "VBoxContainer", 4);
    t.set_constant("separation", "HBoxContainer", 4);
    t.set_constant("h_separation", "GridContainer", 4);
    t.set_constant("v_separation", "GridContainer", 4);
    for (const char* m : {"margin_left", "margin_top", "margin_right", "margin_bottom"}) {
        t.set_constant(m, "MarginContainer", 0);
    }
    // Without horizontal margins, 3 px above and below alone make the bar 6 px high; the two
    // grabber areas use the same shape.
    auto track = flat(Color(0.5f, 0.5f, 0.5f, 0.3f), 2, 0, 3);
    t.set_stylebox("slider", "HSlider", track);
    t.set_stylebox("grabber_area", "HSlider", flat(Color(0.8f, 0.8f, 0.8f, 0.8f), 2, 0, 3));
    t.set_stylebox("grabber_area_highlight", "HSlider", flat(Color(0.9f, 0.9f, 0.9f, 0.9f), 2, 0, 3));
    t.set_color("grabber_color", "HSlider", Color(0.95f, 0.95f, 0.95f, 1));
    t.set_constant("grabber_radius", "HSlider", 8);
    t.set_font_size("normal_font_size", "RichTextLabel", Theme::DEFAULT_FONT_SIZE);
    t.set_font_size("bold_font_size", "RichTextLabel", Theme::DEFAULT_FONT_SIZE);
}

}  // namespace

bool ThemeItems::has(ThemeItem kind, std::string_view name) const {
    switch (kind) {
        case ThemeItem::Color: return colors.find(name) != colors.end();
        case ThemeItem::Constant: return constants.find(name) != constants.end();
        case ThemeItem::Font: return fonts.find(name) != fonts.end();
        case ThemeItem::FontSize: return font_sizes.find(name) != font_sizes.end();
        case ThemeItem::StyleBox: return styles.find(name) != styles.end();
    }
    // Reached only by a value outside the enum.
    return false;
}

std::vector<std::string> ThemeItems::names(ThemeItem kind) const {
    switch (kind) {
        case ThemeItem::Color: return keys_of(colors);
        case ThemeItem::Constant: return keys_of(constants);
        case ThemeItem::Font: return keys_of(fonts);
        case ThemeItem::FontSize: return keys_of(font_sizes);
        case ThemeItem::StyleBox: return keys_of(styles);
    }
    return {};
}

void ThemeItems::remove(ThemeItem kind, std::string_view name) {
    // The maps differ in value type, hence the generic lambda. Looking up first allows a
    // string_view key and makes removing an absent name do nothing.
    auto erase = [&](auto& m) {
        if (auto it = m.find(name); it != m.end()) m.erase(it);
    };
    switch (kind) {
        case ThemeItem::Color: erase(colors); break;
        case ThemeItem::Constant: erase(constants); break;
        case ThemeItem::Font: erase(fonts); break;
        case ThemeItem::FontSize: erase(font_sizes); break;
        case ThemeItem::StyleBox: erase(styles); break;
    }
}

// Unlike type(), this does not create an entry for an unknown name. The pointer leads into the map
// and stays good when other types are added.
const ThemeItems* Theme::find_type(std::string_view type_name) const {
    auto it = _types.find(type_name);
    return it == _types.end() ? nullptr : &it->second;
}

std::vector<std::string> Theme::get_type_list() const { return keys_of(_types); }

Theme& Theme::get_default() {
    // The theme is shared and can be changed through the reference, so an edit reaches all who use
    // the default theme.
    static Theme theme = [] {
        Theme t;
        build_default(t);
        return t;
    }();
    return theme;
}

void Theme::set_default_font(std::shared_ptr<Font> font) {
    default_font_slot() = std::move(font);
    // Text measured with the old font is stale now; the new generation tells caches that compare
    // text_generation().
    bump_text_generation();
}

std::shared_ptr<Font> Theme::get_default_font() {
    std::shared_ptr<Font>& f = default_font_slot();
    // A failed load leaves the slot null, so the next call tries again. Setting a null font
    // likewise brings back this search.
    if (!f) {
        std::error_code ec;
        f = Font::load(std::filesystem::exists(ASSET_FONT, ec) ? ASSET_FONT : SYSTEM_FONT);
    }
    return f;
}

}  // namespace engine
