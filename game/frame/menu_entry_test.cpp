/*
 * Drives a whole main node through the scene helper and checks the moves between menu and run:
 * entering, the intro, new and continued runs, leaving at different moments and the back request.
 * A fresh scene starts in the menu, so tests that need a live run call new_run first. Death is
 * forced with 500 damage, and auto_restart decides whether a revive is offered. Whether the run
 * save exists afterwards tells a run that can be continued from one that was banked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/frame/run_save.h"
#include "game/frame/run_scene_test_util.h"
#include "game/threats/story_cards.h"
#include "game/ui/main_menu.h"
#include "game/ui/settings_panel.h"

namespace game {
namespace {

using test::RunScene;
using test::SPAWN;

TEST(MenuEntry, TheMenuShowsTheSurvivorFrozenOnTheCampRoofOnDayTwo) {
    RunScene s;
    Main& m = *s.m;
    ASSERT_TRUE(m.in_menu);
    ASSERT_NE(m.menu, nullptr);
    EXPECT_TRUE(m.menu->visible);
    ASSERT_NE(m.menu_cam, nullptr);
    EXPECT_TRUE(m.menu_cam->is_current());
    EXPECT_FLOAT_EQ(m.menu_cam->fov, 55.0f);
    EXPECT_EQ(m.day->day, 2);
    EXPECT_TRUE(m.day->paused);
    EXPECT_TRUE(m.survival->paused);
    EXPECT_TRUE(m.player->frozen);
    // The look direction is repeated as literals because the constant is private to the menu code;
    // the angle is about 2.14 radians.
    EXPECT_NEAR(m.player->facing, std::atan2(14.0, -9.0), 1e-6);
    EXPECT_FALSE(m.hud->root->is_visible());

    // Whatever pushes it, the survivor stays at the menu spot, and the clock stands still.
    const double t0 = m.day->t;
    // Pushed 30 units away, the survivor must be pulled back by the menu camera update, which
    // teleports it to the spot while the frames run.
    m.player->teleport(SPAWN + engine::Vector3(30.0f, 0.0f, 0.0f));
    s.frames(30);
    const engine::Vector3 at = m.player->get_global_position();
    EXPECT_NEAR(at.x, SPAWN.x + 9.3f, 1e-4);
    EXPECT_NEAR(at.z, SPAWN.z - 5.6f, 1e-4);
    EXPECT_DOUBLE_EQ(m.day->t, t0);
    EXPECT_DOUBLE_EQ(m.day->level, DayCycle::level_for_day(2));
    // The camera stands behind the survivor, to its left and above it.
    const engine::Vector3 cam = m.menu_cam->get_global_position();
    // The sway never brings the camera lower than 2.3 above the spot, so a margin of 2 holds at
    // any moment. Likewise its x stays at least about 4 below the survivor's.
    EXPECT_GT(cam.y, at.y + 2.0f);
    EXPECT_LT(cam.x, at.x);
}

TEST(MenuEntry, NewRunPlaysTheStoryTheFirstTimeOnly) {
    RunScene s({}, /*seen_intro=*/false);
    Main& m = *s.m;
    m.menu_new_run();
    ASSERT_NE(m.story, nullptr);
    EXPECT_TRUE(m.story->playing);
    EXPECT_FALSE(m.menu->visible);
    // The cards play while still in the menu; only finishing them starts the run.
    EXPECT_TRUE(m.in_menu);
    m.story->_finish();  // SKIP
    EXPECT_TRUE(s.audio->seen_intro);
    EXPECT_FALSE(m.in_menu);
    EXPECT_EQ(m.day->day, 1);
    // Just one event, since pressing NEW RUN reports nothing until the run itself starts.
    EXPECT_EQ(s.events("run_start").size(), 1u);

    m.enter_menu();
    m.menu_new_run();  // the second NEW RUN starts at once
    // The count stays at 1 because finishing the cards marked the intro as seen.
    EXPECT_EQ(m.story->plays, 1);
    EXPECT_FALSE(m.in_menu);
    EXPECT_EQ(s.events("run_start").size(), 2u);

    m.enter_menu();
    m.play_intro(false);  // STORY replays the cards and returns to the menu
    EXPECT_EQ(m.story->idx, 0);  // from the first card
    m.story->_finish();
    EXPECT_TRUE(m.in_menu);
    EXPECT_TRUE(m.menu->visible);
    EXPECT_EQ(m.story->plays, 2);
}

TEST(MenuEntry, LeavingForTheMenuDuringARevivesOfferBanksTheRunAsLost) {
    RunScene s;
    Main& m = *s.m;
    s.new_run();
    m.day->set_day(3, 0.3);
    // Saved before the death so that the later check proves the file was deleted, not merely never
    // written.
    m.save_run();
    ASSERT_TRUE(RunSave::has_run_save());
    m.survival->hurt(500.0, "STARVED");
    ASSERT_FALSE(m.revive_offer.empty());
    m.to_menu();
    EXPECT_TRUE(m.revive_offer.empty());
    EXPECT_FALSE(s.meta_ui->revive_open);
    EXPECT_EQ(m.meta.runs, 1);
    // Day 3 was not completed, so two days count as survived.
    EXPECT_EQ(m.last_summary.days, 2);
    EXPECT_FALSE(RunSave::has_run_save());
    EXPECT_DOUBLE_EQ(m.run_over_t, -1.0);
    // Time passes in the menu to show that no countdown is left to raise the summary late.
    s.run_for(6.0);
    EXPECT_FALSE(m.summary_shown);
    EXPECT_FALSE(m.hud->summary_on);
}

