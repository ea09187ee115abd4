/*
 * Steps through the main screens of the game and saves a picture of each, without checking
 * anything. From step 1 on, a step waits, takes the picture of the screen opened by the step
 * before, closes that screen where needed and opens the next. The order matters: the menu must be
 * up before settings and story, and a run must have started before the HUD, map, bag and summary.
 */
#include "game/runs/lang_review_run.h"

#include "engine/core/rng.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/lifecycle_rules.h"
#include "game/frame/main_node.h"
#include "game/frame/meta.h"
#include "game/frame/survival.h"
#include "game/threats/rescue_score.h"
#include "game/threats/story_cards.h"
#include "game/ui/hud.h"
#include "game/ui/main_menu.h"
#include "game/ui/map_view.h"
#include "game/ui/meta_ui.h"
#include "game/ui/plan_card.h"
#include "game/ui/settings_panel.h"

namespace game {

void LangReviewRun::_start() {
    exempt_from_pausing();
    shot_rule = ShotRule::Capture;
    shot_prefix = "LANGSHOT ";
    shots_need_folder = false;
    closing_line = false;
}

// Tests the chain from main down to the menu's root link by link, so it can be asked before the
// menu exists. Without a scene tree there is no loading screen to wait for, and the menu counts as
// ready.
bool LangReviewRun::menu_ready() const {
    if (!main || !main->in_menu || !main->menu || !main->menu->visible || !shown(main->menu->root)) return false;
    // The loading screen fades out over the menu: the menu is ready for its picture once it is gone.
    const engine::SceneTree* tree = get_tree();
    return !(tree && tree->get_root() && tree->get_root()->find_child("Loader", false));
}

void LangReviewRun::_update(double /*delta*/) {
    if (!main) {
        _close();
        return;
    }
    Hud* hud = main->hud;
    // A change of step is noticed here, so the steps need not reset the count themselves. The
    // first update of a step counts as 1.
    if (step != _frames_step) {
        _frames_step = step;
        step_frames = 0;
    }
    ++step_frames;
    switch (step) {
        case 0:
            // The menu comes up once the world is built; without one (testing mode switched on by
            // another argument) there is nothing to review.
            if (menu_ready()) {
                // Failed tries are counted across updates: a MENU_FRAMES of 3 would give up on the
                // fourth.
                _next();
            } else if (++frames > MENU_FRAMES) {
                say("  langreview: no main menu came up; no pictures taken");
                _close();
            }
            return;
        case 1:
            if (!waited(1.0)) return;
            _shot("01_menu");
            // Relies on step 0, which goes on only after menu_ready has found the menu.
            if (main->menu->settings) main->menu->settings->show();
            _next();
            return;
        case 2:
            if (!waited(0.5)) return;
            _shot("02_settings");
            if (main->menu->settings) main->menu->settings->hide();
            main->play_intro(true);
            _next();
            return;
        case 3:
            if (!waited(2.5)) return;
            _shot("03_story");
            if (main->story) {
                main->story->queue_free();
                // queue_free deletes the node later, so the pointer is cleared at once and
                // intro_finished finds no story.
                main->story = nullptr;
            }
            main->intro_finished(true);  // as if the story had run out: a new run starts
            _next();
            return;
        case 4:
            if (!waited(3.0)) return;
            _shot("04_hud");
            toggle_map(*main);
            _next();
            return;
        case 5:
            if (!waited(0.6)) return;
            _shot("05_map");
            // The same call that opened the map in the step before closes it here.
            toggle_map(*main);
            if (hud && hud->plan_card) hud->plan_card->_set_mode(PlanCard::OPEN);
            _next();
            return;
        case 6: {
            if (!waited(0.6)) return;
            _shot("06_plan");
            if (hud && hud->plan_card) hud->plan_card->_set_mode(PlanCard::ICON);
            // A fixed seed, so the choice of boons does not change from one run to the next. The
            // choices are stored before the panel that offers them is opened.
            engine::Rng rng(2);
            main->boon_choices = Meta::roll_boons({}, rng, 3, 2);
            if (hud && hud->meta_ui) hud->meta_ui->open_boon_pick();
            _next();
            return;
        }
        case 7:
            if (!waited(1.0)) return;
            _shot("07_boon");
            // The panel is hidden without a boon being picked, so the tree is unpaused by hand for
            // the steps that follow.
            if (hud && hud->meta_ui && hud->meta_ui->boon_panel) hud->meta_ui->boon_panel->set_visible(false);
            if (get_tree()) get_tree()->set_paused(false);
            if (main->survival) {
                // The bag is filled before it is opened for its picture.
                for (const auto& [item, n] : {std::pair<const char*, int>{"plank", 9}, {"rope", 2}, {"canned", 3}, {"water", 2},
                                              {"axe", 1}, {"medicine", 1}, {"pot_flood", 1}, {"flare_pistol", 1}})
                    main->survival->add(item, n);
            }
            if (hud) hud->_toggle(hud->bag_panel);
            _next();
            return;
        case 8:
            if (!waited(0.6)) return;
            _shot("08_bag");
            if (hud) {
                hud->close_panels();
                hud->_toggle(hud->craft_panel);
            }
            _next();
            return;
        case 9:
            if (!waited(0.6)) return;
            _shot("09_craft");
            if (hud) hud->close_panels();
            // Banks a made-up rescue to get a summary. The score is computed from the same 7 and
            // true, so both describe one run, and title and rescue are filled in before the
            // summary is shown. Without a score the rescue part stays as bank_run returned it.
            main->last_summary = main->meta.bank_run(7, true, 12);
            main->last_summary.title = std::string(RESCUED);
            if (main->score) main->last_summary.rescue = main->score->compute(true, 7).to_variant();
            if (hud && hud->meta_ui) hud->meta_ui->show_summary();
            _next();
            return;
        case 10:
            if (!waited(1.0)) return;
            _shot("10_summary");
            _close();
            return;
        default:
            _close();
    }
}

}  // namespace game
