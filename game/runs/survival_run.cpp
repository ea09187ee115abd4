/*
 * Plays through a survival session in one world and checks every result: meters, searching, fire,
 * crafting, building, water, cooking, fishing, flood, death and the run that follows. `_update` is
 * a state machine on `step`; a case typically places the survivor, waits for `step_t` to pass a
 * threshold, acts through the offered prompt or a craft call, checks and calls `_done`. Steps
 * depend on what earlier ones left behind: planks and fuel from steps 1 and 2 light the fire in
 * step 3, which heals in step 4 and cooks in step 10, and the axe crafted in step 5 chops
 * furniture in step 13. `mark` holds baselines and one-time latches.
 */
#include "game/runs/survival_run.h"

#include <cmath>

#include "engine/scene/node_3d.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/crafting.h"
#include "game/scavenge/fishing.h"
#include "game/scavenge/tags.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"
#include "game/ui/bag_view.h"
#include "game/ui/hud.h"
#include "game/ui/settings_panel.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float DEG = PI / 180.0f;

}  // namespace

// Day 1 is set and the cycle paused, so that the water stays put while the steps run; step 15
// changes the day on purpose.
void SurvivalRun::_start() {
    exempt_from_pausing();
    if (dc) {
        dc->set_day(1);
        dc->paused = true;
    }
}

// Presses only when the current prompt is exactly `label`. The action it starts is then run to its
// end inside this call, so a caller can check the bag on the very next line. True means the prompt
// matched and was pressed, not that the action had its effect.
bool SurvivalRun::_ctx_do(const std::string& label) {
    if (!p || ctx() != label) return false;
    press_main();
    // At most 100 slices of 0.05, or 5 seconds of action time; the cap keeps an action that never
    // ends from hanging the run.
    for (int i = 0; i < 100 && !p->act.empty(); ++i) p->_update_act(0.05);
    return true;
}

// Gives the first matching slot, or -1 when there is none. The index holds only until the bag
// changes, so callers look it up again after using items.
int SurvivalRun::_slot_of(const std::string& id) const {
    if (!sv) return -1;
    for (size_t i = 0; i < sv->bag.size(); ++i)
        if (sv->bag[i].id == id) return int(i);
    return -1;
}

void SurvivalRun::_put(const engine::Vector3& at, float facing) {
    _place(at);
    if (p) p->facing = facing;
}

// Entries whose node is gone still sit in the list as null references, so only live ones are
// counted.
int SurvivalRun::structure_count() const {
    int n = 0;
    if (main)
        for (const auto& s : main->structures)
            if (s.get()) ++n;
    return n;
}

// Returns the first match in list order, not the nearest. Hidden nodes are passed over, and the
// height must be strictly above `min_y`.
engine::Node3D* SurvivalRun::first_interactable(const char* kind, float min_y) const {
    if (!main) return nullptr;
    for (const auto& ref : main->interactables) {
        engine::Node3D* n = ref.get();
        if (!n || tag_s(n, "kind") != kind || !n->is_visible_in_tree()) continue;
        if (n->get_global_position().y > min_y) return n;
    }
    return nullptr;
}

void SurvivalRun::_done() {
    // Logged before `_next`, so the line carries the number of the step that has just ended.
    say(fmt("  step %d done: structures=%d bag=%d/%d", step, structure_count(), sv ? int(sv->bag.size()) : 0,
            sv ? sv->slots : 0));
    _next();
}

