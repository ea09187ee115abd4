#pragma once
// Label: text in one font and size, optionally wrapped (at the engine's break points), clipped,
// limited to a number of lines or of visible characters, with a shadow and alignment.
//
// The shown text is the translation of `text` (auto_translate), looked up again when the language
// changes; a text the code already translated stays as it is (tr() translates a text once).
// Minimum size: without wrap or clip, the widest line by the lines' height; with wrap, no width of
// its own and the height of the lines at the current width (so it settles in a second layout
// pass); with clip, no width of its own.
// Lines are font height + line_spacing apart; max_lines_visible limits the height.
#include <string>

#include "engine/ui/control.h"

namespace engine {

class Label : public Control {
public:
    Label() {
        set_name("Label");
        mouse_filter = MouseFilter::Ignore;
    }
    explicit Label(std::string text) : Label() { _text = std::move(text); }
    const char* get_class() const override { return "Label"; }

    void set_text(std::string_view text);
    const std::string& get_text() const { return _text; }
    // What is drawn: the translation (when auto_translate), upper-cased when asked.
    std::string get_displayed_text() const;

    void set_autowrap(bool on);
    bool get_autowrap() const { return _autowrap; }
    void set_clip_text(bool on);
    bool get_clip_text() const { return _clip; }
    void set_max_lines_visible(int n);  // < 0: all
    int get_max_lines_visible() const { return _max_lines; }
    void set_visible_characters(int n);  // < 0: all
    int get_visible_characters() const { return _visible_chars; }
    void set_auto_translate(bool on);
    bool get_auto_translate() const { return _auto_translate; }
    void set_uppercase(bool on);  // shows the (translated) text in upper case
    void set_language(std::string_view lang);  // empty: the current locale
    const std::string& get_language() const { return _lang; }

    HAlign horizontal_alignment = HAlign::Left;
    VAlign vertical_alignment = VAlign::Top;

    // The theme's "line_spacing" constant (an override when given).
    float get_line_spacing() const { return static_cast<float>(get_theme_constant("line_spacing")); }
    // Lines as laid out at the current width.
    std::vector<std::string> get_lines() const;
    int get_line_count() const { return static_cast<int>(_layout().size()); }
    int get_visible_line_count() const;
    int get_total_character_count() const;  // code points shown, line breaks not counted

    Vector2 _get_minimum_size() const override;
    void _draw() override;
    void _resized() override;

private:
    std::string _text;
    std::string _lang;
    bool _autowrap = false;
    bool _clip = false;
    bool _auto_translate = true;
    bool _uppercase = false;
    int _max_lines = -1;
    int _visible_chars = -1;

    struct Cache {
        std::string shown;
        const Font* font = nullptr;
        int size = 0;
        float width = -1.0f;
        bool wrap = false;
        std::vector<TextLine> lines;
        std::vector<ShapedText> shaped;  // one per line, ready to draw
    };
    mutable Cache _cache;
    const std::vector<TextLine>& _layout() const;
    void _changed();
};

}  // namespace engine
