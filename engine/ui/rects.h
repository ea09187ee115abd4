#pragma once
// Plain drawing widgets: ColorRect (a filled rect), GradientRect (a vertical two-colour gradient),
// TextureRect (a texture scaled, fitted centred or cover-cropped; tinted by modulate) and Panel (a
// "panel" style box). Like every control they stop the mouse by default (set mouse_filter to
// Ignore for overlays), except TextureRect, which passes it on to its parent.
#include <memory>

#include "engine/ui/control.h"

namespace engine {

class ColorRect : public Control {
public:
    ColorRect() { set_name("ColorRect"); }
    explicit ColorRect(Color c) : ColorRect() { color = c; }
    const char* get_class() const override { return "ColorRect"; }
    Color color{1, 1, 1, 1};
    void _draw() override { draw_rect(Rect2({0, 0}, get_size()), color); }
};

class GradientRect : public Control {
public:
    GradientRect() { set_name("GradientRect"); }
    const char* get_class() const override { return "GradientRect"; }
    Color top_color{1, 1, 1, 1};
    Color bottom_color{0, 0, 0, 1};
    void _draw() override { _draw_list().add_vertical_gradient(Rect2({0, 0}, get_size()), top_color, bottom_color); }
};

enum class StretchMode : uint8_t {
    Scale,               // fills the rect, aspect not kept
    KeepAspectCentered,  // fits inside, centred
    KeepAspectCovered,   // covers the rect, the overflow cropped
};

class TextureRect : public Control {
public:
    TextureRect() {
        set_name("TextureRect");
        mouse_filter = MouseFilter::Pass;
    }
    const char* get_class() const override { return "TextureRect"; }
    std::shared_ptr<Texture> texture;
    StretchMode stretch_mode = StretchMode::Scale;
    bool expand = true;  // false: the minimum size is the texture's size
    // The rect drawn and its texture coordinates, for the current size.
    void get_draw_rects(Rect2& rect, Rect2& uv) const;
    Vector2 _get_minimum_size() const override;
    void _draw() override;
};

// A rectangle drawn by a custom canvas shader (see CanvasShader), for full-screen effects. Its
// parameters are read when the frame is drawn, so changing them needs no redraw.
class ShaderRect : public Control {
public:
    ShaderRect() { set_name("ShaderRect"); }
    const char* get_class() const override { return "ShaderRect"; }
    std::shared_ptr<CanvasShader> shader;
    Color color{1, 1, 1, 1};
    void _draw() override { _draw_list().add_shader_rect(shader.get(), Rect2({0, 0}, get_size()), color); }
};

class Panel : public Control {
public:
    Panel() { set_name("Panel"); }
    const char* get_class() const override { return "Panel"; }
    void _draw() override {
        if (auto s = get_theme_stylebox("panel")) draw_style_box(*s, Rect2({0, 0}, get_size()));
    }
};

}  // namespace engine
