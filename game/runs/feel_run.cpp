// The game-feel run's frame: the group table, the queue of cases, the staging the groups share
// and the table that runs a case by its id. The cases themselves, each beside its own staging,
// are in feel_group1.cpp to feel_group10.cpp, one file a group.
#include "game/runs/feel_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "engine/core/os.h"
#include "engine/physics/character_body_3d.h"
#include "engine/platform/app.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/raft.h"
#include "game/scavenge/scavenge_hooks.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"
#include "game/threats/world_events.h"

namespace game {

// ---- Groups ----

const std::vector<FeelRun::Group>& FeelRun::GROUPS() {
    // Built on the first call and shared from then on. The order of the entries matters: run_case
    // takes the screen cases from index 8, so group 9 has to stay the ninth entry. An id added
    // here also needs an entry in run_case's table, unless it is a screen case.
    static const std::vector<Group> groups = {
        {1, {"g1_search_full", "g1_dive_stamina", "g1_heartbeat", "g1_hurt", "g1_banner", "g1_pickup_haptic"}},
        {2,
         {"g2_curves", "g2_steer", "g2_reverse", "g2_walk_steps", "g2_run_fov", "g2_shake", "g2_waterline",
          "g2_surge_haptic", "g2_craft_sound"}},
        {3, {"g3_consts", "g3_swim_speed", "g3_breath", "g3_drying", "g3_storm", "g3_fire", "g3_exhaustion"}},
        {4, {"g4_search", "g4_dive_pose", "g4_looter", "g4_shark_miss", "g4_raft", "g4_follow"}},
        {5,
         {"g5_act_cleared", "g5_double_tap", "g5_wind", "g5_storm_reset", "g5_steal", "g5_status", "g5_title",
          "g5_spear_height", "g5_shallow_exhausted", "g5_ceiling", "g5_ladder_flooded", "g5_save_uid", "g5_shark_line",
          "g5_revive_menu"}},
        {6, {"g6_flood_pacing", "g6_storms", "g6_dry_spell", "g6_collector"}},
        {7, {"g7_rod_bite", "g7_spear_stock", "g7_floats", "g7_sickness", "g7_pot_boil", "g7_fire_fuel"}},
        {8, {"g8_looter_raid", "g8_survivors", "g8_boons", "g8_heli", "g8_sleep", "g8_supply"}},
        {9,
         {"g9_text_hud", "g9_text_bag", "g9_text_craft", "g9_text_stash", "g9_text_settings", "g9_text_survivors",
          "g9_text_boon", "g9_text_summary", "g9_text_revive", "g9_text_landmarks", "g9_text_menu", "g9_text_credits"}},
        // The ids beginning "g11_", "g12_" and "g13_" are cases of this group.
        {10,
         {"g10_weather", "g10_wind", "g10_lightning", "g10_float_waves", "g10_current", "g10_surge_push",
          "g10_debris_push", "g10_body", "g10_footprints", "g10_wind_chill", "g11_fitout_bake", "g11_interact_grid",
          "g12_dry_quiet", "g12_district_merge", "g13_full_bag", "g13_fire_vs_pickup", "g13_boil_full",
          "g13_partial_grab"}},
    };
    return groups;
}

// Reads the leading number and ignores what follows it: "7" and "7x" both give {7}, while "x7"
// gives no group. The number isn't checked against the table here, so "12" gives {12}, for which
// cases_for finds no case.
std::vector<int> FeelRun::groups_from(std::string_view feelgroup) {
    if (feelgroup.empty()) return {1, 2, 3, 4};
    const std::string text(feelgroup);
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) return {};  // not a number: no group
    return {int(v)};
}

// The ids follow the order of the asked groups first and the table's order within each group; a
// group asked for twice is queued twice. The views are copied into strings that the queue can own.
std::vector<std::string> FeelRun::cases_for(const std::vector<int>& groups) {
    std::vector<std::string> out;
    for (int g : groups)
        for (const Group& group : GROUPS())
            if (group.number == g)
                for (std::string_view id : group.cases) out.emplace_back(id);
    return out;
}

// ---- Frame ----

