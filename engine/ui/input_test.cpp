// The GUI stage of input: hit tests, press capture, touch handling, pause and filters. Headless:
// events are injected into the tree as the platform would deliver them.
#include <gtest/gtest.h>

#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/container.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/gui.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/input_state.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/rects.h"

namespace engine {
namespace {

// Records what reaches it.
class Probe : public Control {
public:
    // Copies in delivery order. Probe never calls accept_event(), so the tests see what the mouse
    // filter alone does with an event.
    std::vector<InputEvent> events;
    void _gui_input(const InputEvent& e) override { events.push_back(e); }
};

// Counts what the later stage sees.
class Catcher : public Node {
public:
    int unhandled = 0;
    // Counted in _input, which also runs for events that a control goes on to take, so this is the
    // number of events that entered the tree at all.
    int early = 0;
    void _input(const InputEvent&) override { ++early; }
    void _unhandled_input(const InputEvent&) override { ++unhandled; }
};

// Positions are window pixels. At the fixture's 1280 x 720 one pixel is one UI unit, so tests can
// use control coordinates directly. `emulated` marks a mouse event that the platform made from a
// touch.
InputEvent mouse(bool pressed, Vector2 at, bool emulated = false, MouseButton b = MouseButton::Left) {
    InputEvent e;
    e.type = InputType::MouseButton;
    e.button = b;
    e.pressed = pressed;
    e.position = at;
    e.emulated = emulated;
    return e;
}

// `index` is the finger. The tests ask for its capture with get_pressed_control(index), and for
// the mouse's with -1.
InputEvent touch(bool pressed, Vector2 at, int index = 0) {
    InputEvent e;
    e.type = InputType::TouchPress;
    e.pressed = pressed;
    e.position = at;
    e.index = index;
    return e;
}

// `rel` is not derived from `at`: the caller passes the step from the previous position and must
// keep the two consistent.
InputEvent motion(Vector2 at, Vector2 rel, bool emulated = false) {
    InputEvent e;
    e.type = InputType::MouseMotion;
    e.position = at;
    e.relative = rel;
    e.emulated = emulated;
    return e;
}

// A tree with a Gui, a catcher for what no control takes, and two layers: menu (20) lies above hud
// (10). The tree owns all of them; the pointers only borrow.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        gui = tree.add_service(std::make_unique<Gui>());
        gui->set_window_size({1280, 720});
        catcher = tree.get_root()->add_child(std::make_unique<Catcher>());
        hud = tree.get_root()->add_child(std::make_unique<CanvasLayer>(10));
        menu = tree.get_root()->add_child(std::make_unique<CanvasLayer>(20));
    }
    // Queues the whole batch before running one frame, so a press, a motion and a release passed
    // together are handled in the same frame. Use separate calls when a frame has to pass between
    // two events.
    void send(std::initializer_list<InputEvent> events) {
        for (const InputEvent& e : events) tree.push_input(e);
        tree.process_frame(1.0 / 60.0);
    }
    template <class T>
    T* place(Node* parent, Rect2 r) {
        // The rect is relative to the parent: a child at (10, 10) in a parent at (0, 0) starts at
        // (10, 10) on the layer.
        T* c = parent->add_child(std::make_unique<T>());
        c->set_rect(r);
        return c;
    }
    SceneTree tree;
    Gui* gui = nullptr;
    Catcher* catcher = nullptr;
    CanvasLayer* hud = nullptr;
    CanvasLayer* menu = nullptr;
};

// The press captures the control, so the later events follow it although the pointer has left its
// 50 x 50 rect. The release at (400, 300) minus the origin (100, 100) arrives as (300, 200): a
// handler must expect local positions outside its own size.
TEST_F(InputTest, ReleaseOutsideStillReachesThePressedControl) {
    auto* p = place<Probe>(hud, {100, 100, 50, 50});
    send({mouse(true, {120, 120}), motion({400, 300}, {280, 180}), mouse(false, {400, 300})});
    ASSERT_EQ(p->events.size(), 3u);
    EXPECT_TRUE(p->events[0].pressed);
    EXPECT_EQ(p->events[0].position, Vector2(20, 20));  // local to the control
    EXPECT_EQ(p->events[1].type, InputType::MouseMotion);
    EXPECT_FALSE(p->events[2].pressed);
    EXPECT_EQ(p->events[2].position, Vector2(300, 200));
    EXPECT_EQ(catcher->unhandled, 0);
    EXPECT_EQ(catcher->early, 3);  // the early stage sees everything
}

