/*
 * Lays out, draws and sends input to the controls of one scene tree. update_layout() rebuilds
 * _tops, a sorted list of top-level controls, from the weak references in _registered; drawing
 * walks that list forwards and hit testing walks it backwards, so what is painted last is hit
 * first. A press that a control takes is recorded in _captured under a pointer number, and that
 * pointer's later motion and release skip the hit test and go to the recorded control. Handlers
 * may free controls, so references are checked again after they run.
 */
#include "engine/ui/gui.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/container.h"

namespace engine {

namespace {

// The event moved into a control's local space (positions only; relative motion is scaled too).
InputEvent localised(const InputEvent& e, const Control& c, float content_scale) {
    // Dividing by the content scale turns window pixels into units before the control's own
    // transform is undone. At scale 1.5 the window point (300,150) is (200,100) in units, which an
    // unscaled, unrotated control at (180,90) sees as (20,10). The relative motion uses the basis
    // alone, because a translation must not shift a distance.
    InputEvent l = e;
    const Transform2D inv = c.get_global_transform().affine_inverse();
    l.position = inv.xform(e.position / content_scale);
    l.relative = inv.basis_xform(e.relative / content_scale);
    return l;
}

// Only the type and button change in the copy; position, pressed state and touch index carry over.
InputEvent as_left_mouse(const InputEvent& touch) {
    InputEvent m = touch;
    if (touch.type == InputType::TouchPress) {
        m.type = InputType::MouseButton;
        m.button = MouseButton::Left;
    } else {
        m.type = InputType::MouseMotion;
        m.button = MouseButton::Left;  // held: the motion's button mask
    }
    return m;
}

bool is_pointer(const InputEvent& e) {
    return e.type == InputType::MouseButton || e.type == InputType::MouseMotion || e.type == InputType::MouseWheel ||
           e.type == InputType::TouchPress || e.type == InputType::TouchDrag;
}

}  // namespace

Gui::Gui() { set_name("Gui"); }

Gui::~Gui() {
    _node_added.disconnect();
}

void Gui::_on_tree_attach() {
    SceneTree* tree = get_tree();
    // Returning true from handle_input() is what marks the event as handled in the tree.
    tree->gui_input_hook = [this](const InputEvent& e) {
        if (handle_input(e)) get_tree()->set_input_as_handled();
    };
    _node_added = tree->node_added.connect(*this, [this](Node* n) {
        auto* c = dynamic_cast<Control*>(n);
        if (!c) return;
        // Nested controls are left out because layout, drawing and hit testing reach them through
        // their parent.
        if (!c->_parent_control()) _registered.emplace_back(c);
        control_added.emit(c);
    });
    // Every frame ends laid out (after _process and animation), so code that reads rects headless,
    // without a render pass, sees the current layout.
    _layout_hook = tree->add_post_process_hook([this](double) { update_layout(); }, this);
    // Controls that entered before this service did: one walk of the tree finds them.
    size_t order = 0;
    // _tops is only scratch space for this walk. The controls found move into _registered as weak
    // references and the raw pointers are dropped; a control registered twice is reduced to one
    // entry in _collect_tops().
    _tops.clear();
    _collect(tree->get_root(), nullptr, 0, order);
    for (const Top& t : _tops) _registered.emplace_back(t.control);
    _tops.clear();
}

void Gui::_on_tree_detach() {
    if (SceneTree* tree = get_tree()) {
        tree->gui_input_hook = nullptr;
        tree->remove_hook(_layout_hook);
    }
    _node_added.disconnect();
}

// A 2400x1080 window gives a content scale of 1.5 and a viewport of 1600x720 units. The lower
// limit of one pixel keeps the scale above zero, since input positions are divided by it.
void Gui::set_window_size(Vector2i px) {
    const Vector2i size = glm::max(px, Vector2i(1, 1));
    if (size == _window) return;  // called every frame: only a real change re-lays out
    _window = size;
    _content_scale = static_cast<float>(_window.y) / BASE_HEIGHT;
    _viewport = {static_cast<float>(_window.x) / _content_scale, BASE_HEIGHT};
    // Raising the generation makes the next handle_input() lay out again even within the same
    // frame.
    _note_min_size_change();
    size_changed.emit();
}

Control* Gui::get_pressed_control(int pointer) const {
    auto it = _captured.find(pointer);
    return it == _captured.end() ? nullptr : it->second.get();
}

void Gui::cancel_pointers() {
    InputEvent cancel;
    cancel.type = InputType::MouseButton;
    cancel.button = MouseButton::Left;
    cancel.pressed = false;
    cancel.position = Vector2(-1e6f);
    // The map is moved to a local before anything is sent, so a handler that changes _captured
    // cannot disturb this loop. The clear() that follows is needed because a moved-from map has no
    // guaranteed contents.
    const auto held = std::move(_captured);
    _captured.clear();
    for (const auto& [pointer, ref] : held) {
        if (Control* c = ref.get()) _send(c, cancel);
    }
    _touch_down.clear();
    _press_at.clear();
    if (Control* h = _hovered.get()) h->_set_hover(false);
    _hovered = nullptr;
    _focus = nullptr;
}

// ---- Collecting the top-level controls ----

void Gui::_collect(Node* n, const CanvasLayer* layer, int layer_index, size_t& order) {
    // The nearest CanvasLayer is passed down the recursion, so an inner layer replaces an outer
    // one for its own subtree. A control counts as top-level here when its direct parent is not a
    // Control.
    for (int i = 0; i < n->get_child_count(); ++i) {
        Node* ch = n->get_child(i);
        const CanvasLayer* l = layer;
        int li = layer_index;
        if (const auto* cl = dynamic_cast<const CanvasLayer*>(ch)) {
            l = cl;
            li = cl->layer;
        }
        if (auto* c = dynamic_cast<Control*>(ch); c && !dynamic_cast<Control*>(n)) {
            _tops.push_back({c, l, li, order++});
        }
        _collect(ch, l, li, order);
    }
}

void Gui::_collect_tops() {
    _tops.clear();
    if (!get_tree()) return;
    // The registered top-level controls still in the tree and still top-level, each once; the
    // registry is pruned as it is read.
    std::vector<ObjectId> seen;
    // Compacts the registry in place. keep never passes i, so no unread entry is overwritten: if
    // entries 1 and 3 of five are dropped, entries 0, 2 and 4 end up in slots 0, 1 and 2.
    size_t keep = 0;
    for (size_t i = 0; i < _registered.size(); ++i) {
        Control* c = _registered[i].get();
        if (!c || !c->is_inside_tree() || c->get_tree() != get_tree() || c->_parent_control()) continue;
        const ObjectId id = c->get_instance_id();
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
        seen.push_back(id);
        _registered[keep++] = _registered[i];
        const CanvasLayer* layer = nullptr;
        // The climb ends at the nearest CanvasLayer; a control without one is sorted as layer 0.
        for (Node* n = c->get_parent(); n && !layer; n = n->get_parent()) layer = dynamic_cast<const CanvasLayer*>(n);
        _tops.push_back({c, layer, layer ? layer->layer : 0, 0});
    }
    _registered.resize(keep);
    // Tree order within a layer: compare the child-index paths from the root.
    std::vector<std::pair<std::vector<int>, size_t>> paths;
    paths.reserve(_tops.size());
    for (size_t i = 0; i < _tops.size(); ++i) {
        std::vector<int> path;
        // The indices are gathered from the control upwards and then reversed, so the comparison
        // starts at the root. Lexicographic order then equals pre-order: {0,2} comes before
        // {0,2,1}, which comes before {1}.
        for (Node* n = _tops[i].control; n && n->get_parent(); n = n->get_parent()) path.push_back(n->get_index());
        std::reverse(path.begin(), path.end());
        paths.emplace_back(std::move(path), i);
    }
    std::sort(paths.begin(), paths.end());
    // Each path carries its position in _tops, which lets the rank be written back after the paths
    // were sorted.
    for (size_t rank = 0; rank < paths.size(); ++rank) _tops[paths[rank].second].order = rank;
    // The layer index decides first and tree order breaks ties, so layers sharing an index are
    // ordered by their place in the tree.
    std::sort(_tops.begin(), _tops.end(), [](const Top& a, const Top& b) {
        return a.layer_index != b.layer_index ? a.layer_index < b.layer_index : a.order < b.order;
    });
}

std::vector<Control*> Gui::get_top_controls() {
    _collect_tops();
    std::vector<Control*> out;
    for (const Top& t : _tops) out.push_back(t.control);
    return out;
}

// Depth-first walk with an explicit stack. Children are pushed last to first so that the first is
// popped first, and root itself is not part of the result.
std::vector<Control*> Gui::get_controls_under(Node* root) {
    std::vector<Control*> out;
    if (!root) return out;
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (auto* c = dynamic_cast<Control*>(n); c && n != root) out.push_back(c);
        for (int i = n->get_child_count() - 1; i >= 0; --i) stack.push_back(n->get_child(i));
    }
    return out;
}

