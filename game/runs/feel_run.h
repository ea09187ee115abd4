#pragma once
// FeelRun ("--feeltest="): how the game is meant to feel, in numbers. Named cases, grouped by
// number, each set up a small situation in the live game (the survivor under water, a storm at its
// height, a full bag), drive it for up to half a minute of game time and print their checks.
// FEELGROUP picks one group; without it groups 1 to 4 run. The ids beginning "g11_", "g12_" and
// "g13_" are cases of group 10.
//
// A case is instant (all in one call) or timed: its first call sets it up (flag "s" in `mark`),
// later calls drive the game and compare the case timer with its thresholds, and its last check
// ends it. Only `mark` and the case timer are reset between cases: each case puts back what it
// changed (the survivor on the roof, the bag empty, the day as it was).
// The frame and the shared staging are in feel_run.cpp; each group's cases in feel_groupN.cpp.
#include <array>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"
#include "game/runs/scenario_script.h"

namespace engine {
class CharacterBody3D;
}

namespace game {

class Raft;

class FeelRun : public ScenarioScript {
public:
    static constexpr double START_DELAY = 1.5;

    struct Group {
        int number;
        std::vector<std::string_view> cases;
    };
    static const std::vector<Group>& GROUPS();
    // The groups FEELGROUP asks for: [1, 2, 3, 4] when it is empty; else the one number it reads as.
    static std::vector<int> groups_from(std::string_view feelgroup);
    // The case ids of those groups in table order (a number outside 1..10 adds none).
    static std::vector<std::string> cases_for(const std::vector<int>& groups);

    std::vector<int> groups;
    std::deque<std::string> queue;

    // Places the survivor 1.8 m under the still water in front of the camp, diving.
    void _put_dive();
    // _put_dive, then up to the surface, swimming.
    void _put_surface();
    // The survivor back at the spawn point on the camp roof, standing still.
    void _back_on_roof();

    // Runs the case for this frame; true when it has finished (an unknown id finishes at once).
    bool run_case(const std::string& id);

protected:
    void _start() override;
    void _update(double delta) override;

private:
    // The case timer (seconds since the previous case ended).
    double ct = 0.0;
    // The thing the current case works on (a search, a raft).
    engine::NodeRef<engine::Node3D> _target;
    // The case's first call (sets flag "s").
    bool _setup();
    // A once-only guard within a case.
    bool _once(const std::string& flag);
    // The nearest thing still to search within 1 m of the survivor's height; none when there is none.
    engine::Node3D* _nearest_searchable() const;
    // Day 1 at fraction 0.4 with the clock stopped, where the cases leave the day.
    void _day_one();
    // The shark brought in charging ("bite") from `offset` to a survivor swimming at the surface,
    // health full; none (and a "missing" line for `check`) without one.
    engine::Node3D* _bring_shark(std::string_view check, const engine::Vector3& offset);
    // The shark gone at once, back to its days, and the survivor on the roof.
    void _send_shark_off();
    // A text the current case remembers between frames (a button's label, the revive offer);
    // emptied when the case ends.
    std::string _text;
    // The looter in the world (made, at the first ladder, when there is none); none without one.
    engine::CharacterBody3D* _bring_looter();
    // A dry spell over the whole of today, and today's own spell (or none) put back after it, with
    // the rain back at drizzle.
    void _dry_today();
    void _undry_today();
    std::optional<std::array<double, 2>> _kept_dry;
    // No storm left: its effects ended, no wind, the day's storm light off.
    void _calm();
    // The raft (spawned when there is none) at the surface in front of the camp, bow to 0, still,
    // with the survivor on its deck rafting; none without a raft.
    Raft* _board_raft();
    // The survivor swimming at `at`, water at the settled level.
    void _swim_at(const engine::Vector3& at);
    // Every slot but the last a full stack of scrap; the last `last_n` of `last`.
    void _fill_bag(const std::string& last, int last_n);
    // A loot node out of the loot and interactable lists, and freed.
    void _drop_loot(engine::Node3D* node);
    // The screens of the text-fit cases: every one closed (and the game unpaused), then the case's.
    void _close_screens();
    void _open_screen(const std::string& id);

    bool g1_search_full();
    bool g1_dive_stamina();
    bool g1_heartbeat();
    bool g1_hurt();
    bool g1_banner();
    bool g1_pickup_haptic();
    bool g2_curves();
    bool g2_steer();
    bool g2_reverse();
    bool g2_walk_steps();
    bool g2_run_fov();
    bool g2_shake();
    bool g2_waterline();
    bool g2_surge_haptic();
    bool g2_craft_sound();
    bool g3_consts();
    bool g3_swim_speed();
    bool g3_breath();
    bool g3_drying();
    bool g3_storm();
    bool g3_fire();
    bool g3_exhaustion();
    bool g4_search();
    bool g4_dive_pose();
    bool g4_looter();
    bool g4_shark_miss();
    bool g4_raft();
    bool g4_follow();
    bool g5_act_cleared();
    bool g5_double_tap();
    bool g5_wind();
    bool g5_storm_reset();
    bool g5_steal();
    bool g5_status();
    bool g5_title();
    bool g5_spear_height();
    bool g5_shallow_exhausted();
    bool g5_ceiling();
    bool g5_ladder_flooded();
    bool g5_save_uid();
    bool g5_shark_line();
    bool g5_revive_menu();
    bool g6_flood_pacing();
    bool g6_storms();
    bool g6_dry_spell();
    bool g6_collector();
    bool g7_rod_bite();
    bool g7_spear_stock();
    bool g7_floats();
    bool g7_sickness();
    bool g7_pot_boil();
    bool g7_fire_fuel();
    bool g8_looter_raid();
    bool g8_survivors();
    bool g8_boons();
    bool g8_heli();
    bool g8_sleep();
    bool g8_supply();
    bool g10_weather();
    bool g10_wind();
    bool g10_lightning();
    bool g10_float_waves();
    bool g10_current();
    bool g10_surge_push();
    bool g10_debris_push();
    bool g10_body();
    bool g10_footprints();
    bool g10_wind_chill();
    bool g11_fitout_bake();
    bool g11_interact_grid();
    bool g12_dry_quiet();
    bool g12_district_merge();
    bool g13_full_bag();
    bool g13_fire_vs_pickup();
    bool g13_boil_full();
    bool g13_partial_grab();
    // The twelve screen cases of group 9, alike but for the screen opened.
    bool g9_text(const std::string& id);
};

}  // namespace game