TEST_F(InputTest, OnePhysicalTouchIsOneButtonPress) {
    auto* b = place<Button>(hud, {100, 100, 120, 40});
    int presses = 0;
    b->pressed.connect([&] { ++presses; });
    const Vector2 at(150, 120);
    struct Row {
        const char* name;
        std::vector<InputEvent> events;
    };
    // Each row is one tap or click as a different source reports it. In the third row the mouse
    // pair is not marked emulated, so the doubled press has to be recognised without that flag.
    const Row rows[] = {
        {"touch alone", {touch(true, at), touch(false, at)}},
        {"touch with the platform's emulated mouse",
         {touch(true, at), mouse(true, at, true), touch(false, at), mouse(false, at, true)}},
        {"the runs' injected quartet", {touch(true, at), mouse(true, at), touch(false, at), mouse(false, at)}},
        {"plain mouse click", {mouse(true, at), mouse(false, at)}},
    };
    for (const Row& r : rows) {
        presses = 0;
        for (const InputEvent& e : r.events) tree.push_input(e);
        tree.process_frame(1.0 / 60.0);
        EXPECT_EQ(presses, 1) << r.name;
        // -1 is the mouse and 0 the first finger. Both captures must be gone after the releases,
        // or one row would leak into the next.
        EXPECT_EQ(gui->get_pressed_control(-1), nullptr) << r.name;
        EXPECT_EQ(gui->get_pressed_control(0), nullptr) << r.name;
    }
    // Duplicates that do not press the button are still consumed: game code behind the button must
    // not react to them.
    EXPECT_EQ(catcher->unhandled, 0);
}

TEST_F(InputTest, ButtonReleaseFarOutsideDoesNotPress) {
    auto* b = place<Button>(hud, {100, 100, 120, 40});
    int presses = 0, ups = 0;
    b->pressed.connect([&] { ++presses; });
    b->button_up.connect([&] { ++ups; });
    // The button's right edge is at x = 220. A release at 225, 5 units out, still presses; one at
    // 227, 7 units out, does not. Both count in button_up, since the button was let go either way.
    send({mouse(true, {110, 110}), mouse(false, {100 + 120 + 5, 110})});  // within the slop
    send({mouse(true, {110, 110}), mouse(false, {100 + 120 + 7, 110})});  // beyond it
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(ups, 2);
    b->set_disabled(true);
    // A disabled button takes a click right on it without pressing, so the count stays at 1.
    send({mouse(true, {110, 110}), mouse(false, {110, 110})});
    EXPECT_EQ(presses, 1);
}

TEST_F(InputTest, PausedLayerIgnoresInputButAlwaysControlWorks) {
    auto* paused = place<Probe>(menu, {0, 0, 200, 200});
    auto* always = place<Probe>(menu, {300, 0, 200, 200});
    // Overrides the pause for this control only; its neighbour on the same layer keeps the default
    // mode.
    always->set_process_mode(ProcessMode::Always);
    tree.set_paused(true);
    send({mouse(true, {50, 50}), mouse(false, {50, 50}), mouse(true, {350, 50}), mouse(false, {350, 50})});
    EXPECT_TRUE(paused->events.empty());
    EXPECT_EQ(always->events.size(), 2u);
    EXPECT_EQ(catcher->unhandled, 0);  // the catcher is paused too
    tree.set_paused(false);
    // Exactly two events arrive after the pause, so the click made during it was dropped and not
    // held back for later.
    send({mouse(true, {50, 50}), mouse(false, {50, 50})});
    EXPECT_EQ(paused->events.size(), 2u);
}

TEST_F(InputTest, TopLayerFirstAndHiddenLayersAreNotHit) {
    auto* low = place<Probe>(hud, {0, 0, 400, 400});
    auto* high = place<Probe>(menu, {0, 0, 100, 100});
    send({mouse(true, {50, 50}), mouse(false, {50, 50})});
    EXPECT_EQ(high->events.size(), 2u);
    EXPECT_TRUE(low->events.empty());
    // Hiding the layer takes `high` out of the hit test, and the same point now falls through to
    // `low` on the layer below. The count of `high` stays at 2.
    menu->visible = false;
    send({mouse(true, {50, 50}), mouse(false, {50, 50})});
    EXPECT_EQ(high->events.size(), 2u);
    EXPECT_EQ(low->events.size(), 2u);
    EXPECT_TRUE(high->can_process());  // hidden, not paused
}

