#pragma once
// Containers place their visible children themselves, from the children's minimum sizes and size
// flags (FILL, EXPAND, SHRINK_CENTER, SHRINK_END, stretch ratio); their own minimum size follows
// from the children's. Anchors and offsets of a container's children are ignored.
#include "engine/ui/control.h"

namespace engine {

class Container : public Control {
public:
    const char* get_class() const override { return "Container"; }
    bool _is_container() const override { return true; }
    void _layout_children() override { _sort_children(); }

    // Places `child` in `rect` as its size flags say (filled, or at its minimum size aligned).
    static void fit_child_in_rect(Control& child, const Rect2& rect);
    // The children that take part in layout: visible controls, in child order.
    std::vector<Control*> get_layout_children() const;

protected:
    Container() { mouse_filter = MouseFilter::Pass; }
    virtual void _sort_children() {}
};

enum class BoxAlignment : uint8_t { Begin, Center, End };

// Children in a row (HBox) or column (VBox), `separation` px apart (theme constant). Space beyond
// the minimum goes to children with EXPAND, by stretch ratio; without any, `alignment` places the
// group.
class BoxContainer : public Container {
public:
    explicit BoxContainer(bool vertical);
    const char* get_class() const override { return "BoxContainer"; }
    bool vertical;
    BoxAlignment alignment = BoxAlignment::Begin;
    Vector2 _get_minimum_size() const override;

protected:
    void _sort_children() override;
};

class VBoxContainer : public BoxContainer {
public:
    VBoxContainer() : BoxContainer(true) { set_name("VBoxContainer"); }
    const char* get_class() const override { return "VBoxContainer"; }
};

class HBoxContainer : public BoxContainer {
public:
    HBoxContainer() : BoxContainer(false) { set_name("HBoxContainer"); }
    const char* get_class() const override { return "HBoxContainer"; }
};

// Children in `columns` columns, row by row, with "h_separation" and "v_separation" gaps. A column
// (row) whose children expand shares the space beyond the minimum.
class GridContainer : public Container {
public:
    GridContainer() { set_name("GridContainer"); }
    const char* get_class() const override { return "GridContainer"; }
    int columns = 1;
    Vector2 _get_minimum_size() const override;

protected:
    void _sort_children() override;

private:
    void _measure(std::vector<float>& cols, std::vector<float>& rows) const;
};

// Children fill the rect less the "margin_left/top/right/bottom" constants.
class MarginContainer : public Container {
public:
    MarginContainer() { set_name("MarginContainer"); }
    const char* get_class() const override { return "MarginContainer"; }
    Vector2 _get_minimum_size() const override;

protected:
    void _sort_children() override;
};

// A "panel" style box behind children that fill its content rect.
class PanelContainer : public Container {
public:
    PanelContainer() {
        set_name("PanelContainer");
        mouse_filter = MouseFilter::Stop;
    }
    const char* get_class() const override { return "PanelContainer"; }
    Vector2 _get_minimum_size() const override;
    void _draw() override;

protected:
    void _sort_children() override;
};

// A vertically scrolling view of its first control child, which spans the width. The content is
// dragged (touch or mouse) or wheeled. With fit_content_height, the container's minimum height is
// the content's, so it never scrolls (a list that sizes to its items).
class ScrollContainer : public Container {
public:
    ScrollContainer() {
        set_name("ScrollContainer");
        clip_contents = true;
        mouse_filter = MouseFilter::Stop;
    }
    const char* get_class() const override { return "ScrollContainer"; }
    static constexpr float WHEEL_STEP = 40.0f;  // px per wheel notch

    bool fit_content_height = false;
    float get_scroll() const { return _scroll; }
    void set_scroll(float s);
    float get_max_scroll() const;
    Vector2 _get_minimum_size() const override;
    void _gui_input(const InputEvent& e) override;

protected:
    void _sort_children() override;

private:
    float _scroll = 0.0f;
    bool _dragging = false;
};

}  // namespace engine
