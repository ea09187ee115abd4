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
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"
#include "game/runs/scenario_script.h"

namespace game {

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
    // The revive offer as it stood before the main menu was entered.
    std::string _offer;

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
};

}  // namespace game
