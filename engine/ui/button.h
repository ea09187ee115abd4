#pragma once
// Button: text on a style box with five states (normal, hover, pressed, disabled, focus), each with
// its own style and font colour. `pressed` fires when a press is released over the button (or within
// RELEASE_SLOP px of it); `button_down` / `button_up` bracket the press. Buttons take no focus.
// A line break in the text gives a multi-line button, measured by its widest line.
#include <string>

#include "engine/ui/control.h"

namespace engine {

class Button : public Control {
public:
    static constexpr float RELEASE_SLOP = 6.0f;  // px outside that still count as over the button

    Button() { set_name("Button"); }
    explicit Button(std::string text) : Button() { _text = std::move(text); }
    const char* get_class() const override { return "Button"; }

    Signal<> pressed;
    Signal<> button_down;
    Signal<> button_up;

    void set_text(std::string_view text);
    const std::string& get_text() const { return _text; }
    std::string get_displayed_text() const;
    std::vector<std::string> get_lines() const;  // the shown text split at its line breaks

    bool flat = false;  // no background in any state
    HAlign alignment = HAlign::Center;
    bool clip_text = false;
    bool auto_translate = true;
    void set_disabled(bool d);
    bool is_disabled() const { return _disabled; }
    bool is_pressed() const { return _down; }

    enum class DrawMode : uint8_t { Normal, Hover, Pressed, Disabled };
    DrawMode get_draw_mode() const;
    // The style box of the current state (null when flat).
    std::shared_ptr<StyleBox> get_current_style() const;

    Vector2 _get_minimum_size() const override;
    void _draw() override;
    void _gui_input(const InputEvent& e) override;

private:
    std::string _text;
    bool _disabled = false;
    bool _down = false;
};

}  // namespace engine
