#pragma once
// Control: the base of every widget. A rectangle placed by anchors and offsets inside its parent
// control (or the viewport, for a control under a CanvasLayer or a plain node), with a minimum size,
// pivot and scale, modulate, visibility, a mouse filter, clipping and theme overrides.
//
//   auto* panel = layer->add_child(std::make_unique<engine::Panel>());
//   panel->set_anchors_preset(engine::LayoutPreset::Center);
//   panel->custom_minimum_size = {300, 200};
//
// Layout. Anchors are fractions of the parent's size per side; offsets are px added to them. The
// size never goes below get_combined_minimum_size(); the extra goes the grow direction's way (right
// and down by default). Containers place their children themselves. The Gui lays everything out at
// the end of every frame and before input and drawing, repeating while minimum sizes still change
// (a wrapping label's height follows its width), up to a bound.
//
// Themes pass from a control to the controls below it (not across other nodes).
//
// Drawing. Each control keeps its own draw list in local coordinates, rebuilt by _draw() (and the
// `draw` signal) after queue_redraw(); children draw after their parent, in child order.
//
// Input. The Gui hit-tests from the top layer down and delivers _gui_input() with positions local to
// the control. Stop: the control takes the event; Pass: it sees the event, which then goes on to its
// parent unless accepted; Ignore: it is never hit (its children still are). A control that cannot
// process (paused) is skipped, whatever its layer shows.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/signal.h"
#include "engine/scene/node.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/theme.h"

namespace engine {

class Gui;

enum class MouseFilter : uint8_t { Stop, Pass, Ignore };
enum class FocusMode : uint8_t { None };

enum class LayoutPreset : uint8_t {
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    CenterLeft,
    CenterTop,
    CenterRight,
    CenterBottom,
    Center,
    LeftWide,
    TopWide,
    RightWide,
    BottomWide,
    VCenterWide,
    HCenterWide,
    FullRect,
};

// Size flags as containers read them.
namespace size_flags {
constexpr uint8_t SHRINK_BEGIN = 0;
constexpr uint8_t FILL = 1;
constexpr uint8_t EXPAND = 2;
constexpr uint8_t EXPAND_FILL = FILL | EXPAND;
constexpr uint8_t SHRINK_CENTER = 4;
constexpr uint8_t SHRINK_END = 8;
}  // namespace size_flags

// Which way a control grows when its minimum size is larger than its anchors and offsets give.
enum class GrowDirection : uint8_t { Begin, End, Both };

class Control : public Node {
public:
    Control();
    ~Control() override;
    const char* get_class() const override { return "Control"; }

    Signal<> resized;
    Signal<> draw;  // during a redraw, after _draw(); handlers may call the draw_* functions
    Signal<> visibility_changed;
    Signal<> minimum_size_changed;
    Signal<const InputEvent&> gui_input;  // positions local to the control
    Signal<> mouse_entered;
    Signal<> mouse_exited;

    // ---- Placement ----
    float anchor[4] = {0, 0, 0, 0};  // Side order
    float offset[4] = {0, 0, 0, 0};  // Side order, px
    Vector2 custom_minimum_size{0.0f};
    Vector2 pivot_offset{0.0f};
    Vector2 scale{1.0f};
    uint8_t size_flags_horizontal = size_flags::FILL;
    uint8_t size_flags_vertical = size_flags::FILL;
    float size_flags_stretch_ratio = 1.0f;
    GrowDirection grow_horizontal = GrowDirection::End;
    GrowDirection grow_vertical = GrowDirection::End;

    void set_anchor(Side side, float value, bool keep_offset = false);
    void set_anchors_preset(LayoutPreset preset, bool keep_offsets = false);
    // Anchors and offsets for `preset`, the offsets keeping the current size (min size when 0).
    void set_anchors_and_offsets_preset(LayoutPreset preset, float margin = 0.0f);
    void set_offsets_preset(LayoutPreset preset, float margin = 0.0f);