// ---- Layout ----

void Gui::_layout_tree(Control* c) {
    // A parent is settled before its children because their anchors are resolved against its size.
    // Children of a container skip the anchor step, which would overwrite the placement the
    // container gave them. Hidden children are skipped with their whole subtree and keep the
    // rectangles they had.
    c->_layout_children();
    const bool container = c->_is_container();
    for (int i = 0; i < c->get_child_count(); ++i) {
        auto* cc = dynamic_cast<Control*>(c->get_child(i));
        if (!cc || !cc->is_visible()) continue;
        if (!container) cc->_layout_from_anchors(c->get_size());
        _layout_tree(cc);
    }
}

void Gui::update_layout() {
    _collect_tops();
    // custom_minimum_size is a plain field: a change made without update_minimum_size() is found
    // here, so the next pass measures it (and its ancestors) again.
    for (const Top& t : _tops) {
        t.control->_check_custom_minimum();
        for (Control* c : get_controls_under(t.control)) c->_check_custom_minimum();
    }
    // A pass that changes a minimum size raises _min_generation, so another pass follows. If the
    // second pass changes nothing, the loop ends after two. The limit of four stops sizes that
    // keep affecting each other from looping forever; the result of the last pass then stands.
    for (int pass = 0; pass < MAX_LAYOUT_PASSES; ++pass) {
        const uint64_t before = _min_generation;
        for (const Top& t : _tops) {
            if (!t.control->is_visible()) continue;
            t.control->_layout_from_anchors(_viewport);
            _layout_tree(t.control);
        }
        if (_min_generation == before) break;
    }
}

