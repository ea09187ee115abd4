#pragma once
// The main node's side of the run save: what the save reads of the live run and the world, and the
// routines that a continued run calls to rebuild it. The main node implements it; tests use a fake.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/variant.h"
#include "game/frame/bag_slot.h"
#include "game/frame/run_records.h"
#include "game/frame/save_component.h"

namespace game {

// The world components that contribute a part, in the order a continued run restores them.
enum class SavePart { Events, Wires, Traps, Landmarks, Plan, Score };

class RunWorld {
public:
    virtual ~RunWorld() = default;

    // --- read when saving ---
    virtual bool run_live() const = 0;  // a run is on (not over) and the menu is not up
    virtual std::string run_survivor() const = 0;
    virtual std::vector<std::string> run_boons() const = 0;
    virtual int64_t boon_day() const = 0;
    virtual bool revive_used() const = 0;
    virtual double run_clock() const = 0;
    virtual std::vector<BagSlot> stash() const = 0;
    virtual bool camp_pit_exists() const = 0;
    virtual bool camp_lit() const = 0;
    virtual double camp_fuel() const = 0;
    virtual std::vector<StructRecord> built_structures() const = 0;  // parents tagged "built"
    virtual std::vector<LootFind> loose_loot() const = 0;
    virtual std::vector<UsedEntry> used_entries() const = 0;         // debris, furniture, scavenge
    virtual std::map<int64_t, double> storm_at() const = 0;
    virtual int64_t looters_driven() const = 0;
    virtual engine::Dictionary raft_state() const = 0;               // {} without a raft
    virtual engine::Vector3 player_pos() const = 0;
    virtual double player_facing() const = 0;
    // The component of a part, or null when it does not exist.
    virtual SaveComponent* component(SavePart part) = 0;

    // --- called when continuing, in the order of the load ---
    virtual void mark_interaction_grid_stale() = 0;
    virtual void restart_run() = 0;  // a fresh day-1 run with the chosen survivor
    virtual void set_player_water_y(double y) = 0;
    virtual void set_run_boons(const std::vector<std::string>& boons, int64_t boon_day) = 0;
    virtual void apply_run_mods() = 0;  // traits and boons
    virtual void set_stash(const std::vector<BagSlot>& slots) = 0;
    virtual void set_storm_at(const std::map<int64_t, double>& storms) = 0;
    virtual void set_looters_driven(int64_t n) = 0;
    virtual void spawn_raft(const engine::Dictionary& raft) = 0;
    virtual void set_camp_fire(bool lit, double fuel) = 0;  // only when the camp pit exists
    virtual void replace_loot(const std::vector<LootFind>& loot) = 0;
    virtual int64_t interactable_count() const = 0;
    // Marks the object a used entry names: the one of its kind and prop standing where it stood,
    // else the one of its kind and prop with its uid, or (an entry without identity) the object of
    // a kind the save keeps with its uid. False when there is none (the entry is then skipped).
    virtual bool mark_used(const UsedEntry& entry) = 0;
    virtual void mark_used_at(int64_t index, bool searched, bool visible) = 0;  // 0 <= index < count
    virtual void set_revive_used(bool used) = 0;
    virtual void set_run_clock(double seconds) = 0;
    virtual void place_structure(const StructRecord& record) = 0;
    virtual void place_player(const engine::Vector3& pos, double facing) = 0;
    virtual void show_resumed_banner(int day) = 0;  // "DAY %d" and "Run resumed at dawn"
    virtual void refloat_and_wash_up(int day) = 0;
};

}  // namespace game
