/*
 * Tags a node and lists it as an interactable, keeping a uid it already has; null is ignored.
 */
#include "game/scavenge/registry.h"

#include "engine/scene/node_3d.h"
#include "game/frame/main_node.h"

namespace game {

void _register(Main& m, engine::Node3D* node, const std::string& kind, const engine::Dictionary& data) {
    if (!node) return;
    if (!node->has_meta("uid")) node->set_meta("uid", int64_t(m._next_uid++));
    node->set_meta("kind", kind);
    // Written last, so a data key named "kind" or "uid" replaces the tag set above.
    for (const auto& [key, value] : data) node->set_meta(key.as_string(""), value);
    m.interactables.emplace_back(node);
}

}  // namespace game
