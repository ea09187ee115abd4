#pragma once
// The camp roof and its neighbours. The camp builder dresses the survivor's home roof (the town
// data's `hero` roof, centred on the world origin, 13 m up) at fixed positions whatever the data
// hold: roof hut and plant, water tank, a cold camp fire in a ring of stones, the plank pallet, the
// stash barrel, the lantern on its crates, the stores, the bedding and the painted SOS. The
// neighbour dresser scatters a few loose props on every other near roof within 60 m.
#include <array>
#include <string_view>

#include "engine/core/math_types.h"

namespace engine {
class Node;
class Node3D;
}  // namespace engine

namespace game {

class Main;

namespace camp {
inline constexpr float Y0 = 13.1f;                                 // standing height on the camp roof
inline constexpr engine::Vector3 FIRE{-3.6f, Y0, 3.4f};            // the camp fire's centre
// Where a survivor stands warming at the fire, from its centre: clear of its stones and the props
// round it, and beside the fire rather than behind it from the camp's shots.
inline constexpr engine::Vector3 BY_FIRE{-0.8f, 0.0f, -0.85f};
inline constexpr engine::Vector3 PALLET{-1.2f, Y0, 2.8f};          // the pallet, beside the fire
inline constexpr engine::Vector3 CRATES{-1.2f, Y0, 3.95f};         // the lantern's crate stack
inline constexpr engine::Vector3 SOS_CENTRE{3.47f, Y0, -1.5f};
inline constexpr engine::Vector3 TANK_FOOT{6.6f, Y0, 5.6f};
inline constexpr float NEIGHBOUR_REACH = 60.0f;  // roofs whose centre lies farther out stay bare

// The neighbour roofs' kit, drawn by index; the trash bag and the cardboard box come twice as often.
inline constexpr std::array<std::string_view, 15> NEIGHBOUR_KIT = {
    "plastic_monobloc_chair_01", "planter_box_01", "planter_box_02", "potted_plant_02", "trashbag",
    "trashbag", "barrel_03", "plastic_crate_02", "wooden_crate_01", "small_lpg_tank", "old_tyre",
    "metal_jerrycan", "cardboard_box_01", "cardboard_box_01", "wooden_picnic_table"};
}  // namespace camp

// Builds "HeroRoof" under the main node and registers its interactables in this order: the fire
// pit, the pallet, the stash barrel, the two jerrycans and the lower cardboard box. Sets
// `fire_light`, `camp_pit`, `stash_node`, `lantern_light` and the tags `sos_pos` and `paint_can_pos`.
void _dress_hero_roof(Main& m);
// Paints the SOS centred on `c` under `root` and lays the paint can and the brush beside it.
void _paint_sos(Main& m, engine::Node3D* root, const engine::Vector3& c);
// Dresses the near roofs round the camp (generator seed 404); returns how many props it placed.
int _dress_neighbour_roofs(Main& m);

}  // namespace game
