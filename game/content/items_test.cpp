/*
 * Checks the item tables and the lookups over them as whole sets, with no fixture or shared state
 * between the tests. Row counts, end rows, sampled fields and sums pin the constant data, and a
 * cross-check then resolves the ids that recipes and drop lists refer to. The remaining tests
 * drive floor selection, the weighted draw and the text lookups with chosen inputs. A deliberate
 * change to the tables therefore needs the matching numbers here changed too.
 */
#include "game/content/items.h"

#include <gtest/gtest.h>

#include <set>

namespace game {
namespace {

TEST(Items, TablesHoldEveryRowInOrder) {
    ASSERT_EQ(Items::ITEMS.size(), 34u);
    ASSERT_EQ(Items::RECIPES.size(), 17u);
    ASSERT_EQ(Items::SCAVENGE().size(), 22u);
    EXPECT_EQ(Items::ITEMS.front().id, "plank");
    EXPECT_EQ(Items::ITEMS.back().id, "tablets");
    EXPECT_EQ(Items::RECIPES.front().id, "axe");
    EXPECT_EQ(Items::RECIPES.back().id, "trap_decoy");

    const ItemDef* canned = Items::find("canned");
    ASSERT_NE(canned, nullptr);
    EXPECT_EQ(canned->kind, ItemKind::Food);
    EXPECT_EQ(canned->stack, 5);
    EXPECT_FLOAT_EQ(canned->hunger, 25.0f);
    const ItemDef* fish = Items::find("raw_fish");
    ASSERT_NE(fish, nullptr);
    EXPECT_FLOAT_EQ(fish->sick, 0.3f);
    const ItemDef* med = Items::find("medicine");
    ASSERT_NE(med, nullptr);
    EXPECT_TRUE(med->cure);
    EXPECT_EQ(med->short_name, "antibiotics");
    EXPECT_EQ(Items::find("axe")->dur, 40);
    EXPECT_EQ(Items::find("torch")->dur, 90);
    EXPECT_EQ(Items::find("battery")->stack, 3);

    const RecipeDef* lean = Items::find_recipe("lean_to");
    // The lookup gives null for an unknown id, so the test stops here before reading through the
    // pointer.
    ASSERT_NE(lean, nullptr);
    // `cost()` ends at the first row whose count is 0, so a size of 3 means the whole array is in
    // use.
    ASSERT_EQ(lean->cost().size(), 3u);
    EXPECT_EQ(lean->cost()[1].id, "cloth");
    EXPECT_EQ(lean->cost()[1].count, 2);
    EXPECT_TRUE(lean->place);
    EXPECT_EQ(Items::find_recipe("pot")->cost().size(), 1u);
    EXPECT_EQ(Items::find_recipe("radio")->cat, "rescue");

    // Sums over a table catch a dropped or mistyped row.
    double dive_total = 0.0;
    for (const LootTable& floor : Items::DIVE_LOOT())
        for (const LootRow& r : floor) dive_total += r.w;
    // The total is 31.1; the tolerance absorbs the rounding of adding many doubles.
    EXPECT_NEAR(dive_total, 10.2 + 10.4 + 10.5, 1e-9);
    int scav_count = 0;
    for (const ScavengeEntry& e : Items::SCAVENGE())
        for (const LootRow& r : e.rows) scav_count += r.count;
    EXPECT_EQ(scav_count, 56);
}

// `insert` reports false in `second` for an id already in the set, which exposes duplicates. A
// recipe with `place` set, such as lean_to, never enters the bag, so its own id need not be an
// item, but its costs must be.
TEST(Items, EveryIdIsUniqueAndEveryRecipeNamesKnownItems) {
    std::set<std::string_view> ids;
    for (const ItemDef& d : Items::ITEMS) EXPECT_TRUE(ids.insert(d.id).second) << d.id;
    for (const RecipeDef& r : Items::RECIPES) {
        for (const CostEntry& c : r.cost()) EXPECT_NE(Items::find(c.id), nullptr) << r.id << " costs " << c.id;
        if (!r.place) {
            EXPECT_NE(Items::find(r.id), nullptr) << r.id;
        }
    }
    for (const ScavengeEntry& e : Items::SCAVENGE())
        for (const LootRow& row : e.rows) EXPECT_NE(Items::find(row.id), nullptr) << e.prop;
}

TEST(Items, LootTableFallsBackAndCapsTheFloor) {
    struct Row {
        const char* type;
        int floor;
        const LootTable* expected;
    };
    // Expected values are addresses: floor 9 must give the very table stored at index 2, and floor
    // -3 the one at index 0.
    const Row rows[] = {
        {"apartments", 0, &Items::DIVE_LOOT()[0]},
        {"apartments", 9, &Items::DIVE_LOOT()[2]},
        {"apartments", -3, &Items::DIVE_LOOT()[0]},
        {"shop", 5, &Items::loot_table("shop", 1)},
        {"pharmacy", 2, &Items::loot_table("pharmacy", 7)},
    };
    for (const Row& r : rows) EXPECT_EQ(&Items::loot_table(r.type, r.floor), r.expected) << r.type << r.floor;
    // Floor 0 of the shop has four rows, so three rows show that the cap reached a different
    // floor.
    EXPECT_EQ(Items::loot_table("shop", 5).size(), 3u);
    EXPECT_EQ(Items::loot_table("pharmacy", 2).front().id, "bandage");
    EXPECT_DOUBLE_EQ(Items::loot_table("pharmacy", 2)[1].w, 2.1);
}

TEST(Items, RollWalksTheWeights) {
    const LootTable& shop = Items::loot_table("shop", 0);  // weights 6, 4, 1, 1: total 12
    struct Row {
        double u;
        std::string_view id;
        int count;
    };
    // The draw scales u by the total of 12 and takes the first row whose running sum (6, 10, 11,
    // 12) reaches it: 0.51 gives 6.12, past 6, so water.
    const Row rows[] = {
        {0.0, "canned", 3}, {0.5, "canned", 3},  // r = 6.0 lands exactly on the first row
        {0.51, "water", 3}, {11.0 / 12.0, "fuel", 1}, {0.99, "battery", 1}, {1.0, "battery", 1},
    };
    for (const Row& r : rows) {
        const LootDraw d = Items::roll(shop, r.u);
        EXPECT_EQ(d.id, r.id) << r.u;
        EXPECT_EQ(d.count, r.count) << r.u;
    }
    // A draw beyond the top (rounding) still returns a row: the first.
    EXPECT_EQ(Items::roll(shop, 1.0000001).id, "canned");
    // An empty table has no first row to fall back on, so the draw carries an empty id.
    EXPECT_TRUE(Items::roll(LootTable{}, 0.3).id.empty());
}

TEST(Items, NamesAndBuildingTexts) {
    EXPECT_EQ(Items::name_of("plank"), "Planks");
    // No item has this id, so the id itself comes back.
    EXPECT_EQ(Items::name_of("campfire"), "campfire");
    EXPECT_EQ(Items::lower_name_of("axe"), "axe");
    EXPECT_EQ(Items::lower_name_of("fishing_spear"), "fishing spear");
    EXPECT_EQ(Items::building_name("hardware"), "HARDWARE STORE");
    EXPECT_TRUE(Items::needs_axe("wooden_picnic_table"));
    EXPECT_FALSE(Items::needs_axe("wooden_crate_01"));
    ASSERT_NE(Items::scavenge_rows("shelf_shop"), nullptr);
    EXPECT_EQ(Items::scavenge_rows("shelf_shop")->size(), 4u);
    EXPECT_EQ(Items::scavenge_rows("sofa"), nullptr);
}

}  // namespace
}  // namespace game
