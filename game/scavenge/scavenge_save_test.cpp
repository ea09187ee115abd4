// A run saved at dawn and continued keeps what scavenging changed: searched props stay searched and
// hidden, built structures stand again as they were, the stash and the loose loot are back; going to
// the menu in between resets the world first.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace game
