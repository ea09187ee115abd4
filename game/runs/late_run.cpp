/*
 * Drives the game through its late days as a chain of numbered steps, each setting up a scene,
 * waiting for the world to react, then checking it and moving on through _go. Steps 0 and 1 bring
 * a building down, 2 to 7 play two shark encounters, 8 and 9 wait for the final surge. _update
 * feeds _rt, which times the pictures and the give-up limits. Values noted in mark in one step are
 * compared in a later one, so the steps depend on their order.
 */
#include "game/runs/late_run.h"

#include <algorithm>
#include <cmath>

#include "engine/core/os.h"
#include "engine/core/record.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/city/ladders.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/world_events.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float DEG = PI / 180.0f;

// The y is left at 0; the caller adds the building's height to reach the roof.
engine::Vector3 rect_centre(const GroundRect& r) { return {r.x + r.w * 0.5f, 0.0f, r.z + r.d * 0.5f}; }

// Where `point` of a building has gone: moved by the node's present placement against the one it
// was built with.
engine::Vector3 displaced(const engine::Node3D& node, const engine::Transform3D& rest, const engine::Vector3& point) {
    // Undoes the rest placement first and then applies the present one, so only the movement since
    // then is left: a node sunk 20 m below its rest turns a point at height 30 into one at height
    // 10.
    return (node.get_transform() * rest.affine_inverse()).xform(point);
}

}  // namespace

void LateRun::_start() {
    shot_rule = ShotRule::Silent;
    if (engine::SceneTree* tree = get_tree()) tree->set_time_scale(SPEED);
}

void LateRun::_go() {
    _next();
    _rt = 0.0;
}

void LateRun::_collapse_start() {
    WorldEvents& ev = *main->events;
    dc->set_day(5, 0.15);
    dc->paused = false;
    // The clock keeps running but at a hundredth of the usual rate, so the day hardly moves while
    // the collapse plays.
    dc->speed = 0.01;
    ev._find_candidates();
    std::vector<std::string> keys;
    for (const auto& entry : ev.candidates) keys.push_back(entry.first);
    _check("collapse candidates found in the district", ev.candidates.size() == 3, list_text(keys));
    // Noted before the fall: the centre of the roof as a point to follow down, and the number of
    // roofs to compare with afterwards.
    const auto it = ev.candidates.find(BUILDING);
    if (it != ev.candidates.end()) _top = rect_centre(it->second.rect) + engine::Vector3(0.0f, it->second.h, 0.0f);
    mark["roofs0"] = double(_roof_list(*main).size());
    _place({10.4f, 13.2f, 6.0f});
    if (rig) {
        rig->yaw = -2.3f;
        rig->pitch = -8.0f * DEG;
    }
    ev.start_collapse(BUILDING);
    _check("collapse warns", ev.collapse_state == "warn", ev.collapse_state);
}

// Runs each frame of step 1. The marks s1 and s2 let each picture be taken once, though its
// condition holds for many frames. The step ends when the state is "done", or fails after 40 real
// seconds, which are 120 seconds of game time.
void LateRun::_collapse() {
    WorldEvents& ev = *main->events;
    if (_rt > 4.0 && !mark.count("s1")) {
        mark["s1"] = 1;
        _shot("c1_warning");
    }
    if (ev.collapse_state == "fall" && ev.collapse_t > 2.0 && !mark.count("s2")) {
        mark["s2"] = 1;
        _shot("c2_falling");
    }
    if (ev.collapse_state == "done") {
        const double water = dc->level;
        const auto it = ev.candidates.find(BUILDING);
        const CollapseCandidate* c = it != ev.candidates.end() ? &it->second : nullptr;
        const engine::Node3D* mesh = c ? c->mesh.get() : nullptr;
        const engine::Node3D* body = c ? c->body.get() : nullptr;
        // Without a mesh the height reads 99 m, so a missing building fails the check instead of
        // passing it.
        const double roof_y = mesh ? displaced(*mesh, c->xf_mesh, _top).y : 99.0;
        _check("building dropped under the water", roof_y < water - 1.5, fmt("roof now at %.1f m, water %.1f m", roof_y, water));
        _check("its roof left the roof list", double(_roof_list(*main).size()) == mark["roofs0"] - 1.0,
               fmt("%d roofs, %d before", int(_roof_list(*main).size()), int(mark["roofs0"])));
        // The collision body has its own rest placement; a mesh that sank alone would pass the
        // check above and fail here.
        const double body_y = body ? displaced(*body, c->xf_body, _top).y : 99.0;
        _check("its collision went down with it", body_y < water - 1.5, fmt("%.1f m", body_y));
        bool saved = false;
        const engine::Variant state = ev.save_state();
        if (const engine::Variant* down = engine::var_dict(state).find("down"))
            for (const engine::Variant& v : engine::var_array(*down)) saved = saved || (v.is_string() && v.as_string_ref() == BUILDING);
        _check("collapse is saved", saved);
        _shot("c3_after");
        _go();
    } else if (_rt > 40.0) {
        _check("collapse finishes", false, ev.collapse_state);
        _go();
    }
}