TEST_F(InputTest, MouseFiltersStopPassAndIgnore) {
    auto* parent = place<Probe>(hud, {0, 0, 300, 300});
    auto* child = place<Probe>(parent, {10, 10, 100, 100});
    const struct {
        MouseFilter filter;
        size_t child_events, parent_events;
        int unhandled;
    } rows[] = {
        {MouseFilter::Stop, 1, 0, 0},
        {MouseFilter::Pass, 1, 1, 0},
        {MouseFilter::Ignore, 0, 1, 0},
    };
    for (const auto& r : rows) {
        child->events.clear();
        parent->events.clear();
        catcher->unhandled = 0;
        child->mouse_filter = r.filter;
        // Only the press is sent before the checks, so each expected count is 0 or 1.
        send({mouse(true, {50, 50})});
        EXPECT_EQ(child->events.size(), r.child_events) << static_cast<int>(r.filter);
        EXPECT_EQ(parent->events.size(), r.parent_events) << static_cast<int>(r.filter);
        // Zero in every row: the parent covers the point too and, with its default filter, stops
        // whatever the child lets through.
        EXPECT_EQ(catcher->unhandled, r.unhandled);
        // Releases the capture before the filter changes for the next row. The events this adds
        // are cleared at the top of the loop.
        send({mouse(false, {50, 50})});
    }
    // The blockers over a point, topmost first; a free point has none.
    child->mouse_filter = MouseFilter::Pass;
    EXPECT_EQ(gui->get_controls_at({50, 50}), (std::vector<Control*>{child, parent}));
    EXPECT_TRUE(gui->get_controls_at({900, 600}).empty());
    send({mouse(true, {900, 600}), mouse(false, {900, 600})});
    // The press and the release over free space. The counter was last reset at the start of the
    // final row.
    EXPECT_EQ(catcher->unhandled, 2);
}

TEST_F(InputTest, PositionsScaleWithTheWindow) {
    // The scale is 1080 / 720 = 1.5, which makes the viewport 1600 x 720 units.
    gui->set_window_size({2400, 1080});  // 1.5 px per unit
    auto* p = place<Probe>(hud, {100, 100, 50, 50});
    // Pixel (165, 195) divided by 1.5 is unit (110, 130); minus the control's origin (100, 100)
    // this gives local (10, 30).
    send({mouse(true, {1.5f * 110, 1.5f * 130})});
    ASSERT_EQ(p->events.size(), 1u);
    EXPECT_NEAR(p->events[0].position.x, 10.0f, 1e-4f);
    EXPECT_NEAR(p->events[0].position.y, 30.0f, 1e-4f);
    send({mouse(true, {1.5f * 160, 1.5f * 130})});  // outside in units, inside in pixels
    EXPECT_EQ(p->events.size(), 1u);
}

TEST_F(InputTest, SliderDragsSnapsAndEndsTheDrag) {
    auto* s = place<HSlider>(hud, {0, 0, 216, 20});  // grabber radius 8: track from 8 to 208
    std::vector<double> changes;
    std::vector<bool> ends;
    s->value_changed.connect([&](double v) { changes.push_back(v); });
    s->drag_ended.connect([&](bool changed) { ends.push_back(changed); });
    // The track is 200 units long. The press at 108 gives (108 - 8) / 200 = 0.5 and the motion to
    // 159 gives 151 / 200 = 0.755. The release is at the same place as the motion, so it adds no
    // third change.
    send({mouse(true, {8 + 100, 10}), motion({8 + 151, 10}, {51, 0}), mouse(false, {8 + 151, 10})});
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_DOUBLE_EQ(changes[0], 0.5);
    EXPECT_NEAR(changes[1], 0.75, 1e-9);  // 0.755 snaps to the 0.05 step
    EXPECT_EQ(ends, std::vector<bool>{true});
    s->set_value_no_signal(0.2);
    EXPECT_NEAR(s->get_value(), 0.2, 1e-9);
    EXPECT_EQ(changes.size(), 2u);
    s->set_value(7.0);
    EXPECT_DOUBLE_EQ(s->get_value(), 1.0);
    // NaN compares false with both bounds, so a plain clamp would let it through. Here it ends at
    // 0.0, which is also min_value.
    s->set_value(std::nan(""));
    EXPECT_DOUBLE_EQ(s->get_value(), 0.0);
}

