/*
 * Maps between a value and a grabber position along a horizontal track. Presses and drags pass
 * through value_at() to set_value(), which stores the result of _snapped() and emits value_changed
 * only on a real difference. _draw() applies the reverse mapping, so both must use the same
 * grabber radius.
 */
#include "engine/ui/h_slider.h"

#include <algorithm>
#include <cmath>

namespace engine {

double HSlider::_snapped(double v) const {
    // NaN would pass through the rounding and the clamp, so it is replaced first.
    if (!std::isfinite(v)) v = min_value;
    // Steps count from min_value, and the clamp comes last. With range 1 to 8 and step 4, 7.5
    // rounds to 9 and is clamped to 8.
    if (step > 0.0) v = min_value + std::round((v - min_value) / step) * step;
    return std::clamp(v, std::min(min_value, max_value), std::max(min_value, max_value));
}

void HSlider::set_value_no_signal(double v) {
    _value = _snapped(v);
    queue_redraw();
}

void HSlider::set_value(double v) {
    const double before = _value;
    set_value_no_signal(v);
    if (_value != before) value_changed.emit(_value);
}

double HSlider::value_at(float x) const {
    const float r = static_cast<float>(get_theme_constant("grabber_radius"));
    // The grabber's centre travels the width less one radius per side; the minimum of 1 avoids
    // dividing by zero. With radius 10 and width 220, x 60 gives 0.25.
    const float w = std::max(get_size().x - 2.0f * r, 1.0f);
    const double t = std::clamp(static_cast<double>((x - r) / w), 0.0, 1.0);
    return min_value + t * (max_value - min_value);
}

Vector2 HSlider::_get_minimum_size() const {
    const float r = static_cast<float>(get_theme_constant("grabber_radius"));
    Vector2 m(2.0f * r, 2.0f * r);
    if (auto s = get_theme_stylebox("slider")) m.y = std::max(m.y, s->get_minimum_size().y);
    return m;
}

void HSlider::_draw() {
    const Vector2 s = get_size();
    const float r = static_cast<float>(get_theme_constant("grabber_radius"));
    const double span = max_value - min_value;
    const float t = span != 0.0 ? static_cast<float>((_value - min_value) / span) : 0.0f;
    const float gx = r + t * std::max(s.x - 2.0f * r, 0.0f);
    auto track = get_theme_stylebox("slider");
    const float th = track ? std::max(track->get_minimum_size().y, 4.0f) : 4.0f;
    const Rect2 tr(0.0f, std::floor((s.y - th) * 0.5f), s.x, th);
    if (track) draw_style_box(*track, tr);
    auto fill = get_theme_stylebox(_dragging || is_hovered() ? "grabber_area_highlight" : "grabber_area");
    if (fill) draw_style_box(*fill, Rect2(tr.position, {gx, tr.size.y}));
    draw_circle({gx, s.y * 0.5f}, r, get_theme_color("grabber_color"));
}

void HSlider::_gui_input(const InputEvent& e) {
    if (!editable) return;
    if (e.type == InputType::MouseButton && e.button == MouseButton::Left) {
        accept_event();
        if (e.pressed) {
            _dragging = true;
            // Saved before the jump to the pointer, so a plain click that moves the value makes
            // drag_ended report a change.
            _drag_start = _value;
            set_value(value_at(e.position.x));
        } else if (_dragging) {
            _dragging = false;
            queue_redraw();
            drag_ended.emit(_value != _drag_start);
        }
    } else if (e.type == InputType::MouseMotion && _dragging) {
        accept_event();
        set_value(value_at(e.position.x));
    }
}

}  // namespace engine
