// The game-feel run's group 7: fishing, food and fire. The rod's bite, fish stocks, floating things,
// sickness, the boiling pot and the fire's fuel.
#include "game/runs/feel_run.h"

#include <cmath>
#include <cstdlib>

#include "game/city/floating.h"
#include "game/city/town_data.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/runs/feel_kit.h"
#include "game/scavenge/context_actions.h"
#include "game/scavenge/fishing.h"
#include "game/scavenge/interaction.h"
#include "game/scavenge/structures.h"
#include "game/scavenge/tags.h"
#include "game/ui/hud.h"

namespace game {

using namespace feel_kit;

// Sets up fishing, food and fire scenes with a known bag, calls the same actions the buttons use,
// and compares counts, labels and tags before and after. Scenes that need a bite, a swim or a
// burning fire wait over several calls and keep their early readings in mark and _text. The others
// run in one call. Most empty the bag first, so that a count at the end can come only from the
// scene.
bool FeelRun::g7_rod_bite() {
    if (_setup()) {
        _back_on_roof();
        sv->bag.clear();
        sv->add("fishing_rod", 1);
        alt_interact(*main, "CAST", *p);
        mark["waits"] = main->fishing.active && !main->fishing.biting ? 1.0 : 0.0;
        // The drawn waiting time is saved for the check, then cut to 1.0 so the scene needn't sit
        // through 8 seconds or more.
        mark["bite"] = main->fishing.bite;
        main->fishing.bite = 1.0;
        return false;
    }
    // Runs on the waiting calls as soon as the bite comes. _once keeps it to a single hook, and
    // the label is read first because hooking ends the bite it belongs to.
    if (main->fishing.active && main->fishing.biting && _once("hook")) {
        _text = alt_action_for(*main, *p);
        alt_interact(*main, "HOOK!", *p);
    }
    if (ct <= 3.0) return false;
    const int fish = sv->count("raw_fish");
    _check("a cast waits for a bite (8-20 s), then HOOK! lands the fish",
           mark["waits"] == 1.0 && mark["bite"] >= 8.0 && _text == "HOOK!" && fish == 1,
           fmt("bite at %.1f s, alt %s, fish %d", mark["bite"], _text.empty() ? "-" : _text.c_str(), fish));
    sv->bag.clear();
    return true;
}

// Takes three fish at one far spot and compares the stock there. It must start at exactly 1.0,
// which also shows that no earlier catch counted against the spot. Clearing fish_taken gives the
// stock back.
bool FeelRun::g7_spear_stock() {
    const engine::Vector3 at(200.0f, 0.0f, 200.0f);
    const double before = _fish_stock(*main, at);
    for (int i = 0; i < 3; ++i) _fish_caught(*main, at);
    const double after = _fish_stock(*main, at);
    main->fish_taken.clear();
    _check("a fishing spot thins out as you take fish", before == 1.0 && after < 0.5, fmt("%.2f -> %.2f", before, after));
    return true;
}

// Lifts the water over one low roof by hand, runs the surge step, and counts what floated and what
// washed up. _reset_floats must then bring the debris list back to its old size.
bool FeelRun::g7_floats() {
    const NearRoof* roof = nullptr;
    // Picks the lowest roof that isn't the hero roof, is higher than 5 and has its centre within
    // 60 of the origin.
    for (const NearRoof& r : main->near_roofs)
        if (!r.hero && r.h > 5.0f && glm::length(rect_centre(r.rect)) <= 60.0f && (!roof || r.h < roof->h)) roof = &r;
    if (!roof) {
        _missing("light props float off a flooded roof, and the surge washes up new crates", "a low roof near the town");
        return true;
    }
    const float h = roof->h;
    int on_roof = 0;
    for (const auto& ref : main->all_props) {
        const engine::Node3D* n = ref.get();
        // Counts props that can float and rest within 0.3 of the roof top. The number goes only
        // into the report, to help explain a floated count of 0.
        if (n && floating::float_sink(n->get_meta("pname").as_string("")) &&
            std::abs(n->get_global_position().y - (h + 0.1f)) <= 0.3f)
            ++on_roof;
    }
    const size_t debris = main->debris.size();
    const double level = dc->level;
    // 0.8 above the roof, so its props are under water when the surge step looks at them.
    dc->_set_level(h + 0.8);
    _after_surge(*main, 3);
    const size_t floated = main->floated.size(), washed = main->washed.size();
    dc->_set_level(level);
    _reset_floats(*main);
    if (main->hud) main->hud->close_panels();
    _check("light props float off a flooded roof, and the surge washes up new crates",
           floated >= 1 && washed == size_t(floating::WASH_COUNT) && main->debris.size() == debris,
           fmt("%d props on the %.1f m roof, %d floated, %d washed up, debris back to %d", on_roof, h, int(floated),
               int(washed), int(main->debris.size())));
    return true;
}

// Tests the stamina penalty, the cure and the Iron Gut odds in turn. Hunger and warmth are set
// high so that sickness is what lowers regen_mult() to 0.4.
bool FeelRun::g7_sickness() {
    sv->sick_t = 100.0;
    sv->hunger = 80.0;
    sv->warmth = 90.0;
    const double regen = sv->regen_mult();
    sv->bag.clear();
    sv->add("medicine", 1);
    // Slot 0 is sure to be the medicine, since the bag was emptied just before it was added.
    const std::string msg = sv->use_slot(0);
    const bool still_sick = sv->is_sick();
    sv->iron_gut = true;
    int sick = 0;
    for (int i = 0; i < 400; ++i) {
        // Cured before each drink, so the 400 drinks are separate trials and one illness isn't
        // counted again.
        sv->sick_t = 0.0;
        sv->drink_floodwater();
        if (sv->is_sick()) ++sick;
    }
    sv->iron_gut = false;
    sv->sick_t = 0.0;
    sv->bag.clear();
    _check("sick: some stamina comes back (0.4x)", std::abs(regen - 0.4) < 0.01, fmt("%.2f", regen));
    _check("antibiotics cure sickness", !still_sick, msg);
    // A 30 % risk gives about 120 in 400, with a usual spread of about 9, so 81 to 159 leaves wide
    // room for chance. The full 60 % risk would give about 240 and fail.
    _check("Iron Gut halves the floodwater risk (about 30 %)", sick > 80 && sick < 160, fmt("%d of 400", sick));
    return true;
}

// Fills the pot while swimming, then boils it at the lit pit. No pot_flood may be left: the filled
// pot has to turn back into an empty one.
bool FeelRun::g7_pot_boil() {
    engine::Node3D* pit = main->camp_pit.get();
    if (!pit) {
        _missing("FILL POT in the flood, BOIL WATER at the fire: 2 clean water, pot back", "the camp fire pit");
        return true;
    }
    if (_setup()) {
        _put_surface();
        sv->bag.clear();
        sv->add("pot", 1);
        return false;
    }
    if (ct <= 0.4) return false;
    // Asked while still in the water with an empty pot, the one moment when FILL POT should be on
    // offer.
    const std::string label = alt_action_for(*main, *p);
    alt_interact(*main, "FILL POT", *p);
    _back_on_roof();
    _set_fire(*main, pit, true);
    interact(*main, "BOIL WATER", pit);
    const int clean = sv->count("clean_water"), pot = sv->count("pot"), flood = sv->count("pot_flood");
    _check("FILL POT in the flood, BOIL WATER at the fire: 2 clean water, pot back",
           label == "FILL POT" && clean == 2 && pot == 1 && flood == 0,
           fmt("alt %s clean %d pot %d", label.empty() ? "-" : label.c_str(), clean, pot));
    _set_fire(*main, pit, false);
    sv->bag.clear();
    return true;
}

// Checks a new fire's fuel, the gain from a plank and the burning out, using one pit.
bool FeelRun::g7_fire_fuel() {
    engine::Node3D* pit = main->camp_pit.get();
    if (!pit) {
        _missing("a fire burns down (about a day) and goes out; ADD PLANK feeds it", "the camp fire pit");
        return true;
    }
    if (_setup()) {
        _set_fire(*main, pit, true);
        mark["fuel0"] = tag_f(pit, "fuel", 0.0);
        sv->bag.clear();
        sv->add("plank", 1);
        // A known 100, so that a reading above it after ADD PLANK is the plank's own gain.
        pit->set_meta("fuel", 100.0);
        _text = _action_for(*main, *pit, *p);
        interact(*main, "ADD PLANK", pit);
        mark["fuel1"] = tag_f(pit, "fuel", 0.0);
        // Nearly empty, so the fire goes out within the 1.5 wait instead of after its full 280 or
        // more.
        pit->set_meta("fuel", 0.5);
        return false;
    }
    if (ct <= 1.5) return false;
    const bool lit = pit->get_meta("lit", false).as_bool();
    _check("a fire burns down (about a day) and goes out; ADD PLANK feeds it",
           mark["fuel0"] >= 280.0 && _text == "ADD PLANK" && mark["fuel1"] > 100.0 && !lit,
           fmt("fuel %.0f, ctx %s, after plank %.0f, lit %s", mark["fuel0"], _text.empty() ? "-" : _text.c_str(),
               mark["fuel1"], lit ? "true" : "false"));
    sv->bag.clear();
    if (main->hud) main->hud->close_panels();
    return true;
}

}  // namespace game
