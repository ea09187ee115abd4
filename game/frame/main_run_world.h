#pragma once
// The main node as the run save's world: what a dawn save reads of the live run, and how a
// continued run is rebuilt on it. The scavenging code's own pieces (raft, loot, structures, the
// camp fire, showing and hiding searched props) come through hooks it registers; without them the
// save still holds and restores the rest.
#include <functional>

#include "engine/core/variant.h"
#include "game/frame/progress_services.h"
#include "game/frame/run_world.h"

namespace engine {
class Node3D;
}  // namespace engine

namespace game {

class Main;

struct RunSaveHooks {
    std::function<engine::Dictionary(const Main&)> raft_state;             // {} without a raft
    std::function<void(Main&, const engine::Dictionary&)> spawn_raft;
    std::function<void(Main&, bool lit, double fuel)> set_camp_fire;       // lights or puts out the camp pit
    std::function<engine::Node3D*(Main&, const LootFind&)> spawn_loot;     // a new loot node, registered
    std::function<void(Main&, engine::Node3D*, bool present)> set_prop_present;
    std::function<void(Main&, const StructRecord&)> place_structure;       // built free of charge
};
RunSaveHooks& run_save_hooks();

class MainRunWorld : public RunWorld, public ProgressServices {
public:
    explicit MainRunWorld(Main& main) : _m(main) {}

    bool run_live() const override;
    std::string run_survivor() const override;
    std::vector<std::string> run_boons() const override;
    int64_t boon_day() const override;
    bool revive_used() const override;
    double run_clock() const override;
    std::vector<BagSlot> stash() const override;
    bool camp_pit_exists() const override;
    bool camp_lit() const override;
    double camp_fuel() const override;
    std::vector<StructRecord> built_structures() const override;
    std::vector<LootFind> loose_loot() const override;
    std::vector<UsedEntry> used_entries() const override;
    std::map<int64_t, double> storm_at() const override;
    int64_t looters_driven() const override;
    engine::Dictionary raft_state() const override;
    engine::Vector3 player_pos() const override;
    double player_facing() const override;
    SaveComponent* component(SavePart part) override;

    void mark_interaction_grid_stale() override;
    void restart_run() override;
    void set_player_water_y(double y) override;
    void set_run_boons(const std::vector<std::string>& boons, int64_t boon_day) override;
    void apply_run_mods() override;
    void set_stash(const std::vector<BagSlot>& slots) override;
    void set_storm_at(const std::map<int64_t, double>& storms) override;
    void set_looters_driven(int64_t n) override;
    void spawn_raft(const engine::Dictionary& raft) override;
    void set_camp_fire(bool lit, double fuel) override;
    void replace_loot(const std::vector<LootFind>& loot) override;
    int64_t interactable_count() const override;
    bool mark_used(const UsedEntry& entry) override;
    void mark_used_at(int64_t index, bool searched, bool visible) override;
    void set_revive_used(bool used) override;
    void set_run_clock(double seconds) override;
    void place_structure(const StructRecord& record) override;
    void place_player(const engine::Vector3& pos, double facing) override;
    void show_resumed_banner(int day) override;
    void refloat_and_wash_up(int day) override;

    // Progress goes to the analytics and the achievements services.
    void event(std::string_view name, const engine::Dictionary& params) override;
    void check_meta(const Meta& meta) override;
    void check_days(int days_survived) override;
    void request_save() override;

private:
    Main& _m;
    void _mark(engine::Node3D* node, bool searched, bool visible);
};

}  // namespace game
