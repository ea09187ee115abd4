#pragma once
// The viewport a screen fits itself into: the Gui's, or the default size outside a tree.
#include "engine/scene/scene_tree.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"

namespace game {

inline engine::Vector2 ui_viewport(const engine::Node& n) {
    const engine::Gui* gui = n.get_tree() ? n.get_tree()->get_service<engine::Gui>() : nullptr;
    return gui ? gui->get_viewport_size() : engine::Gui::default_viewport_size();
}

}  // namespace game
