#pragma once
// Facade fittings (windows, doors, wall air conditioners) and roof fittings (the fixture boxes of
// the near roofs' collision, water tanks, roof air conditioners), all kept clear of the planned
// ladders and of the middle of each roof, where the game puts crates, stranded survivors and tents.
#include "engine/core/rng.h"
#include "tools/towngen/town.h"

namespace towngen {

// Facade fittings are written for the near buildings and the far blocks within this distance.
constexpr double FACADE_RANGE = 120.0;
// Tanks on far roofs up to this distance.
constexpr double FAR_TANK_RANGE = 150.0;

// Storeys of a building of height h: floor f stands at f * storey_h, and its windows must end
// below the roof.
int storey_count(double h, double storey_h);

// The middle of a roof that fittings leave free: 4.4 m square about the centre.
Rect roof_reserve(const Rect& r);

void build_facades(Town& town, engine::Rng& rng);
void build_roof_fittings(Town& town, engine::Rng& rng);

}  // namespace towngen
