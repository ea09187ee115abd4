#pragma once
// Plank bridges between roofs: the spot in front of a survivor by a roof edge facing a neighbouring
// roof across a gap of at most 4 m, the walkway's path (a ramp up from each roof, a level landing,
// the span and the far landing), the translucent preview of bridge mode and the built bridge with
// its planks, rope rails, cross-beams and a collider a walking survivor can cross.
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/variant.h"
#include "game/city/town_data.h"
#include "game/survivor/player_records.h"

namespace engine {
class Material;
class Node;
class Node3D;
}  // namespace engine

namespace game {

class Main;

inline constexpr float BRIDGE_MAX_GAP = 4.0f;     // m, the longest gap searched
inline constexpr float BRIDGE_MAX_SLOPE = 31.0f;  // degrees, the steepest span
inline constexpr float BRIDGE_RAMP = 24.0f;       // degrees, the ramps
inline constexpr float BRIDGE_DECK = 1.18f;       // m, the deck over each roof
inline constexpr int BRIDGE_COST = 2;             // planks

// The first standing near roof holding p's ground position with p between 0.3 m under and 0.8 m
// over its top; false when none.
bool _roof_at(Main& m, const engine::Vector3& p, RoofRow& out);
// The bridge the survivor at p facing `facing` could lay; `exists` where one already starts.
BridgeSpot bridge_spot(Main& m, const engine::Vector3& p, float facing);
// "%d_%d_%d_%d" of the start to the half metre and the edge's direction; empty for no spot.
std::string bridge_key(const BridgeSpot& spot);
// The six points of the walkway, foot of the near ramp first.
std::vector<engine::Vector3> bridge_path(const BridgeSpot& spot);
void _bridge_planks(Main& m, const std::vector<engine::Vector3>& path, const engine::Vector3& tan,
                    const std::shared_ptr<engine::Material>& material, engine::Node* parent, bool shadow = true);
// Builds a bridge (for `bridge_cost` planks unless free); false for no spot or too few planks.
bool place_bridge(Main& m, const BridgeSpot& spot, bool free = false);
void show_bridge_preview(Main& m, const BridgeSpot& spot);
void clear_bridge_preview(Main& m);
void enter_bridge_mode(Main& m, const BridgeSpot& spot);
void exit_bridge_mode(Main& m);

// A spot as the run save keeps it, and back (an unreadable record gives no spot).
engine::Dictionary bridge_record(const BridgeSpot& spot);
BridgeSpot bridge_from_record(const engine::Dictionary& d);

}  // namespace game
