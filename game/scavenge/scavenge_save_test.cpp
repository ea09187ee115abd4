// A run saved at dawn and continued keeps what scavenging changed: searched props stay searched and
// hidden, built structures stand again as they were, the stash and the loose loot are back; going to
// the menu in between resets the world first.
#include <gtest/gtest.h>

#include "engine/core/user_files.h"
#include "game/frame/main_run_world.h"
#include "game/frame/run_save.h"
#include "game/frame/run_scene_test_util.h"
#include "game/scavenge/context_actions.h"
#include "game/scavenge/drops.h"
#include "game/scavenge/registry.h"
#include "game/scavenge/scavenge_routines.h"
#include "game/scavenge/structures.h"
#include "game/scavenge/tags.h"
#include "game/ui/main_menu.h"

namespace game {
namespace {

engine::Node3D* kind_in_structures(const Main& m, const char* kind) {
    for (const auto& ref : m.structures) {
        if (ref.get() && tag_s(ref.get(), "kind") == kind) return ref.get();
    }
    return nullptr;
}

TEST(ScavengeSave, ContinueKeepsSearchedPropsStructuresStashAndLoot) {
    test::RunScene s;
    register_scavenge_routines();
    Main& m = *s.m;
    auto* crate = m.add_child(std::make_unique<engine::Node3D>("Crate"));
    crate->set_position({2.0f, 13.0f, 1.0f});
    engine::Dictionary data;
    data.set("prop", "wooden_crate_01");
    _register(m, crate, "scavenge", data);
    s.new_run();
    m.day->set_day(2, 0.99);
    m.day->t = DayCycle::DAY_LENGTH - 0.05;
    m.boon_day = 2;  // tonight's boon already offered: its pick would pause the game before dawn
    m.survival->bag.clear();
    m.survival->slots = 22;
    interact(m, "SEARCH", crate);
    ASSERT_TRUE(tag_b(crate, "searched"));
    _place_lean_to(m, {3.0f, 13.0f, 2.0f}, 1.2f);
    _place_campfire(m, {-1.0f, 13.0f, 0.5f});
    kind_in_structures(m, "firepit")->set_meta("fuel", 120.0);
    m.stash_items = {{"canned", 3, 0}};
    _spawn_loot_node(m, "rope", 2, {5.0f, 13.0f, 5.0f}, DROP_FLOOR);
    RunSave::delete_run_save();
    s.run_for(12.0, 0.05);  // the dawn surge of day 3: saved as it ends
    ASSERT_TRUE(RunSave::has_run_save());

    m.enter_menu();  // the world reset: everything back in place, the run's changes gone
    s.frame();
    EXPECT_FALSE(tag_b(crate, "searched"));
    EXPECT_TRUE(crate->is_visible());
    EXPECT_EQ(kind_in_structures(m, "lean_to"), nullptr);
    EXPECT_TRUE(m.stash_items.empty());
    EXPECT_TRUE(m.loot.empty());

    m.menu_continue();
    s.frame();
    EXPECT_TRUE(tag_b(crate, "searched"));
    EXPECT_FALSE(crate->is_visible());
    const engine::Node3D* lean_to = kind_in_structures(m, "lean_to");
    ASSERT_NE(lean_to, nullptr);
    EXPECT_NEAR(tag_f(lean_to, "yaw", 0.0), 1.2, 1e-6);
    const engine::Node3D* pit = kind_in_structures(m, "firepit");
    ASSERT_NE(pit, nullptr);
    EXPECT_TRUE(tag_b(pit, "lit"));
    EXPECT_LE(tag_f(pit, "fuel", 0.0), 120.0);
    EXPECT_GT(tag_f(pit, "fuel", 0.0), 100.0);
    EXPECT_EQ(m.stash_items, (std::vector<BagSlot>{{"canned", 3, 0}}));
    ASSERT_EQ(m.loot.size(), 1u);
    EXPECT_EQ(tag_s(m.loot[0].get(), "item"), "rope");
    EXPECT_EQ(tag_i(m.loot[0].get(), "count", 0), 2);
    run_save_hooks() = {};
}

engine::Node3D* town_box(Main& m, const char* name, const engine::Vector3& at) {
    auto* box = m.add_child(std::make_unique<engine::Node3D>(name));
    box->set_position(at);
    engine::Dictionary data;
    data.set("prop", "wooden_crate_01");
    _register(m, box, "scavenge", data);
    return box;
}

// A run continued in a new launch, whose town registers its objects in another order and whose
// uid counter has moved on: the searched box is the one searched, the other is not, and a find
// restored from the save is not hidden by the mark of a wash-up piece that had its uid.
TEST(ScavengeSave, ContinueInANewLaunchMarksTheSameObjects) {
    const engine::Vector3 at_a(2.0f, 13.0f, 1.0f), at_b(4.0f, 13.0f, 1.0f);
    std::string saved;
    int64_t uid_a = -1, uid_washed = -1;
    {
        test::RunScene s;
        register_scavenge_routines();
        Main& m = *s.m;
        engine::Node3D* a = town_box(m, "BoxA", at_a);
        town_box(m, "BoxB", at_b);
        uid_a = tag_i(a, "uid", -1);
        s.new_run();
        m.survival->bag.clear();
        m.survival->slots = 22;
        interact(m, "SEARCH", a);
        ASSERT_TRUE(tag_b(a, "searched"));
        // A piece the surge washed up, registered in the run and taken.
        auto* piece = m.add_child(std::make_unique<engine::Node3D>("Washed"));
        piece->set_position({6.0f, 12.9f, 3.0f});
        piece->set_meta("washed", true);
        m.washed.emplace_back(piece);
        engine::Dictionary data;
        data.set("prop", "plank_pile_01");
        _register(m, piece, "debris", data);
        uid_washed = tag_i(piece, "uid", -1);
        interact(m, "GRAB", piece);
        ASSERT_FALSE(piece->is_visible());
        _spawn_loot_node(m, "canned", 1, {5.0f, 13.0f, 5.0f}, DROP_FLOOR);
        m.save_run();
        saved = engine::UserFiles::read_text(RunSave::RUN_SAVE).value_or("");
        run_save_hooks() = {};
    }
    ASSERT_FALSE(saved.empty());

    test::RunScene s;
    register_scavenge_routines();
    Main& m = *s.m;
    engine::Node3D* b = town_box(m, "BoxB", at_b);  // registered first this launch
    engine::Node3D* a = town_box(m, "BoxA", at_a);
    ASSERT_EQ(tag_i(b, "uid", -1), uid_a);        // B now has the uid A had
    ASSERT_TRUE(engine::UserFiles::write_atomic(RunSave::RUN_SAVE, saved));
    m._next_uid = uid_washed;                       // the restored find takes the wash-up's uid
    m.menu_continue();
    s.frame();
    EXPECT_TRUE(tag_b(a, "searched"));
    EXPECT_FALSE(a->is_visible());
    EXPECT_FALSE(tag_b(b, "searched"));
    EXPECT_TRUE(b->is_visible());
    ASSERT_EQ(m.loot.size(), 1u);
    EXPECT_EQ(tag_i(m.loot[0].get(), "uid", -1), uid_washed);
    EXPECT_TRUE(m.loot[0].get()->is_visible());
    run_save_hooks() = {};
}

}  // namespace
}  // namespace game