// ---- Drawing ----

void Gui::_draw_tree(Control* c, CanvasDrawList& out, const Transform2D& xf, const Color& mod, const Rect2* clip) {
    if (!c->is_visible()) return;
    // A control is drawn anew only when a redraw is queued or its scale on the device changed;
    // otherwise its existing canvas is appended again.
    if (c->is_redraw_queued() || c->_device_scale_changed(xf)) c->_redraw_now(xf);
    // modulate tints the control and everything below it, while self_modulate goes into its own
    // canvas alone and is not passed to the children.
    const Color m = color_mul(mod, c->modulate);
    out.append(c->get_canvas(), xf, color_mul(m, c->self_modulate), clip);
    Rect2 own_clip;
    const Rect2* child_clip = clip;
    if (c->clip_contents) {
        // The clip rectangle is in window pixels. Taking the minimum and the absolute difference
        // keeps its size positive when a negative scale swaps the corners.
        const Vector2 a = xf.xform({0, 0});
        const Vector2 b = xf.xform(c->get_size());
        own_clip = Rect2(glm::min(a, b), glm::abs(b - a));
        // Intersecting with the inherited clip keeps a nested clipping control from showing
        // content outside an outer one.
        if (clip) own_clip = own_clip.intersection(*clip);
        child_clip = &own_clip;
    }
    // Children carry the parent's transform down, so no control walks its ancestors here.
    for (int i = 0; i < c->get_child_count(); ++i) {
        if (auto* cc = dynamic_cast<Control*>(c->get_child(i))) {
            _draw_tree(cc, out, xf * cc->get_transform(), m, child_clip);
        }
    }
}

