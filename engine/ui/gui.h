#pragma once
// Gui: the tree's UI service. Lays out, draws and routes input to every Control of the tree.
//
//   auto* gui = tree.add_service(std::make_unique<engine::Gui>());
//   gui->set_window_size({2400, 1080});     // UI units: 720 units high, width follows the aspect
//   tree.push_input(event);                  // window pixels; the GUI stage runs inside the frame
//   gui->build_draw_list(list);              // the frame's 2D draw data in window pixels
//
// Layout runs at the end of every frame's updates (a post-process hook), before input and before
// drawing, so rects read headless are always current.
//
// UI units. The UI is laid out in a viewport 720 units high whose width follows the window's aspect
// (stretch from a fixed base height, expanding aspect); content_scale = window height / 720 turns
// units into window pixels. Input positions arrive in window pixels and are turned into units.
//
// Input. The GUI stage sits between _input and _unhandled_input (SceneTree::gui_input_hook). Mouse
// presses, wheel and touches hit-test from the top layer down; the control that took a press gets the
// motion and the release of that pointer wherever they happen. Touches reach widgets as left-mouse
// events (one pointer per touch index); the mouse events the platform emulates from a touch are
// swallowed, so one physical touch is one press. A non-emulated mouse press while a touch is down at
// the same point (injected touch + mouse pairs) counts as the same press and is swallowed too.
// Key events go to the control holding keyboard focus (a LineEdit that was pressed). A press on a
// control inside a ScrollContainer becomes a scroll drag once it moves far enough vertically; the
// control then sees a release far outside itself, so a button does not fire.
#include <map>
#include <vector>

#include "engine/scene/node.h"
#include "engine/ui/control.h"

namespace engine {

class CanvasLayer;

class Gui : public Node {
public:
    static constexpr float BASE_HEIGHT = 720.0f;    // UI units in the window's height
    static constexpr int MAX_LAYOUT_PASSES = 4;     // while minimum sizes keep changing
    static constexpr float SAME_POINT_PX = 8.0f;    // a mouse press this close to a touch is that touch
    static constexpr float SCROLL_DRAG_UNITS = 10.0f;  // vertical drag that hands a press to its list

    Gui();
    ~Gui() override;
    const char* get_class() const override { return "Gui"; }

    // Emitted for every Control that enters the tree (after its _enter_tree): the text-size and
    // translation hooks connect here.
    Signal<Control*> control_added;

    // ---- Viewport ----
    // The viewport's final transform is a plain scale: window px = units × get_content_scale().
    void set_window_size(Vector2i px);
    Signal<> size_changed;  // after set_window_size changed the window size
    Vector2i get_window_size() const { return _window; }
    float get_content_scale() const { return _content_scale; }
    Vector2 get_viewport_size() const { return _viewport; }
    Rect2 get_visible_rect() const { return {{0, 0}, _viewport}; }
    static Vector2 default_viewport_size() { return {1280.0f, 720.0f}; }

    // ---- Layout and drawing ----
    void update_layout();
    // The frame's draw data in window pixels (clears `out` first).
    void build_draw_list(CanvasDrawList& out);

    // ---- Input ----
    // True when the GUI took the event (the tree then stops it).
    bool handle_input(const InputEvent& event);
    // The controls that would catch the mouse at a window point, topmost first (the control that
    // would take a press first); empty when the point is free.
    std::vector<Control*> get_controls_at(Vector2 window_px);
    // Keyboard focus (set when a control that wants keys is pressed); null for none.
    Control* get_focus_owner() const { return _focus.get(); }
    void set_focus_owner(Control* c) { _focus = c; }
    // The control holding a pointer's press (touch index, or -1 for the mouse).
    Control* get_pressed_control(int pointer = -1) const;
    // Focus lost or app paused: every held press ends without acting (each holder sees a release
    // far outside itself), hover and keyboard focus are dropped.
    void cancel_pointers();

    // ---- Introspection ----
    // Every control under `root` in pre-order (any depth, through non-control nodes too).
    static std::vector<Control*> get_controls_under(Node* root);
    // The top-level controls of every layer, in drawing order.
    std::vector<Control*> get_top_controls();

    // Internal.
    void _accept() { _accepted = true; }
    static void _note_min_size_change() { ++_min_generation; }

protected:
    void _on_tree_attach() override;
    void _on_tree_detach() override;

private:
    struct Top {
        Control* control;
        const CanvasLayer* layer;  // null for layer 0 (no canvas layer)
        int layer_index;
        size_t order;
    };
    Vector2i _window{1280, 720};
    Vector2 _viewport = default_viewport_size();
    float _content_scale = 1.0f;
    std::vector<Top> _tops;
    std::vector<NodeRef<Control>> _registered;  // top-level controls as they entered (pruned on use)
    std::map<int, NodeRef<Control>> _captured;  // pointer -> control holding its press
    std::map<int, Vector2> _touch_down;          // touch index -> window point, while down
    std::map<int, Vector2> _press_at;            // pointer -> window point of its press
    NodeRef<Control> _focus;
    NodeRef<Control> _hovered;
    bool _accepted = false;
    uint64_t _input_layout_frame = ~uint64_t(0);
    uint64_t _input_layout_generation = 0;
    Connection _node_added;
    uint64_t _layout_hook = 0;
    static inline uint64_t _min_generation = 0;

    void _collect_tops();
    void _collect(Node* n, const CanvasLayer* layer, int layer_index, size_t& order);
    void _layout_tree(Control* c);
    void _draw_tree(Control* c, CanvasDrawList& out, const Transform2D& xform, const Color& mod, const Rect2* clip);
    Control* _hit(Control* c, Vector2 point);
    Control* _find_at(Vector2 point_units);
    // Delivers a pointer event (window px) to `target` and, for Pass, to its ancestors; returns the
    // control that took it, or null.
    Control* _deliver(Control* target, const InputEvent& event);
    // Calls one control's handlers with the event made local; false when a handler freed it.
    bool _send(Control* c, const InputEvent& event);
    bool _pointer_press(int pointer, const InputEvent& as_mouse);
    bool _pointer_release(int pointer, const InputEvent& as_mouse);
    bool _pointer_motion(int pointer, const InputEvent& as_mouse);
    // A pressed control inside a scrollable list hands the press to the list once the pointer
    // has moved SCROLL_DRAG_UNITS vertically (more than sideways); true when it did.
    bool _hand_to_scroll(int pointer, Control* c, const InputEvent& as_mouse);
    void _update_hover(Vector2 window_px);
};

}  // namespace engine