    // Position and size in the parent's space. Setting them rewrites the offsets.
    Vector2 get_position() const { return _rect.position; }
    Vector2 get_size() const { return _rect.size; }
    Rect2 get_rect() const { return _rect; }
    void set_position(Vector2 p);
    void set_size(Vector2 s);
    void set_rect(const Rect2& r);  // used by containers
    // Shrinks (or grows) to the combined minimum size.
    void reset_size() { set_size(get_combined_minimum_size()); }
    // Places this control centred in the parent rect on whole pixels, at its minimum size.
    void center_at_minimum();

    // The minimum the layout allows: max(custom_minimum_size, the widget's own).
    Vector2 get_combined_minimum_size() const;
    Vector2 get_minimum_size() const { return _get_minimum_size(); }
    // Call when something the minimum size depends on changed (text, font, children).
    void update_minimum_size();

    Transform2D get_transform() const;  // local: position, then scale about the pivot
    Transform2D get_global_transform() const;
    Vector2 get_global_position() const { return get_global_transform().origin; }
    // This control's rect (position 0, its size) carried by its global transform, as a bounding box.
    Rect2 get_global_rect() const;
    Vector2 get_local_point(Vector2 global) const { return get_global_transform().affine_inverse().xform(global); }
    // Whether a local point lies inside the control; custom shapes override.
    virtual bool has_point(Vector2 local) const { return Rect2({0, 0}, _rect.size).has_point(local); }

    // ---- Look ----
    Color modulate{1, 1, 1, 1};       // this control and its children
    Color self_modulate{1, 1, 1, 1};  // this control only
    bool clip_contents = false;
    std::shared_ptr<Theme> theme;  // for this control and its descendants

    void set_visible(bool v);
    bool is_visible() const { return _visible; }
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    // Visible, inside the tree, and every ancestor control and canvas layer visible too.
    bool is_visible_in_tree() const;

    void queue_redraw() { _redraw = true; }
    bool is_redraw_queued() const { return _redraw || _drawn_generation != text_generation(); }

    // ---- Input ----
    MouseFilter mouse_filter = MouseFilter::Stop;
    FocusMode focus_mode = FocusMode::None;
    // Marks the event being delivered as taken (stops it bubbling and reaching later stages).
    void accept_event();
    // True while the mouse (or a touch) is over this control.
    bool is_hovered() const { return _hover; }
    // A control that wants key events takes keyboard focus when pressed (LineEdit).
    virtual bool _wants_keyboard() const { return false; }

    // ---- Theme lookups and overrides ----
    // The widget type whose theme items this control reads ("Label" ...); the class name by default.
    virtual const char* get_theme_type() const { return get_class(); }
    Color get_theme_color(std::string_view name) const;
    int get_theme_constant(std::string_view name) const;
    std::shared_ptr<Font> get_theme_font(std::string_view name = "font") const;
    int get_theme_font_size(std::string_view name = "font_size") const;
    std::shared_ptr<StyleBox> get_theme_stylebox(std::string_view name) const;
    bool has_theme_item(ThemeItem kind, std::string_view name) const;

    void add_theme_color_override(std::string_view name, Color c);
    void add_theme_constant_override(std::string_view name, int v);
    void add_theme_font_override(std::string_view name, std::shared_ptr<Font> f);
    void add_theme_font_size_override(std::string_view name, int v);
    void add_theme_stylebox_override(std::string_view name, std::shared_ptr<StyleBox> s);
    bool has_theme_override(ThemeItem kind, std::string_view name) const { return _overrides.has(kind, name); }
    void remove_theme_override(ThemeItem kind, std::string_view name);
    const ThemeItems& get_theme_overrides() const { return _overrides; }
    int get_theme_font_size_override(std::string_view name) const;  // 0 without one

