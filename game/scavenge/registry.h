#pragma once
// The interactable registry: every object in the town that the survivor can search, grab, light or
// use is a node tagged with its `kind`, a `uid` that the run save finds it by, and one tag per data
// key, listed in the main node's `interactables`.
#include <string>

#include "engine/core/variant.h"

namespace engine {
class Node3D;
}  // namespace engine

namespace game {

class Main;

// Registers `node` as an interactable of `kind`: gives it the next uid when it has none (counting
// from 1, never reused in a launch), sets `kind` and every data key as tags (overwriting) and appends
// it to `interactables`. The search reads `range` (reach, 1.6 m when absent) and `hy` (height of the
// interaction point above the origin, 0.3 m when absent).
void _register(Main& m, engine::Node3D* node, const std::string& kind, const engine::Dictionary& data = {});

}  // namespace game
