// The game-feel run's group 8: threats, rescue and camp. The looter's raid, the stranded survivors,
// the boons, the helicopter, sleep and the supply crate.
#include "game/runs/feel_run.h"

#include <algorithm>

#include "engine/core/rng.h"
#include "engine/physics/character_body_3d.h"
#include "game/city/floating.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/fishing.h"
#include "game/scavenge/structures.h"
#include "game/survivor/player.h"
#include "game/threats/rescue_score.h"
#include "game/threats/threats.h"
#include "game/ui/hud.h"
#include "game/ui/map_view.h"

namespace game {

// Drives the looter, the stranded survivors, the boons, the helicopter, sleep and the supply crate
// into a chosen moment, then lets the game carry on from there. States and timers are written
// directly into Threats, RescueScore and the main node, so a scene can start seconds before the
// event it is about. Later calls read the outcome, with mark holding the readings and stages
// between them. Since these objects are shared, the scenes remove what they spawned and put the
// day back.
bool FeelRun::g8_looter_raid() {
    Threats* th = main->threats;
    engine::Node3D* pit = main->camp_pit.get();
    if (!th || !pit) {
        _missing("with an empty stash the looter goes for your fire (or collector)", "the looter raid or the camp fire pit");
        return true;
    }
    if (_setup()) {
        _back_on_roof();
        main->stash_items.clear();
        if (main->hud) main->hud->refresh_stash();
        _set_fire(*main, pit, true);
        engine::CharacterBody3D* l = _bring_looter();
        if (!l) {
            _missing("with an empty stash the looter goes for your fire (or collector)", "the looter");
            return true;
        }
        // Set down close to the pit and already walking, so the wait isn't spent on the trip to
        // the camp.
        l->teleport(pit->get_global_position() + engine::Vector3(3.0f, 0.0f, 3.0f));
        l->reset_physics_interpolation();
        th->looter_state = "walk";
        const float level = float(dc->level);
        _place({20.0f, level - 0.6f, -14.0f});
        p->water_y = level;
        p->_set_state(Player::SWIM);
        p->reset_physics_interpolation();
        return false;
    }
    dc->paused = false;
    dc->speed = 0.0;
    // Ends early once the looter flees, as the raid is then over. Otherwise it gives up when ct
    // passes 8, and the check reports how far the raid got.
    if (ct <= 8.0 && th->looter_state != "flee") return false;
    const bool lit = pit->get_meta("lit", false).as_bool();
    _check("with an empty stash the looter goes for your fire (or collector)",
           (th->raid == "fire" || th->raid == "collector") && !lit,
           fmt("raid %s state %s fire lit %s", th->raid.empty() ? "-" : th->raid.c_str(), th->looter_state.c_str(),
               lit ? "true" : "false"));
    th->_remove_looter();
    th->looter_state.clear();
    dc->paused = true;
    dc->speed = 1.0;
    _back_on_roof();
    return true;
}

// Picks a stranded survivor, marks them as helped, and sets the clock shortly before their roof
// floods with the player far away. They must be gone when ct passes 1.0.
bool FeelRun::g8_survivors() {
    RescueScore* score = main->score;
    if (_setup()) {
        const double top = DayCycle::level_for_day(DayCycle::DAYS) + DayCycle::FINAL_SURGE;
        int pick = -1;
        if (score)
            for (size_t i = 0; i < score->stranded.size() && pick < 0; ++i) {
                const StrandedRecord& r = score->stranded[i];
                // Takes the first record that is still there, has a live node, and whose roof plus
                // 0.3 lies below the final surge. A higher roof never floods, so nobody would come
                // for its survivor.
                if (!r.gone && r.h + 0.3 < top && r.node.get()) pick = int(i);
            }
        if (pick < 0) {
            _check("a stranded survivor to test", false);
            return true;
        }
        // The index is kept, not a reference, because the record has to be found again on a later
        // call.
        mark["rec"] = pick;
        StrandedRecord& r = score->stranded[size_t(pick)];
        r.helped = true;
        int flood = DayCycle::DAYS;
        for (int d = 1; d <= DayCycle::DAYS; ++d)
            if (DayCycle::level_for_day(d) > r.h + 0.3) {
                flood = d;
                break;
            }
        // No day's level reaches this roof, only the final surge does, so the clock goes to the
        // last day just before the surge.
        if (flood == DayCycle::DAYS && !(DayCycle::level_for_day(flood) > r.h + 0.3))
            dc->set_day(flood, DayCycle::FINAL_SURGE_AT - 0.04);
        else
            dc->set_day(flood - 1, 0.8);
        dc->paused = true;
        // 120 away, so that the survivor is out of the player's sight when the boat comes.
        _place(r.node.get()->get_global_position() + engine::Vector3(120.0f, 0.0f, 0.0f));
        p->reset_physics_interpolation();
        return false;
    }
    if (ct <= 1.0) return false;
    StrandedRecord& r = score->stranded[size_t(mark["rec"])];
    _check("a survivor you helped is taken off by boat before their roof floods (out of sight)", r.gone,
           fmt("day %d h %.1f", int(dc->day), r.h));
    // Undone by hand, along with the node's visibility, so the record can be used again by the
    // rest of the run.
    r.helped = false;
    r.gone = false;
    if (engine::Node3D* n = r.node.get()) n->set_visible(true);
    _back_on_roof();
    _day_one();
    if (main->hud) main->hud->close_panels();
    return true;
}

// Rolls twice from the same seed, once for day 6 and once for day 2, so the day is the only
// difference between the rolls.
bool FeelRun::g8_boons() {
    engine::Rng late_rng(1), early_rng(1);
    // 20 is asked for so that the length of the result shows how many boons are on offer. The late
    // list must be the shorter one and hold nothing from LATE_SKIP.
    const std::vector<std::string> late = Meta::roll_boons({}, late_rng, 20, 6);
    const std::vector<std::string> early = Meta::roll_boons({}, early_rng, 20, 2);
    const bool clean = std::none_of(late.begin(), late.end(), [](const std::string& b) {
        return std::find(Meta::LATE_SKIP.begin(), Meta::LATE_SKIP.end(), b) != Meta::LATE_SKIP.end();
    });
    _check("late days don't offer the early-game boons", clean && early.size() > late.size(),
           fmt("%d early, %d late", int(early.size()), int(late.size())));
    return true;
}

// Works in two stages on one helicopter timer scene each. Until mark has "window", the calls watch
// the normal turn away; after it, they watch the extra round earned with a flare.
bool FeelRun::g8_heli() {
    Threats* th = main->threats;
    if (!th) {
        _missing("the helicopter circles for 90 s (was 60)", "the rescue helicopter");
        return true;
    }
    // First the window, watched: circling 88.5 s in with nobody on the pad, it is still circling
    // a second later and has turned away by 91 s.
    if (_setup()) {
        dc->set_day(DayCycle::DAYS, 0.5);
        dc->paused = true;
        sv->bag.clear();
        _back_on_roof();
        th->spawn_heli();
        th->heli_state = "circle";
        th->heli_t = 88.5;
        return false;
    }
    if (!mark.count("window")) {
        // One sample, taken when ct passes 1.0, which puts the helicopter's timer at about 89.5.
        // If it is never taken, the reading is 0 and the check fails.
        if (ct > 1.0 && _once("at_89")) mark["circling_89"] = th->heli_state == "circle" ? 1.0 : 0.0;
        if (ct <= 2.5) return false;
        const std::string state = th->heli_state;
        _check("the helicopter circles for 90 s (was 60)", mark["circling_89"] > 0.0 && state == "leave",
               fmt("at 89.5 s %s, at 91 s %s", mark["circling_89"] > 0.0 ? "circling" : "not circling",
                   state.empty() ? "-" : state.c_str()));
        // Also the start time of the second stage, whose wait of 0.5 is counted from here because
        // ct keeps running.
        mark["window"] = ct;
        th->_remove_heli();
        th->heli = nullptr;
        if (th->lz.empty()) {
            _missing("on the pad with a flare as it turns away: it comes round once more", "the landing zone");
            _day_one();
            _back_on_roof();
            return true;
        }
        // Then on the pad with a flare, just as it is about to turn away.
        th->spawn_heli();
        th->heli_state = "circle";
        // 0.1 before the end of the window, so the turn away comes while the survivor stands on
        // the pad with the flare.
        th->heli_t = th->HELI_WINDOW - 0.1;
        sv->add("flare", 1);
        _place({th->lz.center.x, th->lz.h + 0.1f, th->lz.center.z});
        p->reset_physics_interpolation();
        p->_set_state(Player::LAND);
        return false;
    }
    if (ct - mark["window"] <= 0.5) return false;
    // heli_state alone wouldn't do, since the scene began in "circle". heli_returned shows that
    // the helicopter really came to the end of the window and was called back.
    _check("on the pad with a flare as it turns away: it comes round once more",
           th->heli_returned && th->heli_state == "circle",
           fmt("%s returned %s", th->heli_state.empty() ? "-" : th->heli_state.c_str(), th->heli_returned ? "true" : "false"));
    th->_remove_heli();
    th->heli = nullptr;
    th->heli_returned = false;
    sv->bag.clear();
    _day_one();
    if (main->hud) main->hud->close_panels();
    _back_on_roof();
    return true;
}

// Builds a camp for the night on day 2, sleeps, and waits for day 3. The clock has to run here, so
// it is unpaused at speed 1.
bool FeelRun::g8_sleep() {
    engine::Node3D* pit = main->camp_pit.get();
    if (!pit) {
        _missing("SLEEP by the fire under the lean-to skips the night", "the camp fire pit");
        return true;
    }
    if (_setup()) {
        _back_on_roof();
        dc->set_day(2, 0.8);
        dc->paused = false;
        dc->speed = 1.0;
        // Added only if it isn't in the list yet, so the pit is never listed twice by this scene.
        if (std::none_of(main->structures.begin(), main->structures.end(), [pit](const auto& r) { return r.get() == pit; }))
            main->structures.emplace_back(pit);
        _set_fire(*main, pit, true);
        const engine::Vector3 at = pit->get_global_position();
        _place_lean_to(*main, at + engine::Vector3(1.6f, 0.0f, 0.0f), 0.0f);
        _place(at + engine::Vector3(1.0f, 0.1f, 0.6f));
        p->reset_physics_interpolation();
        mark["hunger"] = sv->hunger;
        return false;
    }
    if (ct > 0.6 && _once("sleep")) {
        // Read before SLEEP is called, while the survivor is still awake and the label is on
        // offer.
        _text = alt_action_for(*main, *p);
        alt_interact(*main, "SLEEP", *p);
        mark["slept_t"] = ct;
    }
    if (!mark.count("slept_t")) return false;
    const bool woke = dc->day == 3 && !main->sleeping;
    // Waits for the morning, but gives up when ct passes 30, so a sleep that never ends fails the
    // check instead of holding up the run.
    if (!woke && ct <= 30.0) return false;
    // Frame time, not the sped-up day clock: how long the player waits.
    const double took = ct - mark["slept_t"];
    _check("SLEEP by the fire under the lean-to skips the night",
           _text == "SLEEP" && dc->day == 3 && took < 15.0 && !main->sleeping,
           fmt("alt %s, day %d after %.1f s", _text.empty() ? "-" : _text.c_str(), int(dc->day), took));
    // More than 2 points of hunger must be gone: from 80, waking at 77 passes and 79 fails.
    _check("...and the night still costs food and water", sv->hunger < mark["hunger"] - 2.0,
           fmt("hunger %.1f -> %.1f", mark["hunger"], sv->hunger));
    _day_one();
    _set_fire(*main, pit, false);
    if (main->hud) main->hud->close_panels();
    _back_on_roof();
    return true;
}

// Clears the crate state and goes to day 2 at 0.34 so that the crate comes by itself. The map tag,
// the moving waypoint and the taken crate are then tested on it in that order.
bool FeelRun::g8_supply() {
    if (_setup()) {
        main->_crate_state = 0;
        dc->set_day(2, 0.34);
        dc->paused = true;
        return false;
    }
    if (ct <= 0.5) return false;
    engine::Node3D* crate = main->_supply.get();
    const bool there = crate && main->_crate_state == 1;
    const engine::Variant give = there ? crate->get_meta("give") : engine::Variant();
    const int rows = give.is_array() ? int(give.as_array().size()) : 0;
    _check("day 2: a supply crate drifts past the camp", there && rows >= 4,
           fmt("state %d rows %d", main->_crate_state, rows));
    // Uses the crate without a null check, so it may be called only where there is true. Height is
    // ignored, since map positions hold just x and z.
    auto near_crate = [crate](engine::Vector2 at) {
        const engine::Vector3 c = crate->get_global_position();
        return glm::length(at - engine::Vector2(c.x, c.z)) <= 0.5f;
    };
    bool tagged = false;
    if (MapView* map = main->hud ? main->hud->map_view : nullptr) {
        map->main = main;
        map->_collect_tags();
        for (const MapTag& tag : map->tags) tagged = tagged || (there && tag.name == MapView::SUPPLY_TAG && near_crate(tag.pos));
    }
    _check("the supply crate is on the map", tagged);
    if (there) {
        main->set_waypoint(crate->get_global_position(), MapView::SUPPLY_TAG);
        // Moved by 4 while the limit is 0.5, so a waypoint left at the old place would fail.
        crate->set_global_position(crate->get_global_position() + engine::Vector3(4.0f, 0.0f, 0.0f));
        _update_supply_crate(*main, 0.0);
        const engine::Vector3 w = main->waypoint;
        _check("a waypoint on the supply crate follows it as it drifts", main->waypoint_set && near_crate({w.x, w.z}),
               fmt("waypoint %s crate %s", vec_text(w).c_str(), vec_text(crate->get_global_position()).c_str()));
        // Hiding the crate stands for taking it. The next update must drop the waypoint, and the
        // crate is shown again afterwards.
        crate->set_visible(false);
        _update_supply_crate(*main, 0.0);
        _check("the crate's waypoint goes when the crate is taken", !main->waypoint_set);
        crate->set_visible(true);
    }
    if (main->hud) main->hud->close_panels();
    _day_one();
    return true;
}

}  // namespace game