// Layout comes first because it also rebuilds _tops. The base transform turns units into window
// pixels, and controls appended later paint over earlier ones.
void Gui::build_draw_list(CanvasDrawList& out) {
    update_layout();
    out.clear();
    const Transform2D base = Transform2D::scaling(Vector2(_content_scale));
    for (const Top& t : _tops) {
        if (t.layer && !t.layer->visible) continue;
        _draw_tree(t.control, out, base * t.control->get_global_transform(), Color(1, 1, 1, 1), nullptr);
    }
}

// ---- Hit testing ----

Control* Gui::_hit(Control* c, Vector2 point) {
    // Children are tried before the control itself, last child first, because they are painted on
    // top of it. A hidden control hides its subtree from the pointer too.
    if (!c->is_visible()) return nullptr;
    const Vector2 local = c->get_local_point(point);
    // Only a clipping control rejects a point for its children; without clipping, a child reaching
    // outside its parent can still be hit.
    if (c->clip_contents && !c->has_point(local)) return nullptr;
    for (int i = c->get_child_count() - 1; i >= 0; --i) {
        if (auto* cc = dynamic_cast<Control*>(c->get_child(i))) {
            if (Control* h = _hit(cc, point)) return h;
        }
    }
    // Ignore excludes just this control, since its children were already tested above.
    if (c->mouse_filter != MouseFilter::Ignore && c->can_process() && c->has_point(local)) return c;
    return nullptr;
}

Control* Gui::_find_at(Vector2 p) {
    for (auto it = _tops.rbegin(); it != _tops.rend(); ++it) {
        if (it->layer && !it->layer->visible) continue;
        if (Control* h = _hit(it->control, p)) return h;
    }
    return nullptr;
}

// Climbs from the hit control as _deliver() does, skipping Ignore and ending at Stop. Each
// ancestor must also contain the point, because a child may extend beyond it.
std::vector<Control*> Gui::get_controls_at(Vector2 window_px) {
    update_layout();
    std::vector<Control*> out;
    const Vector2 p = window_px / _content_scale;
    for (Control* c = _find_at(p); c; c = c->_parent_control()) {
        if (c->mouse_filter == MouseFilter::Ignore || !c->can_process() || !c->has_point(c->get_local_point(p))) continue;
        out.push_back(c);
        if (c->mouse_filter == MouseFilter::Stop) break;
    }
    return out;
}

// ---- Input ----

bool Gui::_send(Control* c, const InputEvent& e) {
    // The flag is cleared for each control, so an earlier control's acceptance is not mistaken for
    // this one's. A handler sets it through _accept().
    _accepted = false;
    const InputEvent local = localised(e, *c, _content_scale);
    // The handler may free the control, so the signal is emitted only while the reference still
    // resolves.
    const NodeRef<Control> ref(c);
    c->_gui_input(local);
    if (ref.get()) c->gui_input.emit(local);
    return ref.get() != nullptr;
}

// Climbs from the target until a control accepts the event or has the Stop filter. A Pass control
// that does not accept still gets the event before its parent does. Null also covers a control
// freed by its handler, which callers treat as not taken.
Control* Gui::_deliver(Control* target, const InputEvent& e) {
    for (Control* c = target; c; c = c->_parent_control()) {
        if (c->mouse_filter == MouseFilter::Ignore || !c->can_process()) continue;
        if (!_send(c, e)) return nullptr;  // freed by its own handler
        if (_accepted || c->mouse_filter == MouseFilter::Stop) return c;
    }
    return nullptr;
}

void Gui::_update_hover(Vector2 window_px) {
    Control* now = _find_at(window_px / _content_scale);
    Control* before = _hovered.get();
    if (now == before) return;
    // The old control is told it lost the hover before the new one gains it.
    if (before) before->_set_hover(false);
    if (now) now->_set_hover(true);
    _hovered = now;
}

