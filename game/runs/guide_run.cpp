/*
 * Plays through the first-run tips as a chain of steps. A typical step waits until the guide shows
 * the tip it expects, checks what that tip points at, then does the very thing that ticks it off,
 * which gives the next step something to wait for. _at_tip decides whether a step may go on and
 * _timed_out ends a wait that took too long. The guide counts tips from 0 while the check texts
 * count from 1, so _at_tip(1) goes with "tip 2".
 */
#include "game/runs/guide_run.h"

#include "engine/ui/control.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/structures.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/ui/first_run_guide.h"
#include "game/ui/hud.h"
#include "game/ui/plan_card.h"

namespace game {

namespace {

// Gives -1 when there is no HUD or no plan card, so the checks can compare one number without
// testing the pointers themselves.
int card_mode(const Main& m) { return m.hud && m.hud->plan_card ? m.hud->plan_card->mode : -1; }

}  // namespace

std::string GuideRun::target_text(const MarkerTarget& t) {
    switch (t.kind) {
        case MarkerTarget::Kind::World: return vec_text(t.world);
        case MarkerTarget::Kind::Screen: return fmt("(%.0f, %.0f) px", double(t.screen.x), double(t.screen.y));
        case MarkerTarget::Kind::None: break;
    }
    return "none";
}

void GuideRun::_start() {
    exempt_from_pausing();
    shot_rule = ShotRule::Silent;
    // The run restarts the game itself in step 0.
    if (main) main->auto_restart = false;
}

// Before step 0 has fetched the guide, g is null and this is false.
bool GuideRun::_at_tip(int index) const { return g && g->active && g->step == index && g->done_t < 0.0; }

// Returns false while the wait may go on; step_t equal to the limit still counts as in time. On a
// timeout it fails the check under the name given and moves on, so one stuck tip does not stop the
// later steps from being tried. Callers ask _at_tip first, so a tip that arrives in the same
// update as the limit still passes.
bool GuideRun::_timed_out(double limit, const char* check) {
    if (step_t <= limit) return false;
    _check(check, false, fmt("step %d", g ? g->step : -1));
    _next();
    return true;
}

void GuideRun::_update(double /*delta*/) {
    // Tested in each update, before any step uses these pointers.
    if (!main || !p || !dc || !sv || !main->hud || !main->hud->guide) {
        _missing("tests don't show the tips", "survivor, day, needs or the HUD's guide");
        _close();
        return;
    }
    Hud* hud = main->hud;
    switch (step) {
        case 0:
            if (step_t < 1.0) return;
            g = hud->guide;
            _check("tests don't show the tips", !g->active);
            // The saved mark is cleared and the tips are forced before restart_run, so the new run
            // begins with both already set. The day's speed is 0 from here on, so time of day does
            // not move the water during the waits.
            main->meta.tips_done = false;
            main->set_meta("force_guide", true);
            dc->speed = 0.0;
            main->restart_run();
            _next();
            return;
        case 1: {
            if (step_t < 0.8) return;
            _check("first run: tip 1 shows", g->active && g->step == 0 && !g->hidden());
            _check("the Escape Plan folds to its icon while the tips run", card_mode(*main) == PlanCard::ICON);
            const engine::Rect2 r = g->_card_rect();
            // Compares the card's bottom edge: a top of 20 and a height of 100 give 120, which
            // passes, while 30 and 100 give 130, which fails.
            _check("the tip card sits clear of the day banner", r.position.y + r.size.y < 130.0f,
                   fmt("%.0f, %.0f %.0f x %.0f", double(r.position.x), double(r.position.y), double(r.size.x),
                       double(r.size.y)));
            _shot("tip1");
            // Tip 1 wants both walking and looking. The move is this one jump of 4 units; the
            // looking is done bit by bit in the next step, starting from the yaw stored here.
            _place(p->get_global_position() + engine::Vector3(0.0f, 0.0f, 4.0f));
            mark["y"] = rig ? rig->yaw : 0.0f;
            _next();
            return;
        }
        case 2:
            // The yaw is worked out from the stored start and the step's time, not added up per
            // update, so the turn is the same at any frame rate: a start of 0.2 gives 0.8 after
            // 0.4 s.
            if (rig) rig->yaw = float(mark["y"] + 1.5 * step_t);
            if (_at_tip(1)) {
                _check("walking and looking around ticks off tip 1", true);
                const MarkerTarget tg = g->_target();
                _check("tip 2 marks the nearest crate", tg.kind == MarkerTarget::Kind::World, target_text(tg));
                _shot("tip2");
                // The find that ticks off tip 2. It comes after the target and the picture, which
                // need tip 2 still showing.
                sv->add("rope", 1, true);
                _next();
                return;
            }
            _timed_out(5.0, "walking and looking around ticks off tip 1");
            return;
        case 3:
            if (_at_tip(2)) {
                _check("finding something ticks off tip 2", true);
                _check("tip 3 marks the BAG button", g->_target().kind == MarkerTarget::Kind::Screen);
                hud->_toggle(hud->bag_panel);
                _next();
                return;
            }
            _timed_out(4.0, "finding something ticks off tip 2");
            return;
        case 4:
            if (_at_tip(3)) {
                _check("opening the bag ticks off tip 3", true);
                if (hud->bag_panel) hud->bag_panel->hide();
                const MarkerTarget tg = g->_target();
                _check("tip 4 marks what the fire needs", !tg.empty(), target_text(tg));
                _shot("tip4");
                // The bag is hidden again before the picture, and the fire is lit only after it,
                // because lighting it ticks this tip off.
                _set_fire(*main, main->camp_pit.get(), true);
                _next();
                return;
            }
            _timed_out(4.0, "opening the bag ticks off tip 3");
            return;
        case 5:
            if (_at_tip(4)) {
                _check("lighting the fire ticks off tip 4", true);
                _next();
                return;
            }
            _timed_out(4.0, "lighting the fire ticks off tip 4");
            return;
        case 6:
            if (_at_tip(5)) {
                // Nothing is done for the water tip, so the time spent in this step shows that it
                // ended by itself: 6.2 s passes, 4.0 s fails as too early, and beyond 12 s the
                // wait is given up.
                _check("the water tip moves on by itself", step_t > 5.0, fmt("%.1f s", step_t));
                const MarkerTarget tg = g->_target();
                _check("tip 6 marks a roof edge", tg.kind == MarkerTarget::Kind::World, target_text(tg));
                p->_set_state(Player::SWIM);
                // Puts the survivor 0.3 below the surface, so a surface at 2.0 gives a height of
                // 1.7.
                _place({20.0f, float(dc->surface()) - 0.3f, -14.0f});
                _next();
                return;
            }
            _timed_out(12.0, "the water tip moves on by itself");
            return;
        case 7:
            if (_at_tip(6)) {
                _check("getting in the water ticks off tip 6", true);
                const MarkerTarget tg = g->_target();
                _check("tip 7 marks a flooded building", !tg.empty(), target_text(tg));
                p->_start_dive();
                _next();
                return;
            }
            _timed_out(4.0, "getting in the water ticks off tip 6");
            return;
        case 8:
            // Refilled in each update so that the dive cannot run out of breath while the step
            // waits.
            p->breath = p->breath_max;
            // After the last tip there is no further index to wait for, so the end shows as the
            // guide turning inactive.
            if (!g->active) {
                _check("diving finishes the tips and saves", main->meta.tips_done);
                _check("the Escape Plan opens again after the tips", card_mode(*main) == PlanCard::CARD);
                _next();
                return;
            }
            _timed_out(5.0, "diving finishes the tips and saves");
            return;
        case 9:
            step = 10;  // the wait of the last step counts from here
            return;
        case 10:
            if (step_t < 0.5) return;
            // Replaying must clear the saved mark and skipping must set it again; both are checked
            // within one update.
            g->restart();
            _check("Settings can replay them", g->active && g->step == 0 && !main->meta.tips_done);
            g->skip();
            _check("✕ skips them for good", !g->active && main->meta.tips_done);
            // Removed so that the forced guide does not outlast this run.
            main->remove_meta("force_guide");
            _close();
            return;
        default:
            _close();
    }
}

}  // namespace game