// Runs in phases on `step_t`: a bag picture and a settings picture in the first half second, then
// the prompt check with its baselines, then timed presses until a fish lands or 40 seconds pass.
// The `mark` latches make each early phase happen once although this is called every frame.
// `_update` has already checked that the survivor, needs and day exist.
void SurvivalRun::_fishing_step() {
    Hud* hud = main->hud;
    if (step_t > 0.2 && !mark.count("selected")) {
        mark["selected"] = 1;
        if (hud && hud->bag_view) {
            // The selection is written straight into the view, so a redraw has to be asked for
            // before the picture at 0.35 seconds.
            hud->bag_view->selected = 2;
            hud->bag_view->queue_redraw();
        }
    }
    if (step_t > 0.35 && !mark.count("s4")) {
        mark["s4"] = 1;
        _shot("s4_bag");
        if (hud) {
            hud->close_panels();
            if (hud->settings_panel) hud->settings_panel->show();
        }
    }
    if (step_t > 0.5 && !mark.count("s5")) {
        mark["s5"] = 1;
        _shot("s5_settings");
        if (hud) hud->close_panels();
    }
    const float level = float(dc->level);
    // Place, water height, swimming state and stamina are renewed every frame, so that neither
    // drifting nor tiring can end the attempt early.
    _place({20.0f, level - Player::SWIM_ORIGIN, -14.0f});
    p->water_y = level;
    if (p->state != Player::SWIM) p->_set_state(Player::SWIM);
    p->stamina = 100.0f;
    const int spear = _slot_of("fishing_spear");
    if (step_t > 0.5 && step_t < 0.6 && !mark.count("offered")) {
        mark["offered"] = 1;
        _check("spear fishing offered in the water", alt() == "FISH", alt());
        // Baselines are taken before the first press is allowed at 0.6 seconds. A missing spear is
        // stored as 0, which the wear test at the end never counts as worn.
        mark["dur"] = spear >= 0 ? sv->bag[size_t(spear)].dur : 0;
        mark["fish"] = sv->count("raw_fish");
        mark["tries"] = 0;
    }
    // One press in each 0.1 s window whose tenths are a multiple of 32 (every 3.2 s), at most 12.
    const int tenths = int(std::floor(step_t * 10.0));
    // The windows open at 3.2, 6.4 and so on up to 38.4 seconds, which makes exactly twelve before
    // the 40 second limit. `pressed_at` stops several frames within one window from pressing
    // again.
    if (step_t > 0.6 && tenths % 32 == 0 && mark["tries"] < 12 && mark["pressed_at"] != tenths && alt() == "FISH") {
        mark["pressed_at"] = tenths;
        press_second();
        mark["tries"] += 1;
    }
    const int fish = sv->count("raw_fish");
    // Requires at least one press as well as a higher count, so fish already in the bag do not
    // pass for a catch.
    const bool landed = fish > mark["fish"] && mark["tries"] >= 1 && step_t > 1.0;
    if (step_t > 40.0 || landed) {
        const int spear_now = _slot_of("fishing_spear");
        const double dur_now = spear_now >= 0 ? sv->bag[size_t(spear_now)].dur : 0;
        // A spear worn out by the last try is gone from the bag: worn all the same.
        const bool worn = spear_now < 0 ? mark["dur"] > 0 : dur_now < mark["dur"];
        _check("fishing wears the spear and lands fish", fish > mark["fish"] && worn,
               fmt("fish %d, tries %d", fish, int(mark["tries"])));
        _done();
    }
}