bool Gui::_pointer_press(int pointer, const InputEvent& e) {
    Control* hit = _find_at(e.position / _content_scale);
    Control* taker = hit ? _deliver(hit, e) : nullptr;
    if (!taker) {
        _focus = nullptr;  // a press anywhere else ends the typing
        return false;
    }
    // The taker may be an ancestor of the control that was hit; it is the one that receives the
    // pointer's motion and release.
    _captured[pointer] = taker;
    _press_at[pointer] = e.position;
    if (taker->_wants_keyboard()) {
        _focus = taker;
    } else if (_focus.get() && _focus.get() != taker) {
        _focus = nullptr;
    }
    return true;
}

bool Gui::_hand_to_scroll(int pointer, Control* c, const InputEvent& e) {
    // A list that already holds the pointer keeps it. This also ends the handover once the capture
    // has moved to the list, as later motions return here.
    if (dynamic_cast<ScrollContainer*>(c)) return false;
    auto at = _press_at.find(pointer);
    if (at == _press_at.end()) return false;
    const Vector2 moved = (e.position - at->second) / _content_scale;
    // At content scale 1.5 the ten units are 15 pixels. A move of 18 pixels down and 6 sideways is
    // 12 by 4 units and hands over, while 18 down and 24 sideways stays with the control.
    if (std::fabs(moved.y) < SCROLL_DRAG_UNITS || std::fabs(moved.y) < std::fabs(moved.x)) return false;
    ScrollContainer* scroll = nullptr;
    // Takes the nearest list that has something to scroll; one whose content fits is passed over
    // in favour of an outer list.
    for (Control* p = c->_parent_control(); p && !scroll; p = p->_parent_control()) {
        auto* s = dynamic_cast<ScrollContainer*>(p);
        if (s && s->can_process() && s->get_max_scroll() > 0.0f) scroll = s;
    }
    if (!scroll) return false;
    // The pressed control lets go without acting (released far away), the list takes the drag.
    InputEvent cancel = e;
    cancel.type = InputType::MouseButton;
    cancel.button = MouseButton::Left;
    cancel.pressed = false;
    cancel.position = Vector2(-1e6f);
    // The pressed control's handler may free the list. True is still returned then, so the caller
    // does not send a motion to a control that was already released.
    const NodeRef<ScrollContainer> keep(scroll);
    _send(c, cancel);
    if (!keep.get()) return true;
    // The list sees a complete gesture: a press at the original point, then a drag whose relative
    // motion covers the whole distance since, so the movement spent reaching the threshold is not
    // lost.
    InputEvent press = cancel;
    press.pressed = true;
    press.position = at->second;
    _send(scroll, press);
    InputEvent drag = e;
    drag.relative = e.position - at->second;
    if (keep.get()) _send(scroll, drag);
    // From here on the pointer's motion and release go to the list.
    _captured[pointer] = keep.get();
    return true;
}

bool Gui::_pointer_release(int pointer, const InputEvent& e) {
    _press_at.erase(pointer);
    auto it = _captured.find(pointer);
    if (it != _captured.end()) {
        Control* c = it->second.get();
        // The entry goes before the release is sent, so a handler calling get_pressed_control()
        // finds this pointer free. The event counts as taken even if the holder has been freed,
        // because its press was taken.
        _captured.erase(it);
        // The release goes to the control that took the press, wherever it happens.
        if (c && c->can_process()) _send(c, e);
        return true;
    }
    // A release whose press no control took belongs to the later stages (a stick finger lifted
    // over a button still ends the stick).
    return false;
}

bool Gui::_pointer_motion(int pointer, const InputEvent& e) {
    auto it = _captured.find(pointer);
    if (it != _captured.end()) {
        Control* c = it->second.get();
        // When the handover succeeds the list has already received this motion, so it is not sent
        // again.
        if (c && c->can_process() && !_hand_to_scroll(pointer, c, e)) _send(c, e);
        return true;
    }
    // Hover only: motions over widgets still reach the later stages (camera look).
    Control* hit = _find_at(e.position / _content_scale);
    if (hit) _deliver(hit, e);
    return false;
}