TEST(MenuEntry, LeavingForTheMenuDuringTheEndCountdownShowsNoSummary) {
    RunScene s;
    Main& m = *s.m;
    s.new_run();
    m.auto_restart = true;  // no offer: straight to the end
    m.survival->hurt(500.0, "STARVED");
    m.auto_restart = false;
    s.run_for(1.0);
    m.enter_menu();
    // The run was banked at death, with no offer pending, so entering the menu must not count it a
    // second time.
    EXPECT_EQ(m.meta.runs, 1);  // already banked
    s.run_for(6.0);
    EXPECT_FALSE(m.summary_shown);
}

TEST(MenuEntry, ALiveRunLeftForTheMenuContinuesFromItsLastDawn) {
    RunScene s;
    Main& m = *s.m;
    s.new_run();
    m.day->set_day(4, 0.5);
    m.survival->bag = {{"plank", 7, 0}};
    m.save_run();
    // Changes the bag after the save, so the checks below can tell the saved state from the live
    // one: seven planks and no rope.
    m.survival->bag = {{"rope", 1, 0}};  // after the save
    m.to_menu();
    EXPECT_TRUE(RunSave::has_run_save());
    EXPECT_TRUE(m.menu->continue_btn->is_visible());
    m.menu_continue();
    EXPECT_FALSE(m.in_menu);
    EXPECT_EQ(m.day->day, 4);
    // The save was made at fraction 0.5, yet the run resumes at 0.09: continuing goes back to the
    // morning of the saved day, not to the moment of saving.
    EXPECT_NEAR(m.day->fraction(), 0.09, 1e-9);
    EXPECT_EQ(m.survival->count("plank"), 7);
    EXPECT_EQ(m.survival->count("rope"), 0);
    EXPECT_EQ(m.hud->last_banner_line, "Run resumed at dawn");
}

TEST(MenuEntry, ContinueWithoutAValidSaveStartsANewRunAndDeletesTheFile) {
    RunScene s;
    Main& m = *s.m;
    // The file exists but holds nothing except a version field, so it must be refused by its
    // content and not by its absence.
    ASSERT_TRUE(engine::UserFiles::write_atomic(RunSave::RUN_SAVE, "{\"v\": 3}"));
    m.menu->refresh();
    EXPECT_FALSE(m.menu->continue_btn->is_visible());
    m.menu_continue();
    EXPECT_FALSE(m.in_menu);
    EXPECT_EQ(m.day->day, 1);
    EXPECT_FALSE(RunSave::has_run_save());
    const auto starts = s.events("run_start");
    ASSERT_EQ(starts.size(), 1u);
    // The event records what the player chose, and it is sent before the load fails.
    EXPECT_TRUE(starts[0].get("cont").as_bool());
}

TEST(MenuEntry, EnteringTheMenuWakesASleeperFirst) {
    RunScene s;
    Main& m = *s.m;
    s.new_run();
    std::vector<std::string> calls;
    // Both routines are replaced by recorders, so the list shows the order of the calls and
    // nothing else happens in them.
    for (MainRoutine r : {MainRoutine::Wake, MainRoutine::ResetWorld}) {
        Main::register_routine(r, [&calls, r](Main&, double) { calls.push_back(routine_name(r)); });
    }
    m.enter_menu();
    EXPECT_EQ(calls, (std::vector<std::string>{"_wake", "_reset_world"}));
}

TEST(MenuEntry, TheBackRequestTakesTheFirstCaseThatApplies) {
    RunScene s;
    Main& m = *s.m;
    int maps = 0;
    auto settings_shown = [&m] { return m.hud->settings_panel->is_visible(); };
    Main::register_routine(MainRoutine::ToggleMap, [&maps](Main& main, double) {
        ++maps;
        main.map_on = !main.map_on;
    });

    // In the menu: the menu's panels and the survivors screen are hidden, nothing more.
    s.meta_ui->open_survivors(false);
    s.tree.back_requested.emit();
    EXPECT_FALSE(s.meta_ui->surv_panel->is_visible());
    EXPECT_FALSE(settings_shown());
    EXPECT_TRUE(m.in_menu);

    s.new_run();
    s.tree.back_requested.emit();  // nothing open during play: the settings panel, pausing the game
    EXPECT_TRUE(settings_shown());
    EXPECT_TRUE(s.tree.is_paused());
    // The settings panel counts as an open panel, so the same request that opened it now closes
    // it.
    s.tree.back_requested.emit();  // a panel open: the panels close
    EXPECT_FALSE(settings_shown());

    m.map_on = true;
    s.tree.back_requested.emit();  // an open map is closed first
    EXPECT_EQ(maps, 1);
    EXPECT_FALSE(m.map_on);
    EXPECT_FALSE(settings_shown());

    m.hud->set_photo(true);
    // Photo mode and the map are open together. One request ends photo mode alone: the map stays
    // open and the count stays at 1.
    m.map_on = true;
    s.tree.back_requested.emit();  // photo mode before everything
    EXPECT_FALSE(m.hud->photo_on);
    EXPECT_TRUE(m.map_on);
    EXPECT_EQ(maps, 1);
}

}  // namespace
}  // namespace game