void FeelRun::_start() {
    // Keeps this node updating while the tree is paused; otherwise a screen that pauses the game
    // would also stop the case timer that ends its case.
    exempt_from_pausing();
    closing_name = "FEELTEST";
    if (dc) dc->paused = true;
    groups = groups_from(engine::OS::get_env("FEELGROUP"));
    for (std::string& id : cases_for(groups)) queue.push_back(std::move(id));
    // The text-fit cases measure against a phone's wide screen.
    if (std::find(groups.begin(), groups.end(), 9) != groups.end())
        if (engine::App* app = engine::App::current()) app->set_window_size({2400, 1080});
}

// Calls the case at the front of the queue once a frame until it returns true. The next case then
// starts on the following frame.
void FeelRun::_update(double delta) {
    if (closing()) return;
    ct += delta;
    // The wait before the first case uses the same timer as the cases. It is set back to 0 after
    // START_DELAY, so the first case doesn't begin with 1.5 s already counted towards its
    // thresholds.
    if (step == 0) {
        if (ct < START_DELAY) return;
        step = 1;
        ct = 0.0;
    }
    // Reached on the frame after the last case has finished, or straight after the start delay
    // when the asked group has no cases.
    if (queue.empty()) {
        _close();
        return;
    }
    // The case's id is a reference into the queue, so it may be popped only after the call has
    // returned. Clearing the marks is what makes _setup answer true again for the next case.
    if (run_case(queue.front())) {
        queue.pop_front();
        mark.clear();
        _text.clear();
        ct = 0.0;
    }
}

// True once per case, on the first call after _update has cleared the marks. The flag sits in the
// same map that _once uses, so a case can't use "s" as a name of its own there.
bool FeelRun::_setup() {
    if (mark.count("s")) return false;
    mark["s"] = 1.0;
    return true;
}

bool FeelRun::_once(const std::string& flag) {
    if (mark.count(flag)) return false;
    mark[flag] = 1.0;
    return true;
}

// The depth is taken from the day cycle's level, or from the survivor's own water height without a
// day cycle. With the level at 5.0 the survivor is put at height 3.2. The same level is written to
// water_y, so that the survivor's idea of the water agrees with the place chosen.
void FeelRun::_put_dive() {
    if (!p) return;
    const float level = dc ? float(dc->level) : p->water_y;
    _place({20.0f, level - 1.8f, -14.0f});
    p->water_y = level;
    p->_set_state(Player::DIVE);
    p->reset_physics_interpolation();
}

// Goes through _put_dive for the water height, then moves the survivor up at the same spot, with
// the origin SWIM_ORIGIN below the level, and changes the state from diving to swimming.
void FeelRun::_put_surface() {
    _put_dive();
    if (!p) return;
    const float level = dc ? float(dc->level) : p->water_y;
    _place({20.0f, level - Player::SWIM_ORIGIN, -14.0f});
    p->_set_state(Player::SWIM);
    p->reset_physics_interpolation();
}

void FeelRun::_back_on_roof() {
    if (!p) return;
    // Drops any steering the case was still holding, which would otherwise walk the survivor away
    // from the spawn point.
    p->move_input = engine::Vector2(0.0f);
    p->_set_state(Player::LAND);
    _place(p->spawn_point);
    p->reset_physics_interpolation();
}

// Goes once through the interactables and keeps the closest by straight distance; on a tie the
// earlier one stays. References whose node is gone are skipped, and so is anything already
// searched. Needs the survivor and the main node, which run_case has checked.
engine::Node3D* FeelRun::_nearest_searchable() const {
    const engine::Vector3 at = p->get_global_position();
    engine::Node3D* best = nullptr;
    float best_d = 0.0f;
    for (const auto& ref : main->interactables) {
        engine::Node3D* n = ref.get();
        if (!n || n->get_meta("kind").as_string() != "scavenge" || n->get_meta("searched", false).as_bool()) continue;
        const engine::Vector3 np = n->get_global_position();
        // Leaves out things on other levels: one 1.2 m higher is passed over even when it is only
        // 0.5 m away sideways.
        if (std::abs(np.y - at.y) > 1.0f) continue;
        const float d = glm::length(np - at);
        if (!best || d < best_d) {
            best = n;
            best_d = d;
        }
    }
    return best;
}

// ---- Staging the groups share ----

void FeelRun::_day_one() {
    dc->set_day(1, 0.4);
    dc->paused = true;
}