void SurvivalRun::_update(double) {
    if (!main || !p || !sv || !dc) {
        _missing("hunger and thirst drain over time", "survivor, needs or day");
        _close();
        return;
    }
    Hud* hud = main->hud;
    // The spot beside the camp fire shared by the lighting, resting, cooking, flood and
    // dehydration steps.
    const engine::Vector3 fire = CAMP + engine::Vector3(0.0f, 0.1f, 1.3f);
    switch (step) {
        case 0:
            // The baseline is taken in the first frame only; each meter must then fall by more
            // than 0.3 in about three seconds, for instance from 100 to below 99.7.
            if (!mark.count("h0")) {
                mark["h0"] = sv->hunger;
                mark["t0"] = sv->thirst;
                _put(CAMP + engine::Vector3(2.4f, 0.1f, -1.6f));
            }
            if (step_t > 3.0) {
                _check("hunger and thirst drain over time", sv->hunger < mark["h0"] - 0.3 && sv->thirst < mark["t0"] - 0.3,
                       fmt("hunger %.1f\u2192%.1f thirst %.1f\u2192%.1f", mark["h0"], sv->hunger, mark["t0"], sv->thirst));
                _check("starting kit: 1 bottled water", sv->count("water") == 1);
                _done();
            }
            return;
        case 1:
            _put(CAMP + engine::Vector3(2.4f, 0.1f, -1.7f));
            // The short wait gives the prompt time to catch up with the new position. Later steps
            // wait for the same reason.
            if (step_t > 0.3) {
                // Read before the press, since the action may change the prompt; the report then
                // shows what was really on offer.
                const std::string offered = ctx();
                const bool done = _ctx_do("SEARCH");
                _check("search the camp pallet -> 4 planks", done && sv->count("plank") == 4,
                       fmt("ctx %s planks %d", offered.c_str(), sv->count("plank")));
                _done();
            }
            return;
        case 2:
            _put(CAMP + engine::Vector3(-2.2f, 0.1f, 0.9f));
            if (step_t > 0.3) {
                const std::string offered = ctx();
                const bool done = _ctx_do("SEARCH");
                _check("search the jerrycan -> fuel", done && sv->count("fuel") >= 1,
                       fmt("ctx %s fuel %d", offered.c_str(), sv->count("fuel")));
                _done();
            }
            return;
        case 3:
            _put(fire);
            if (step_t > 0.3) {
                const std::string offered = ctx();
                const bool done = _ctx_do("LIGHT FIRE");
                engine::Node3D* pit = main->camp_pit.get();
                // No planks may be left: the four found in step 1 must all have gone into the
                // fire.
                _check("light the camp fire with 4 planks + 1 fuel", done && tag_b(pit, "lit") && sv->count("plank") == 0,
                       fmt("ctx %s", offered.c_str()));
                // Lowered so that the next step has room to see healing; resting must bring it
                // above 61.5.
                sv->health = 60.0;
                mark["health"] = 60.0;
                _done();
            }
            return;
        case 4:
            _put(fire);
            if (rig) {
                rig->yaw = 0.0f;
                rig->pitch = -22.0f * DEG;
            }
            if (step_t > 3.6) _shot("s1_camp_fire_lit");
            if (step_t > 4.0) {
                _check("resting by the lit fire heals", sv->health > mark["health"] + 1.5,
                       fmt("%.1f \u2192 %.1f", mark["health"], sv->health));
                _done();
            }
            return;
        case 5: {
            // Room is made first, because the whole kit and the crafted items have to fit in the
            // bag together.
            sv->slots = 14;
            const std::pair<const char*, int> kit[] = {{"plank", 10}, {"scrap", 6},     {"rope", 4},
                                                       {"cloth", 4},  {"fuel", 3},      {"plastic", 2},
                                                       {"flare_kit", 1}, {"flare_pistol", 1}, {"igniter", 1}};
            for (const auto& item : kit) sv->add(item.first, item.second, true);
            // Order matters: the spear comes before the fishing spear, which uses it up. That is
            // why the check below expects no spear and one fishing spear.
            for (const char* r : {"axe", "spear", "fishing_spear", "torch", "flare"}) craft(*main, r);
            std::string bag;
            for (const BagSlot& s : sv->bag) bag += (bag.empty() ? "" : ", ") + s.id + fmt(" x%d", s.n);
            _check("craft axe, spear, fishing spear, torch, flare",
                   sv->count("axe") == 1 && sv->count("spear") == 0 && sv->count("fishing_spear") == 1 &&
                       sv->count("torch") == 1 && sv->count("flare") == 1,
                   bag);
            // One flare has just been made, and the kit is expected to lack the parts for a
            // second.
            const RecipeDef* flare = _recipe("flare");
            _check("recipes with missing parts are refused", flare && !sv->can_craft(*flare));
            // Left open for the picture in the next step, which closes it before building.
            if (hud && hud->craft_panel) hud->_toggle(hud->craft_panel);
            _done();
            return;
        }
        case 6:
            _put({1.5f, 13.15f, -3.0f}, PI / 2);
            if (step_t > 0.25) _shot("s2_craft_menu");
            if (step_t > 0.4) {
                if (hud) hud->close_panels();
                // Counted immediately before crafting, so the test is for exactly one more
                // structure, whatever was standing already.
                const int before = structure_count();
                craft(*main, "boiler");
                _check("build a rain collector on a dry roof", structure_count() == before + 1,
                       fmt("structures %d", structure_count()));
                _done();
            }
            return;
        case 7:
            // The lean-to is built from the first position just after 0.4 seconds; from 0.5 on the
            // survivor stands further back with the camera turned, so that the picture can show
            // it.
            if (step_t < 0.5) {
                _put({-1.0f, 13.15f, 5.6f}, PI / 2);
            } else {
                _put({-3.5f, 13.15f, 7.6f}, PI / 2);
                if (rig) {
                    rig->yaw = -1.1f;
                    rig->pitch = -18.0f * DEG;
                }
            }
            if (step_t > 0.4 && !mark.count("lean_to")) {
                mark["lean_to"] = 1;
                const int before = structure_count();
                craft(*main, "lean_to");
                _check("build a lean-to", structure_count() == before + 1, fmt("structures %d", structure_count()));
            }
            if (step_t > 1.6) {
                _shot("s3_lean_to_and_collector");
                _done();
            }
            return;
        case 8:
            if (step_t < 0.1) _put({20.0f, float(dc->level) - 0.6f, -20.0f});
            if (step_t > 1.0) {
                // Planks and fuel are handed over first, so that a refusal is not down to an empty
                // bag. Still having four planks afterwards shows that nothing was spent.
                sv->add("plank", 4, true);
                sv->add("fuel", 1, true);
                const int before = structure_count();
                craft(*main, "campfire");
                _check("can't build while swimming", structure_count() == before && sv->count("plank") >= 4);
                // Either prompt will do, because the fishing spear from step 5 can make the water
                // offer FISH. The drink itself is requested by name below, whichever prompt is
                // showing.
                _check("drink offered in floodwater", alt() == "DRINK" || alt() == "FISH", alt());
                sv->thirst = 50.0;
                alt_interact(*main, "DRINK", *p);
                // From 50, a gain of 20 gives 70; the limit of 69 leaves a little room for drain.
                _check("drinking floodwater: +20 thirst (sickness risk)", sv->thirst >= 69.0,
                       fmt("%.1f sick=%s", sv->thirst, sv->is_sick() ? "true" : "false"));
                // Cleared so that sickness from this drink does not weigh on the meters in later
                // steps.
                sv->sick_t = 0.0;
                _done();
            }
            return;
        case 9: {
            engine::Node3D* boiler = nullptr;
            // Keeps the last live collector in the list; step 6 is where one was built.
            for (const auto& s : main->structures)
                if (engine::Node3D* n = s.get(); n && tag_s(n, "kind") == "boiler") boiler = n;
            if (!boiler) {
                _missing("rain collector fills; collect clean water", "rain collector");
                _done();
                return;
            }
            if (step_t < 0.1) {
                // Starts the filling close to its end and sets the rain by hand, so that water can
                // be ready within the 0.6 second wait.
                boiler->set_meta("fill_t", engine::Variant(89.95));
                if (main->threats) main->threats->rain_k = 0.55;
                // Stands 1.2 to the -x side and faces +x, towards the collector. Step 13 mirrors
                // this from the +x side with -PI / 2.
                _put(boiler->get_global_position() + engine::Vector3(-1.2f, 0.05f, 0.0f), PI / 2);
                mark["water0"] = sv->count("clean_water");
            }
            if (step_t > 0.6) {
                const std::string offered = ctx();
                const bool done = _ctx_do("COLLECT WATER");
                _check("rain collector fills; collect clean water", done && sv->count("clean_water") == mark["water0"] + 1,
                       fmt("ctx %s", offered.c_str()));
                _done();
            }
            return;
        }
        case 10:
            if (!mark.count("fish_added")) {
                mark["fish_added"] = 1;
                sv->add("raw_fish", 1, true);
            }
            _put(fire);
            if (step_t > 0.4) {
                const std::string offered = ctx();
                const bool done = _ctx_do("COOK");
                _check("cook a raw fish on the fire", done && sv->count("cooked_fish") == 1, fmt("ctx %s", offered.c_str()));
                _done();
            }
            return;
        case 11: {
            // The meters are lowered so that each item has a visible effect. The fish comes from
            // step 10 and the water from step 9; the bandage is added here. Gains of at least 34
            // hunger, 24 thirst and 34 health are required.
            sv->hunger = 40.0;
            sv->thirst = 40.0;
            sv->health = 50.0;
            while (sv->remove("canned", 1)) {
            }
            sv->add("bandage", 1, true);
            for (const char* id : {"cooked_fish", "clean_water", "bandage"}) {
                // Looked up inside the loop because using one item can shift the slots of the
                // others.
                const int i = _slot_of(id);
                if (i >= 0) say("  use: " + sv->use_slot(i));
            }
            // Opened for the bag picture that the fishing step takes next.
            if (hud && hud->bag_panel) hud->_toggle(hud->bag_panel);
            _check("eat / drink / bandage restore the meters", sv->hunger >= 74 && sv->thirst >= 64 && sv->health >= 84,
                   fmt("hunger %.0f thirst %.0f health %.0f", sv->hunger, sv->thirst, sv->health));
            _done();
            return;
        }
        case 12:
            _fishing_step();
            return;
        case 13: {
            engine::Node3D* target = first_interactable("furniture", 5.0f);
            if (!target) {
                _missing("chop furniture with the axe -> planks", "furniture above 5 m");
                _done();
                return;
            }
            if (step_t < 0.1) {
                // Taken before chopping, since planks remain from earlier steps; at least two more
                // must appear.
                mark["planks"] = sv->count("plank");
                _put(target->get_global_position() + engine::Vector3(0.9f, 0.05f, 0.0f), -PI / 2);
            }
            if (step_t > 0.8) {
                const std::string offered = ctx();
                const bool done = _ctx_do("CHOP");
                _check("chop furniture with the axe -> planks", done && sv->count("plank") >= mark["planks"] + 2,
                       fmt("ctx %s", offered.c_str()));
                _done();
            }
            return;
        }
        case 14: {
            if (!mark.count("debris_picked")) {
                engine::Node3D* target = first_interactable("debris", -1e9f);
                if (!target) {
                    _missing("grab floating debris from the water", "visible debris");
                    _done();
                    return;
                }
                mark["debris_picked"] = 1;
                // The chosen piece is remembered, so that every later frame and the final check
                // deal with the same one rather than whichever comes first in the list by then.
                _debris = target;
            }
            engine::Node3D* target = _debris.get();
            // Followed every frame, as the piece may move with the water.
            if (target) _place({target->get_global_position().x + 0.6f, float(dc->level) - 0.6f, target->get_global_position().z});
            if (step_t > 1.0) {
                const std::string offered = ctx();
                const bool done = _ctx_do("GRAB");
                // Read again after the grab, because the node may be gone by now; a freed piece
                // and a hidden one both count as taken.
                target = _debris.get();
                _check("grab floating debris from the water", done && (!target || !target->is_visible_in_tree()),
                       fmt("ctx %s state %s", offered.c_str(), state_name()));
                _done();
            }
            return;
        }
        case 15:
            if (!mark.count("flood")) {
                mark["flood"] = 1;
                _put(fire);
                // Counted before the day jumps to the last one, so that structures lost to the
                // rising water show up as a drop.
                mark["structs"] = structure_count();
                dc->set_day(DayCycle::DAYS);
                dc->paused = true;
            }
            if (step_t > 1.0) {
                bool pit_left = false;
                engine::Node3D* pit = main->camp_pit.get();
                for (const auto& s : main->structures)
                    if (pit && s.get() == pit) pit_left = true;
                _check("flooded camp structures are lost", structure_count() < mark["structs"] && !pit_left,
                       fmt("%d -> %d", int(mark["structs"]), structure_count()));
                // Day 1 comes back before the dehydration step, which uses the same camp spot.
                dc->set_day(1);
                dc->paused = true;
                _done();
            }
            return;
        case 16:
            if (step_t < 0.1) {
                _put(fire);
                sv->thirst = 0.0;
                sv->health = 4.0;
            }
            // Waits for the run to report its end instead of a fixed time: run_over_t is negative
            // while a run is going on. Six seconds without a result is a failure.
            if (!main->run_result.empty() && main->run_over_t >= 0.0) {
                _check("dehydration ends the run", main->run_result == "DEHYDRATED", main->run_result);
                _done();
            } else if (step_t > 6.0) {
                _check("dehydration ends the run", false, fmt("health %.1f", sv->health));
                _done();
            }
            return;
        case 17:
            // A negative run_over_t means that the next run has begun. The meters are tested
            // against 99, not 100, because they may already have drained a little.
            if (main->run_over_t < 0.0 && step_t > 1.0) {
                engine::Node3D* pit = main->camp_pit.get();
                // One structure is expected, not none: the camp pit that step 15 looked for in
                // this same list is back, unlit.
                const bool ok = sv->hunger > 99 && sv->health > 99 && sv->total_items() == 3 && !tag_b(pit, "lit") &&
                                structure_count() == 1;
                _check("new run: meters full, bag = starting kit, camp fire out, built shelters gone", ok,
                       fmt("items %d structures %d", sv->total_items(), structure_count()));
                _done();
            } else if (step_t > 10.0) {
                _check("new run resets", false);
                _done();
            }
            return;
        default:
            _close();
            return;
    }
}

}  // namespace game
