/*
 * Tests the traps in a running game as a chain of numbered steps, one switch case per update. Most
 * steps set a trap on the looter's way from his ladder to the stash, start a looter with
 * _looter_walking and wait for what the trap does to him, with a time limit so that a failure is
 * recorded and the run goes on. The trap handles, the bag counts and the mark table carry results
 * from one step to the next, so the order of the steps matters. The later steps cover pick-up,
 * saving, the map, flooding and the days on which looters come.
 */
#include "game/runs/trap_run.h"

#include <algorithm>
#include <cmath>

#include "game/content/items.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/build_mode.h"
#include "game/scavenge/context_actions.h"
#include "game/scavenge/crafting.h"
#include "game/scavenge/drops.h"
#include "game/scavenge/interaction.h"
#include "game/scavenge/structures.h"
#include "game/scavenge/tags.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"
#include "game/threats/traps.h"
#include "game/ui/craft_wheel.h"
#include "game/ui/hud.h"
#include "game/ui/map_view.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float ROOF_Y = float(Main::HERO_H) + 0.1f;

std::string bag_text(const std::vector<std::pair<std::string, int>>& bag) {
    std::vector<std::string> items;
    for (const auto& entry : bag) items.push_back(entry.first + " x" + std::to_string(entry.second));
    return list_text(items);
}

std::string stash_text(const std::vector<BagSlot>& stash) {
    std::vector<std::string> items;
    for (const BagSlot& s : stash) items.push_back(s.id + " x" + std::to_string(s.n));
    return list_text(items);
}

// (x, 0, z) turned by `yaw` about the vertical axis, the way a node's yaw turns its own axes.
engine::Vector3 turned(const engine::Vector3& v, float yaw) {
    // With a yaw of PI / 2, (-1.4, 0, 0) becomes (0, 0, 1.4) but for rounding.
    const float c = std::cos(yaw), s = std::sin(yaw);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

}  // namespace

void TrapRun::_start() {
    exempt_from_pausing();
    shot_rule = ShotRule::Every;
    if (main) main->auto_restart = false;
}

// A point on the straight line the looter is expected to walk: k = 0 is the inside end of his
// ladder, k = 1 the stash. Without a valid looter ladder the second ladder is used, or else the
// origin; without a stash every k gives the starting point. The height is set to ROOF_Y, whatever
// the ends have.
engine::Vector3 TrapRun::_path(double k) const {
    const Threats* th = main->threats;
    engine::Vector3 from(0.0f);
    if (th && th->looter_ladder.valid) {
        from = th->looter_ladder.inside;
    } else if (main->ladders.size() > 1) {
        from = main->ladders[1].inside;
    }
    const engine::Node3D* stash = main->stash_node.get();
    const engine::Vector3 to = stash ? stash->get_global_position() : from;
    engine::Vector3 at = from + (to - from) * float(k);
    at.y = ROOF_Y;
    return at;
}

// Zero along z and PI / 2 along x. The tripwire adds a quarter turn to this, while the nail board
// and the snare take it as it is.
float TrapRun::_path_yaw() const {
    const engine::Vector3 a = _path(0.0), b = _path(1.0);
    return std::atan2(b.x - a.x, b.z - a.z);
}

// Starts each trap test alike: day 3, something in the stash to steal, and a new looter standing
// at the ladder in the "walk" state.
void TrapRun::_looter_walking() {
    Threats& th = *main->threats;
    dc->set_day(3, 0.7);
    // Day 3 is entered as done because the looter is spawned by hand here; step 13 does the
    // reverse and erases day 6 to have one come by himself.
    th.looter_days_done.insert(3);
    if (!stash_has_loot(*main)) main->stash_items.push_back({"canned", 2, 0});
    th.spawn_looter();
    if (engine::CharacterBody3D* l = th.looter_body()) {
        l->teleport(th.looter_ladder.inside);
        l->velocity = engine::Vector3(0.0f);
    }
    th.looter_state = "walk";
    th.looter_t = 0.0;
}

// Puts the survivor in the water away from the roof, with full breath and no input, so that the
// looter can walk his path undisturbed.
void TrapRun::_player_away() {
    const float surface = float(dc->surface());
    p->_set_state(Player::SWIM);
    _place({20.0f, surface - 0.3f, -14.0f});
    p->water_y = surface;
    p->breath = p->breath_max;
    _stick({0.0f, 0.0f});
}

// Returns the last entry of the trap list as the new trap, so it relies on place_built adding at
// the end. The result is null when the list is empty or the node is gone, and _action and _armed
// accept that.
engine::Node3D* TrapRun::_set(const char* id, const engine::Vector3& at, float yaw) {
    place_built(*main, id, at, yaw);
    Traps& traps = *main->traps;
    return traps.list.empty() ? nullptr : traps.list.back().get();
}

