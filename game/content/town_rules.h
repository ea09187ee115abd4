#pragma once
// The numbers the game's town builders place things by, which the town generator's validator
// re-checks on the written files: where the rescue plan looks for a free spot on a roof, what the
// roof dresser probes, the sizes of the deck fixtures, the drowned-tree spots along the main
// street, the point test's pad, the jump landings and the dive buildings' furniture. Both sides
// read these constants, so a change here moves the game and the check together.
#include <array>
#include <string_view>

namespace game::town {

// Heights of a roof: the walk surface lies this far above the roof's height.
inline constexpr double DECK = 0.1;

// The point test ("is this open water?"): inside any footprint grown by this pad.
inline constexpr double POINT_PAD = 0.6;

// The rescue plan's free-spot draw on a roof: x and z uniform over the roof shrunk by SPOT_MARGIN;
// refused when a SPOT_BOX centred SPOT_LIFT above the deck meets a collider, or when a ladder's
// step-off point lies within SPOT_LADDER_CLEAR.
inline constexpr double SPOT_MARGIN = 2.0;
inline constexpr std::array<double, 3> SPOT_BOX = {1.4, 1.5, 1.4};
inline constexpr double SPOT_LIFT = 0.9;
inline constexpr double SPOT_LADDER_CLEAR = 2.5;

// A landing-pad roof stands at least this high: above the last day's water (15 m, 17 m after the
// final surge) with room for the helicopter's hover, so the landing zone is never flooded.
inline constexpr double LZ_MIN_H = 18.5;

// The roof dresser: its ground is the roof shrunk by DRESS_MARGIN; a spot is open when the probe
// column from PROBE_LOW to PROBE_HIGH above the deck meets nothing and it lies outside the avoid
// squares (half side AVOID_HALF) set along each ladder's landing strip, at these offsets along
// the ladder's outward normal from its step-off point.
inline constexpr double DRESS_MARGIN = 0.9;
inline constexpr double PROBE_LOW = 0.25;
inline constexpr double PROBE_HIGH = 5.25;
inline constexpr std::array<double, 3> LADDER_AVOID_OFFSETS = {0.6, -0.3, -1.2};
inline constexpr double AVOID_HALF = 0.45;

// Deck fixtures. A water tank's stand is at least TANK_STAND_SIDE square and TANK_STAND_TOP tall,
// the barrel (radius r) on top. A roof unit is a ROOF_UNIT_SIDE square box ROOF_UNIT_HEIGHT tall;
// the town files place it ROOF_UNIT_LIFT below the deck and the game lifts it onto the deck.
inline constexpr double TANK_STAND_SIDE = 1.8;
inline constexpr double TANK_STAND_TOP = 2.2;
inline constexpr double ROOF_UNIT_SIDE = 1.2;
inline constexpr double ROOF_UNIT_HEIGHT = 1.0;
inline constexpr double ROOF_UNIT_LIFT = 0.512;

// The drowned trees of the main street: rows from TREE_ROW_FIRST_Z in steps of TREE_ROW_STEP while
// below TREE_ROW_END_Z, one on each street side; each drawn within +-TREE_JITTER_X / +-TREE_JITTER_Z
// and dropped when inside a footprint grown by TREE_FOOTPRINT_PAD.
inline constexpr double TREE_ROW_FIRST_Z = -60.0;
inline constexpr double TREE_ROW_STEP = 11.0;
inline constexpr double TREE_ROW_END_Z = 60.0;
inline constexpr std::array<double, 2> TREE_SIDES_X = {14.2, 25.8};
inline constexpr double TREE_JITTER_X = 0.4;
inline constexpr double TREE_JITTER_Z = 2.0;
inline constexpr double TREE_FOOTPRINT_PAD = 3.5;

// A roof edge is jumpable when open water lies one of these distances out from its middle.
inline constexpr std::array<double, 2> JUMP_LANDINGS = {2.4, 1.5};

// Round sites kept clear of footprints: centre x, z and radius.
struct Disc {
    double x = 0.0, z = 0.0, r = 0.0;
};
inline constexpr Disc HENGE_DISC = {0.0, 28.0, 10.5};
inline constexpr Disc TOWER_SITE = {42.0, 94.0, 10.0};

// The furniture props of the dive buildings' floors that are not searchable (the searchable ones
// are the props of `Items::SCAVENGE`).
inline constexpr std::array<std::string_view, 5> DIVE_FURNITURE_PROPS = {"dining_chair_02", "WoodenTable_01",
                                                                         "ArmChair_01", "CoffeeTable_01", "sofa_02"};

}  // namespace game::town
