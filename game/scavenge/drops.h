#pragma once
// Drops and the camp stash. A dropped bag slot becomes an ordinary pickup: on the ground below the
// survivor, or bobbing on the water when dropped while in it. The stash is the camp barrel's ten
// slots; the stash panel moves whole slots between bag and stash, and the looter takes from it
// everything but the escape-plan parts.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/rng.h"

namespace engine {
class Node3D;
}  // namespace engine

namespace game {

class Main;

inline constexpr int DROP_FLOOR = 9;          // the loot floor that marks drops
inline constexpr float DROP_VISIBLE = 120.0f; // m: a dropped item stays visible this far
inline constexpr float LOOT_VISIBLE = 32.0f;  // m: any other pickup

// A pickup of `count` `item` at `pos`, registered as loot (reach 1.45 m, aim 0.2 m) and listed in
// `loot`; `bld` is the building type it was found in ("" for none). Its model (the item's prop, or a
// small model of it) is turned by a yaw from `rng` (the main node's `scav_rng` when null), with a
// warm glint over it once the dive buildings have made the glint material.
engine::Node3D* _spawn_loot_node(Main& m, const std::string& item, int count, const engine::Vector3& pos, int floor,
                                 const std::string& bld = {}, engine::Rng* rng = nullptr);

// Drops bag slot `i` whole; "Dropped %s", or "" for an index outside the bag.
std::string drop_from_bag(Main& m, int i);
// The looter's bag, on the ground below `point`.
engine::Node3D* drop_pile(Main& m, const std::string& item, int count, const engine::Vector3& point);
void _update_floating_drops(Main& m);

bool stash_put(Main& m, int bag_index);
bool stash_get(Main& m, int stash_index);
bool stash_has_loot(const Main& m);
std::vector<std::pair<std::string, int>> stash_take_random(Main& m, int k);
bool is_unstealable(const std::string& item);

}  // namespace game
