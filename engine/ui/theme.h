#pragma once
// Theme: named colours, constants, fonts, font sizes and style boxes per widget type ("Label",
// "Button" ...). A control looks an item up in its own overrides, then in the theme of the nearest
// ancestor control that has one, then in the default theme; a missing item takes the theme's
// default font / font size, or zero.
//
// The default theme's font is the app's to set (set_default_font); until then it is DejaVu Sans
// (the build's asset copy, else the system's), so headless tools and tests measure text too.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/font.h"
#include "engine/ui/style_box.h"

namespace engine {

enum class ThemeItem : uint8_t { Color, Constant, Font, FontSize, StyleBox };

// A set of items of one owner: a Theme's per type, or a control's overrides.
struct ThemeItems {
    std::map<std::string, Color, std::less<>> colors;
    std::map<std::string, int, std::less<>> constants;
    std::map<std::string, std::shared_ptr<Font>, std::less<>> fonts;
    std::map<std::string, int, std::less<>> font_sizes;
    std::map<std::string, std::shared_ptr<StyleBox>, std::less<>> styles;

    bool has(ThemeItem kind, std::string_view name) const;
    std::vector<std::string> names(ThemeItem kind) const;
    void remove(ThemeItem kind, std::string_view name);
};

class Theme {
public:
    static constexpr int DEFAULT_FONT_SIZE = 16;
    // Where the default font is looked for until the app sets one: the build's copy, then Debian's.
    static constexpr const char* ASSET_FONT = "assets/fonts/fallback/DejaVuSans.ttf";
    static constexpr const char* SYSTEM_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    std::shared_ptr<Font> default_font;  // null: the engine default
    int default_font_size = DEFAULT_FONT_SIZE;

    ThemeItems& type(std::string_view type_name) { return _types[std::string(type_name)]; }
    const ThemeItems* find_type(std::string_view type_name) const;
    std::vector<std::string> get_type_list() const;

    void set_color(std::string_view name, std::string_view t, Color c) { type(t).colors[std::string(name)] = c; }
    void set_constant(std::string_view name, std::string_view t, int v) { type(t).constants[std::string(name)] = v; }
    void set_font(std::string_view name, std::string_view t, std::shared_ptr<Font> f) {
        type(t).fonts[std::string(name)] = std::move(f);
    }
    void set_font_size(std::string_view name, std::string_view t, int v) { type(t).font_sizes[std::string(name)] = v; }
    void set_stylebox(std::string_view name, std::string_view t, std::shared_ptr<StyleBox> s) {
        type(t).styles[std::string(name)] = std::move(s);
    }

    // The engine's default theme: plain dark widgets.
    static Theme& get_default();
    static void set_default_font(std::shared_ptr<Font> font);
    static std::shared_ptr<Font> get_default_font();

private:
    std::map<std::string, ThemeItems, std::less<>> _types;
};

}  // namespace engine
