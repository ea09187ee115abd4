/*
 * Plays through cold, fire, live wires, the raft, the generator, debris and the map as one long
 * scripted sequence, checking the game's state after each action. _update is a step machine: a
 * step usually waits for step_t, checks what the step before it set going, prepares the next
 * situation and calls _next. Values to compare against later are kept in mark, raft_from, debris
 * and wall_x, so steps depend on those before them and can't be reordered freely. Small helpers
 * put the survivor in the water or on the raft, turn the camera, and press the offered action.
 */
#include "game/runs/phase_two_run.h"

#include <cmath>

#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/runs/raft_drives.h"
#include "game/scavenge/crafting.h"
#include "game/scavenge/interaction.h"
#include "game/scavenge/raft.h"
#include "game/scavenge/raft_spots.h"
#include "game/scavenge/structures.h"
#include "game/scavenge/tags.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/live_wires.h"
#include "game/ui/hud.h"
#include "game/ui/map_view.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float DEG = PI / 180.0f;

}  // namespace

// w is fetched once and may stay null; _update tests it before any step runs.
void PhaseTwoRun::_start() {
    shot_rule = ShotRule::Silent;
    if (main) w = main->wires;
}

Raft* PhaseTwoRun::raft() const { return run_raft(main); }

// Uses the first cable. Without one it answers with the survivor's own position, so callers get a
// usable point but not one near a wire.
engine::Vector3 PhaseTwoRun::cable_end() const {
    if (w && !w->cables.empty()) return w->end_point(w->cables.front());
    return p ? p->get_global_position() : engine::Vector3(0.0f);
}

// Clearing raft_anim drops a hop on or off the raft that is still under way, which the steps may
// cut short. p and dc are used untested, so this may only be called after _update's guard.
void PhaseTwoRun::_swim_at(float x, float z) {
    p->raft_anim = {};
    p->_set_state(Player::SWIM);
    _place({x, float(dc->level) - Player::SWIM_ORIGIN, z});
}

void PhaseTwoRun::_on_raft() { put_on_raft(*this); }

// Yaw 0 looks along -z: a target 5 m towards -z gives atan2(0, 5) = 0, and one 5 m towards +x
// gives atan2(-5, 0), a quarter turn the other way from -x. The pitch is fixed, whatever the
// target's height.
void PhaseTwoRun::_look_at(const engine::Vector3& target) {
    if (!rig) return;
    const engine::Vector3 d = target - p->get_global_position();
    rig->yaw = std::atan2(-d.x, -d.z);
    rig->pitch = -12.0f * DEG;
}

void PhaseTwoRun::_move_raft(const engine::Vector3& at, float yaw) { move_raft(main, at, yaw); }

// Presses the button and moves on even when the label is wrong, so a failed offer is recorded here
// and usually shows again in the next step's check. The label found is given as the detail.
bool PhaseTwoRun::_ctx_offered(const char* check, const char* label) {
    const bool ok = _check(check, ctx() == label, ctx());
    press_main();
    _next();
    return ok;
}

