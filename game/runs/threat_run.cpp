/*
 * Stages the threats in turn: a storm over two fires, a looter at an unguarded stash, a fight with
 * him, the helicopter rescue, and the helicopter missed. Each stage has its own method, called
 * every frame while its step lasts; named marks make its set-up happen once and carry counts from
 * frame to frame. The methods set the scene through the day cycle, the needs and the threats, then
 * watch the threats' state words and the run's result. The update checks the shared objects first,
 * so the stages use them without asking again.
 */
#include "game/runs/threat_run.h"

#include <cmath>

#include "engine/scene/node_3d.h"
#include "game/frame/day_cycle.h"
#include "game/frame/lifecycle_rules.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/crafting.h"
#include "game/scavenge/drops.h"
#include "game/scavenge/structures.h"
#include "game/scavenge/tags.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float DEG = PI / 180.0f;

// Whether the step timer crossed a multiple of `every` in the last frame.
bool crossed(double t, double delta, double every) { return std::floor(t / every) != std::floor((t - delta) / every); }

}  // namespace

void ThreatRun::_start() {
    // A missing day or needs object is only passed over here; the update reports it and closes the
    // run.
    if (!dc || !sv) return;
    dc->set_day(3, 0.15);
    dc->paused = true;
    sv->slots = 14;
}

void ThreatRun::_put(const engine::Vector3& at, float facing) {
    _place(at);
    if (p) p->facing = facing;
}

// Turns only the yaw, so a height difference has no effect. Points less than a millimetre apart on
// the ground give no direction and leave the camera as it is.
void ThreatRun::_look(const engine::Vector3& from, const engine::Vector3& to) {
    if (!rig) return;
    const engine::Vector3 d = to - from;
    if (std::hypot(d.x, d.z) > 1e-3f) rig->yaw = std::atan2(-d.x, -d.z);
}

int ThreatRun::_loot_count() const {
    int n = 0;
    for (const auto& ref : main->loot)
        if (const engine::Node3D* l = ref.get(); l && !l->is_queued_for_deletion()) ++n;
    return n;
}

// Builds the scene in three timed parts, each done once. The lean-to is crafted beside the camp
// fire, then he is moved away so that the second campfire stands in the open; the storm step
// compares the two.
void ThreatRun::_set_up(double) {
    if (step_t >= 0.3 && !mark.count("setup")) {
        mark["setup"] = 1;
        if (engine::Node3D* pit = main->camp_pit.get()) _set_fire(*main, pit, true);
        sv->add("plank", 8, true);
        sv->add("cloth", 2, true);
        sv->add("rope", 1, true);
        sv->add("fuel", 1, true);
        _put({-1.2f, 13.15f, 4.0f}, PI / 2.0f);
    }
    if (step_t >= 0.6 && !mark.count("lean")) {
        mark["lean"] = 1;
        craft(*main, "lean_to");
        _put({3.0f, 13.15f, -3.0f}, PI / 2.0f);
    }
    if (step_t >= 0.9 && !mark.count("fire2")) {
        mark["fire2"] = 1;
        craft(*main, "campfire");
        // Kept as the start point for measuring the drift. It lies 0.6 m under the water level,
        // wherever that is on this day.
        _swim0 = engine::Vector3(20.0f, float(dc->level) - 0.6f, -20.0f);
        _put(_swim0);
        main->threats->start_storm();
        _next();
    }
}

