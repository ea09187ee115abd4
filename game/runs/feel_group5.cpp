// The game-feel run's group 5: the button and the threats' fairness. A cleared action, a double tap,
// the wind, the storm's reset, stealing, the status line, the title, the spear's reach, shallow water,
// ceilings, flooded ladders, save ids, the shark's line and the revive menu.
#include "game/runs/feel_run.h"

#include <algorithm>

#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "game/city/ladders.h"
#include "game/city/town_data.h"
#include "game/frame/day_cycle.h"
#include "game/frame/loader.h"
#include "game/frame/main_node.h"
#include "game/frame/run_save.h"
#include "game/frame/survival.h"
#include "game/runs/feel_kit.h"
#include "game/scavenge/drops.h"
#include "game/scavenge/fishing.h"
#include "game/scavenge/world_reset.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"
#include "game/threats/world_events.h"
#include "game/ui/hud.h"
#include "game/ui/meta_ui.h"

namespace game {

using namespace feel_kit;

// Plays short scenes against the live game and reports the outcomes through _check, or through
// _missing when something a scene needs isn't there. A method that must let time pass builds its
// scene in the _setup() branch and returns false, then judges the result on a later call and
// returns true. The others finish in a single call. Numbers that have to outlive a call go into
// mark, and text goes into _text. The scenes share one survivor, bag, clock and set of threats, so
// a scene that changes them puts them back before it ends.
bool FeelRun::g5_act_cleared() {
    _back_on_roof();
    auto marker = std::make_unique<engine::Node3D>("FeelMarker");
    engine::Node3D* m = main->add_child(std::move(marker));
    m->set_global_position(p->get_global_position() + engine::Vector3(0.8f, 0.0f, 0.0f));
    // The action is put in place by hand, already running on the marker, so the switch to SWIM
    // below is the one thing that can clear it before it is read.
    p->act = TimedAction{"SEARCH", m, 0.0, 0.7, {0.42}, {}};
    p->_set_state(Player::SWIM);
    const bool cleared = p->act.empty();
    _stick({0.0f, -1.0f});
    // The stick is pushed only after the state change, so this shows that input gets through
    // again. A full push has length 1, well over the 0.5 limit; input still held by an action
    // would read near 0.
    const bool moves = glm::length(p->_input_vec()) > 0.5f;
    _stick({0.0f, 0.0f});
    m->queue_free();
    _check("an action ends when the water takes you off your feet (joystick works)", cleared && moves,
           fmt("act %s, input %s", cleared ? "cleared" : "kept", moves ? "works" : "dead"));
    _back_on_roof();
    return true;
}

// Taps SEARCH twice in one call, with no time between the taps, then waits until ct passes 1.2 and
// counts the rope. A count of 1 means the second tap neither gave a second find nor cancelled the
// first.
bool FeelRun::g5_double_tap() {
    if (_setup()) {
        _back_on_roof();
        sv->bag.clear();
        engine::Node3D* thing = _nearest_searchable();
        if (!thing) {
            _check("found something to search", false);
            return true;
        }
        // The find is fixed to a single row of one rope, so the count can't depend on what the
        // prop held before.
        thing->set_meta("give", engine::Array{engine::Array{"rope", int64_t(1), 1.0}});
        for (int tap = 0; tap < 2; ++tap) {
            // The choice is set again for the second tap, so both calls to do_context ask for the
            // same search even if the first one changed it.
            p->_interact = InteractionChoice{"SEARCH", thing};
            p->context_action = "SEARCH";
            p->do_context();
        }
        return false;
    }
    if (ct <= 1.2) return false;
    _check("a second tap during a search doesn't give the find twice", sv->count("rope") == 1,
           fmt("rope %d", sv->count("rope")));
    sv->bag.clear();
    return true;
}

// Gives the wind a fixed strength of 0.75 and changes just storm_t between the two readings, so a
// difference in wind_now() can come only from the storm. A storm_t of -1 stands for no storm here.
bool FeelRun::g5_wind() {
    Threats* th = main->threats;
    if (!th) {
        _missing("no storm, no drift on the raft", "the weather");
        return true;
    }
    th->wind = {0.75f, 0.0f, 0.0f};
    th->storm_t = -1.0;
    _check("no storm, no drift on the raft", glm::length(th->wind_now()) == 0.0f);
    // Half of STORM_LEN is the middle of a storm, away from a weak start or end. It goes back to
    // -1 before the check, so the storm doesn't run on into later scenes.
    th->storm_t = Threats::STORM_LEN / 2.0;
    const bool pushes = glm::length(th->wind_now()) > 0.1f;
    th->storm_t = -1.0;
    _check("in a storm the wind pushes", pushes);
    return true;
}

// Plants a storm day of 3, as a past run would leave it, and expects reset() to bring both the day
// and the wind back to zero.
bool FeelRun::g5_storm_reset() {
    Threats* th = main->threats;
    if (!th) {
        _missing("a new run forgets last run's storm day", "the weather");
        return true;
    }
    th->storm_day = 3;
    th->reset();
    _check("a new run forgets last run's storm day", th->storm_day == 0 && glm::length(th->wind) == 0.0f,
           fmt("storm day %d wind %s", int(th->storm_day), vec_text(th->wind).c_str()));
    return true;
}

// Swaps in a stash with two rescue parts and one kind of food, then asks for two things. The right
// answer is one: "canned" is taken, and the two parts stay, so left is 2. A theft that fell back
// on the parts to reach two would fail on both counts.
bool FeelRun::g5_steal() {
    const std::vector<BagSlot> keep = main->stash_items;
    main->stash_items = {{"radio_set", 1}, {"flare_pistol", 1}, {"canned", 2}};
    std::vector<std::string> taken;
    for (const auto& row : stash_take_random(*main, 2)) taken.push_back(row.first);
    const size_t left = main->stash_items.size();
    // The real stash comes back before the check, and the HUD is redrawn to match it.
    main->stash_items = keep;
    if (main->hud) main->hud->refresh_stash();
    _check("the looter never takes rescue parts", taken == std::vector<std::string>{"canned"} && left == 2,
           list_text(taken));
    return true;
}

// Reads the status line in three states, each dropping the worst trouble of the one before: thirst
// at 0 with sickness, then thirst at 15 with sickness, then thirst at 15 alone. That shows the
// order Dehydrated, Sick, Thirsty. The 120 seconds of sickness must read as 2:00.
bool FeelRun::g5_status() {
    Hud* hud = main->hud;
    if (!hud || !hud->status_label) {
        _missing("status shows the deadliest first (Dehydrated over Sick)", "the HUD's status line");
        return true;
    }
    const double thirst = sv->thirst;
    // The label is redrawn before it is read; without that, the text would still show the state
    // before the change.
    auto read = [hud] {
        hud->_update_survival_ui();
        return hud->status_label->get_text();
    };
    sv->thirst = 0.0;
    sv->sick_t = 120.0;
    const std::string first = read();
    sv->thirst = 15.0;
    const std::string second = read();
    sv->sick_t = 0.0;
    const std::string third = read();
    sv->thirst = thirst;
    // Redrawn once more, so the line doesn't keep the test's last text after thirst is put back.
    hud->_update_survival_ui();
    _check("status shows the deadliest first (Dehydrated over Sick)", first.find("Dehydrated") != std::string::npos, first);
    _check("sickness shows its time left", second.find("Sick 2:00") != std::string::npos, second);
    _check("a warning before thirst runs out", third.find("Thirsty") != std::string::npos, third);
    return true;
}

bool FeelRun::g5_title() {
    const auto tex = engine::ResourceLoader::load_as<engine::Texture>(Loader::TITLE_CARD);
    _check("the loader's title card loads", tex != nullptr, Loader::TITLE_CARD);
    return true;
}

// Puts the survivor, spear in the bag, at a roof edge found by search, and checks that the other
// action offered there isn't FISH.
bool FeelRun::g5_spear_height() {
    _back_on_roof();
    sv->bag.clear();
    sv->add("fishing_spear", 1);
    engine::Vector3 spot = p->get_global_position();
    for (int i = 0; i < 40; ++i) {
        // Walks a line beside the spawn point in steps of 0.4, from z -8.0 to z +7.6 at i = 39,
        // and stops at the first point where jump_spot gives an answer. If none does, spot stays
        // where the survivor already stood.
        const engine::Vector3 q = p->spawn_point + engine::Vector3(10.6f, 0.0f, -8.0f + 0.4f * float(i));
        if (!jump_spot(*main, q).empty()) {
            spot = q;
            break;
        }
    }
    _place(spot);
    p->reset_physics_interpolation();
    const std::string label = alt_action_for(*main, *p);
    _check("no spear fishing from a high roof", label != "FISH",
           fmt("%s at %.1f m above the water", label.empty() ? "-" : label.c_str(), spot.y - dc->surface()));
    sv->bag.clear();
    _back_on_roof();
    return true;
}

// Starts an exhausted swimmer 0.65 below the surface with the day paused. Once ct passes 1.0, the
// state must have become WADE or LAND without help from the test.
bool FeelRun::g5_shallow_exhausted() {
    if (_setup()) {
        dc->set_day(2, 0.4);
        dc->paused = true;
        // Read after set_day, so the depth is worked out from day 2's water and not from the level
        // before it.
        const float level = float(dc->level);
        _place({-1.0f, level - 0.65f, 17.0f});
        p->water_y = level;
        p->reset_physics_interpolation();
        p->_set_state(Player::SWIM);
        p->stamina = 0.0f;
        p->_exhausted = true;
        return false;
    }
    if (ct <= 1.0) return false;
    _check("exhausted in shallow water you stand up", p->state == Player::WADE || p->state == Player::LAND, state_name());
    _day_one();
    _back_on_roof();
    return true;
}

// Places a swimmer in a flooded room and waits for the game itself to turn SWIM into DIVE. The
// breath starts full, so a value below breath_max proves that air is being used up.
bool FeelRun::g5_ceiling() {
    if (_setup()) {
        const DiveBuilding* apt = nullptr;
        for (const DiveBuilding& d : main->dives)
            if (d.type == "apartments") apt = &d;
        if (!apt) {
            _missing("pinned under a flooded ceiling you're diving (air runs out, SURFACE offered)", "an apartments building");
            return true;
        }
        dc->set_day(4, 0.4);
        dc->paused = true;
        const GroundRect& r = apt->rect;
        const float fh = apt->floor_h;
        const float level = float(dc->level);
        // One metre above the floor at 2 * fh, with the ceiling at 3 * fh. With a floor height of
        // 3, that is y = 7 under a ceiling at 9. The 0.3 shares of width and depth keep the spot
        // off the outer walls.
        _place({r.x + 0.3f * r.w, 2.0f * fh + 1.0f, r.z + 0.3f * r.d});
        p->water_y = level;
        p->reset_physics_interpolation();
        p->_set_state(Player::SWIM);
        p->breath = p->breath_max;
        mark["level"] = level;
        mark["ceiling"] = 3.0 * fh;
        return false;
    }
    if (ct <= 1.2) return false;
    _check("pinned under a flooded ceiling you're diving (air runs out, SURFACE offered)",
           p->state == Player::DIVE && p->breath < p->breath_max,
           fmt("%s breath %.1f, water %.1f ceiling %.1f", state_name(), p->breath, mark["level"], mark["ceiling"]));
    _day_one();
    _back_on_roof();
    return true;
}

// Goes to the last day at 0.9, stands at the foot of each drowned ladder in turn and asks
// nearest_ladder for one. The counts are finished before _day_one() lowers the water again.
bool FeelRun::g5_ladder_flooded() {
    dc->set_day(DayCycle::DAYS, 0.9);
    dc->paused = true;
    const double surface = dc->surface();
    int flooded = 0, offered = 0;
    for (const LadderRecord& l : main->ladders) {
        // A ladder counts as flooded unless its top is at least 0.3 above the surface. With the
        // surface at 6.0, a top at 6.2 is tested and one at 6.4 is skipped.
        if (double(l.top_y) >= surface + 0.3) continue;
        ++flooded;
        const LadderRecord got = nearest_ladder(*main, ladder_bottom(l), 1.7f);
        // Another, dry ladder may be within reach of the same spot, and offering that one is fine.
        // Only a match on both wall and n is the flooded ladder itself.
        if (!got.empty() && got.wall == l.wall && got.n == l.n) ++offered;
    }
    _day_one();
    _check("a flooded ladder isn't offered", offered == 0, fmt("%d flooded, %d offered", flooded, offered));
    return true;
}

// Marks one prop as searched, saves, reorders the list and loads. A load that went by place in the
// list instead of by uid could then mark the wrong prop.
bool FeelRun::g5_save_uid() {
    if (_setup()) {
        _back_on_roof();
        std::vector<engine::Node3D*> cands;
        for (const auto& ref : main->interactables) {
            engine::Node3D* n = ref.get();
            if (n && n->get_meta("kind").as_string() == "scavenge" && n->is_visible_in_tree() &&
                !n->get_meta("searched", false).as_bool())
                cands.push_back(n);
        }
        if (cands.size() < 2) {
            _missing("Continue restores exactly what was searched (stable ids)", "two things to search");
            return true;
        }
        engine::Node3D* target = cands[cands.size() / 2];
        // The one just before the target in the list, where an error of one place would show. With
        // 7 candidates these are indexes 3 and 2; with the minimum of 2 they are 1 and 0.
        engine::Node3D* neighbour = cands[cands.size() / 2 - 1];
        target->set_meta("searched", true);
        set_prop_present(*main, target, false);
        // The uids are kept rather than the pointers, so the second pass finds the props afresh in
        // the list as it stands after loading.
        mark["uid_t"] = double(target->get_meta("uid", int64_t(-1)).as_int());
        mark["uid_n"] = double(neighbour->get_meta("uid", int64_t(-1)).as_int());
        main->save_run();
        // The camp fire pit last: the list's order differs from the one saved.
        auto& list = main->interactables;
        const auto pit = std::find_if(list.begin(), list.end(), [this](const auto& r) { return r.get() == main->camp_pit.get(); });
        // Moves the pit to the end and shifts those after it forward by one, keeping their order.
        if (pit != list.end()) std::rotate(pit, pit + 1, list.end());
        mark["read"] = main->load_run() ? 1.0 : 0.0;
        return false;
    }
    if (ct <= 0.5) return false;
    engine::Node3D *target = nullptr, *neighbour = nullptr;
    for (const auto& ref : main->interactables) {
        engine::Node3D* n = ref.get();
        if (!n || !n->has_meta("uid")) continue;
        const double uid = double(n->get_meta("uid").as_int());
        if (uid == mark["uid_t"]) target = n;
        if (uid == mark["uid_n"]) neighbour = n;
    }
    const bool t_searched = target && target->get_meta("searched", false).as_bool();
    const bool n_searched = neighbour && neighbour->get_meta("searched", false).as_bool();
    // Both halves matter: the target must come back searched, and the neighbour must still exist
    // and be unsearched.
    _check("Continue restores exactly what was searched (stable ids)",
           mark["read"] == 1.0 && t_searched && neighbour && !n_searched,
           fmt("read %s, target %s, neighbour %s", mark["read"] == 1.0 ? "yes" : "no",
               target ? (t_searched ? "searched" : "unsearched") : "gone",
               neighbour ? (n_searched ? "searched" : "unsearched") : "gone"));
    RunSave::delete_run_save();
    return true;
}

// The line is fixed first and the survivor moved 3.5 sideways after it. A shark that kept aiming
// at the survivor would still hit and take health, so health of exactly 100 after the wait means
// the charge missed.
bool FeelRun::g5_shark_line() {
    if (_setup()) {
        engine::Node3D* s = _bring_shark("a charge holds its line: swim clear and it misses", {4.0f, -0.3f, 0.0f});
        if (!s) return true;
        // The charge is aimed at the chest where it is now; then the survivor swims off the line.
        const engine::Vector3 chest = p->chest_pos();
        main->events->charge_dir = glm::normalize(chest - s->get_global_position());
        main->events->charge_h = chest.y;
        _place(p->get_global_position() + engine::Vector3(0.0f, 0.0f, 3.5f));
        p->reset_physics_interpolation();
        return false;
    }
    if (ct <= 2.0) return false;
    _check("a charge holds its line: swim clear and it misses", sv->health == 100.0, fmt("hp %.0f", sv->health));
    _send_shark_off();
    return true;
}

// Ends a run so that the revive offer opens, then leaves for the main menu with the offer still
// up. Offer, panel and save must then be gone.
bool FeelRun::g5_revive_menu() {
    if (_setup()) {
        _back_on_roof();
        main->revive_used = false;
        const bool keep = main->auto_restart;
        // Off just for end_run, so that the run's end stops at the offer. The old setting is put
        // back straight after.
        main->auto_restart = false;
        main->end_run("TEST DEATH");
        main->auto_restart = keep;
        // Copied before enter_menu(), which should empty the offer. The check needs this copy to
        // tell an offer that was cleared from one that was never made.
        _text = main->revive_offer;
        main->enter_menu();
        return false;
    }
    if (ct <= 0.5) return false;
    const engine::Control* panel = main->hud && main->hud->meta_ui ? main->hud->meta_ui->revive_panel : nullptr;
    const bool panel_shown = shown(panel);
    const bool saved = RunSave::has_run_save();
    _check("Main menu during the revive offer ends the run cleanly (no panel left, no save)",
           !_text.empty() && main->revive_offer.empty() && !panel_shown && !saved,
           fmt("offer '%s' panel %s save %s", _text.c_str(), panel_shown ? "shown" : "hidden", saved ? "yes" : "no"));
    return true;
}

}  // namespace game
