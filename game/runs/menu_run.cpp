/*
 * Plays the way from the main menu into a run and back, as a chain of steps that take a picture,
 * check, and then trigger what the next step looks at. Steps 0 to 2 cover the menu, settings and
 * credits, step 3 the intro, 4 to 6 a save at dawn and its return through CONTINUE, 7 and 8 the
 * sound under water and death. Step 4 prepares the run with _set_up_run and notes counts in mark,
 * which step 6 compares after loading.
 */
#include "game/runs/menu_run.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_player.h"
#include "engine/render/camera_3d.h"
#include "engine/ui/button.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/label.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/run_save.h"
#include "game/frame/survival.h"
#include "game/scavenge/structures.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/story_cards.h"
#include "game/ui/hud.h"
#include "game/ui/main_menu.h"
#include "game/ui/settings_panel.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979f;

// A missing service or loop reads as 0, so a test for a loud loop fails by itself; a test for a
// quiet one has to look at the service too.
double loop_target(const GameAudio* a, const char* id) {
    if (!a) return 0.0;
    const auto it = a->loops.find(id);
    return it == a->loops.end() ? 0.0 : it->second.target;
}

// A reference whose node has been freed can stay in the list, so only those that still lead to a
// node are counted.
int live(const std::vector<engine::NodeRef<engine::Node3D>>& list) {
    return int(std::count_if(list.begin(), list.end(), [](const auto& r) { return r.get() != nullptr; }));
}