// A looter already in the world is returned as it is. A new one needs a ladder, and the first is
// noted before the looter is made. Without either the result is null, so callers have to test it.
engine::CharacterBody3D* FeelRun::_bring_looter() {
    Threats* th = main->threats;
    if (!th->looter_body() && !main->ladders.empty()) {
        th->looter_ladder = main->ladders.front();
        th->looter = main->add_child(th->_make_looter());
    }
    return th->looter_body();
}

engine::Node3D* FeelRun::_bring_shark(std::string_view check, const engine::Vector3& offset) {
    WorldEvents* ev = main->events;
    if (ev) {
        // The survivor is moved first, because the shark's place is measured from where the
        // survivor is now.
        _put_surface();
        sv->health = 100.0;
        ev->forced = true;
        ev->start_shark();
    }
    engine::Node3D* s = ev ? ev->shark.get() : nullptr;
    if (!s) {
        // The forcing is taken back when no shark came, since a caller that gets null has no shark
        // to send off.
        if (ev) ev->forced = false;
        _missing(check, "the shark");
        return nullptr;
    }
    // Overrides the place, state and timer left by start_shark, so that each case begins its
    // charge from the same point.
    s->set_global_position(p->get_global_position() + offset);
    ev->shark_state = "bite";
    ev->shark_t = 0.0;
    return s;
}

// The counterpart of _bring_shark: ends the shark, takes back the forcing and returns the survivor
// to the roof. It uses the events without a test, so call it only after a shark was brought.
void FeelRun::_send_shark_off() {
    main->events->_end_shark(true);
    main->events->forced = false;
    _back_on_roof();
}

Raft* FeelRun::_board_raft() {
    // Spawns only when there is no raft and the hook is set. The spawn place doesn't matter for
    // the case, as the lines below move an old or a new raft to the same spot.
    if (!main->raft.get() && build_links().spawn_raft) build_links().spawn_raft(*main, {20.0f, 8.0f, -20.0f}, 0.0f);
    auto* raft = dynamic_cast<Raft*>(main->raft.get());
    if (!raft) return nullptr;
    raft->set_global_position({20.0f, float(dc->surface()), -14.0f});
    raft->yaw = 0.0f;
    raft->velocity = engine::Vector3(0.0f);
    raft->reset_physics_interpolation();
    // Clears any hop left over from an earlier boarding before the survivor is put on the deck.
    // The deck point is read only now, after the raft has been moved, so it belongs to the raft's
    // new place.
    p->raft_anim = RaftHop{};
    _place(raft->deck_point());
    p->_set_state(Player::RAFT);
    return raft;
}

// ---- Cases by id ----

