/*
 * Steps through the bonus screens as a state machine: _update() picks a case by step, most cases
 * wait for step_t to pass a short delay, check what the case before set off, then make the next
 * move and call _next(). The order matters, because each death, restart and button handler sets up
 * what a later case reads. Numbers travel between cases in mark, and the dealt cards in _b0. The
 * screens are worked by calling their handlers directly, so the checks cover what the handlers do,
 * while the shots record how the panels look.
 */
#include "game/runs/bonus_run.h"

#include <cmath>

#include "engine/render/camera_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/style_box.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/meta.h"
#include "game/frame/survival.h"
#include "game/scavenge/context_actions.h"
#include "game/scavenge/drops.h"
#include "game/scavenge/tags.h"
#include "game/services/ads.h"
#include "game/services/service_lookup.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/ui/hud.h"
#include "game/ui/meta_ui.h"
#include "game/ui/settings_panel.h"

namespace game {

namespace {

const char* yes(bool b) { return b ? "true" : "false"; }

}  // namespace

void BonusRun::_start() { _fresh_run_without_restart(); }

// Adds rope, drops the slot that holds it, then grabs the dropped node through the ordinary
// interact() path. The check for no rope left in the bag holds only when a single slot carries all
// of it.
void BonusRun::_drop_and_pick_up() {
    sv->add("rope", 2, true);
    int slot = -1;
    // There is no break, so the last rope slot wins; slot stays -1 if the add found no room, and
    // the drop is then skipped.
    for (size_t i = 0; i < sv->bag.size(); ++i)
        if (sv->bag[i].id == "rope") slot = int(i);
    // Counted after the add and before the drop, so the pick-up has to restore exactly this
    // number: from a bag without rope it goes 2, then 0, then 2 again.
    const int rope = sv->count("rope");
    if (slot >= 0) drop_from_bag(*main, slot);
    engine::Node3D* dropped = nullptr;
    // Entries can outlive their nodes, hence the null test. The last live node marked "dropped" is
    // the one used.
    for (const auto& ref : main->loot)
        if (engine::Node3D* n = ref.get(); n && n->has_meta("dropped")) dropped = n;
    const engine::Vector3 pos = p->get_global_position();
    _check("dropped rope lies in the world near you",
           dropped && sv->count("rope") == 0 && glm::distance(dropped->get_global_position(), pos) < 1.6f,
           dropped ? vec_text(dropped->get_global_position(), 0.1) : std::string("none"));
    // Grabbing may delete the node, so it is looked up again through this reference afterwards;
    // the raw pointer must not be used after interact(). Both a vanished node and one queued for
    // deletion count as picked up.
    engine::NodeRef<engine::Node3D> ref = dropped;
    if (dropped) interact(*main, "GRAB", dropped);
    engine::Node3D* left = ref.get();
    _check("and can be picked back up", sv->count("rope") == rope && (!left || left->is_queued_for_deletion()),
           fmt("rope %d", sv->count("rope")));
}

void BonusRun::_update(double) {
    // Everything below uses these four without asking again. The ads service, the HUD and its meta
    // UI may still be null, so they are tested where they are needed.
    if (!main || !p || !sv || !dc) {
        _missing("death offers a second chance", "survivor, needs or day");
        _close();
        return;
    }
    Ads* ads = service<Ads>(this);
    Hud* hud = main->hud;
    MetaUI* ui = hud ? hud->meta_ui : nullptr;
    Meta& meta = main->meta;
    switch (step) {
        case 0:
            if (step_t < 1.2) return;
            // The survivor dies swimming, 0.3 below the surface. Step 2 can then tell that the
            // revive really moved him, since it wants him on land and more than 0.3 above the
            // water.
            dc->set_day(2, 0.3);
            p->water_y = float(dc->surface());
            p->_set_state(Player::SWIM);
            _place({20.0f, float(dc->surface()) - 0.3f, -14.0f});
            sv->hurt(999.0, "COLD AND HUNGER");
            _next();
            return;
        case 1: {
            if (step_t < 0.6) return;
            const bool panel = ui && shown(ui->revive_panel);
            // A negative run_over_t means the run has not ended. While the offer is open it must
            // stay negative; step 3 looks for zero or more.
            _check("death offers a second chance", !main->revive_offer.empty() && panel && main->run_over_t < 0.0,
                   fmt("offer '%s' panel %s run_over_t %.1f", main->revive_offer.c_str(), yes(panel), main->run_over_t));
            std::shared_ptr<engine::StyleBox> style = ui && ui->revive_btn ? ui->revive_btn->get_current_style() : nullptr;
            // The tag is judged by the room made for it: the button's current style must have a
            // left margin above 40.
            _check("the reward button shows the AD tag",
                   ads && ads->needs_ad && style && style->get_margin(engine::Side::Left) > 40.0f,
                   ui && ui->revive_btn ? ui->revive_btn->get_text() : std::string());
            _check("the game waits while it's open", dc->paused && sv->paused);
            _shot("revive_offer");
            // Taken before the revive is accepted, so that step 2 can ask for exactly one more ad
            // than this.
            mark["ads0"] = ads ? ads->shown_count : 0;
            if (ui) ui->_on_revive();
            _next();
            return;
        }
        case 2: {
            if (step_t < 0.6) return;
            const engine::Vector3 pos = p->get_global_position();
            const double surf = dc->surface();
            _check("revive: alive, 60+ health, above the water",
                   !sv->dead && sv->health >= 60.0 && pos.y > surf + 0.3 && p->state == Player::LAND && !p->frozen,
                   fmt("hp %.0f pos %s surf %.1f state %d", sv->health, vec_text(pos, 0.1).c_str(), surf, p->state));
            _check("the run goes on", main->run_over_t < 0.0 && !dc->paused && main->revive_offer.empty() &&
                                          !(ui && shown(ui->revive_panel)));
            _check("one rewarded ad was asked for", ads && ads->shown_count == int(mark["ads0"]) + 1);
            // A second death in the same run. With the chance already used, step 3 expects no
            // offer and a run that is over at once.
            sv->hurt(999.0, "COLD AND HUNGER");
            _next();
            return;
        }
        case 3:
            if (step_t < 0.6) return;
            _check("only one second chance per run", main->revive_offer.empty() && main->run_over_t >= 0.0,
                   fmt("offer '%s' t %.1f", main->revive_offer.c_str(), main->run_over_t));
            _next();
            return;
        case 4: {
            // Waits for the summary and for 1.5 on the step clock. If no summary has come by 20,
            // the failure is recorded and the script jumps to step 6, whose restart lets the
            // remaining bonuses still be tried.
            if (!main->summary_shown || step_t < 1.5) {
                if (step_t > 20.0) {
                    _check("summary has a Double Supplies button", false, "no summary");
                    step = 6;
                    step_t = 0.0;
                }
                return;
            }
            // Both are read before the button is pressed. Doubling adds the run's total once more
            // to the Supplies held, so 50 held with a total of 20 must become 70 in step 5.
            mark["sup"] = double(meta.supplies);
            mark["tot"] = double(main->last_summary.total);
            _check("summary has a Double Supplies button", ui && ui->double_btn && !ui->double_btn->is_disabled(),
                   fmt("total %d", int(main->last_summary.total)));
            if (ui) {
                // The parent need not be a Control; its size is then logged as zero.
                const engine::Control* parent = dynamic_cast<const engine::Control*>(ui->get_parent());
                const engine::Vector2 psize = parent ? parent->get_size() : engine::Vector2(0.0f);
                const engine::Vector2 vp = engine::Camera3D::get_viewport_size();
                const engine::PanelContainer* sp = ui->summary_panel;
                auto v2 = [](engine::Vector2 v) { return fmt("(%.0f, %.0f)", double(v.x), double(v.y)); };
                say("SUMDBG mu size " + v2(ui->get_size()) + " vp " + fmt("(%d, %d)", int(vp.x), int(vp.y)) + " parent " +
                    (ui->get_parent() ? ui->get_parent()->get_name() : std::string("none")) + " psize " + v2(psize) +
                    " vis " + yes(shown(sp)) + " pos " + v2(sp ? sp->get_position() : engine::Vector2(0.0f)) + " size " +
                    v2(sp ? sp->get_size() : engine::Vector2(0.0f)) + " meta_ui vis " + yes(ui->is_visible_in_tree()) +
                    " hud vis " + yes(hud && hud->root && hud->root->is_visible_in_tree()));
            }
            _shot("summary_double");
            if (ui) ui->_on_double();
            _next();
            return;
        }
        case 5: {
            if (step_t < 0.4) return;
            const int64_t want = int64_t(mark["sup"] + mark["tot"]);
            _check("Supplies doubled", meta.supplies == want && ui && ui->double_btn && ui->double_btn->is_disabled(),
                   fmt("%d -> %d (+%d)", int(mark["sup"]), int(meta.supplies), int(meta.supplies - int64_t(mark["sup"]))));
            // Pressed a second time on purpose. Calling the handler goes past the disabled button,
            // so step 6 tests that the handler itself pays only once.
            if (ui) ui->_on_double();
            _next();
            return;
        }
        case 6:
            if (step_t < 0.4) return;
            _check("only once per run", meta.supplies == int64_t(mark["sup"] + mark["tot"]));
            main->restart_run();
            _next();
            return;
        case 7:
            if (step_t < 1.0) return;
            _check("a new run gets its second chance back", !main->revive_used);
            dc->set_day(1, 0.85);
            // Clears the day and cards of any earlier deal before asking for an offer directly,
            // instead of waiting for the evening to bring one.
            main->boon_day = 0;
            main->boon_choices.clear();
            main->_check_boon_offer();
            if (ui) ui->open_boon_pick();
            // A copy, since the reroll replaces the list in main.
            _b0 = main->boon_choices;
            _check("boon cards offer a reroll", ui && shown(ui->reroll_btn));
            _next();
            return;
        case 8:
            if (step_t < 0.5) return;
            _shot("boon_reroll");
            if (ui) ui->_on_reroll();
            _next();
            return;
        case 9: {
            if (step_t < 0.5) return;
            // The lists are compared in order, so the same three cards in another order would also
            // count as new.
            _check("reroll deals new cards", main->boon_choices.size() == 3 && main->boon_choices != _b0,
                   list_text(_b0) + " -> " + list_text(main->boon_choices));
            _check("one reroll a night", ui && !shown(ui->reroll_btn) && shown(ui->boon_panel));
            // Settles the open pick before the survivor is killed for the countdown test.
            if (!main->boon_choices.empty()) main->take_boon(main->boon_choices.front());
            sv->hurt(999.0, "COLD AND HUNGER");
            _next();
            return;
        }
        case 10:
            if (step_t < 0.6) return;
            // Moves the offer's timer far ahead instead of waiting it out. Nobody answers the
            // offer, so step 11 must find it gone and the run over.
            if (ui) ui->revive_t = 99.0;
            _next();
            return;
        case 11:
            if (step_t < 0.5) return;
            _check("the countdown declines by itself", main->revive_offer.empty() && main->run_over_t >= 0.0);
            if (hud && hud->settings_panel) {
                hud->settings_panel->refresh();
                // Without a display only refresh() is exercised; the panel is opened just for the
                // picture.
                if (has_display()) {
                    hud->close_panels();
                    hud->hide_meta();
                    hud->settings_panel->show();
                }
            }
            _next();
            return;
        case 12:
            if (step_t < 0.6) return;
            _shot("settings_support");
            if (hud && hud->settings_panel) hud->settings_panel->hide();
            main->restart_run();
            _next();
            return;
        case 13:
            if (step_t < 1.0) return;
            if (rig) rig->yaw = 0.0f;
            {
                // With the camera's yaw at 0 the view is towards -z, so a point 40 along +z lies
                // behind it and the marker has to cope with a target off the screen.
                const engine::Vector3 at = p->get_global_position() + engine::Vector3(0.0f, 0.0f, 40.0f);
                main->set_waypoint(engine::Vector3(at.x, 0.0f, at.z), "TEST SPOT");
            }
            _next();
            return;
        case 14:
            if (step_t < 0.6) return;
            _check("waypoint set", main->waypoint_set);
            _shot("waypoint_offscreen");
            {
                // Only 2 away, close enough to count as reached, so the waypoint should clear
                // without the survivor walking.
                const engine::Vector3 at = p->get_global_position() + engine::Vector3(2.0f, 0.0f, 0.0f);
                main->set_waypoint(engine::Vector3(at.x, 0.0f, at.z), "NEAR");
            }
            _next();
            return;
        case 15: {
            if (step_t < 0.5) return;
            _check("reaching the waypoint clears it",
                   !main->waypoint_set && !(main->waypoint_beacon && main->waypoint_beacon->is_visible()));
            _check("bag is much bigger (rider 18 slots)", sv->slots == 18, fmt("slots %d", sv->slots));
            int bundles = 0;
            for (const auto& ref : main->interactables)
                if (engine::Node3D* n = ref.get(); n && tag_s(n, "kind") == "debris" && tag_s(n, "prop") == "plank_bundle")
                    ++bundles;
            _check("plank bundles drift in the flood", bundles >= 15, fmt("%d", bundles));
            _drop_and_pick_up();
            _close();
            // Moves on to a step with no case, so a further update after closing repeats none of
            // the checks.
            _next();
            return;
        }
        default:
            return;
    }
}

}  // namespace game
