#pragma once
// HSlider: a horizontal value slider. The value is kept in [min_value, max_value] and snapped to
// `step`. Pressing sets the value at the pointer and drags it; `value_changed` fires on every change
// made by the user or by set_value(); set_value_no_signal() changes it silently. `drag_ended` fires
// on release with whether the value changed during the drag.
// Theme: styles "slider" (the track), "grabber_area" (the filled part), "grabber_area_highlight"
// (filled part while hovered or dragged); colour "grabber_color"; constant "grabber_radius".
#include "engine/ui/control.h"

namespace engine {

class HSlider : public Control {
public:
    HSlider() { set_name("HSlider"); }
    const char* get_class() const override { return "HSlider"; }

    Signal<double> value_changed;
    Signal<bool> drag_ended;

    double min_value = 0.0;
    double max_value = 1.0;
    double step = 0.05;
    bool editable = true;

    void set_value(double v);
    void set_value_no_signal(double v);
    double get_value() const { return _value; }
    // The value a pointer at local x would set.
    double value_at(float x) const;
    bool is_dragging() const { return _dragging; }

    Vector2 _get_minimum_size() const override;
    void _draw() override;
    void _gui_input(const InputEvent& e) override;

private:
    double _value = 0.0;
    double _drag_start = 0.0;
    bool _dragging = false;
    double _snapped(double v) const;
};

}  // namespace engine
