#pragma once
// Which model each item icon shows. An item with a world model (`prop` in the item table) shows
// that prop; the rain collector shows the barrel it is built from; every other id is composed from
// the engine's primitives in plain materials, after the small pickup models the game builds for
// items without a prop (shafts, sticks, the escape-plan parts) and, for the rest, a small model of
// the thing itself.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node_3d.h"

namespace iconbake {

// Every item id, then every recipe id not already listed, in table order, without the trap_*
// recipes (the game writes their pictures itself).
std::vector<std::string> icon_ids();

// The model file an id loads ("assets/props/<name>.glb" for a bare prop name, a full path as
// given), or "" when its model is composed from primitives.
std::string model_path(std::string_view id);

// The model of an id: the loaded prop, or primitives; null when its prop did not load.
std::unique_ptr<engine::Node3D> build_icon_model(std::string_view id);

// The composed model of an id (any id: an unknown one gets the grey pickup lozenge).
std::unique_ptr<engine::Node3D> compose_model(std::string_view id);

}  // namespace iconbake