void PhaseTwoRun::_update(double /*delta*/) {
    if (!main || !p || !dc || !sv || !w) {
        _missing("cold water takes body heat", "survivor, day, needs or live wires");
        _close();
        return;
    }
    // Read once at the start of the update: after a _place further down, pos still holds the old
    // position.
    const engine::Vector3 pos = p->get_global_position();
    switch (step) {
        case 0:
            if (step_t < 0.6) return;
            dc->set_day(1, 0.3);
            dc->paused = false;
            dc->speed = 0.02;
            sv->warmth = sv->health = 100.0;
            _swim_at(20.0f, -14.0f);
            mark["warmth"] = sv->warmth;
            _next();
            return;
        case 1: {
            if (step_t < 4.0) return;
            // Measured from a full 100 over about four seconds: ending at 98.2 is a loss of 1.8,
            // inside the allowed 1.2 to 2.4. The upper limit catches cold that bites too fast.
            const double lost = mark["warmth"] - sv->warmth;
            _check("cold water takes body heat", lost > 1.2 && lost < 2.4, fmt("%.2f lost in %.1f s", lost, step_t));
            engine::Node3D* pit = main->camp_pit.get();
            _set_fire(*main, pit, true);
            p->_set_state(Player::LAND);
            p->wet = 0.2f;
            const engine::Vector3 fire = pit ? pit->get_global_position() : pos;
            _place(fire + engine::Vector3(1.6f, 0.05f, 0.0f));
            sv->warmth = 30.0;
            _next();
            return;
        }
        case 2:
            if (step_t < 3.0) return;
            _check("a lit fire warms you up", sv->warmth > 34.0, fmt("%.1f", sv->warmth));
            // With no warmth left the cold takes health instead. Two seconds in the water must
            // cost more than 0.4 HP and less than 2.
            sv->warmth = 0.0;
            sv->health = 100.0;
            _swim_at(20.0f, -14.0f);
            _next();
            return;
        case 3:
            if (step_t < 2.0) return;
            _check("freezing hurts", sv->health > 98.0 && sv->health < 99.6, fmt("%.2f HP", sv->health));
            // Has to be asked before warmth is put back to 100 below, as it tests the effect of
            // being cold.
            _check("cold slows stamina recovery", sv->regen_mult() < 1.0);
            sv->warmth = sv->health = 100.0;
            w->forced = true;
            _next();
            return;
        case 4: {
            if (step_t < 0.3) return;
            _check("generator found on the roof across the street", w->gen.get() && w->has_roof);
            _check("wires go live", w->running);
            const engine::Vector3 e = cable_end();
            _swim_at(e.x - 1.5f, e.z + 0.5f);
            mark["health"] = sv->health;
            _next();
            return;
        }
        case 5:
            // A step runs on many frames, so the key in mark makes the picture happen once. The
            // later picture steps use the same pattern with their own keys.
            if (step_t > 0.6 && !mark.count("w1")) {
                mark["w1"] = 1;
                _look_at(cable_end());
                _shot("w1_live_wire");
            }
            if (step_t < 1.0) return;
            _check("live water shocks you", mark["health"] - sv->health > 8.0, fmt("%.1f HP in 1 s", mark["health"] - sv->health));
            sv->health = 100.0;
            _swim_at(20.0f, -14.0f);
            _next();
            return;
        case 6:
            // The starting health is taken 0.4 s after leaving the live water, not at the move, so
            // that anything still settling from the shock stays out of the second that is
            // measured.
            if (step_t > 0.4 && !mark.count("h6")) {
                mark["h6"] = 1;
                mark["health"] = sv->health;
            }
            if (step_t < 1.4) return;
            _check("no shock outside the live water", std::abs(mark["health"] - sv->health) < 0.6,
                   fmt("%.2f", mark["health"] - sv->health));
            p->_set_state(Player::LAND);
            _place({10.35f, 13.15f, 6.0f});
            p->facing = PI / 2.0f;
            sv->add("plank", 6, true);
            sv->add("rope", 2, true);
            sv->add("plastic", 1, true);
            // Counted after the gifts, and compared as differences below, so whatever the survivor
            // already carried doesn't matter.
            mark["planks"] = sv->count("plank");
            mark["rope"] = sv->count("rope");
            _next();
            return;
        case 7: {
            if (step_t < 0.5) return;
            craft(*main, "raft");
            Raft* r = raft();
            _check("raft crafted at a roof edge", r != nullptr);
            if (r) {
                const engine::Vector3 at = r->get_global_position();
                _check("raft is in the water below the edge",
                       std::abs(at.y - float(dc->surface())) < 0.2f && at.x > 11.5f && at.x < 17.5f, vec_text(at));
                const int planks = sv->count("plank"), rope = sv->count("rope");
                _check("raft used the ingredients (0.9.11: 4 planks, 1 rope)",
                       int(mark["planks"]) - planks == 4 && int(mark["rope"]) - rope == 1,
                       fmt("planks %d -> %d, rope %d -> %d", int(mark["planks"]), planks, int(mark["rope"]), rope));
            }
            // A second attempt with a raft already there must not leave two among the main node's
            // children.
            craft(*main, "raft");
            int rafts = 0;
            for (engine::Node* c : main->get_children())
                if (dynamic_cast<Raft*>(c)) ++rafts;
            _check("only one raft", rafts == 1);
            _next();
            return;
        }
        case 8: {
            // Waits for a raft: a run whose raft was never crafted cannot go on with the raft's checks.
            Raft* r = raft();
            if (step_t < 0.5) return;
            // Keeps waiting until five seconds have passed, then reports the missing raft and
            // closes, because the steps that follow read the raft without testing for it.
            if (!r) {
                if (step_t > 5.0) {
                    _missing("BOARD RAFT offered in the water", "raft");
                    _close();
                }
                return;
            }
            const engine::Vector3 at = r->get_global_position();
            _swim_at(at.x, at.z + 1.6f);
            _next();
            return;
        }
        case 9:
            if (step_t < 0.3) return;
            _ctx_offered("BOARD RAFT offered in the water", "BOARD RAFT");
            return;
        case 10:
            if (step_t > 0.5 && !mark.count("r1")) {
                mark["r1"] = 1;
                _shot("r1_boarding");
            }
            if (step_t < 1.4) return;
            _check("on the raft", p->state == Player::RAFT, state_name());
            raft_from = raft()->get_global_position();
            p->stamina = 50.0f;
            if (rig) {
                // 3/2 pi is the same as -1/2 pi, which by _look_at's reckoning faces +x.
                rig->yaw = 3.0f * PI / 2.0f;
                rig->pitch = -14.0f * DEG;
            }
            _stick({0.0f, -1.0f});
            _next();
            return;
        case 11: {
            if (step_t > 2.5 && !mark.count("r2")) {
                mark["r2"] = 1;
                _shot("r2_paddling");
            }
            if (step_t < 5.0) return;
            _stick({0.0f, 0.0f});
            Raft* r = raft();
            const engine::Vector3 at = r->get_global_position();
            // The height is left out so that bobbing on the water doesn't count as travel: 3 m
            // along x and 4 m along z make 5 m.
            const float moved = glm::length(engine::Vector3(at.x - raft_from.x, 0.0f, at.z - raft_from.z));
            _check("paddling moves the raft", moved > 4.0f, fmt("%.1f m", double(moved)));
            _check("paddling costs a little stamina", p->stamina > 44.0f && p->stamina < 50.0f, fmt("%.1f", double(p->stamina)));
            _check("player rides with the raft", glm::length(pos - r->deck_point()) < 0.4f);
            const engine::Vector3 e = cable_end();
            _move_raft({e.x - 0.8f, at.y, e.z}, r->yaw);
            _on_raft();
            sv->thirst = 80.0;
            mark["health"] = sv->health;
            _next();
            return;
        }
        case 12: {
            if (step_t > 0.5 && !mark.count("r3")) {
                mark["r3"] = 1;
                _look_at(cable_end());
                _shot("r3_raft_over_live_water");
            }
            if (step_t < 1.2) return;
            _check("safe from the live water on the raft", std::abs(mark["health"] - sv->health) < 0.5);
            _check("raft fishing / drinking offered", alt() == "DRINK" || alt() == "FISH", alt());
            // The new day brings another water level. The survivor's copy is set by hand at once,
            // and the raft is placed after that from the new surface, so both start at the right
            // height.
            dc->set_day(2, 0.3);
            p->water_y = float(dc->level);
            _move_raft({0.0f, float(dc->surface()), 46.6f}, PI / 2.0f);
            _on_raft();
            _next();
            return;
        }
        case 13:
            if (step_t < 0.4) return;
            _ctx_offered("STEP OFF offered next to a waterline roof", "STEP OFF");
            return;
        case 14:
            if (step_t < 1.2) return;
            // The raft lay at z 46.6, so passing 47.9 means the survivor really crossed onto the
            // roof and didn't just change state.
            _check("stepped onto the roof", p->state == Player::LAND && pos.z > 47.9f,
                   std::string(state_name()) + " " + vec_text(pos));
            _next();
            return;
        case 15:
            if (step_t < 0.3) return;
            _ctx_offered("BOARD RAFT offered from the roof", "BOARD RAFT");
            return;
        case 16: {
            if (step_t < 1.2) return;
            _check("boarded from the roof", p->state == Player::RAFT, state_name());
            dc->set_day(1, 0.3);
            p->water_y = float(dc->level);
            // The raft goes 0.95 m out from the foot of the ladder, after the day has been set
            // back so that its height fits the water of day 1.
            const engine::Vector3 bottom = ladder_foot_near(p, {11.6f, 3.0f, -2.0f}, 2.0f);
            _move_raft({bottom.x + 0.95f, float(dc->surface()), bottom.z}, 0.0f);
            _on_raft();
            _next();
            return;
        }
        case 17:
            if (step_t < 0.4) return;
            _ctx_offered("CLIMB offered from the raft at a ladder", "CLIMB");
            return;
        case 18:
            if (step_t > 0.9 && !mark.count("r4")) {
                mark["r4"] = 1;
                _shot("r4_raft_to_ladder");
            }
            // The climb has no fixed length, so this step ends as soon as the survivor stands
            // above y 12 and gives up after 30 s. Both ways report under the same name, which
            // keeps the number of checks equal.
            if (p->state == Player::LAND && pos.y > 12.0f) {
                _check("climbed from the raft onto the roof", true);
                _next();
            } else if (step_t > 30.0) {
                _check("climbed from the raft onto the roof", false, fmt("%s y %.1f", state_name(), double(pos.y)));
                _next();
            }
            return;
        case 19:
            _move_raft({20.0f, float(dc->surface()), -14.0f}, raft() ? raft()->yaw : 0.0f);
            _on_raft();
            _next();
            return;
        case 20:
            if (step_t < 0.3) return;
            _ctx_offered("JUMP OFF offered in open water", "JUMP OFF");
            return;
        case 21: {
            if (step_t < 1.0) return;
            _check("jumped off into the water", p->state == Player::SWIM, state_name());
            _check("raft is saved", !raft_state(*main).empty());
            p->_set_state(Player::LAND);
            const engine::Vector3 gen = w->gen.get() ? w->gen.get()->get_global_position() : pos;
            _place(gen + engine::Vector3(-1.2f, 0.05f, 0.0f));
            p->facing = PI / 2.0f;
            mark["fuel"] = sv->count("fuel");
            _next();
            return;
        }
        case 22: {
            if (step_t < 0.4) return;
            // Gathered before the press, which changes the offer: the label, the node that won the
            // choice and its distance from the generator, to show what got in the way if the check
            // fails.
            std::string detail = ctx();
            const InteractionChoice best = best_interaction(*main, *p);
            if (engine::Node3D* n = best.node.get()) {
                const engine::Vector3 gen = w->gen.get() ? w->gen.get()->get_global_position() : n->get_global_position();
                detail += " " + n->get_path() + fmt(" d=%.2f", double(glm::length(n->get_global_position() - gen)));
            }
            _check("SWITCH OFF offered at the generator", ctx() == "SWITCH OFF", detail);
            press_main();
            // Tested in the same update as the press, so switching off has to take effect at once
            // and not on a later frame.
            _check("generator off: wires dead", !w->running);
            _check("drained fuel from it", sv->count("fuel") > int(mark["fuel"]), fmt("%d", sv->count("fuel")));
            const engine::Variant state = w->save_state();
            // A missing key reads as false, so the check fails unless the saved state really says
            // the generator is off.
            const bool off = state.is_dictionary() && state.as_dictionary().get("off").as_bool(false);
            _check("stays off", off);
            _next();
            return;
        }
        case 23: {
            if (step_t < 0.3) return;
            _check("no shock once it's off", w->live_depth(*p) < 0.0);
            engine::Node3D* found = nullptr;
            for (const auto& ref : main->interactables) {
                engine::Node3D* n = ref.get();
                if (n && tag_s(n, "kind") == "debris" && n->is_visible_in_tree()) {
                    found = n;
                    break;
                }
            }
            _check("there is floating debris", found != nullptr);
            // Kept for the next step, which must look at this very piece after the grab.
            debris = found;
            if (found) {
                const engine::Vector3 at = found->get_global_position();
                _move_raft({at.x + 1.5f, float(dc->surface()), at.z}, raft() ? raft()->yaw : 0.0f);
                _on_raft();
            }
            _next();
            return;
        }
        case 24: {
            if (step_t < 0.4) return;
            const bool offered = _check("GRAB offered from the raft", ctx() == "GRAB", ctx());
            // Unlike _ctx_offered, this presses only when the label was right, so that no other
            // action is set off by mistake.
            if (offered) press_main();
            engine::Node3D* d = debris.get();
            // A taken piece has to be still there but hidden; one that was freed fails the check.
            _check("grabbed it from the raft", d && !d->is_visible_in_tree());
            if (main->dives.empty()) {
                _missing("the raft stops at a building wall", "dive building");
                wall_x = 0.0;
            } else {
                const GroundRect& r = main->dives.front().rect;
                // The building's side at greater x: x 5 and width 10 give a wall at 15, and the
                // raft starts at 18. After six seconds of paddling towards it, the raft's centre
                // must still be more than 0.5 m outside.
                wall_x = r.x + r.w;
                _move_raft({float(wall_x) + 3.0f, float(dc->surface()), r.z + r.d * 0.5f}, -PI / 2.0f);
                _on_raft();
            }
            // At yaw 0 the camera faces -z, so a stick held to the left points to -x, at the wall.
            if (rig) rig->yaw = 0.0f;
            _stick({-1.0f, 0.0f});
            _next();
            return;
        }
        case 25: {
            if (step_t < 6.0) return;
            _stick({0.0f, 0.0f});
            if (!main->dives.empty()) {
                const float x = raft() ? raft()->get_global_position().x : 0.0f;
                _check("the raft stops at a building wall", x > wall_x + 0.5,
                       fmt("raft x %.2f, wall %.2f", double(x), wall_x));
            }
            MapView* map = main->hud ? main->hud->map_view : nullptr;
            engine::SceneTree* tree = get_tree();
            // The map is opened and closed within one update, so the checks don't need the run to
            // be updated while the game is paused.
            toggle_map(*main);
            _check("map opens and pauses the game", shown(map) && tree && tree->is_paused());
            // The point is given at height 0 while the check wants at least 9, so set_waypoint is
            // expected to lift it.
            main->set_waypoint(engine::Vector3(-15.0f, 0.0f, -20.0f), "PHARMACY");
            const engine::Node3D* beacon = main->waypoint_beacon;
            _check("waypoint set with a beacon",
                   main->waypoint_set && beacon && beacon->is_visible_in_tree() && main->waypoint.y >= 9.0f,
                   vec_text(main->waypoint, 0.1));
            toggle_map(*main);
            _check("map closes and the game resumes", !shown(map) && tree && !tree->is_paused());
            main->set_waypoint(std::nullopt, "");
            // After clearing, a beacon that is hidden and one that doesn't exist both pass.
            _check("waypoint cleared", !main->waypoint_set && !(beacon && beacon->is_visible_in_tree()));
            _close();
            return;
        }
        default:
            _close();
    }
}

}  // namespace game
