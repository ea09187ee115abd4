// The game-feel run's group 9: text fit. Twelve screens opened at a phone's wide screen, their texts
// measured against their boxes.
#include "game/runs/feel_run.h"

#include "engine/ui/gui.h"
#include "engine/ui/translation.h"
#include "game/frame/lifecycle_rules.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/runs/text_fit.h"
#include "game/threats/rescue_score.h"
#include "game/ui/hud.h"
#include "game/ui/landmarks_panel.h"
#include "game/ui/main_menu.h"
#include "game/ui/map_view.h"
#include "game/ui/meta_ui.h"
#include "game/ui/plan_card.h"
#include "game/ui/settings_panel.h"
#include "game/ui/ui_text.h"

namespace game {

// Runs one text-fit case over several frames: the first call of g9_text stages whatever state its
// screen shows and opens it, later calls wait on the case timer, and the last measures the texts
// under the HUD and the menu against the visible rect and reports one check. Opening a screen
// starts by closing the others, so two cases never show their panels together. The screens are
// closed again before the case reports itself finished.
void FeelRun::_close_screens() {
    Hud* hud = main->hud;
    if (hud) {
        hud->close_panels();
        if (hud->settings_panel) hud->settings_panel->set_visible(false);
        // The panels have different types, so the casts give the list one common pointer type; a
        // panel that doesn't exist is skipped.
        if (MetaUI* ui = hud->meta_ui) {
            for (engine::Control* panel : {static_cast<engine::Control*>(ui->surv_panel), ui->boon_panel,
                                           static_cast<engine::Control*>(ui->summary_panel),
                                           static_cast<engine::Control*>(ui->revive_panel)})
                if (panel) panel->set_visible(false);
        }
        hud->clear_run_over();
        if (hud->landmarks_panel) hud->landmarks_panel->set_visible(false);
    }
    if (get_tree()) get_tree()->set_paused(false);
}

void FeelRun::_open_screen(const std::string& id) {
    _close_screens();
    Hud* hud = main->hud;
    MetaUI* ui = hud ? hud->meta_ui : nullptr;
    if (id == "g9_text_hud") {
        if (hud) hud->banner(engine::tr_format("DAY %d", {3}), engine::tr(dawn_line(3)));
        // Sickness is put on for the HUD case; the bag case, next in the group's table, sets it
        // back to 0.
        sv->sick_t = 125.0;
    } else if (id == "g9_text_bag") {
        sv->sick_t = 0.0;
        // Emptied first, so that leftovers of an earlier case don't mix with these eleven kinds of
        // item.
        sv->bag.clear();
        for (const auto& [item, n] : std::vector<std::pair<const char*, int>>{
                 {"plank", 9}, {"rope", 2}, {"canned", 3}, {"water", 2}, {"axe", 1}, {"medicine", 1}, {"pot_flood", 1},
                 {"bandage", 2}, {"flare_pistol", 1}, {"radio_set", 1}, {"fishing_rod", 1}})
            sv->add(item, n);
        if (hud) hud->_toggle(hud->bag_panel);
    } else if (id == "g9_text_craft") {
        if (hud) hud->_toggle(hud->craft_panel);
    } else if (id == "g9_text_stash") {
        main->stash_items = {{"canned", 3}, {"radio_set", 1}, {"medicine", 1}};
        if (hud) hud->open_stash();
    } else if (id == "g9_text_settings") {
        if (hud && hud->settings_panel) {
            hud->settings_panel->set_visible(true);
            hud->settings_panel->refresh();
        }
    } else if (id == "g9_text_survivors") {
        if (ui) ui->open_survivors();
    } else if (id == "g9_text_boon") {
        main->boon_choices = Meta::roll_boons(main->run_boons, main->scav_rng, 3, main->current_day());
        if (ui) ui->open_boon_pick();
    } else if (id == "g9_text_summary") {
        // The summary is replaced whole here, so the title and the rescue score have to be written
        // after it. Both calls use day 7, which keeps the score in step with the banked run.
        main->last_summary = main->meta.bank_run(7, true, 12);
        main->last_summary.title = "RESCUED";
        if (main->score) main->last_summary.rescue = main->score->compute(true, 7).to_variant();
        if (ui) ui->show_summary();
    } else if (id == "g9_text_revive") {
        if (hud) hud->run_over("TAKEN BY THE SHARK", "The flood took you on day 6.");
        if (ui) ui->open_revive("");
    } else if (id == "g9_text_landmarks") {
        if (hud && hud->landmarks_panel) hud->landmarks_panel->open();
    } else if (id == "g9_text_menu") {
        main->enter_menu();
    } else if (id == "g9_text_credits") {
        // Closing the screens leaves the menu itself alone, so this case builds on the menu that
        // g9_text_menu, just before it in the table, has entered.
        if (main->menu && main->menu->credits) main->menu->credits->set_visible(true);
    }
}

bool FeelRun::g9_text(const std::string& id) {
    if (_setup()) {
        _open_screen(id);
        return false;
    }
    // Returning false keeps the case at the front of the queue, so the opened screen gets about
    // 0.6 s of frames before its texts are measured.
    if (ct <= 0.6) return false;
    const engine::Gui* gui = get_tree() ? get_tree()->get_service<engine::Gui>() : nullptr;
    const engine::Rect2 screen = gui ? gui->get_visible_rect() : engine::Rect2({0.0f, 0.0f}, engine::Gui::default_viewport_size());
    const std::vector<std::string> problems = text_overflows({main->hud, main->menu}, screen);
    std::string detail;
    // Only the detail is cut to eight entries; the check goes by the whole list. With 11 overflows
    // it fails and names the first eight.
    for (size_t i = 0; i < problems.size() && i < 8; ++i) detail += (i ? "; " : "") + problems[i];
    _check(fmt("%s: every label and button's text fits (text size x%.1f)", id.substr(std::string_view("g9_text_").size()).c_str(),
               UiText::scale),
           problems.empty(), detail);
    _close_screens();
    return true;
}

}  // namespace game
