#pragma once
// How the panels place themselves: the viewport a screen fits itself into (the Gui's, or the
// default size outside a tree), centring on a holder, closing it.
#include "engine/scene/scene_tree.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"

namespace game {

inline engine::Vector2 ui_viewport(const engine::Node& n) {
    const engine::Gui* gui = n.get_tree() ? n.get_tree()->get_service<engine::Gui>() : nullptr;
    return gui ? gui->get_viewport_size() : engine::Gui::default_viewport_size();
}

// Sizes a panel that is centred on its centre-anchored holder: `size` also as its minimum, the
// pivot at its centre, the top left at minus half the size, scaled by `k` on both axes.
inline void place_centred(engine::Control& c, engine::Vector2 size, float k) {
    c.custom_minimum_size = size;
    c.set_size(size);
    c.pivot_offset = size * 0.5f;
    c.set_position(-size * 0.5f);
    c.scale = {k, k};
    c.queue_redraw();
}

// A panel's own close button hides the holder it sits in.
inline void hide_holder(engine::Control& c) {
    if (auto* p = dynamic_cast<engine::Control*>(c.get_parent())) p->hide();
}

}  // namespace game
