#pragma once
// One run's saved state, typed: what run.save holds, read and written in the engine's typed-value
// text notation as a dictionary with a version "v" (2 written; 1 still read). Reading keeps what
// is valid: a field of the wrong type or out of range takes its default, a malformed or unknown
// list entry is skipped.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/variant.h"
#include "game/frame/bag_slot.h"
#include "game/frame/run_records.h"

namespace game {

struct RunSaveData {
    static constexpr int64_t VERSION = 2;
    static constexpr size_t STASH_SLOTS = 10;
    static constexpr size_t BAG_SLOTS_MAX = 64;
    // The most entries any list or map of the save is read to: far more structures, loose finds
    // and searched objects than a run in the town can make. Entries past it are not read.
    static constexpr size_t LIST_MAX = 10'000;

    int64_t v = VERSION;
    bool revive_used = false;
    std::string survivor = "rider";
    int64_t day = 2;
    std::vector<std::string> boons;
    int64_t boon_day = 0;
    double hunger = 100.0, thirst = 100.0, health = 100.0;
    double warmth = 100.0;  // optional: a save made before it was kept reads as fully warm
    double sick = 0.0;
    std::vector<BagSlot> bag;
    std::vector<BagSlot> stash;               // at most STASH_SLOTS
    std::vector<std::string> crafted;         // recipe ids
    bool camp_lit = false;
    double camp_fuel = FIRE_FUEL;
    std::vector<StructRecord> structs;
    std::vector<LootFind> loot;
    int64_t town = -1;                        // town data version `used` was made for; -1 unknown
    bool town_named = false;                  // the save carries a "town" key (valid or not)
    std::vector<UsedEntry> used;
    std::map<int64_t, double> storm_at;       // whole day -> day fraction of its storm
    std::optional<engine::Variant> events, wires, traps, landmarks;  // none: not restored
    int64_t looters_off = 0;
    engine::Dictionary raft;                  // empty: no raft
    std::optional<engine::Vector3> pos;       // none: the survivor stays at its spawn
    double facing = 0.0;
    std::optional<engine::Variant> plan, score;
    std::string saved;                        // local date-time of writing; not read back
    double clock = 0.0;                       // live play time of the run (s)

    int64_t skipped = 0;  // list entries dropped while reading
    int64_t dropped = 0;  // list entries past LIST_MAX, left unread

    // The dictionary in the order written.
    engine::Dictionary to_dictionary() const;
    // nullopt when the dictionary is not a run save ("v" not 1 or 2).
    static std::optional<RunSaveData> from_dictionary(const engine::Dictionary& d);
};

}  // namespace game