TEST_F(InputTest, LineEditTakesKeysOnlyWhilePressed) {
    auto* edit = place<LineEdit>(hud, {0, 0, 200, 30});
    InputEvent key;
    key.type = InputType::Key;
    key.pressed = true;
    key.keycode = 'a';
    // Nothing has focus yet, so the key passes the edit by and reaches the catcher.
    send({key});
    EXPECT_EQ(edit->get_text(), "");
    EXPECT_EQ(catcher->unhandled, 1);
    // Events are handled in order, so the press gives the edit focus before the key of the same
    // batch arrives. The edit consumes the key, which is why the unhandled count stays at 1.
    send({mouse(true, {10, 10}), mouse(false, {10, 10}), key});
    EXPECT_EQ(edit->get_text(), "a");
    EXPECT_EQ(catcher->unhandled, 1);
    send({mouse(true, {900, 600}), mouse(false, {900, 600})});  // pressing elsewhere does not keep focus
    send({key});
    EXPECT_EQ(edit->get_text(), "a");
}

TEST_F(InputTest, VerticalDragOnAListButtonScrollsInsteadOfPressing) {
    auto* scroll = place<ScrollContainer>(hud, {0, 0, 200, 100});
    // Ten buttons of at least 40 units make a list of 400 or more in a view of 100, so there is
    // room to scroll.
    auto* list = scroll->add_child(std::make_unique<VBoxContainer>());
    Button* first = nullptr;
    for (int i = 0; i < 10; ++i) {
        auto* b = list->add_child(std::make_unique<Button>("Item"));
        b->custom_minimum_size = {0, 40};
        if (!first) first = b;
    }
    int presses = 0;
    first->pressed.connect([&] { ++presses; });
    InputEvent drag;
    drag.type = InputType::TouchDrag;
    drag.position = {50, 10};
    drag.relative = {0, -10};
    // The touch starts on the first button. The drag of 10 units turns it into a scroll, which
    // cancels the button's press and moves the list by the same 10 units.
    send({touch(true, {50, 20}), drag, touch(false, {50, 10})});  // 10 units up: a scroll
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(first->is_pressed());
    EXPECT_NEAR(scroll->get_scroll(), 10.0f, 1e-4f);
    drag.position = {52, 14};
    drag.relative = {2, -6};
    // Six units up stay a press. The list is still scrolled by 10, so the first button reaches
    // from y = -10 to at least 30, and both y = 20 and y = 14 lie on it.
    send({touch(true, {50, 20}), drag, touch(false, {52, 14})});  // a small wobble still presses
    EXPECT_EQ(presses, 1);
}

TEST_F(InputTest, LaterSiblingIsHitFirstAndMoveToFrontReorders) {
    auto* a = place<Probe>(hud, {0, 0, 100, 100});
    auto* b = place<Probe>(hud, {0, 0, 100, 100});
    // Both probes have the same rect, so only sibling order decides: `b` was added last and lies
    // on top.
    send({mouse(true, {50, 50}), mouse(false, {50, 50})});
    EXPECT_EQ(b->events.size(), 2u);
    a->move_to_front();
    send({mouse(true, {50, 50}), mouse(false, {50, 50})});
    EXPECT_EQ(a->events.size(), 2u);
    EXPECT_EQ(b->events.size(), 2u);
    // Reparented under a plain node elsewhere, it is still found.
    auto* holder = menu->add_child(std::make_unique<Node>());
    // The holder is not a Control, so the search for controls has to go through plain nodes as
    // well.
    a->reparent(holder);
    send({mouse(true, {50, 50}), mouse(false, {50, 50})});
    EXPECT_EQ(a->events.size(), 4u);
}

TEST(GuiService, FindsControlsThatEnteredBeforeIt) {
    SceneTree tree;
    auto* layer = tree.get_root()->add_child(std::make_unique<CanvasLayer>(10));
    auto* p = layer->add_child(std::make_unique<Probe>());
    p->set_rect({0, 0, 100, 100});
    // The service comes last here, unlike in the fixture: the Gui has to collect the controls
    // already in the tree, not only notice those that enter later.
    Gui* gui = tree.add_service(std::make_unique<Gui>());
    EXPECT_EQ(gui->get_top_controls(), std::vector<Control*>{p});
    tree.push_input(mouse(true, {10, 10}));
    // A frame of zero length still delivers the queued input.
    tree.process_frame(0.0);
    EXPECT_EQ(p->events.size(), 1u);
}