std::string TrapRun::_action(engine::Node3D* trap) const { return trap ? main->traps->_action_for(trap) : std::string(); }

bool TrapRun::_armed(engine::Node3D* trap) const { return trap && tag_b(trap, "armed"); }

void TrapRun::_remove(engine::NodeRef<engine::Node3D>& trap) {
    if (engine::Node3D* t = trap.get()) main->traps->remove(t);
    // The handle is cleared even when the trap had already gone, so a later step cannot take it
    // for a live one.
    trap = {};
}

// The bag is emptied and filled with known amounts, since later steps compare against them: 10
// scrap becomes 8 after the tripwire, and 3 tins become 2 after the decoy. A change to these
// amounts has to be carried into those checks.
void TrapRun::_first_checks() {
    dc->set_day(3, 0.3);
    dc->speed = 0.0;
    sv->bag.clear();
    for (const auto& [id, n] : std::vector<std::pair<const char*, int>>{{"plank", 10}, {"rope", 8}, {"scrap", 10}, {"cloth", 3}, {"canned", 3}})
        sv->add(id, n, true);
    CraftWheel* wheel = main->hud ? main->hud->craft_wheel : nullptr;
    if (!wheel) {
        _missing("craft wheel has a TRAPS page with the four traps", "craft wheel");
    } else {
        wheel->set_page(1);
        std::vector<std::string> traps;
        for (const RecipeDef* r : wheel->recipes())
            if (r && r->cat == "trap") traps.emplace_back(r->id);
        // Comparing whole lists tests the order of the recipes as well as which ones are there.
        _check("craft wheel has a TRAPS page with the four traps",
               traps == std::vector<std::string>{"trap_tripwire", "trap_nails", "trap_snare", "trap_decoy"}, list_text(traps));
        wheel->set_page(0);
        const int tools = int(wheel->recipes().size());
        _check("the TOOLS page keeps the camp recipes", tools == 10, fmt("%d", tools));
    }
    _player_away();
    if (BuildMode* build = main->build) {
        build->begin("trap_tripwire");
        _check("a trap starts the placement preview", build->active && build->ghost.get());
        build->cancel(true);
    } else {
        _missing("a trap starts the placement preview", "build mode");
    }
}

void TrapRun::_pick_up_save_and_flood() {
    Traps& traps = *main->traps;
    // Counted before the snare is set, so the check sees both the cost and its return: after PICK
    // UP the number must be back to this one.
    const int rope = sv->count("rope");
    engine::Node3D* snare = _set("trap_snare", _path(0.5), 0.0f);
    _check("a placed trap offers PICK UP", _action(snare) == "PICK UP");
    if (snare) interact(*main, "PICK UP", snare);
    // Counts the entries whose node still exists, because the list can hold handles to traps that
    // have been removed.
    const auto live = [&traps] {
        return int(std::count_if(traps.list.begin(), traps.list.end(), [](const auto& r) { return r.get() != nullptr; }));
    };
    _check("PICK UP gives the materials back", sv->count("rope") == rope && live() == 0,
           fmt("rope %d of %d, %d traps", sv->count("rope"), rope, live()));
    _set("trap_tripwire", _path(0.5), 0.3f);
    _set("trap_nails", _path(0.7), 0.0f);
    const engine::Variant saved = traps.save_state();
    // The traps are cleared between saving and restoring, so the two counted afterwards must come
    // from the saved state. The tripwire was set first and has to come back first.
    traps.reset();
    traps.restore(saved);
    const engine::Node3D* first = traps.list.empty() ? nullptr : traps.list.front().get();
    _check("traps are saved with the run", live() == 2 && first && tag_s(first, "trap") == "trap_tripwire",
           fmt("%d traps", live()));
    const std::vector<MapTag> tags = traps.map_tags();
    _check("traps show on the map", tags.size() == 2 && tags.front().name == "TRIPWIRE",
           tags.empty() ? std::string("none") : tags.front().name);
    // Half a unit above HERO_H leaves the water 0.4 above ROOF_Y, where the traps lie. The
    // structures are then updated directly, so the result can be checked at once without waiting
    // for a frame.
    dc->_set_level(Main::HERO_H + 0.5);
    _update_structures(*main, 0.1);
    _check("the flood takes traps like anything you build", live() == 0, fmt("%d traps", live()));
    dc->set_day(3, 0.3);
}

// Holds the camera on a point 0.4 above the trap; a null trap gives the view back by writing OFF.
void TrapRun::_watch(engine::Node3D* trap) {
    if (!rig) return;
    rig->overlook = trap ? trap->get_global_position() + engine::Vector3(0.0f, 0.4f, 0.0f) : engine::Vector3(CameraRig::OFF);
}