bool has(const std::vector<std::string>& list, const char* id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

GameAudio* MenuRun::_audio() const { return service<GameAudio>(this); }

// Brings the game to the state of a first start, which loses the progress and the run save stored
// before. Both go before the menu opens, because step 0 expects no CONTINUE, and seen_intro is
// cleared because step 2 expects the intro.
void MenuRun::_start() {
    exempt_from_pausing();
    shot_rule = ShotRule::Every;
    if (!main) return;
    main->auto_restart = false;
    main->meta.reset_all();
    RunSave::delete_run_save();
    if (GameAudio* a = _audio()) a->seen_intro = false;
    main->enter_menu();
}

// Gives the run things a save could lose: two structures, one find fewer, items and a boon. The
// finds and structures are counted only after these changes, so the counts describe the world that
// is going to be saved.
void MenuRun::_set_up_run() {
    const engine::Vector3 spawn = p ? p->spawn_point : engine::Vector3(0.6f, 13.2f, 1.4f);
    // With a spawn at (0.6, 13.2, 1.4) the lean-to stands at (-1.4, 13.0, 3.9) and the campfire at
    // (3.1, 13.0, 3.9), both 0.2 m below the spawn height.
    _place_lean_to(*main, spawn + engine::Vector3(-2.0f, -0.2f, 2.5f), 0.0f);
    _place_campfire(*main, spawn + engine::Vector3(2.5f, -0.2f, 2.5f));
    // One find taken out of the world, as if it had been picked up.
    for (size_t i = 0; i < main->loot.size(); ++i) {
        engine::Node3D* item = main->loot[i].get();
        if (!item) continue;
        // The find leaves both lists before it is queued for freeing. The loop ends right after,
        // so the index is not used again on the shortened list.
        main->loot.erase(main->loot.begin() + long(i));
        std::erase_if(main->interactables, [item](const auto& r) { return r.get() == item; });
        item->queue_free();
        break;
    }
    mark["loot"] = live(main->loot) - 0;
    mark["structs"] = live(main->structures);
    if (sv) {
        sv->add("plank", 6, true);
        sv->add("canned", 2, true);
    }
    // Listing the boon is not enough; _apply_run_mods puts it into effect, and step 6 looks for it
    // in the 22 bag slots.
    main->run_boons = {"packrat"};
    main->_apply_run_mods();
    main->boon_day = 1;
    if (dc) {
        // So close to the end of day 1 that day 2, its surge and the save can come within the 40
        // seconds step 4 waits.
        dc->set_day(1, 0.985);
        dc->speed = 1.0;
        dc->paused = false;
    }
}

void MenuRun::_update(double) {
    if (!main || !dc || !p) {
        _missing("game opens on the main menu (no save: no CONTINUE)", "main node, day or survivor");
        _close();
        return;
    }
    // Done ahead of the steps on every update, so an open revive offer cannot hold up the death
    // that step 7 causes.
    if (!main->revive_offer.empty()) main->decline_revive();
    GameAudio* audio = _audio();
    MainMenu* menu = main->menu;
    Hud* hud = main->hud;
    const bool hud_shown = hud && hud->root && hud->root->is_visible();
    switch (step) {
        case 0:
            if (step_t < 2.5) return;
            _shot("n1_menu");
            _check("game opens on the main menu (no save: no CONTINUE)",
                   main->in_menu && menu && menu->visible && menu->continue_btn && !menu->continue_btn->is_visible() &&
                       !hud_shown && main->menu_cam && main->menu_cam->is_current());
            _check("menu music and rain are playing", audio && audio->music_next.empty() && audio->music &&
                                                          audio->music->is_playing() && loop_target(audio, "amb_rain") > 0.3);
            if (menu && menu->settings) menu->settings->show();
            _next();
            return;
        case 1: {
            if (step_t < 0.8) return;
            _shot("n2_settings");
            bool ok = false;
            if (menu && menu->settings && menu->settings->music_slider && audio) {
                // Setting the value does not stand for a finished drag, so drag_ended is sent by
                // hand. The volume in memory is then cleared before loading, so 0.4 can only come
                // back from the stored settings.
                menu->settings->music_slider->set_value(0.4);
                menu->settings->music_slider->drag_ended.emit(true);
                audio->music_vol = 0.0;
                audio->load_settings();
                ok = std::abs(audio->music_vol - 0.4) < 1e-3;
            }
            _check("settings: volume saved and reloaded", ok);
            if (menu && menu->settings) menu->settings->hide();
            if (menu && menu->credits) menu->credits->show();
            _next();
            return;
        }
        case 2:
            if (step_t < 0.8) return;
            _shot("n3_credits");
            if (menu && menu->credits) menu->credits->hide();
            main->menu_new_run();
            _check("first NEW RUN plays the intro", main->story && main->story->visible);
            _next();
            return;
        case 3:
            // The story is timed from the start of the step: a picture at 3 s and four cards on,
            // another at 6 s and one card on, the last at 10 s. The marks keep each jump from
            // repeating on later frames.
            if (step_t > 3.0 && !mark.count("c1")) {
                mark["c1"] = 1;
                _shot("n4_story_1");
                if (main->story)
                    for (int i = 0; i < 4; ++i) main->story->_next();
            }
            if (step_t > 6.0 && !mark.count("c5")) {
                mark["c5"] = 1;
                _shot("n5_story_radio");
                if (main->story) main->story->_next();
            }
            if (step_t > 10.0) {
                _shot("n6_story_last");
                if (main->story) main->story->_finish();
                const bool rig_current = rig && rig->camera && rig->camera->is_current();
                // Read afresh, because hud_shown was taken before _finish ended the story in this
                // same update.
                const bool hud_back = hud && hud->root && hud->root->is_visible();
                _check("intro ends in a new run (HUD back, day 1, survivor free to move)",
                       !main->in_menu && hud_back && dc->day == 1 && !p->frozen && rig_current && audio && audio->seen_intro);
                _next();
            }
            return;
        case 4: {
            if (step_t < 1.0) return;
            // Set up once; the frames after this only wait for the dawn.
            if (!mark.count("d")) {
                mark["d"] = 1;
                _set_up_run();
            }
            const bool saved = RunSave::has_run_save();
            // Day 2 begins with the surge still running, so the day alone is not enough: the surge
            // has to be over and the save written.
            if (dc->day == 2 && !dc->surging && saved) {
                const engine::Dictionary info = RunSave::run_save_info();
                const int day = int(info.get("day", engine::Variant(0)).to_int(0));
                bool packrat = false;
                const engine::Variant boons = info.get("boons", engine::Variant());
                // The types are tested before reading, so a save without a boon list simply leaves
                // packrat false.
                if (boons.is_array())
                    for (const engine::Variant& b : boons.as_array())
                        if (b.is_string() && b.as_string_ref() == "packrat") packrat = true;
                _check("the run is saved when the dawn surge ends", day == 2 && packrat,
                       day == 2 && packrat ? std::string() : fmt("saved day %d packrat %s", day, packrat ? "yes" : "no"));
                // Counted right before leaving the run, so step 6 compares with what the bag
                // really held and not with the 6 planks handed out.
                mark["planks"] = sv ? sv->count("plank") : 0;
                _shot("n7_in_run");
                main->to_menu();
                _next();
            } else if (step_t > 40.0) {
                _check("the run is saved when the dawn surge ends", false,
                       fmt("day %d surging %s save %s", dc->day, dc->surging ? "true" : "false", saved ? "true" : "false"));
                main->to_menu();
                _next();
            }
            return;
        }
        case 5: {
            if (step_t < 1.5) return;
            _shot("n8_menu_continue");
            const std::string sub = menu && menu->continue_sub ? menu->continue_sub->get_text() : std::string();
            _check("back in the menu with CONTINUE (day 2)",
                   main->in_menu && menu && menu->continue_btn && menu->continue_btn->is_visible() &&
                       sub.find("Day 2") != std::string::npos,
                   sub);
            main->menu_continue();
            _next();
            return;
        }
        case 6: {
            if (step_t < 1.5) return;
            // Without a bag this is -1, which no stored count equals, so the check fails.
            const int planks = sv ? sv->count("plank") : -1;
            const int loot = live(main->loot), structs = live(main->structures);
            const bool ok = dc->day == 2 && planks == int(mark["planks"]) && has(main->run_boons, "packrat") && sv &&
                            sv->slots == 22 && !main->in_menu && loot == int(mark["loot"]) &&
                            structs == int(mark["structs"]);
            _check("CONTINUE restores day, bag, boons, finds and built shelters", ok,
                   fmt("day %d planks %d boons %s loot %d/%d structs %d/%d", dc->day, planks,
                       list_text(main->run_boons).c_str(), loot, int(mark["loot"]), structs, int(mark["structs"])));
            p->_set_state(Player::DIVE);
            // 2.5 m under the present water level; step 7 then gives the sound two seconds to
            // change over.
            _place({18.0f, float(dc->level) - 2.5f, -6.0f});
            if (rig) rig->pitch = -10.0f * PI / 180.0f;
            _next();
            return;
        }
        case 7:
            if (step_t < 2.0) return;
            // The loop targets show what the mix is heading for, while _lp shows that the filter
            // has really come down, below 2000. The test of audio comes first, since a missing
            // service would pass as quiet rain.
            _check("under water: rumble on, rain down, low-pass filter closes",
                   audio && audio->under && loop_target(audio, "amb_under") > 0.5 && loop_target(audio, "amb_rain") < 0.3 &&
                       audio->_lp < 2000.0,
                   fmt("lp %.0f", audio ? audio->_lp : 0.0));
            // Enough damage to kill at once; step 8 looks for the save a second later.
            if (sv) sv->hurt(1000.0, "TEST");
            _next();
            return;
        case 8:
            if (step_t < 1.0) return;
            _check("dying deletes the dawn save", !RunSave::has_run_save());
            _next();
            return;
        default:
            // Comes round again on each frame after closing has begun, so the clean-up is done
            // once. The volume is written back as 0.7 because step 1 stored 0.4, and the intro
            // counts as unseen again.
            if (closing()) return;
            main->meta.reset_all();
            if (audio) {
                audio->seen_intro = false;
                audio->music_vol = 0.7;
                audio->save_settings();
            }
            _close();
            return;
    }
}

}  // namespace game