void ThreatRun::_storm(double) {
    Threats& th = *main->threats;
    if (rig) rig->yaw = 0.3f;
    if (step_t > 12.0) _shot("t1_storm");
    // This counts frames with a bright sky, not separate strikes; one is enough for the check.
    if (th.storm_t >= 0.0 && dc->flash > 0.5) mark["flashes"] += 1;
    if (step_t >= 17.0 && !mark.count("peak")) {
        mark["peak"] = 1;
        _check("storm: darker sky and a surge on the water", dc->storm > 0.9 && dc->wave > 0.3,
               fmt("storm %.2f wave %.2f", dc->storm, dc->wave));
        const engine::Vector3 at = p->get_global_position();
        // Only the distance over the ground counts, so bobbing on the waves adds nothing, and this
        // run gives no stick input during the storm.
        const double drift = std::hypot(at.x - _swim0.x, at.z - _swim0.z);
        _check("storm: the wind drags a swimmer along", drift > 4.0, fmt("%.1f m", drift));
    }
    // A negative storm time means no storm is running. The 5 s wait keeps this from being taken
    // for the end right at the start of the step.
    if (th.storm_t < 0.0 && step_t > 5.0) {
        const int flashes = int(mark["flashes"]);
        _check("storm: lightning flashes", flashes >= 1, fmt("%d", flashes));
        bool other_lit = false;
        for (const auto& ref : main->structures) {
            engine::Node3D* s = ref.get();
            // The camp pit is left out because it stands under the lean-to and has its own check
            // below.
            if (s && s != main->camp_pit.get() && tag_s(s, "kind") == "firepit" && tag_b(s, "lit")) other_lit = true;
        }
        _check("storm: the exposed campfire was put out", !other_lit);
        _check("storm: the fire under the lean-to stayed lit", tag_b(main->camp_pit.get(), "lit"));
        _check("storm over: calm water again", dc->wave == 0.0 && dc->storm == 0.0);
        _next();
    }
}

void ThreatRun::_raid() {
    Threats& th = *main->threats;
    if (!mark.count("stash")) {
        mark["stash"] = 1;
        sv->add("canned", 2, true);
        sv->add("rope", 2, true);
        sv->add("bandage", 1, true);
        for (int i = 0; i < 3; ++i)
            if (!sv->bag.empty()) stash_put(*main, int(sv->bag.size()) - 1);
        mark["stash_n"] = double(main->stash_items.size());
        // Sends him far out into the water before the looter comes, so that the stash is
        // unguarded.
        _put({20.0f, float(dc->level) - 0.6f, -40.0f});
        th.spawn_looter();
        _check("looter spawns on a raft at dusk", th.looter.get() && th.looter_state == "row_in");
    }
    // A shot saves the frame drawn last: the camera is turned a moment before it is taken.
    if (step_t > 16.0 && th.raft.get()) {
        _look(p->get_global_position(), th.raft.get()->get_global_position());
        if (step_t > 16.5) _shot("t2_looter_raft");
    }
    if (th.looter_state == "row_out" || th.looter_state.empty() || step_t > 90.0) {
        // Counts stacks, not single items: 5 before and 4 now is a loss of 1.
        const int lost = int(mark["stash_n"]) - int(main->stash_items.size());
        std::string bag;
        for (const auto& [id, n] : th.looter_bag) bag += (bag.empty() ? "" : ", ") + id + " x" + std::to_string(n);
        _check("unguarded stash: he steals 1-2 stacks and leaves", lost >= 1 && lost <= 2 && th.looter_bag.size() >= 2,
               fmt("lost %d, his bag [%s], state %s", lost, bag.c_str(), th.looter_state.c_str()));
        // Clears this looter away so that the fight begins with a new one.
        th._remove_looter();
        _next();
    }
}

void ThreatRun::_fight(double delta) {
    Threats& th = *main->threats;
    if (!mark.count("guard")) {
        mark["guard"] = 1;
        sv->add("axe", 1, true);
        const engine::Node3D* stash = main->stash_node.get();
        // He stands a step from the stash to guard it; without a stash node he holds his present
        // place.
        _hold = (stash ? stash->get_global_position() : p->get_global_position()) + engine::Vector3(1.4f, 0.05f, 0.6f);
        _put(_hold, -PI / 2.0f);
        // Piles may already lie about, so the later check counts only the ones added since.
        mark["loot_n"] = _loot_count();
        th.spawn_looter();
    }
    // Put back each frame, so neither blows nor his own steps move him off guard, while his facing
    // stays free to change.
    _put(_hold, p->facing);
    if (th.looter_state == "fight") {
        // The direction runs from the looter to the survivor, the reverse of the view used in the
        // raid.
        if (const engine::Node3D* l = th.looter.get()) _look(l->get_global_position(), p->get_global_position());
        mark["fight_t"] += delta;
        if (mark["fight_t"] > 0.5) _shot("t3_fight");
        // Presses at most once each half second. At 1.01 s with a frame of 0.02 s, the count of
        // halves goes from 1 to 2, so that frame strikes.
        if (ctx() == "HIT" && crossed(step_t, delta, 0.5)) {
            press_main();
            mark["hits"] += 1;
        }
    }
    const int hits = int(mark["hits"]);
    // Requires a hit, so a looter who leaves by himself doesn't count as driven off and the step
    // runs on to its time limit.
    if ((th.looter_state == "flee" || th.looter_state == "row_out") && hits >= 1) {
        _check("guarding: he fights, 2 axe hits drive him off", hits == 2, fmt("hits %d", hits));
        const int piles = _loot_count() - int(mark["loot_n"]);
        _check("he drops what he carried", piles > 0, fmt("piles %d", piles));
        _next();
    } else if (step_t > 90.0) {
        _check("guarding: he fights, 2 axe hits drive him off", false, th.looter_state);
        _next();
    }
}

