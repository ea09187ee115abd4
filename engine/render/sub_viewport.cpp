/*
 * Keeps a SubViewport listed in the render registry while it is attached, and finds the viewport
 * owning a node's world.
 */
#include "engine/render/sub_viewport.h"

namespace engine {

SubViewport::~SubViewport() { render_registry().viewports.remove(_registry_slot); }

void SubViewport::_on_tree_attach() {
    Node::_on_tree_attach();
    render_registry().viewports.add(this, _registry_slot);
}

void SubViewport::_on_tree_detach() {
    render_registry().viewports.remove(_registry_slot);
    Node::_on_tree_detach();
}

const SubViewport* world_owner_of(const Node* node) {
    // Starts at the parent, so a SubViewport itself counts as part of the world around it.
    for (const Node* p = node ? node->get_parent() : nullptr; p; p = p->get_parent())
        if (const auto* sv = dynamic_cast<const SubViewport*>(p)) return sv;
    return nullptr;
}

}  // namespace engine