TEST_F(InputTest, ReleaseOverAButtonOfAPressItDidNotTakeIsNotConsumed) {
    auto* b = place<Button>(hud, {600, 100, 120, 40});
    int presses = 0;
    b->pressed.connect([&] { ++presses; });
    // The press hits no control, so the finger has no capture. Its release must then reach the
    // catcher even over the button, or code that follows the finger would think it is still down.
    send({touch(true, {100, 100}), touch(false, {650, 120})});  // a stick finger lifted over it
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(catcher->unhandled, 2);
}

TEST_F(InputTest, FocusLossCancelsHeldPressesWithoutActing) {
    auto* b = place<Button>(hud, {100, 100, 120, 40});
    int presses = 0;
    b->pressed.connect([&] { ++presses; });
    send({touch(true, {150, 120})});
    EXPECT_TRUE(b->is_pressed());
    // Ends the press without a `pressed` signal: losing focus must not trigger what the player was
    // only holding.
    gui->cancel_pointers();
    EXPECT_FALSE(b->is_pressed());
    send({touch(false, {150, 120})});  // the late release belongs to no one now
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(gui->get_pressed_control(0), nullptr);
}

TEST_F(InputTest, ControlFreedByItsOwnPressIsForgotten) {
    class SelfFree : public Control {
    public:
        void _gui_input(const InputEvent& e) override {
            // The free is deferred, so the control is still alive for the accept_event() call that
            // follows.
            if (e.is_press()) queue_free();
            accept_event();
        }
    };
    auto* c = hud->add_child(std::make_unique<SelfFree>());
    c->set_rect({0, 0, 100, 100});
    // Sent in a call of its own, so that a frame ends and the control is freed before the release
    // comes.
    send({mouse(true, {10, 10})});
    send({mouse(false, {10, 10})});  // the pressed control is gone: no crash, nothing captured
    EXPECT_EQ(gui->get_pressed_control(-1), nullptr);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// `echo` marks the automatic repeat of a key that is held down.
InputEvent key_event(int32_t code, bool pressed, bool echo = false) {
    InputEvent e;
    e.type = InputType::Key;
    e.keycode = code;
    e.pressed = pressed;
    e.echo = echo;
    return e;
}

TEST(InputStateTest, HeldKeysClearOnFocusLossAndStayOffHeadless) {
    // An instance of its own and not InputState::get(), so nothing held here leaks into the
    // process-wide state.
    InputState s;
    s.feed(key_event('w', true));
    s.feed(key_event('d', true));
    s.feed(key_event('d', true, true));  // a repeat changes nothing
    // 'd' gives x = 1 and 'w', the negative y key, gives y = -1. The length 1.414 is scaled to 1,
    // so each part is 0.7071 in size.
    const glm::vec2 v = s.get_vector('a', 'd', 'w', 's');
    EXPECT_NEAR(v.x, 0.7071f, 1e-3f);
    EXPECT_NEAR(v.y, -0.7071f, 1e-3f);
    s.feed(key_event('d', false));
    EXPECT_FALSE(s.is_key_pressed('d'));
    s.feed(mouse(true, {0, 0}, false, MouseButton::Right));
    s.feed(touch(true, {0, 0}, 1));
    EXPECT_TRUE(s.is_mouse_button_pressed(MouseButton::Right));
    EXPECT_TRUE(s.is_touch_down(1));
    s.clear();  // focus lost: nothing stays held
    EXPECT_FALSE(s.is_key_pressed('w'));
    EXPECT_FALSE(s.is_mouse_button_pressed(MouseButton::Right));
    EXPECT_EQ(s.touch_count(), 0);
    s.set_key_state_enabled(false);  // headless
    s.feed(key_event('w', true));
    EXPECT_FALSE(s.is_key_pressed('w'));
    // No key counts as held, so the vector is exactly zero and is returned undivided.
    EXPECT_EQ(s.get_vector('a', 'd', 'w', 's'), glm::vec2(0.0f));
}

}  // namespace
}  // namespace engine
