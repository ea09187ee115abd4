// The game-feel run's group 1: feedback. A search into a full bag, a dive that costs stamina, the
// heartbeat when health is low, the hurt flash, the banner and the pickup buzz.
#include "game/runs/feel_run.h"

#include <algorithm>

#include "engine/core/rng.h"
#include "engine/ui/font.h"
#include "engine/ui/label.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/context_actions.h"
#include "game/services/haptics.h"
#include "game/services/service_lookup.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/ui/hud.h"
#include "game/ui/plan_card.h"

namespace game {

// Forces a situation in the running game by writing the survivor's state directly, then reads back
// what the bag, HUD, camera, heartbeat timer and haptics did. A check that needs time to pass
// stages its scene under _setup, returns false until ct is past its limit, then reports through
// _check and returns true. Readings that must last from call to call are kept in mark. The bag,
// health and position are shared with whatever runs next, so they are reset at the end of the
// checks that change them.
bool FeelRun::g1_search_full() {
    sv->bag.clear();
    for (int i = 0; i < sv->slots - 1; ++i) sv->bag.push_back({"scrap", 10});
    // Every slot is taken, so planks have nowhere to go, while the rope has a stack of its own
    // kind. Giving row by row could end with 10 ropes and no planks, which the check rejects.
    sv->bag.push_back({"rope", 9});
    const int rope0 = sv->count("rope");
    const std::vector<PayoutRow> rows = {{"rope", 1, 1.0}, {"plank", 2, 1.0}};
    engine::Rng rng(1);
    const std::string msg = _give(*main, rows, rng);
    _check("full bag: search gives all or nothing",
           msg == "Your bag is full" && sv->count("rope") == rope0 && sv->count("plank") == 0,
           fmt("msg '%s' rope %d->%d plank %d", msg.c_str(), rope0, sv->count("rope"), sv->count("plank")));
    sv->bag.clear();
    // A new generator with the same seed repeats the rolls of the first search, so the bag is the
    // one difference between the two.
    engine::Rng rng2(1);
    const std::string msg2 = _give(*main, rows, rng2);
    _check("empty bag: search gives every roll", sv->count("rope") == 1 && sv->count("plank") == 2, msg2);
    sv->bag.clear();
    return true;
}

bool FeelRun::g1_dive_stamina() {
    if (_setup()) {
        _put_dive();
        // Starting at 50 leaves room both ways, so a gain would show as clearly as a cost.
        p->stamina = 50.0f;
        return false;
    }
    p->breath = p->breath_max;
    _stick({0.0f, -1.0f});
    if (ct <= 2.0) return false;
    _check("swimming under water costs stamina (used to restore it)", p->stamina < 50.0f, fmt("%.2f", p->stamina));
    _back_on_roof();
    return true;
}

bool FeelRun::g1_heartbeat() {
    if (_setup()) {
        _put_dive();
        mark["beats"] = 0.0;
        // A last reading of 99 keeps the first real one from being counted as a beat.
        mark["last"] = 99.0;
        return false;
    }
    p->breath = 0.0f;
    sv->health = 100.0;
    _stick({0.0f, 0.0f});
    // A beat is counted when the value jumps up by more than 0.05 between calls: 0.02 then 0.80
    // adds one, 0.80 then 0.78 adds none.
    if (p->_snd_beat > mark["last"] + 0.05) mark["beats"] += 1.0;
    mark["last"] = p->_snd_beat;
    if (ct <= 2.0) return false;
    _check("heartbeat keeps going at zero air", mark["beats"] >= 3.0, fmt("beats %d", int(mark["beats"])));
    _back_on_roof();
    return true;
}

bool FeelRun::g1_hurt() {
    Hud* hud = main->hud;
    if (!hud || !hud->hurt_rect) {
        _missing("a blow flashes red and jolts the camera", "the HUD's hurt overlay");
        return true;
    }
    if (_setup()) {
        sv->health = 100.0;
        hud->hurt_flash = 0.0;
        rig->shake = 0.0;
        sv->hurt(12.0, "TEST");
        _check("a blow flashes red and jolts the camera", hud->hurt_flash > 0.3 && rig->shake > 0.2,
               fmt("flash %.2f shake %.2f", hud->hurt_flash, rig->shake));
        return false;
    }
    // The fade is read before health drops to 15, because the flash and the low-health edge are
    // both judged by the alpha of hurt_rect.
    if (ct > 0.6 && _once("fade")) {
        _check("the flash fades", hud->hurt_flash < 0.2 && hud->hurt_rect->modulate.a < 0.2f,
               fmt("%.2f", hud->hurt_flash));
        sv->health = 15.0;
    }
    if (ct <= 1.4 || !mark.count("fade")) return false;
    _check("low health keeps a red edge", hud->hurt_rect->modulate.a > 0.08f, fmt("%.2f", hud->hurt_rect->modulate.a));
    sv->health = 100.0;
    return true;
}

bool FeelRun::g1_banner() {
    Hud* hud = main->hud;
    if (!hud || !hud->banner_sub) {
        _missing("day banner stays clear of the plan card", "the HUD's banner");
        return true;
    }
    if (_setup()) {
        hud->close_panels();
        hud->banner("DAY 1", "Survive 7 days on the rooftops");
        return false;
    }
    if (ct <= 1.2) return false;
    engine::Label* sub = hud->banner_sub;
    const std::shared_ptr<engine::Font> font = sub->get_theme_font();
    const float tw = font ? engine::text_width(*font, sub->get_text(), sub->get_theme_font_size()) : 0.0f;
    const float x = sub->get_global_position().x, w = sub->get_size().x;
    // The text is centred in its label, so its right end lies short of the label's: x 100, width
    // 600 and text 300 give 550, not 700.
    const float text_right = x + (w + tw) / 2.0f;
    const engine::Control* card = hud->plan_card;
    const bool card_hidden = !card || !card->is_visible_in_tree();
    const float card_left = card ? card->get_global_position().x : 0.0f;
    _check("day banner stays clear of the plan card", card_hidden || text_right <= card_left + 1.0f,
           fmt("text right %.0f, card left %.0f (label right %.0f)", text_right, card_hidden ? -1.0f : card_left, x + w));
    return true;
}

bool FeelRun::g1_pickup_haptic() {
    Haptics* hp = service<Haptics>(this);
    if (!hp) {
        _missing("no pickup buzz when nothing fits", "Haptics");
        return true;
    }
    auto fired = [hp] { return std::find(hp->fired.begin(), hp->fired.end(), "pickup") != hp->fired.end(); };
    hp->fired.clear();
    sv->bag.clear();
    for (int i = 0; i < sv->slots; ++i) sv->bag.push_back({"scrap", 10});
    sv->add("plank", 1);
    const bool first = fired();
    sv->bag.clear();
    // Whatever the first add left in _cool must not hold back the buzz of the second.
    hp->_cool.clear();
    sv->add("plank", 1);
    const bool second = fired() || hp->strength <= 0;
    _check("no pickup buzz when nothing fits", !first);
    _check("pickup buzz when something is added", second, fmt("strength %d", hp->strength));
    sv->bag.clear();
    return true;
}

}  // namespace game
