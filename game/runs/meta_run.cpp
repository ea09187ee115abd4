/*
 * Plays a whole progression story as one numbered sequence: _update runs the current step on each
 * tick, waits on step_t, then acts and calls _next. The steps build on each other, since the
 * boons, Supplies and unlocks won in one are what later ones measure, so a step that fails can
 * bring down those after it. Values that must outlive a tick sit in mark, and what should have
 * reached the disk is read back through a second Meta rather than the live one. Waits on the
 * interface have time limits that record a failure and move on.
 */
#include "game/runs/meta_run.h"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/control.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/meta.h"
#include "game/frame/survival.h"
#include "game/scavenge/crafting.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"
#include "game/ui/hud.h"
#include "game/ui/meta_ui.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979f;

// Strict absolute tolerance. Values printed to a tenth or so pass 0.01 instead of the default.
bool near(double a, double b, double eps = 1e-3) { return std::abs(a - b) < eps; }

bool holds(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

void MetaRun::_start() { _fresh_run_without_restart(); }

// Makes the id the sole offer before taking it, so a boon can be had without waiting for a roll
// that contains it. Success is read from run_boons, not assumed from the call.
bool MetaRun::_offer_and_take(const char* id) {
    main->boon_choices = {id};
    main->take_boon(id);
    return holds(main->run_boons, id);
}

// Expects Packrat to be held already from the nightfall step. The order inside matters too: the
// first three boons are measured before the others join, and the roll is made while exactly those
// four are held.
void MetaRun::_boon_effects() {
    for (const char* id : {"deep_lungs", "carpenter", "thick_skin"}) _offer_and_take(id);
    // Measured as a difference, so the starting health does not matter: 20 damage less 25% must
    // take 15.
    const double before = sv->health;
    sv->hurt(20.0, "TEST");
    const double dmg = before - sv->health;
    _check("Deep Lungs 63 s air, Carpenter 1-plank bridges, Thick Skin 25% less damage",
           near(p->breath_max, 63.0, 0.01) && main->bridge_cost == 1 && near(dmg, 15.0, 0.01),
           fmt("air %.1f bridge %d dmg %.1f", double(p->breath_max), main->bridge_cost, dmg));
    // A fixed seed keeps the roll repeatable. Thirteen are asked for, but with four boons held
    // only ten should come back, so the size check catches both a held boon slipping in and a
    // change in the number of boons.
    engine::Rng rng(12345);
    const std::vector<std::string> rolled = Meta::roll_boons(main->run_boons, rng, 13);
    bool fresh = rolled.size() == 10;
    for (const std::string& id : rolled)
        if (holds(main->run_boons, id)) fresh = false;
    _check("boons you hold are never offered again", fresh);
    for (const char* id : {"iron_gut", "tinkerer", "slow_burn", "field_medic", "brawler", "fleet_foot", "strong_stroke"})
        _offer_and_take(id);
    // Runs until remove reports failure, so no tablets are left in the bag when the drinking
    // starts.
    while (sv->remove("tablets", 1)) {
    }
    int sick = 0;
    for (int i = 0; i < 400; ++i) {
        // Cleared before each drink, so is_sick answers for that drink alone. The band of 80 to
        // 160 in 400 accepts a sickness rate of 20% to 40%, wide enough for chance.
        sv->sick_t = 0.0;
        sv->drink_floodwater();
        if (sv->is_sick()) ++sick;
    }
    // Clears the illness of the last drink so that it does not run on into the later steps.
    sv->sick_t = 0.0;
    // Without threats the multiplier reads 0, which fails the comparison with 1.5 instead of
    // skipping it.
    const double hit = main->threats ? main->threats->hit_mult : 0.0;
    // Multipliers stack by product: the rider's own 1.1 on land times Fleet Foot's 1.15 gives
    // 1.265.
    _check("Iron Gut, Tinkerer, Slow Burn, Field Medic, Brawler, Fleet Foot, Strong Stroke apply",
           sick >= 80 && sick <= 160 && near(sv->wear_chance, 0.5) && near(sv->need_mult, 0.75) &&
               near(sv->heal_mult, 1.5) && near(hit, 1.5) && near(p->land_mult, 1.1 * 1.15) && near(p->swim_drain_mult, 0.6),
           "");
    if (sick < 80 || sick > 160) say(fmt("  sick after %d of 400 drinks", sick));
    // The ingredients for one torch. The recipe logged here is looked for again in the saved
    // record after the death step.
    sv->add("plank", 1, true);
    sv->add("cloth", 1, true);
    sv->add("fuel", 1, true);
    craft(*main, "torch");
    _check("crafting logs the recipe in the permanent journal",
           holds(main->meta.journal, "torch") && holds(main->run_new_recipes, "torch"));
}

void MetaRun::_update(double) {
    if (!main || !p || !sv || !dc) {
        _missing("fresh save: rider, 0 Supplies, 18 slots, 10% faster on roofs", "survivor, needs or day");
        _close();
        return;
    }
    // Turned down on each tick before the step runs, so that the death staged below goes through
    // to banking and the summary.
    if (!main->revive_offer.empty()) main->decline_revive();
    Meta& meta = main->meta;
    MetaUI* ui = main->hud ? main->hud->meta_ui : nullptr;
    engine::SceneTree* tree = get_tree();
    switch (step) {
        case 0:
            if (step_t < 1.0) return;
            _check("fresh save: rider, 0 Supplies, 18 slots, 10% faster on roofs",
                   meta.survivor == "rider" && meta.supplies == 0 && sv->slots == 18 && near(p->land_mult, 1.1) &&
                       p->model_path == Player::DEFAULT_MODEL,
                   fmt("%s %d slots %d", meta.survivor.c_str(), int(meta.supplies), sv->slots));
            // The clock is set late in day 1 and left running, so nightfall comes by itself within
            // the next step's limit.
            dc->set_day(1, 0.795);
            dc->paused = false;
            _next();
            return;
        case 1: {
            const bool open = main->boon_choices.size() == 3 && tree && tree->is_paused();
            // Remembers only the first tick the offer was seen. The picture waits one second more,
            // and that second counts towards the 12 second limit.
            if (open && !mark.count("open_t")) mark["open_t"] = step_t;
            if (mark.count("open_t") && step_t > mark["open_t"] + 1.0) {
                _shot("m1_boon_pick");
                _check("nightfall offers 3 boons and pauses the game", ui && shown(ui->boon_panel), list_text(main->boon_choices));
                // Replaces the rolled offer with a known one, because Packrat may not be among the
                // three that came up.
                main->boon_choices = {"packrat", "deep_lungs", "carpenter"};
                main->take_boon("packrat");
                _check("Packrat: +4 bag slots, game resumes", sv->slots == 22 && !(tree && tree->is_paused()),
                       fmt("slots %d", sv->slots));
                _next();
            } else if (step_t > 12.0) {
                _check("nightfall offers 3 boons and pauses the game", false,
                       fmt("choices %d paused %s", int(main->boon_choices.size()), tree && tree->is_paused() ? "true" : "false"));
                _next();
            }
            return;
        }
        case 2:
            _boon_effects();
            dc->set_day(3, 0.3);
            dc->paused = false;
            _next();
            return;
        case 3:
            if (step_t < 1.5) return;
            _shot("m2_boons_hud");
            // Far more than needed: even after Thick Skin takes off a quarter, 750 damage remains.
            sv->hurt(1000.0, "TEST DEATH");
            _next();
            return;
        case 4: {
            if (step_t < 0.5) return;
            // The marker lets the banking checks run once while the step goes on waiting for the
            // summary.
            if (!mark.count("banked")) {
                mark["banked"] = 1;
                _check("death on day 3 banks 20 Supplies (2 days × 10)",
                       meta.supplies == 20 && main->last_summary.total == 20, fmt("supplies %d", int(meta.supplies)));
                // A new record loaded from disk proves that the death was saved, which the live
                // one in memory could not show.
                Meta fresh;
                fresh.load_save();
                _check("Supplies, journal and stats saved to disk",
                       fresh.supplies == 20 && holds(fresh.journal, "torch") && fresh.runs == 1);
            }
            if (main->summary_shown && step_t > main->run_over_delay + 1.5) {
                _shot("m3_summary_death");
                // A run_over_t of zero or more means the run is still over, so nothing restarted
                // it in the meantime.
                _check("run summary shown (no auto restart)", ui && shown(ui->summary_panel) && main->run_over_t >= 0.0);
                main->restart_run();
                // Read in the same tick as restart_run, so the restart has to reset these values
                // before it returns. Supplies must survive it.
                _check("next run: boons cleared, slots back to 18, air 45 s",
                       main->run_boons.empty() && sv->slots == 18 && near(p->breath_max, 45.0, 0.01) &&
                           main->bridge_cost == 2 && meta.supplies == 20);
                _next();
            } else if (step_t > 20.0) {
                _check("run summary shown (no auto restart)", false);
                _next();
            }
            return;
        }
        case 5:
            if (step_t < 1.0) return;
            dc->set_day(5, 0.5);
            sv->add("canned", 3, true);
            // Counted from the bag after the cans go in, and before win_run, since other items may
            // be carried too. With 5 items the escape earns (50 + 5) × 2 = 110.
            mark["items"] = main->carried_count();
            mark["supplies0"] = double(meta.supplies);
            main->win_run();
            {
                const int items = int(mark["items"]);
                const int64_t want = (50 + items) * 2;
                _check("escape on day 5 banks (5 × 10 + items) × 2",
                       main->last_summary.total == want && meta.supplies == int64_t(mark["supplies0"]) + want && meta.escapes == 1,
                       fmt("earned %d, items %d", int(main->last_summary.total), items));
            }
            _next();
            return;
        case 6:
            if (main->summary_shown && step_t > main->run_over_delay + 1.5) {
                _shot("m4_summary_rescued");
                if (ui) ui->open_survivors(true);
                _next();
            } else if (step_t > 20.0) {
                _check("escape summary", false);
                _next();
            }
            return;
        case 7:
            if (step_t < 0.8) return;
            // Banks one more day 3 death to top up the balance. By the sums checked earlier that
            // makes 20 + (50 + items) × 2 + 20, which reaches 150 once the escape carried five
            // items.
            meta.bank_run(3, false, 0);
            // The panel was opened in the step before, so it is refreshed after the balance
            // changes and again after the unlock.
            if (ui) ui->_refresh_survivors();
            _shot("m5_survivors");
            _check("lifeguard can be unlocked with 150 Supplies",
                   meta.supplies >= 150 && meta.can_unlock("lifeguard") && !meta.can_unlock("nurse"),
                   fmt("supplies %d", int(meta.supplies)));
            mark["supplies1"] = double(meta.supplies);
            meta.unlock("lifeguard");
            if (ui) ui->_refresh_survivors();
            _check("unlocking spends Supplies and selects the lifeguard",
                   meta.supplies == int64_t(mark["supplies1"]) - 150 && meta.survivor == "lifeguard");
            _next();
            return;
        case 8:
            if (step_t < 0.8) return;
            _shot("m6_survivors_unlocked");
            if (ui) ui->close_survivors();
            // The unlock only changed the record; the run has to start again before the lifeguard
            // is the one being played.
            main->restart_run();
            _next();
            return;
        case 9:
            if (step_t < 1.0) return;
            // The air is the base 45 s times 1.5, so 67.5. The test of skel also requires that the
            // new model came with a skeleton.
            _check("lifeguard run: own model, 16 slots, 67 s air, fins, -30% swim stamina",
                   p->model_path == "assets/characters/lifeguard_rb/lifeguard" && sv->slots == 16 &&
                       near(p->breath_max, 67.5, 0.01) && near(p->swim_mult, 1.15) && near(p->swim_drain_mult, 0.7) && p->skel,
                   fmt("%s slots %d air %.1f", p->model_path.c_str(), sv->slots, double(p->breath_max)));
            if (rig) {
                // Turns the view 153 degrees from the survivor's facing for the picture; yaw and
                // pitch are in radians.
                rig->yaw = p->facing + 0.85f * PI;
                rig->pitch = -12.0f * PI / 180.0f;
            }
            _next();
            return;
        case 10:
            if (step_t < 1.5) return;
            _shot("m7_lifeguard");
            {
                Meta fresh;
                fresh.load_save();
                _check("chosen survivor and unlocks persist", fresh.survivor == "lifeguard" && fresh.is_unlocked("lifeguard"));
            }
            _next();
            return;
        default:
            if (closing()) return;
            // The wipe comes before _close, and closing() above keeps it from being repeated on
            // later ticks.
            meta.reset_all();
            _close();
            return;
    }
}

}  // namespace game
