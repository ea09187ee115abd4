#pragma once
// The sunken car park south of the camp: a concrete deck 0.7 m below the street water height, with
// yellow bollards and a parking sign. Dry on the first day, wading depth on the second, deep after.
// Its rectangle is the one entry of `shallows`, which the jump-spot search keeps jumps away from
// while the water over the deck is shallow.
#include "game/city/town_data.h"

namespace game {

class Main;

inline constexpr GroundRect CAR_PARK{-9.0f, 12.6f, 16.0f, 9.4f};
inline constexpr float CAR_PARK_DROP = 0.7f;  // the deck below the street water height

void _build_shallows(Main& m);

void register_shallows();

}  // namespace game