bool FeelRun::run_case(const std::string& id) {
    using Case = bool (FeelRun::*)();
    // Maps each id to its method. The group 9 ids are absent because they share g9_text, which
    // needs the id as an argument that this method type doesn't carry.
    static const std::map<std::string, Case, std::less<>> CASES = {
        {"g1_search_full", &FeelRun::g1_search_full},
        {"g1_dive_stamina", &FeelRun::g1_dive_stamina},
        {"g1_heartbeat", &FeelRun::g1_heartbeat},
        {"g1_hurt", &FeelRun::g1_hurt},
        {"g1_banner", &FeelRun::g1_banner},
        {"g1_pickup_haptic", &FeelRun::g1_pickup_haptic},
        {"g2_curves", &FeelRun::g2_curves},
        {"g2_steer", &FeelRun::g2_steer},
        {"g2_reverse", &FeelRun::g2_reverse},
        {"g2_walk_steps", &FeelRun::g2_walk_steps},
        {"g2_run_fov", &FeelRun::g2_run_fov},
        {"g2_shake", &FeelRun::g2_shake},
        {"g2_waterline", &FeelRun::g2_waterline},
        {"g2_surge_haptic", &FeelRun::g2_surge_haptic},
        {"g2_craft_sound", &FeelRun::g2_craft_sound},
        {"g3_consts", &FeelRun::g3_consts},
        {"g3_swim_speed", &FeelRun::g3_swim_speed},
        {"g3_breath", &FeelRun::g3_breath},
        {"g3_drying", &FeelRun::g3_drying},
        {"g3_storm", &FeelRun::g3_storm},
        {"g3_fire", &FeelRun::g3_fire},
        {"g3_exhaustion", &FeelRun::g3_exhaustion},
        {"g4_search", &FeelRun::g4_search},
        {"g4_dive_pose", &FeelRun::g4_dive_pose},
        {"g4_looter", &FeelRun::g4_looter},
        {"g4_shark_miss", &FeelRun::g4_shark_miss},
        {"g4_raft", &FeelRun::g4_raft},
        {"g4_follow", &FeelRun::g4_follow},
        {"g5_act_cleared", &FeelRun::g5_act_cleared},
        {"g5_double_tap", &FeelRun::g5_double_tap},
        {"g5_wind", &FeelRun::g5_wind},
        {"g5_storm_reset", &FeelRun::g5_storm_reset},
        {"g5_steal", &FeelRun::g5_steal},
        {"g5_status", &FeelRun::g5_status},
        {"g5_title", &FeelRun::g5_title},
        {"g5_spear_height", &FeelRun::g5_spear_height},
        {"g5_shallow_exhausted", &FeelRun::g5_shallow_exhausted},
        {"g5_ceiling", &FeelRun::g5_ceiling},
        {"g5_ladder_flooded", &FeelRun::g5_ladder_flooded},
        {"g5_save_uid", &FeelRun::g5_save_uid},
        {"g5_shark_line", &FeelRun::g5_shark_line},
        {"g5_revive_menu", &FeelRun::g5_revive_menu},
        {"g6_flood_pacing", &FeelRun::g6_flood_pacing},
        {"g6_storms", &FeelRun::g6_storms},
        {"g6_dry_spell", &FeelRun::g6_dry_spell},
        {"g6_collector", &FeelRun::g6_collector},
        {"g7_rod_bite", &FeelRun::g7_rod_bite},
        {"g7_spear_stock", &FeelRun::g7_spear_stock},
        {"g7_floats", &FeelRun::g7_floats},
        {"g7_sickness", &FeelRun::g7_sickness},
        {"g7_pot_boil", &FeelRun::g7_pot_boil},
        {"g7_fire_fuel", &FeelRun::g7_fire_fuel},
        {"g8_looter_raid", &FeelRun::g8_looter_raid},
        {"g8_survivors", &FeelRun::g8_survivors},
        {"g8_boons", &FeelRun::g8_boons},
        {"g8_heli", &FeelRun::g8_heli},
        {"g8_sleep", &FeelRun::g8_sleep},
        {"g8_supply", &FeelRun::g8_supply},
        {"g10_weather", &FeelRun::g10_weather},
        {"g10_wind", &FeelRun::g10_wind},
        {"g10_lightning", &FeelRun::g10_lightning},
        {"g10_float_waves", &FeelRun::g10_float_waves},
        {"g10_current", &FeelRun::g10_current},
        {"g10_surge_push", &FeelRun::g10_surge_push},
        {"g10_debris_push", &FeelRun::g10_debris_push},
        {"g10_body", &FeelRun::g10_body},
        {"g10_footprints", &FeelRun::g10_footprints},
        {"g10_wind_chill", &FeelRun::g10_wind_chill},
        {"g11_fitout_bake", &FeelRun::g11_fitout_bake},
        {"g11_interact_grid", &FeelRun::g11_interact_grid},
        {"g12_dry_quiet", &FeelRun::g12_dry_quiet},
        {"g12_district_merge", &FeelRun::g12_district_merge},
        {"g13_full_bag", &FeelRun::g13_full_bag},
        {"g13_fire_vs_pickup", &FeelRun::g13_fire_vs_pickup},
        {"g13_boil_full", &FeelRun::g13_boil_full},
        {"g13_partial_grab", &FeelRun::g13_partial_grab},
    };
    const auto it = CASES.find(id);
    // Index 8 is group 9 by its position in the table, not by a search for its number.
    const std::vector<std::string_view>& screens = GROUPS()[8].cases;
    const bool screen = std::find(screens.begin(), screens.end(), id) != screens.end();
    // An id known to neither table counts as finished, so the queue moves on instead of calling it
    // forever.
    if (it == CASES.end() && !screen) return true;
    // Tested once here for all cases, which is why the cases and the staging can use these
    // pointers directly. When one is null the case ends with a "missing" line.
    if (!main || !p || !sv || !dc || !rig) {
        _missing(id, "the survivor, the bag, the day cycle or the camera rig");
        return true;
    }
    // The iterator is followed only for an id that isn't a screen, and the test above has already
    // returned for such an id when the table lacks it.
    return screen ? g9_text(id) : (this->*(it->second))();
}

}  // namespace game
