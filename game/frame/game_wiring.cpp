/*
 * Registers the game's builders and routines by calling each feature area's own register function
 * in turn, survivor builders first and trap routines last.
 */
#include "game/frame/game_wiring.h"

#include "game/city/city_builders.h"
#include "game/scavenge/scavenge_routines.h"
#include "game/services/world_ambience.h"
#include "game/survivor/spawn_player.h"
#include "game/threats/traps.h"
#include "game/ui/map_view.h"

namespace game {

void wire_game() {
    register_survivor_builders();
    register_city_builders();
    register_ambience_routines();
    register_scavenge_routines();
    register_ui_routines();
    register_trap_routines();
}

}  // namespace game