void ThreatRun::_rescue(double delta) {
    Threats& th = *main->threats;
    if (!mark.count("heli")) {
        mark["heli"] = 1;
        // The fight can end with the looter still fleeing or rowing away, so he is taken out
        // before the rescue.
        th._remove_looter();
        dc->set_day(7, 0.44);
        // The clock was stopped at the start of the run and has to go again for the helicopter's
        // day.
        dc->paused = false;
        sv->add("flare", 1, true);
        _hold = th.lz.center + engine::Vector3(2.0f, 0.05f, 2.0f);
    }
    _put(_hold, p->facing);
    if (th.heli.get() && th.heli_state == "circle" && step_t > 4.0 && !mark.count("fired")) {
        mark["fired"] = 1;
        _shot("t4_heli_circling");
        _check("FIRE FLARE offered on the landing zone", ctx() == "FIRE FLARE", ctx());
        press_main();
        // Read straight after the press, so the flare must be spent and the helicopter's state
        // changed within the same call.
        _check("flare used, helicopter comes in", sv->count("flare") == 0 && th.heli_state == "approach");
    }
    // The hover is short (the ladder is climbed as soon as it is offered), so the camera turns up
    // already while the helicopter comes in, and the shot is the hover's first frame.
    if ((th.heli_state == "approach" || th.heli_state == "hover") && step_t > 2.0 && rig) {
        rig->yaw = 0.6f;
        rig->pitch = 25.0f * DEG;
        mark["turned_t"] += delta;
        if (th.heli_state == "hover" && mark["turned_t"] > 0.25) _shot("t5_heli_hover");
    }
    // Pressed in any frame that offers it, so the climb doesn't depend on the shot having been
    // taken.
    if (ctx() == "CLIMB ROPE") press_main();
    if (main->run_result == RESCUED) {
        _check("climb the rope ladder: RESCUED", true);
        _next();
    } else if (step_t > 60.0) {
        _check("climb the rope ladder: RESCUED", false, fmt("%s %s", th.heli_state.c_str(), ctx().c_str()));
        _next();
    }
}

void ThreatRun::_missed() {
    Threats& th = *main->threats;
    if (!mark.count("miss")) {
        mark["miss"] = 1;
        // Shortens the helicopter's stay so that it leaves well inside the 40 s limit. No flare is
        // handed out here, unlike in the rescue.
        th.HELI_WINDOW = 6.0;
        dc->set_day(7, 0.44);
        dc->paused = false;
    }
    if (main->run_result == HELI_LEFT) {
        _check("no flare: the helicopter leaves without you (run lost)", true);
        _next();
    } else if (step_t > 40.0) {
        _check("no flare: the helicopter leaves without you (run lost)", false,
               main->run_result + " " + th.heli_state);
        _next();
    }
}

void ThreatRun::_update(double delta) {
    if (!main || !p || !sv || !dc || !main->threats) {
        _missing("storm: darker sky and a surge on the water", "survivor, needs, day or threats");
        _close();
        return;
    }
    // Refilled each frame, because hunger or thirst could otherwise end the run during the long
    // waits.
    sv->hunger = 100.0;
    sv->thirst = 100.0;
    switch (step) {
        case 0: _set_up(delta); return;
        case 1: _storm(delta); return;
        case 2: _raid(); return;
        case 3: _fight(delta); return;
        case 4: _rescue(delta); return;
        case 5:
            if (step_t > 1.0) _shot("t6_rescued");
            // Waits until the rescue's end has passed and its timer is negative again; the missed
            // helicopter needs a fresh run.
            if (main->run_over_t < 0.0 && step_t > 2.0) _next();
            return;
        case 6: _missed(); return;
        default: _close(); return;
    }
}

}  // namespace game