// step picks the case and step_t is the time spent in it, which _next starts afresh. Cases that
// wait return without _next and are entered again on the next update; mark keeps their one-time
// checks from repeating.
void TrapRun::_update(double) {
    if (!main || !p || !sv || !dc || !main->threats || !main->traps) {
        _missing("craft wheel has a TRAPS page with the four traps", "survivor, needs, day, threats or traps");
        _close();
        return;
    }
    Threats& th = *main->threats;
    // Fetched anew on each update; the branches that remove the looter do not use this pointer
    // afterwards.
    engine::Node3D* looter = th.looter.get();
    switch (step) {
        case 0:
            if (step_t < 1.0) return;
            _first_checks();
            _next();
            return;
        case 1: {
            if (step_t < 0.3) return;
            const int rope = sv->count("rope");
            _trip = _set("trap_tripwire", _path(0.45), _path_yaw() + PI / 2.0f);
            _check("setting a tripwire uses 1 rope + 2 scrap", sv->count("rope") == rope - 1 && sv->count("scrap") == 8,
                   fmt("rope %d scrap %d", sv->count("rope"), sv->count("scrap")));
            p->_set_state(Player::LAND);
            // The survivor is stood right on the wire, and half a second later step 2 expects it
            // to be still armed.
            _place(_path(0.45));
            _next();
            return;
        }
        case 2:
            if (step_t < 0.5) return;
            _check("you never set off your own trap", _armed(_trip.get()));
            _player_away();
            _looter_walking();
            _watch(_trip.get());
            _next();
            return;
        case 3:
            // trip_t is above zero while he is down, so this is the first update after the fall.
            // The mark keeps it from being checked again and tells the next branch that a fall
            // came before trip_t ran out.
            if (th.trip_t > 0.0 && !mark.count("tripped")) {
                mark["tripped"] = 1;
                _check("the looter trips on the wire", !_armed(_trip.get()) && th.looter_state == "walk", th.looter_state);
                _shot("trap_tripwire");
            }
            if (mark.count("tripped") && th.trip_t <= 0.0 && step_t > 0.5) {
                _check("he gets up after ~2 s and carries on, more carefully",
                       (th.looter_state == "walk" || th.looter_state == "steal") && th.looter_speed <= 0.8,
                       fmt("state %s speed %.2f", th.looter_state.c_str(), th.looter_speed));
                // The offer is checked while the wire is still sprung; the reset then has to arm
                // it before the trap is taken away.
                _check("RESET sets the tripwire again", _action(_trip.get()) == "RESET TRAP", _action(_trip.get()));
                if (engine::Node3D* t = _trip.get()) interact(*main, "RESET TRAP", t);
                _check("... and it's armed", _armed(_trip.get()));
                _remove(_trip);
                th._remove_looter();
                _watch(nullptr);
                _next();
            } else if (step_t > 25.0) {
                _check("the looter trips on the wire", false,
                       fmt("never tripped; state %s pos %s", th.looter_state.c_str(),
                           looter ? vec_text(looter->get_global_position(), 0.1).c_str() : "none"));
                _remove(_trip);
                th._remove_looter();
                _next();
            }
            return;
        case 4:
            if (step_t < 0.3) return;
            _nails = _set("trap_nails", _path(0.4), _path_yaw());
            _looter_walking();
            _watch(_nails.get());
            _next();
            return;
        case 5:
            // A speed of 0.5 or less is the sign that he has stepped on the board. The health
            // check allows for rounding.
            if (th.looter_speed <= 0.5 && !mark.count("nailed")) {
                mark["nailed"] = 1;
                _check("the nail board hurts him (−25) and he limps",
                       std::abs(th.looter_hp - (Threats::LOOTER_HP - 25.0)) < 1e-3 && th.looter_speed == 0.5,
                       fmt("hp %.1f speed %.2f", th.looter_hp, th.looter_speed));
                _check("the board is spent", !_armed(_nails.get()));
                _shot("trap_nails");
                _remove(_nails);
                th._remove_looter();
                _next();
            } else if (step_t > 25.0) {
                _check("the nail board hurts him (−25) and he limps", false, fmt("state %s", th.looter_state.c_str()));
                _remove(_nails);
                th._remove_looter();
                _next();
            }
            return;
        case 6:
            if (step_t < 0.3) return;
            _snare = _set("trap_snare", _path(0.4), _path_yaw());
            _looter_walking();
            _watch(_snare.get());
            _next();
            return;
        case 7:
            if (th.looter_state == "snared" && !mark.count("snared")) {
                mark["snared"] = 1;
                // Kept for step 8, which must find his health lower after the axe blow while he is
                // still held.
                mark["snare_hp"] = th.looter_hp;
                _check("the snare catches him", th.snared_by.get() && th.snared_by.get() == _snare.get() && th.snare_t > 5.0,
                       fmt("snare %.1f s", th.snare_t));
                p->_set_state(Player::LAND);
                // Stands the survivor 0.9 beside the looter, close by for step 8 to ask which
                // action is offered.
                if (looter) _place(looter->get_global_position() + engine::Vector3(0.9f, 0.2f, 0.0f));
                _shot("trap_snare");
                _next();
            } else if (step_t > 25.0) {
                _check("the snare catches him", false, fmt("state %s", th.looter_state.c_str()));
                // Passes over step 8, which needs a snared looter. As the timer is not restarted,
                // the 0.3-second wait of step 9 is already over.
                step = 9;  // on to the decoy, the step timer running on
            }
            return;
        case 8:
            if (step_t >= 0.3 && !mark.count("hit")) {
                mark["hit"] = 1;
                const InteractionChoice best = best_interaction(*main, *p);
                const engine::Node3D* on = best.node.get();
                _check("HIT is offered on a snared looter", best.action == "HIT",
                       fmt("%s on %s, p %s state %d, l %s", best.action.c_str(), on ? on->get_name().c_str() : "none",
                           vec_text(p->get_global_position(), 0.1).c_str(), p->state,
                           looter ? vec_text(looter->get_global_position(), 0.1).c_str() : "none"));
                if (looter) interact(*main, "HIT", looter);
                _check("... and he's still held after the hit", th.looter_state == "snared" && th.looter_hp < mark["snare_hp"],
                       fmt("state %s hp %.0f", th.looter_state.c_str(), th.looter_hp));
                _player_away();
            }
            // Timed from the start of this step, shortly after the catch, so 6.5 seconds covers
            // the hold of about 6.
            if (step_t > 6.5) {
                _check("after ~6 s he breaks free", th.looter_state != "snared", th.looter_state);
                _check("the snare can be set again", _action(_snare.get()) == "RESET TRAP", _action(_snare.get()));
                _remove(_snare);
                th._remove_looter();
                _next();
            }
            return;
        case 9:
            if (step_t < 0.3) return;
            // The stash holds no tins, so a tin in the looter's bag at the end must have come from
            // the decoy. The copy is made before _looter_walking, so anything that call or the
            // looter changes in the stash shows up in step 10.
            main->stash_items = {{"water", 2, 0}, {"rope", 1, 0}};
            _stash = main->stash_items;
            // A quarter of the way along and 1.4 to the side, measured across the path whichever
            // way it runs, so he has to leave his line to reach it.
            _decoy = _set("trap_decoy", _path(0.25) + turned({-1.4f, 0.0f, 0.0f}, _path_yaw()), 0.0f);
            _check("setting the decoy uses a tin of food", sv->count("canned") == 2, fmt("%d", sv->count("canned")));
            _looter_walking();
            _watch(_decoy.get());
            _next();
            return;
        case 10: {
            // Goes on as soon as he flees or after 30 seconds; the checks below then run either
            // way, so a timeout is recorded as a failure.
            if (th.looter_state != "flee" && step_t < 30.0) return;
            const bool beans = std::any_of(th.looter_bag.begin(), th.looter_bag.end(), [](const auto& e) { return e.first == "canned"; });
            _check("he goes for the decoy and leaves with the beans", th.looter_state == "flee" && !_armed(_decoy.get()) && beans,
                   fmt("state %s bag %s", th.looter_state.c_str(), bag_text(th.looter_bag).c_str()));
            _check("your real stash is untouched", main->stash_items == _stash, stash_text(main->stash_items));
            _shot("trap_decoy");
            th._remove_looter();
            _remove(_decoy);
            _watch(nullptr);
            _next();
            return;
        }
        case 11:
            if (step_t < 0.3) return;
            _pick_up_save_and_flood();
            _next();
            return;
        case 12:
            if (step_t < 0.3) return;
            th.reset();
            _check("a looter comes on day 5 too",
                   std::find(Threats::LOOTER_DAYS.begin(), Threats::LOOTER_DAYS.end(), 5) != Threats::LOOTER_DAYS.end());
            dc->set_day(6, 0.7);
            // From here the looter is not spawned by hand, so the day has to run for one to come
            // by himself.
            dc->paused = false;
            th.looters_driven = 0;
            _next();
            return;
        case 13:
            if (step_t < 0.5) return;
            _check("no day-6 looter if you never drove one off", !looter);
            th.looters_driven = 1;
            // Day 6 is made open again along with the raised count, so the coming half second
            // differs from the last one in looters_driven and not in a day already used up.
            th.looter_days_done.erase(6);
            _next();
            return;
        case 14:
            if (step_t < 0.5) return;
            _check("a second looter on day 6 after you've driven one off", looter != nullptr, fmt("level %.1f", dc->surface()));
            _close();
            return;
        default:
            _close();
            return;
    }
}

}  // namespace game