    // ---- Custom drawing (inside _draw or the draw signal), local coordinates ----
    void draw_rect(const Rect2& r, const Color& c, bool filled = true, float width = 1.0f);
    void draw_circle(Vector2 center, float radius, const Color& c, bool aa = true);
    void draw_arc(Vector2 center, float radius, float start_angle, float end_angle, int segments, const Color& c,
                  float width = 1.0f, bool aa = true);
    void draw_line(Vector2 a, Vector2 b, const Color& c, float width = 1.0f, bool aa = true);
    void draw_polyline(std::span<const Vector2> points, const Color& c, float width = 1.0f, bool aa = true);
    void draw_colored_polygon(std::span<const Vector2> points, const Color& c, bool aa = true);
    void draw_style_box(const StyleBox& s, const Rect2& r) { s.draw(_canvas, r); }
    void draw_texture_rect(const Texture* tex, const Rect2& r, const Color& modulate = Color(1, 1, 1, 1));
    // One line of text with its baseline's left end at `baseline`; `width` > 0 aligns in that width.
    void draw_string(const Font& font, Vector2 baseline, std::string_view text, int size, const Color& c,
                     HAlign align = HAlign::Left, float width = -1.0f);
    // Wrapped text; returns the lines drawn. `max_lines` < 0: all.
    int draw_multiline_string(const Font& font, Vector2 top_left, std::string_view text, int size, float width,
                              const Color& c, HAlign align = HAlign::Left, int max_lines = -1, float line_spacing = 0.0f);
    // Further draw_* calls are carried by `xform` (local), until reset with the identity.
    void draw_set_transform(const Transform2D& xform) { _draw_xform = xform; }

    const CanvasDrawList& get_canvas() const { return _canvas; }

    // ---- Overridables ----
    virtual void _draw() {}
    virtual void _gui_input(const InputEvent& /*event*/) {}
    virtual Vector2 _get_minimum_size() const { return Vector2(0.0f); }
    // Called after the rect changed size.
    virtual void _resized() {}
    // Called during layout, once the rect is final for this pass; containers place children here.
    virtual void _layout_children() {}

    // The Gui this control is drawn by (the tree's), or null.
    Gui* get_gui() const;

    // Internal, for the Gui and containers.
    // Rebuilds the draw list; `device` is where local coordinates land in window pixels now.
    void _redraw_now(const Transform2D& device = Transform2D());
    // True when the control was last drawn for another device transform scale (text raster size).
    bool _device_scale_changed(const Transform2D& device) const {
        return std::fabs(glm::length(device.y) - _drawn_device_scale) > 1e-4f;
    }
    void _layout_from_anchors(Vector2 parent_size);
    // The parent when it is a control (kept as the parent changes), else null.
    Control* _parent_control() const { return _parent_ctl; }
    void _set_hover(bool h);
    void _check_custom_minimum() {
        if (_min_cached && custom_minimum_size != _min_custom) update_minimum_size();
    }
    // True for containers, which place their children in _layout_children().
    virtual bool _is_container() const { return false; }

protected:
    // The list the draw_* calls fill, for widgets that draw shaped text or style boxes directly.
    CanvasDrawList& _draw_list() { return _canvas; }
    void _on_tree_attach() override;
    void _on_tree_detach() override;
    void _on_parent_changed() final;  // keeps _parent_ctl; final so no subclass can skip it

private:
    Control* _parent_ctl = nullptr;
    Rect2 _rect;
    bool _visible = true;
    bool _redraw = true;
    bool _hover = false;
    mutable bool _min_cached = false;
    mutable uint64_t _min_generation = 0;  // text_generation() the cached minimum was made at
    uint64_t _drawn_generation = 0;
    float _drawn_device_scale = 1.0f;
    mutable Vector2 _min_cache{0.0f};
    mutable Vector2 _min_custom{0.0f};  // custom_minimum_size when the cache was made
    ThemeItems _overrides;
    CanvasDrawList _canvas;
    Transform2D _draw_xform;
    CanvasDrawList _scratch;

    template <class F>
    void _draw_with_transform(F&& fn);
    Vector2 _parent_size() const;
    void _set_rect_internal(const Rect2& r);
    void _offsets_from_rect(const Rect2& r);
};

// True for the widgets that show text the text-size hooks resize: Label, Button, LineEdit and
// RichTextLabel.
bool is_text_widget(const Node* node);

}  // namespace engine
