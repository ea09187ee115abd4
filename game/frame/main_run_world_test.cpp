#include "game/frame/main_run_world.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/user_files.h"
#include "engine/ui/button.h"
#include "game/ui/hud.h"
#include "game/frame/run_save.h"
#include "game/frame/run_scene_test_util.h"
#include "game/threats/threats.h"
#include "game/ui/main_menu.h"

namespace game {
namespace {

using test::RunScene;

// Stand-in for the scavenging code's structure placing: a tagged node under a parent marked
// "built", as the real placement makes.
void place(Main& m, const StructRecord& r) {
    engine::Node3D* holder = m.get_node_as<engine::Node3D>("Built");
    if (!holder) {
        holder = m.add_child(std::make_unique<engine::Node3D>("Built"));
        holder->set_meta("built", true);
    }
    auto* n = holder->add_child(std::make_unique<engine::Node3D>());
    n->set_meta("kind", r.kind);
    n->set_global_position(r.pos);
    n->set_meta("lit", r.lit);
    n->set_meta("fuel", r.fuel);
    if (r.yaw) n->set_meta("yaw", *r.yaw);
    m.structures.push_back(n);
}

class DawnSave : public ::testing::Test {
protected:
    void SetUp() override {
        run_save_hooks().place_structure = place;
        s.new_run();
    }
    void TearDown() override { run_save_hooks() = {}; }
    RunScene s;
};

TEST_F(DawnSave, ContinueInTheSameLaunchFindsTheRunAsItWasSaved) {
    Main& m = *s.m;
    m.day->set_day(2, 0.99);
    m.day->t = DayCycle::DAY_LENGTH - 0.05;
    m.survival->bag = {{"plank", 6, 0}, {"axe", 1, 12}};
    m.stash_items = {{"canned", 3, 0}, {"rope", 2, 0}};
    place(m, {.kind = "lean_to", .pos = {3.0f, 13.0f, 2.0f}, .yaw = 1.2});
    place(m, {.kind = "firepit", .pos = {-1.0f, 13.0f, 0.5f}, .lit = true, .fuel = 120.0});
    m.run_boons = {"packrat"};
    m.boon_day = 2;
    m._apply_run_mods();
    m.player->teleport({4.0f, 13.1f, -2.0f});
    m.player->facing = 0.7f;
    RunSave::delete_run_save();

    s.run_for(12.0, 0.05);  // dawn of day 3 and its whole surge: saved as it ends
    ASSERT_FALSE(m.day->surging);
    ASSERT_EQ(m.day->day, 3);
    ASSERT_TRUE(RunSave::has_run_save());
    // Where the survivor stood as the surge ended (it kept moving in its own steps meanwhile).
    const engine::Dictionary saved = RunSave::run_save_info();
    const engine::Vector3 spot = saved.get("pos").as_vector3();
    const double facing = saved.get("facing").as_float();
    EXPECT_EQ(saved.get("day").as_int(), 3);
    EXPECT_EQ(s.games_log(), std::vector<std::string>{"ach first_night"});  // two days survived
    EXPECT_TRUE(s.play_games->save_pending);

    // Play on, then leave for the menu and continue.
    m.survival->bag = {{"rope", 1, 0}};
    m.stash_items.clear();
    m.player->teleport({40.0f, 6.0f, 40.0f});
    m.enter_menu();
    ASSERT_TRUE(m.menu->continue_btn->is_visible());
    for (const auto& ref : m.structures)
        if (engine::Node3D* n = ref.get()) n->get_parent()->remove_child(n);  // the world reset clears them
    m.structures.clear();
    m.menu_continue();

    EXPECT_FALSE(m.in_menu);
    EXPECT_EQ(m.day->day, 3);
    EXPECT_NEAR(m.day->fraction(), 0.09, 1e-9);
    EXPECT_FALSE(m.day->paused);
    EXPECT_DOUBLE_EQ(m.day->level, DayCycle::level_for_day(3));
    EXPECT_EQ(m.survival->bag, (std::vector<BagSlot>{{"plank", 6, 0}, {"axe", 1, 12}}));
    EXPECT_EQ(m.stash_items, (std::vector<BagSlot>{{"canned", 3, 0}, {"rope", 2, 0}}));
    EXPECT_EQ(m.run_boons, std::vector<std::string>{"packrat"});
    EXPECT_EQ(m.survival->slots, 22);
    const engine::Vector3 at = m.player->get_global_position();
    EXPECT_NEAR(at.x, spot.x, 1e-4);
    EXPECT_NEAR(at.y, spot.y, 1e-4);
    EXPECT_NEAR(at.z, spot.z, 1e-4);
    EXPECT_NEAR(m.player->facing, facing, 1e-6);
    ASSERT_EQ(m.structures.size(), 2u);
    const engine::Node3D* lean_to = m.structures[0].get();
    const engine::Node3D* pit = m.structures[1].get();
    EXPECT_EQ(lean_to->get_meta("kind").as_string(), "lean_to");
    EXPECT_DOUBLE_EQ(lean_to->get_meta("yaw").as_float(), 1.2);
    EXPECT_EQ(pit->get_meta("kind").as_string(), "firepit");
    EXPECT_TRUE(pit->get_meta("lit").as_bool());
    EXPECT_DOUBLE_EQ(pit->get_meta("fuel").as_float(), 120.0);
    EXPECT_EQ(m.hud->last_banner, "DAY 3");
    EXPECT_EQ(m.hud->last_banner_line, "Run resumed at dawn");
}

TEST_F(DawnSave, NothingIsSavedFromTheMenuOrAfterTheEnd) {
    Main& m = *s.m;
    RunSave::delete_run_save();
    m.enter_menu();
    m.save_run();
    EXPECT_FALSE(RunSave::has_run_save());
    s.new_run();
    m.auto_restart = true;
    m.survival->hurt(500.0, "STARVED");
    m.save_run();
    EXPECT_FALSE(RunSave::has_run_save());
}

// A save the disk refuses (the writer thread's write fails) is told to the player once, as a toast
// after the one on screen; the previous file stays, each later save tries again, and one that
// lands ends the failure: the next one is told again.
TEST_F(DawnSave, AFailedSaveIsToldOnceKeepsTheOldFileAndIsTriedAgain) {
    Main& m = *s.m;
    const std::string notice = RunSave::SAVE_FAILED;
    int told = 0;
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            s.frame(0.1);
            if (m.hud->toast_t == 0.0 && m.hud->last_toast == notice) ++told;  // shown this frame
        }
    };
    m.day->set_day(3, 0.5);
    m.save_run();
    frames(30);
    const std::string day3 = engine::UserFiles::read_text(RunSave::RUN_SAVE).value_or("");
    ASSERT_EQ(engine::rec_int(RunSave::run_save_info(), "day", 0), 3);
    EXPECT_EQ(told, 0);

