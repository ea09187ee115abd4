/*
 * Turns a MainRoutine value into its written name by using the value as an index into one constant
 * table.
 */
#include "game/frame/main_routine.h"

#include <array>

namespace game {

namespace {

// Position is the only link to the enum, so both lists must change together: UpdateRipples is 3,
// the fourth name here.
constexpr std::array<const char*, MAIN_ROUTINE_COUNT> NAMES = {
    "_update_underwater",
    "_dive_hint",
    "_rain_tint",
    "_update_ripples",
    "_update_wake",
    "_update_entry_foam",
    "_update_structures",
    "_update_fishing",
    "_update_sleep",
    "_update_supply_crate",
    "_update_ambience",
    "_update_far_heli",
    "_weather_fx",
    "_update_rain_splash",
    "_update_torch",
    "_update_floating_drops",
    "_lantern_flicker",
    "recapture_reflections",
    "_after_surge",
    "_float_flooded_props",
    "_wash_up",
    "_remove_supply_crate",
    "_wake",
    "_reset_floats",
    "_reset_world",
    "_end_fishing",
    "_free_torch",
    "remove_raft",
    "_remove_flooded_traps",
    "_spawn_loot",
    "_build_dive_fx",
    "light_torch",
    "toggle_map",
    "_apply_quality_world",
    "atmos.set_quality",
};

}  // namespace

// Count equals the table's size, 35, so it and anything above give "?".
const char* routine_name(MainRoutine routine) {
    const size_t i = size_t(routine);
    return i < NAMES.size() ? NAMES[i] : "?";
}

}  // namespace game
