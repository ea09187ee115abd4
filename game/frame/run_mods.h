#pragma once
// What the chosen survivor's traits and the run's boons make of the survivor, the needs, the bridges
// and the looter fights. Recomputed from scratch each time, so applying it twice changes nothing.
#include <string>
#include <vector>

#include "game/frame/meta.h"

namespace game {

struct RunMods {
    int slots = 16;             // bag slots
    double dmg_mult = 1.0;      // all damage taken
    double need_mult = 1.0;     // hunger and thirst drain
    double heal_mult = 1.0;     // all healing
    bool iron_gut = false;      // sick half as often
    double wear_chance = 1.0;   // a tool use wears the tool
    double cold_mult = 1.0;     // heat loss
    double breath_max = 45.0;   // s
    double swim_drain_mult = 1.0;
    double swim_mult = 1.0;
    double land_mult = 1.0;
    int bridge_cost = 2;        // planks per plank bridge
    double hit_mult = 1.0;      // damage dealt to looters
};

RunMods run_mods_for(const SurvivorDef& survivor, const std::vector<std::string>& boons);

}  // namespace game
