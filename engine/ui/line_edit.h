#pragma once
// LineEdit: a one-line text field. Pressing it takes keyboard focus; printable keys type, BACKSPACE
// deletes, ENTER submits. Shows `placeholder_text` while empty.
#include <string>

#include "engine/ui/control.h"

namespace engine {

class LineEdit : public Control {
public:
    static constexpr float MIN_TEXT_WIDTH = 80.0f;  // px of text area when empty

    LineEdit() {
        set_name("LineEdit");
        clip_contents = true;  // long text stays inside the field
    }
    const char* get_class() const override { return "LineEdit"; }

    Signal<const std::string&> text_changed;
    Signal<const std::string&> text_submitted;

    void set_text(std::string_view text);
    const std::string& get_text() const { return _text; }
    std::string placeholder_text;
    int max_length = 0;  // code points; 0 for no limit
    bool editable = true;

    bool _wants_keyboard() const override { return editable; }
    Vector2 _get_minimum_size() const override;
    void _draw() override;
    void _gui_input(const InputEvent& e) override;

private:
    std::string _text;
};

}  // namespace engine