void LateRun::_shark_bump() {
    WorldEvents& ev = *main->events;
    // Refilled each frame, so the swimmer cannot tire before the shark has come.
    p->stamina = Player::STAMINA_MAX;
    if (!ev.shark_state.empty() && !mark.count("seen")) {
        mark["seen"] = 1;
        // _rt is real time, so SPEED turns it into game time: 6.5 s are over after about 2.2 real
        // seconds.
        _check("the shark notices a long swim in deep water", _rt * SPEED > 6.5, fmt("after %.1f s game time", _rt * SPEED));
    }
    // The first moment of circling, kept once; both pictures are timed from it, 1.5 and 3 real
    // seconds later.
    if (ev.shark_state == "circle" && !mark.count("c_t")) mark["c_t"] = _rt;
    const engine::Node3D* s = ev.shark.get();
    if ((ev.shark_state == "circle" || ev.shark_state == "retreat") && s && rig) {
        const engine::Vector3 d = p->get_global_position() - s->get_global_position();
        // d points from the shark to the survivor; the extra 0.35 rad, about 20 degrees, turns the
        // view off the line through both, so one does not cover the other.
        rig->yaw = std::atan2(d.x, d.z) + 0.35f;
        rig->pitch = -14.0f * DEG;
        if (mark.count("c_t") && _rt > mark["c_t"] + 1.5 && !mark.count("s4")) {
            mark["s4"] = 1;
            _shot("s1_circling");
        }
        if (mark.count("c_t") && _rt > mark["c_t"] + 3.0 && !mark.count("s5")) {
            mark["s5"] = 1;
            _shot("s2_circling_closer");
        }
    }
    if (ev.shark_bumped) {
        // A loss of 9.4 to 10.6 from the health noted in step 2 passes, which leaves room for
        // small changes during the swim.
        _check("it circles in, then bumps (-10)", std::abs(mark["hp"] - sv->health - 10.0) <= 0.6,
               fmt("hp %.0f -> %.0f", mark["hp"], sv->health));
        _check("fog is thick on day 6", dc->fog_extra > 0.02, fmt("%.3f", dc->fog_extra));
        // Handed over before step 4, which waits for the JAB action.
        sv->add("fishing_spear", 1, true);
        _go();
    } else if (_rt > 60.0) {
        _check("shark encounter", false, ev.shark_state);
        _go();
    }
}

void LateRun::_update(double delta) {
    // Tested on each frame, because the steps below use these pointers without looking again.
    if (!main || !p || !sv || !dc || !main->events) {
        _missing("collapse candidates found in the district", "survivor, needs, day or world events");
        _close();
        return;
    }
    engine::SceneTree* tree = get_tree();
    // At scale 3 a delta of 0.06 s counts as 0.02 real seconds. A scale of 0 is taken as 1, so
    // nothing is divided by zero.
    const double scale = tree && tree->get_time_scale() > 0.0 ? tree->get_time_scale() : 1.0;
    _rt += delta / scale;
    WorldEvents& ev = *main->events;
    switch (step) {
        case 0:
            if (_rt < 0.5) return;
            if (engine::OS::has_env("SKIPCOLLAPSE")) {
                // A shortcut for working on the shark: the run's totals then lack the collapse's
                // six checks, which the line says (and CTest, expecting all thirteen, fails).
                say("  the collapse is skipped (SKIPCOLLAPSE): its six checks are not made");
                // Set by hand, since _go would lead to step 1, the collapse itself.
                step = 2;
                step_t = _rt = 0.0;
                return;
            }
            _collapse_start();
            _go();
            return;
        case 1: _collapse(); return;
        case 2:
            dc->set_day(6, 0.2);
            dc->paused = false;
            dc->speed = 0.01;
            // The water level is read after set_day, so the survivor is put 0.6 m under the
            // surface of day 6.
            _place({19.0f, float(dc->level) - 0.6f, -12.0f});
            ev.cooldown = 0.0;
            ev.visits = 0;
            ev.forced = true;
            mark["hp"] = sv->health;
            _go();
            return;
        case 3: _shark_bump(); return;
        case 4:
            p->stamina = Player::STAMINA_MAX;
            if (ctx() == "JAB") {
                press_main();
                // Checked in the same frame as the press, so the state has to change at once.
                _check("JAB drives the shark off", ev.shark_state == "leave", ev.shark_state);
                _go();
            } else if (_rt > 30.0) {
                _check("JAB offered when it comes close", false, ev.shark_state);
                _go();
            }
            return;
        case 5:
            if (ev.shark_state.empty()) {
                const engine::Node3D* s = ev.shark.get();
                _check("it swims off and is gone", !s || !s->is_visible());
                _go();
            } else if (_rt > 20.0) {
                _check("it swims off and is gone", false, ev.shark_state);
                _go();
            }
            return;
        case 6:
            // A second encounter, started by hand for the climb: step 7 leaves the survivor in the
            // water for two real seconds before moving it up.
            ev.cooldown = 0.0;
            ev.visits = 0;
            ev.start_shark();
            _go();
            return;
        case 7:
            if (_rt >= 2.0 && !mark.count("out")) {
                mark["out"] = 1;
                _place({9.0f, 13.2f, 1.0f});
            }
            if (_rt > 5.0) {
                // Three real seconds after the climb the shark may still be on its way out or
                // already gone; both count.
                _check("climbing out ends the encounter", ev.shark_state == "leave" || ev.shark_state.empty(), ev.shark_state);
                ev.forced = false;
                _go();
            }
            return;
        case 8:
            dc->set_day(7, 0.2);
            dc->paused = false;
            // A fast clock, against 0.01 on the earlier days, so the surge can come within the 40
            // real seconds step 9 allows.
            dc->speed = 6.0;
            _go();
            return;
        case 9:
            if (dc->final_done) {
                _check("final surge on day 7", std::abs(dc->level - 17.0) <= 0.05, fmt("%.2f", dc->level));
                _go();
            } else if (_rt > 40.0) {
                _check("final surge on day 7", false, fmt("%.2f", dc->level));
                _go();
            }
            return;
        default:
            if (closing()) return;
            // The scale belongs to the tree and not to this run, so it is put back before closing.
            if (tree) tree->set_time_scale(1.0);
            _close();
            return;
    }
}

}  // namespace game
