#pragma once
// The global services (GameAudio, Haptics, Telemetry, Ads, PlayGames) are tree services: one of
// each per process, started before the loading screen and kept across scene reloads. Any node in
// the tree reaches one by its class.
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

namespace game {

// The service of class T in `node`'s tree; null when the node is outside a tree or the service
// was never started.
template <class T>
T* service(const engine::Node* node) {
    if (!node || !node->get_tree()) return nullptr;
    return node->get_tree()->template get_service<T>();
}

}  // namespace game
