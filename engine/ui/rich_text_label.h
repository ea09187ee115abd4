#pragma once
// RichTextLabel: wrapped text with bold runs written as "[b]...[/b]" (other tags are shown as
// written). Normal and bold runs use the "normal_font"/"bold_font" fonts (the theme font when
// unset) at "normal_font_size"/"bold_font_size". With fit_content its minimum height is the height of
// its lines at the current width.
#include <string>

#include "engine/ui/control.h"

namespace engine {

class RichTextLabel : public Control {
public:
    RichTextLabel() {
        set_name("RichTextLabel");
        mouse_filter = MouseFilter::Stop;
    }
    const char* get_class() const override { return "RichTextLabel"; }

    void set_text(std::string_view bbcode);
    const std::string& get_text() const { return _text; }
    // The text without tags, as shown (translated when auto_translate).
    const std::string& get_parsed_text() const;
    bool fit_content = true;
    bool auto_translate = true;

    struct Piece {
        size_t start = 0, end = 0;  // bytes of the parsed text
        bool bold = false;
        float x = 0.0f, width = 0.0f;
    };
    struct Line {
        std::vector<Piece> pieces;
        float width = 0.0f;  // without trailing blanks
    };
    // The lines at the current width.
    const std::vector<Line>& get_lines() const;
    float get_content_height() const;

    Vector2 _get_minimum_size() const override;
    void _draw() override;
    void _resized() override;

private:
    std::string _text;
    mutable std::string _plain;
    mutable std::vector<std::pair<size_t, bool>> _runs;  // start byte in _plain, bold
    mutable uint64_t _parsed_generation = 0;  // text_generation() at the last parse (locale changes)
    mutable std::vector<Line> _lines;
    mutable float _lines_width = -1.0f;
    mutable uint64_t _lines_key = 0;

    void _parse() const;
    bool _bold_at(size_t byte) const;
    uint64_t _style_key() const;
};

}  // namespace engine
