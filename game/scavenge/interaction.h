#pragma once
// The choice of what the action button offers: the nearest interactable within reach that has
// something to offer the survivor in its present state. The main node keeps every registered node
// in `interactables` (registry.h); an 8 m grid, rebuilt at most once a second unless the list
// changes length, keeps each choice to the nodes of the nine cells around the survivor.
//
// Kinds that belong to other parts of the game (the looter, the helicopter rope, the generator,
// traps, landmarks, stranded survivors, the cat) say what they offer and do through hooks those
// parts register by kind; a kind with none offers nothing.
#include <functional>
#include <string>

#include "game/survivor/player_records.h"

namespace engine {
class Node3D;
}  // namespace engine

namespace game {

class Main;
class Player;

struct KindHooks {
    // The label the node offers (the state rule of its kind has already passed); "" for none.
    std::function<std::string(Main&, engine::Node3D&, const Player&)> offer;
    // Carries the label out on the node; returns the toast text ("" for none).
    std::function<std::string(Main&, engine::Node3D&, const std::string& label)> act;
};
void register_kind_hooks(const std::string& kind, KindHooks hooks);
const KindHooks* kind_hooks(const std::string& kind);
void clear_kind_hooks();

// The best interaction for the survivor now; empty when nothing is on offer or the survivor is dead.
InteractionChoice best_interaction(Main& m, const Player& player);
// The label `node` offers the survivor in its present state; "" for none.
std::string _action_for(Main& m, engine::Node3D& node, const Player& player);
// Rebuilds the grid now from the nodes that are valid and inside the tree.
void _rebuild_igrid(Main& m);

}  // namespace game
