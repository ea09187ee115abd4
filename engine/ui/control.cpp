/*
 * Implements placement, theme lookup and drawing for UI controls. Anchors (fractions of the
 * parent's size) plus pixel offsets give a rect, which _set_rect_internal() raises to the minimum
 * size and stores; setters that take a rect work backwards and rewrite the offsets. Minimum sizes
 * are cached, and a change clears the cache up the chain of parent controls. Theme items are
 * searched from the control's overrides through the themes of its ancestors to the default theme.
 * Draw calls record into the control's own canvas list, which _redraw_now() clears and refills.
 */
#include "engine/ui/control.h"

#include <cmath>

#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/gui.h"

namespace engine {

namespace {

// Edge positions as fractions of the parent's size. Equal l and r (or t and b) tie both edges to
// one point, so that axis keeps its size; different values stretch it with the parent.
struct PresetAnchors {
    float l, t, r, b;
};

PresetAnchors preset_anchors(LayoutPreset p) {
    switch (p) {
        case LayoutPreset::TopLeft: return {0, 0, 0, 0};
        case LayoutPreset::TopRight: return {1, 0, 1, 0};
        case LayoutPreset::BottomLeft: return {0, 1, 0, 1};
        case LayoutPreset::BottomRight: return {1, 1, 1, 1};
        case LayoutPreset::CenterLeft: return {0, 0.5f, 0, 0.5f};
        case LayoutPreset::CenterTop: return {0.5f, 0, 0.5f, 0};
        case LayoutPreset::CenterRight: return {1, 0.5f, 1, 0.5f};
        case LayoutPreset::CenterBottom: return {0.5f, 1, 0.5f, 1};
        case LayoutPreset::Center: return {0.5f, 0.5f, 0.5f, 0.5f};
        case LayoutPreset::LeftWide: return {0, 0, 0, 1};
        case LayoutPreset::TopWide: return {0, 0, 1, 0};
        case LayoutPreset::RightWide: return {1, 0, 1, 1};
        case LayoutPreset::BottomWide: return {0, 1, 1, 1};
        case LayoutPreset::VCenterWide: return {0, 0.5f, 1, 0.5f};
        case LayoutPreset::HCenterWide: return {0.5f, 0, 0.5f, 1};
        case LayoutPreset::FullRect: return {0, 0, 1, 1};
    }
    return {0, 0, 0, 0};
}

// Where a preset puts a box of `size` inside `parent` (with `m` px of margin), per axis:
// 0 begin, 0.5 centre, 1 end, or -1 when the preset stretches that axis.
void preset_place(LayoutPreset p, Vector2 size, Vector2 parent, float m, Rect2& out) {
    const PresetAnchors a = preset_anchors(p);
    // With a parent of 800 and a margin of 10, a stretched axis gets position 10 and length 780,
    // and a box of 101 at the end gets 689. Centred, the box goes to 349.5 rounded to 350, and the
    // margin is not used.
    auto axis = [&](float lo, float hi, float sz, float par, float& pos, float& len) {
        if (lo != hi) {
            pos = lo * par + m;
            len = hi * par - m - pos;
        } else if (lo == 0.0f) {
            pos = m;
            len = sz;
        } else if (lo == 1.0f) {
            pos = par - m - sz;
            len = sz;
        } else {
            pos = std::round((par - sz) * 0.5f);
            len = sz;
        }
    };
    axis(a.l, a.r, size.x, parent.x, out.position.x, out.size.x);
    axis(a.t, a.b, size.y, parent.y, out.position.y, out.size.y);
}

}  // namespace

Control::Control() { set_name("Control"); }
Control::~Control() = default;

// Caches the cast so that walks up the chain need none per step. It is null when the direct parent
// is not a Control, which makes this the top control of its chain.
void Control::_on_parent_changed() { _parent_ctl = dynamic_cast<Control*>(get_parent()); }

Gui* Control::get_gui() const { return get_tree() ? get_tree()->get_service<Gui>() : nullptr; }

// A top control is laid out against the viewport. Outside a tree there is no Gui, so a default
// size lets anchors and offsets still be computed.
Vector2 Control::_parent_size() const {
    if (const Control* p = _parent_control()) return p->get_size();
    if (const Gui* g = get_gui()) return g->get_viewport_size();
    return Gui::default_viewport_size();
}

// The new child may change what its ancestors need, so the cached minimums up the chain are
// dropped.
void Control::_on_tree_attach() {
    update_minimum_size();
    queue_redraw();
}

// The parent's minimum may have counted this control; the control's own minimum does not change by
// leaving.
void Control::_on_tree_detach() {
    if (Control* p = _parent_control()) p->update_minimum_size();
}

// ---- Placement ----

void Control::set_anchor(Side side, float value, bool keep_offset) {
    // Sides are numbered left, top, right, bottom, so even indices are horizontal and measure
    // against the width.
    const int i = static_cast<int>(side);
    const Vector2 ps = _parent_size();
    const float par = (i % 2 == 0) ? ps.x : ps.y;
    if (!keep_offset) {
        // Keep the edge where it is: move the offset by what the anchor moves.
        offset[i] += (anchor[i] - value) * par;
    }
    anchor[i] = value;
}

void Control::set_anchors_preset(LayoutPreset preset, bool keep_offsets) {
    const PresetAnchors a = preset_anchors(preset);
    set_anchor(Side::Left, a.l, keep_offsets);
    set_anchor(Side::Top, a.t, keep_offsets);
    set_anchor(Side::Right, a.r, keep_offsets);
    set_anchor(Side::Bottom, a.b, keep_offsets);
}

// Offsets are measured from the preset's anchors, not from anchor[], so the box lands as intended
// only when anchor[] already holds the same preset. BottomRight with a 100x50 box, margin 10 and
// an 800x600 parent puts the box at (690, 540) and gives offsets -110, -60, -10, -10.
void Control::set_offsets_preset(LayoutPreset preset, float margin) {
    const PresetAnchors a = preset_anchors(preset);
    const Vector2 ps = _parent_size();
    // The current size is kept if it is above the minimum; stretched axes ignore it.
    Vector2 size = glm::max(_rect.size, get_combined_minimum_size());
    Rect2 r;
    preset_place(preset, size, ps, margin, r);
    offset[0] = r.position.x - a.l * ps.x;
    offset[1] = r.position.y - a.t * ps.y;
    offset[2] = r.end().x - a.r * ps.x;
    offset[3] = r.end().y - a.b * ps.y;
    _layout_from_anchors(ps);
}

void Control::set_anchors_and_offsets_preset(LayoutPreset preset, float margin) {
    const PresetAnchors a = preset_anchors(preset);
    // The anchors are set directly, without adjusting offsets, because the call below overwrites
    // all four offsets. It must come last, as it lays out from these anchors.
    anchor[0] = a.l;
    anchor[1] = a.t;
    anchor[2] = a.r;
    anchor[3] = a.b;
    set_offsets_preset(preset, margin);
}

// The inverse of _layout_from_anchors(): the anchors stay and the offsets are rewritten, so a
// later layout against the same parent size gives this rect again.
void Control::_offsets_from_rect(const Rect2& r) {
    const Vector2 ps = _parent_size();
    offset[0] = r.position.x - anchor[0] * ps.x;
    offset[1] = r.position.y - anchor[1] * ps.y;
    offset[2] = r.end().x - anchor[2] * ps.x;
    offset[3] = r.end().y - anchor[3] * ps.y;
}

// Final step of the placement paths here, so a stored size is not below the minimum. _rect is
// written before _resized() and the signal, so handlers read the new size. A pure move notifies
// nobody and keeps the recorded drawing.
void Control::_set_rect_internal(const Rect2& r_in) {
    Rect2 r = r_in;
    r.size = glm::max(r.size, get_combined_minimum_size());
    const bool size_changed = r.size != _rect.size;
    _rect = r;
    if (size_changed) {
        queue_redraw();
        _resized();
        resized.emit();
    }
}

void Control::set_position(Vector2 p) {
    Rect2 r = _rect;
    r.position = p;
    _offsets_from_rect(r);
    _set_rect_internal(r);
}

void Control::set_size(Vector2 s) {
    Rect2 r = _rect;
    // Raised before the offsets are computed, so that they describe the rect that is really
    // stored.
    r.size = glm::max(s, get_combined_minimum_size());
    _offsets_from_rect(r);
    _set_rect_internal(r);
}

void Control::set_rect(const Rect2& r) {
    _offsets_from_rect(r);
    _set_rect_internal(r);
}

void Control::center_at_minimum() {
    const Vector2 ps = _parent_size();
    const Vector2 s = get_combined_minimum_size();
    // Rounding the position keeps the control on whole pixels when the free space is odd.
    set_rect({glm::round((ps - s) * 0.5f), s});
}

void Control::_layout_from_anchors(Vector2 ps) {
    Vector2 a(anchor[0] * ps.x + offset[0], anchor[1] * ps.y + offset[1]);
    Vector2 b(anchor[2] * ps.x + offset[2], anchor[3] * ps.y + offset[3]);
    // Room the minimum size needs beyond the anchored rect goes where the grow direction says.
    const Vector2 extra = glm::max(get_combined_minimum_size() - (b - a), Vector2(0.0f));
    // A 40 px span that needs 75 lacks 35: Both moves the start back 17 and the end forward 18,
    // with the odd pixel at the end. Begin moves just the start, and the remaining case just the
    // end.
    auto grow = [](GrowDirection g, float more, float& lo, float& hi) {
        if (more <= 0.0f) return;
        if (g == GrowDirection::Begin) {
            lo -= more;
        } else if (g == GrowDirection::Both) {
            const float half = std::floor(more * 0.5f);
            lo -= half;
            hi += more - half;
        } else {
            hi += more;
        }
    };
    grow(grow_horizontal, extra.x, a.x, b.x);
    grow(grow_vertical, extra.y, a.y, b.y);
    _set_rect_internal({a, b - a});
}

Vector2 Control::get_combined_minimum_size() const {
    // Text measurements can change without this control being touched, so a cached value also
    // expires when text_generation() moves on. The custom size acts as a floor under the computed
    // one, per axis.
    if (!_min_cached || _min_generation != text_generation()) {
        _min_cache = glm::max(custom_minimum_size, _get_minimum_size());
        _min_custom = custom_minimum_size;
        _min_cached = true;
        _min_generation = text_generation();
    }
    return _min_cache;
}

void Control::update_minimum_size() {
    // A parent's minimum may be built from this one, so ancestors are cleared too; stopping
    // earlier would leave a container with a stale sum. The signal comes from this control alone.
    for (Control* c = this; c; c = c->_parent_control()) {
        c->_min_cached = false;
    }
    Gui::_note_min_size_change();
    minimum_size_changed.emit();
}

Transform2D Control::get_transform() const {
    // Translate to the position, then scale about the pivot.
    Transform2D t = Transform2D::translation(_rect.position + pivot_offset) * Transform2D::scaling(scale) *
                    Transform2D::translation(-pivot_offset);
    return t;
}

Transform2D Control::get_global_transform() const {
    Transform2D t = get_transform();
    const Control* top = this;
    // Parents are applied on the left, so a point passes through the innermost transform first.
    for (const Control* c = _parent_ctl; c; c = c->_parent_ctl) {
        t = c->get_transform() * t;
        top = c;
    }
    // Above the top control: the nearest canvas layer's transform, if any.
    for (const Node* n = top->get_parent(); n; n = n->get_parent()) {
        // The nearest layer ends the walk; nodes further up add nothing to the transform.
        if (const auto* l = dynamic_cast<const CanvasLayer*>(n)) return l->get_transform() * t;
    }
    return t;
}

Rect2 Control::get_global_rect() const {
    // Two opposite corners are enough, as the transforms combined here are made of translations
    // and scalings without rotation. Sorting them keeps the size positive when a negative scale
    // mirrors the control.
    const Transform2D t = get_global_transform();
    const Vector2 a = t.xform({0, 0});
    const Vector2 b = t.xform(_rect.size);
    const Vector2 lo = glm::min(a, b);
    return {lo, glm::max(a, b) - lo};
}

// ---- Look ----

void Control::set_visible(bool v) {
    // Setting the same value again emits no signal and causes no layout work.
    if (v == _visible) return;
    _visible = v;
    // A container leaves hidden children out of its layout, so its minimum can change with this
    // flag.
    if (Control* p = _parent_control()) p->update_minimum_size();
    queue_redraw();
    visibility_changed.emit();
}

// A hidden control on the way up hides this one, and other nodes are passed over. The nearest
// canvas layer decides the rest: whatever lies above it is not looked at.
bool Control::is_visible_in_tree() const {
    if (!is_inside_tree()) return false;
    for (const Node* n = this; n; n = n->get_parent()) {
        if (const auto* c = dynamic_cast<const Control*>(n)) {
            if (!c->_visible) return false;
        } else if (const auto* l = dynamic_cast<const CanvasLayer*>(n)) {
            return l->visible;
        }
    }
    return true;
}

void Control::_set_hover(bool h) {
    // Enter and exit signals fire on changes only, so repeated calls with the same state are
    // harmless.
    if (h == _hover) return;
    _hover = h;
    queue_redraw();
    if (h) {
        mouse_entered.emit();
    } else {
        mouse_exited.emit();
    }
}

void Control::accept_event() {
    if (Gui* g = get_gui()) g->_accept();
}

// ---- Theme ----

namespace {

template <class Pick>
auto theme_lookup(const Control& c, std::string_view type, Pick&& pick) -> decltype(pick(std::declval<const ThemeItems&>())) {
    // The control's own overrides come first and are not keyed by type. An empty result from pick
    // means not found, so a theme that has the type but lacks the item does not stop the search,
    // and neither does a stored null pointer.
    if (auto v = pick(c.get_theme_overrides())) return v;
    // Starts at the control itself, so its own theme beats those of its ancestors. The type
    // searched for stays that of the original control.
    for (const Control* ctl = &c; ctl; ctl = ctl->_parent_control()) {
        if (!ctl->theme) continue;
        if (const ThemeItems* items = ctl->theme->find_type(type)) {
            if (auto v = pick(*items)) return v;
        }
    }
    if (const ThemeItems* items = Theme::get_default().find_type(type)) return pick(*items);
    return {};
}

}  // namespace

Color Control::get_theme_color(std::string_view name) const {
    auto v = theme_lookup(*this, get_theme_type(), [&](const ThemeItems& t) -> std::optional<Color> {
        auto it = t.colors.find(name);
        return it == t.colors.end() ? std::nullopt : std::optional<Color>(it->second);
    });
    // White is the fallback for a name found nowhere; constants fall back to 0.
    return v.value_or(Color(1, 1, 1, 1));
}

int Control::get_theme_constant(std::string_view name) const {
    auto v = theme_lookup(*this, get_theme_type(), [&](const ThemeItems& t) -> std::optional<int> {
        auto it = t.constants.find(name);
        return it == t.constants.end() ? std::nullopt : std::optional<int>(it->second);
    });
    return v.value_or(0);
}

std::shared_ptr<Font> Control::get_theme_font(std::string_view name) const {
    auto v = theme_lookup(*this, get_theme_type(), [&](const ThemeItems& t) -> std::shared_ptr<Font> {
        auto it = t.fonts.find(name);
        return it == t.fonts.end() ? nullptr : it->second;
    });
    // The named font is looked for everywhere first, the default theme included. Only then does
    // the nearest theme with a default_font supply one, so a named entry far up beats a default
    // close by.
    if (v) return v;
    for (const Control* ctl = this; ctl; ctl = ctl->_parent_control()) {
        if (ctl->theme && ctl->theme->default_font) return ctl->theme->default_font;
    }
    return Theme::get_default_font();
}

int Control::get_theme_font_size(std::string_view name) const {
    auto v = theme_lookup(*this, get_theme_type(), [&](const ThemeItems& t) -> std::optional<int> {
        auto it = t.font_sizes.find(name);
        return it == t.font_sizes.end() ? std::nullopt : std::optional<int>(it->second);
    });
    // A size of 0 or less counts as unset. Such an override still ends the lookup for the name, so
    // the result comes from the nearest positive default_font_size, not from a named size in a
    // theme.
    if (v && *v > 0) return *v;
    for (const Control* ctl = this; ctl; ctl = ctl->_parent_control()) {
        if (ctl->theme && ctl->theme->default_font_size > 0) return ctl->theme->default_font_size;
    }
    return Theme::get_default().default_font_size;
}

// Null when no theme defines the box, so callers test the result before using it.
std::shared_ptr<StyleBox> Control::get_theme_stylebox(std::string_view name) const {
    return theme_lookup(*this, get_theme_type(), [&](const ThemeItems& t) -> std::shared_ptr<StyleBox> {
        auto it = t.styles.find(name);
        return it == t.styles.end() ? nullptr : it->second;
    });
}

bool Control::has_theme_item(ThemeItem kind, std::string_view name) const {
    // Searches in the same order as theme_lookup(), so it must change along with it.
    if (_overrides.has(kind, name)) return true;
    for (const Control* ctl = this; ctl; ctl = ctl->_parent_control()) {
        if (!ctl->theme) continue;
        if (const ThemeItems* items = ctl->theme->find_type(get_theme_type()); items && items->has(kind, name)) return true;
    }
    const ThemeItems* items = Theme::get_default().find_type(get_theme_type());
    return items && items->has(kind, name);
}

void Control::add_theme_color_override(std::string_view name, Color c) {
    // A colour cannot change the size, so a redraw is enough here; the other override setters also
    // drop the cached minimum size.
    _overrides.colors[std::string(name)] = c;
    queue_redraw();
}
void Control::add_theme_constant_override(std::string_view name, int v) {
    _overrides.constants[std::string(name)] = v;
    update_minimum_size();
    queue_redraw();
}
void Control::add_theme_font_override(std::string_view name, std::shared_ptr<Font> f) {
    _overrides.fonts[std::string(name)] = std::move(f);
    update_minimum_size();
    queue_redraw();
}
void Control::add_theme_font_size_override(std::string_view name, int v) {
    _overrides.font_sizes[std::string(name)] = v;
    update_minimum_size();
    queue_redraw();
}
void Control::add_theme_stylebox_override(std::string_view name, std::shared_ptr<StyleBox> s) {
    _overrides.styles[std::string(name)] = std::move(s);
    update_minimum_size();
    queue_redraw();
}
void Control::remove_theme_override(ThemeItem kind, std::string_view name) {
    _overrides.remove(kind, name);
    update_minimum_size();
    queue_redraw();
}

// Reads just this control's overrides, without the themes; 0 means there is none.
int Control::get_theme_font_size_override(std::string_view name) const {
    auto it = _overrides.font_sizes.find(name);
    return it == _overrides.font_sizes.end() ? 0 : it->second;
}

// ---- Drawing ----

template <class F>
void Control::_draw_with_transform(F&& fn) {
    // With an identity transform, shapes go straight into the canvas. Otherwise they are built in
    // the scratch list and appended through the transform. The scratch list's device_xform
    // includes _draw_xform, so shapes are built knowing the scale they will end up at.
    if (_draw_xform == Transform2D()) {
        fn(_canvas);
        return;
    }
    _scratch.clear();
    _scratch.device_xform = _canvas.device_xform * _draw_xform;
    fn(_scratch);
    _canvas.append(_scratch, _draw_xform, Color(1, 1, 1, 1), nullptr);
}

void Control::draw_rect(const Rect2& r, const Color& c, bool filled, float width) {
    _draw_with_transform([&](CanvasDrawList& l) {
        if (filled) {
            l.add_rect(r, c);
        } else {
            l.add_rect_outline(r, c, width);
        }
    });
}

void Control::draw_circle(Vector2 center, float radius, const Color& c, bool aa) {
    _draw_with_transform([&](CanvasDrawList& l) { l.add_circle(center, radius, c, aa); });
}

void Control::draw_arc(Vector2 center, float radius, float a0, float a1, int segments, const Color& c, float width,
                       bool aa) {
    _draw_with_transform([&](CanvasDrawList& l) { l.add_arc(center, radius, a0, a1, segments, c, width, aa); });
}

void Control::draw_line(Vector2 a, Vector2 b, const Color& c, float width, bool aa) {
    _draw_with_transform([&](CanvasDrawList& l) { l.add_line(a, b, c, width, aa); });
}

void Control::draw_polyline(std::span<const Vector2> pts, const Color& c, float width, bool aa) {
    _draw_with_transform([&](CanvasDrawList& l) { l.add_polyline(pts, c, width, aa, false); });
}

void Control::draw_colored_polygon(std::span<const Vector2> pts, const Color& c, bool aa) {
    _draw_with_transform([&](CanvasDrawList& l) { l.add_polygon(pts, c, aa); });
}

void Control::draw_texture_rect(const Texture* tex, const Rect2& r, const Color& m) {
    // The source rect (0, 0, 1, 1) covers the whole texture in uv units.
    _draw_with_transform([&](CanvasDrawList& l) { l.add_texture_rect(tex, r, Rect2(0, 0, 1, 1), m); });
}

void Control::draw_string(const Font& font, Vector2 baseline, std::string_view text, int size, const Color& c,
                          HAlign align, float width) {
    _draw_with_transform([&](CanvasDrawList& l) { l.add_string(font, baseline, text, size, c, align, width); });
}

// Returns the number of lines drawn. A negative max_lines sets no limit and 0 draws nothing.
// top_left is the top of the text while draw_string() takes a baseline, so the ascent is added:
// with ascent 12 and step 20, the third line sits 52 px below the top.
int Control::draw_multiline_string(const Font& font, Vector2 top_left, std::string_view text, int size, float width,
                                   const Color& c, HAlign align, int max_lines, float line_spacing) {
    const std::vector<TextLine> lines = wrap_text(font, text, size, width);
    const float asc = font.get_ascent(size);
    const float step = font.get_height(size) + line_spacing;
    int drawn = 0;
    for (const TextLine& ln : lines) {
        if (max_lines >= 0 && drawn >= max_lines) break;
        draw_string(font, {top_left.x, top_left.y + asc + step * static_cast<float>(drawn)},
                    text.substr(ln.start, ln.end - ln.start), size, c, align, width);
        ++drawn;
    }
    return drawn;
}

void Control::_redraw_now(const Transform2D& device) {
    // The old commands must go first, as drawing appends. _draw() runs before the draw signal, so
    // what handlers add lies on top, and a transform left set by _draw() still applies to them.
    _canvas.clear();
    _canvas.device_xform = device;
    _drawn_device_scale = glm::length(device.y);
    _draw_xform = Transform2D();
    _draw();
    draw.emit();
    _draw_xform = Transform2D();
    // Cleared after drawing, so a flag raised while drawing does not lead to another pass. The
    // text generation is stored with it to mark which text state this drawing belongs to.
    _redraw = false;
    _drawn_generation = text_generation();
}

}  // namespace engine