bool Gui::handle_input(const InputEvent& e) {
    // Lay out once per frame for input (a burst of motion events reuses it), and again when a
    // handler changed a minimum size since.
    const uint64_t frame = get_tree() ? get_tree()->get_frame() : 0;
    // The stored frame starts at the largest value, which makes the first event lay out. The
    // generation is saved after update_layout(), so changes made by the layout itself do not cause
    // another one.
    if (frame != _input_layout_frame || _min_generation != _input_layout_generation) {
        update_layout();
        _input_layout_frame = frame;
        _input_layout_generation = _min_generation;
    }
    // Touches are left out because only the finger with index 0 drives hover, and it does so in
    // its own case below.
    if (is_pointer(e) && e.type != InputType::TouchDrag && e.type != InputType::TouchPress && !e.emulated) {
        _update_hover(e.position);
    }
    switch (e.type) {
        case InputType::Key: {
            Control* f = _focus.get();
            // A key is consumed only if the focused control accepts it, so unused keys reach the
            // later stages. A hidden or paused owner gets nothing but keeps the focus.
            if (!f || !f->can_process() || !f->is_visible_in_tree()) return false;
            _accepted = false;
            const NodeRef<Control> ref(f);
            f->_gui_input(e);
            if (ref.get()) f->gui_input.emit(e);
            return _accepted;
        }
        case InputType::TouchPress: {
            const InputEvent m = as_left_mouse(e);
            if (e.pressed) {
                _touch_down[e.index] = e.position;
                if (e.index == 0) _update_hover(e.position);
                return _pointer_press(e.index, m);
            }
            _touch_down.erase(e.index);
            const bool took = _pointer_release(e.index, m);
            // A lifted finger leaves no pointer over the control, so its hover ends with the
            // touch.
            if (e.index == 0 && _hovered.get()) {
                _hovered.get()->_set_hover(false);
                _hovered = nullptr;
            }
            return took;
        }
        case InputType::TouchDrag: return _pointer_motion(e.index, as_left_mouse(e));
        case InputType::MouseButton: {
            // The mouse the platform made from a touch: the touch itself already went through.
            if (e.emulated) return _captured.count(0) > 0 || _find_at(e.position / _content_scale) != nullptr;
            // Pointer numbers keep captures apart: touches use their index, the left button uses
            // -1, other buttons use -2 minus their value, and swallowed mouse presses use -100
            // minus the touch index, so touch 2 gives -102.
            if (e.button != MouseButton::Left) {
                if (!e.pressed) return _pointer_release(-2 - static_cast<int>(e.button), e);
                return _pointer_press(-2 - static_cast<int>(e.button), e);
            }
            if (e.pressed) {
                for (const auto& [index, at] : _touch_down) {
                    // With a touch at (100,100), a press at (105,105) is about 7.1 pixels away and
                    // is swallowed; one at (106,106) is about 8.5 away and counts as its own
                    // press.
                    if (glm::length(at - e.position) <= SAME_POINT_PX) {
                        _captured.erase(-100 - index);
                        // The entry is made even if the touch has no holder, because the release
                        // below looks only for the key.
                        _captured[-100 - index] = get_pressed_control(index);
                        return true;  // the same physical touch
                    }
                }
                return _pointer_press(-1, e);
            }
            for (auto it = _captured.begin(); it != _captured.end(); ++it) {
                if (it->first <= -100) {
                    // The release of a swallowed pair: swallowed too.
                    _captured.erase(it);
                    return true;
                }
            }
            return _pointer_release(-1, e);
        }
        case InputType::MouseMotion:
            if (e.emulated) return _captured.count(0) > 0;
            return _pointer_motion(-1, e);
        // The wheel has no press to follow, so it goes to whatever is under the pointer and is
        // consumed only if a control takes it.
        case InputType::MouseWheel: {
            Control* hit = _find_at(e.position / _content_scale);
            return hit && _deliver(hit, e);
        }
    }
    return false;
}

}  // namespace engine
