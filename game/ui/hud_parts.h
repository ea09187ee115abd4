#pragma once
// The small layout helpers the HUD's pieces (hud*.cpp) share: anchoring a control, filling its
// parent, fading it, and stepping a value toward a target.
#include <algorithm>

#include "engine/core/math_types.h"
#include "engine/ui/control.h"

namespace game::hud_parts {

using engine::Color;
using engine::Vector2;

// Anchors a control to a point of its parent (fractions ax, ay) with its top-left at (x, y) from
// there and the given size.
template <class T>
T* place(T* c, float ax, float ay, float x, float y, float w, float h) {
    c->anchor[0] = c->anchor[2] = ax;
    c->anchor[1] = c->anchor[3] = ay;
    c->offset[0] = x;
    c->offset[1] = y;
    c->offset[2] = x + w;
    c->offset[3] = y + h;
    return c;
}

template <class T>
T* full(T* c) {
    c->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    c->mouse_filter = engine::MouseFilter::Ignore;
    return c;
}

inline void set_alpha(engine::Control* c, double a) {
    if (c) c->modulate.a = static_cast<float>(std::clamp(a, 0.0, 1.0));
}

inline float approach(float v, float target, float step) {
    return v < target ? std::min(target, v + step) : std::max(target, v - step);
}

}  // namespace game::hud_parts
