#pragma once
// Ladders and jump spots: the steel wall ladders that take a swimmer up onto the roofs, built once
// per launch (two on the camp roof, one each on two fixed neighbours, two on the landing-pad roof
// and one on every other near roof within 70 m that cannot collapse), and the two questions the
// survivor asks many times a second: which ladder is at hand, and where a jump off the roof edge
// would land. Both read the standing near roofs, cached until the collapses change.
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "game/city/town_data.h"
#include "game/survivor/player_records.h"

namespace game {

class Main;

namespace ladder {
inline constexpr float RUNG0 = -0.85f;   // the lowest rung
inline constexpr float STEP = 0.3f;      // rung spacing
inline constexpr float RAIL = 0.26f;     // each rail's distance from the centre line
inline constexpr float FOOT = -1.0f;     // the rails start below the street
inline constexpr float SPACING = 2.5f;   // no two ladders' wall points closer than this
inline constexpr float REACH = 70.0f;    // roofs farther from the camp get no ladder
inline constexpr float CORNER = 1.0f;    // a ladder keeps this far from a wall's corners
}  // namespace ladder

// The standing near roofs, in file order, as [rectangle, height].
const std::vector<RoofRow>& _roof_list(Main& m);
// Builds every ladder, the instanced rungs "Rungs" and the merged steelwork under "Ladders".
int _build_ladders(Main& m);
// One ladder on `side` ("E", "W", "S" or "N") of a roof, as near `along` as it fits (another side
// when that one has no room); false, with a warning, when no side has room.
bool _ladder(Main& m, const RoofRow& roof, const std::string& side, float along);
// The usable position along that wall nearest `along`, or NaN when there is none.
float _ladder_clear(Main& m, const GroundRect& r, const std::string& side, float along);
bool _ladder_spot_ok(Main& m, const GroundRect& r, const engine::Vector3& wall, const engine::Vector3& n);
// Rungs of a ladder on a roof of height h.
int rung_count(float h);
// Where a swimmer takes a ladder (only x and z count).
engine::Vector3 ladder_bottom(const LadderRecord& l);

// The nearest ladder whose bottom lies within `radius` of p with nothing between, whose top stands
// above the water; empty when there is none.
LadderRecord nearest_ladder(Main& m, const engine::Vector3& p, float radius);
// Where a survivor at p by a roof edge would land when jumping in; empty when p is not by an edge.
JumpSpot jump_spot(Main& m, const engine::Vector3& p);

}  // namespace game
