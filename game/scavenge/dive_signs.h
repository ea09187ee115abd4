#pragma once
// What the dive buildings tell the player: a shop sign standing on the roof edge of its sign side
// (apartments have none), and, the first time in a launch that the survivor swims or wades near a
// building of a type, a banner naming it and what it holds.
#include <string>

#include "engine/core/math_types.h"

namespace engine {
class Node3D;
}  // namespace engine

namespace game {

class Main;
struct DiveBuilding;

// The outward direction of a sign side "N", "S", "E" or "W" (anything else: "S").
engine::Vector3 sign_side_normal(const std::string& side);
// The sign word and board colour of a type; an empty word for apartments and unknown types.
std::string sign_word(const std::string& type);
// Puts up a dive building's roof sign; null for apartments.
engine::Node3D* _building_sign(Main& m, const DiveBuilding& b);
// Every frame: the banner of the first not yet hinted building within 7 m of a swimmer or wader.
void _dive_hint(Main& m);

}  // namespace game