    engine::UserFiles::fault_after_temp_write = [] { return true; };  // the rename never happens
    engine::LogCapture log;
    m.hud->toast("The surge has washed new things up against the roofs");
    m.day->set_day(4, 0.5);
    m.save_run();
    frames(10);
    EXPECT_EQ(m.hud->last_toast, "The surge has washed new things up against the roofs");  // not cut short
    frames(30);
    EXPECT_EQ(told, 1);
    m.day->set_day(5, 0.5);
    m.save_run();  // tried again, fails again: not told twice
    frames(30);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(log.count(engine::LogLevel::Warning, "run save failed"), 2u);
    EXPECT_EQ(engine::UserFiles::read_text(RunSave::RUN_SAVE).value_or(""), day3);

    engine::UserFiles::fault_after_temp_write = nullptr;
    m.day->set_day(6, 0.5);
    m.save_run();
    frames(30);
    EXPECT_EQ(engine::rec_int(RunSave::run_save_info(), "day", 0), 6);
    engine::UserFiles::fault_after_temp_write = [] { return true; };
    m.save_run();
    frames(30);
    EXPECT_EQ(told, 2);  // a new failure after one that landed
    engine::UserFiles::wait_for_writes();
    engine::UserFiles::fault_after_temp_write = nullptr;
}

TEST(ScavengingGenerator, DiffersBetweenMainNodes) {
    // Seeded from the process-wide source, not a fixed seed: two nodes (or two launches) draw apart.
    Main a, b;
    engine::Rng fixed(0);
    const uint32_t da = a.scav_rng.randi(), db = b.scav_rng.randi();
    EXPECT_NE(da, db);
    EXPECT_NE(da, fixed.randi());
}

}  // namespace
}  // namespace game
