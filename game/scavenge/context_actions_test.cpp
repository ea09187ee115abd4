#include "game/scavenge/context_actions.h"

#include <gtest/gtest.h>

#include "engine/ui/translation.h"
#include "game/frame/run_records.h"
#include "game/scavenge/scavenge_test_scene.h"

namespace game {
namespace {

using test::dict;
using test::give_rows;
using test::ScavengeScene;

// A bag of `slots` slots, all but `free` of them holding one cooking pot each.
void fill_bag(Survival& s, int slots, int free) {
    s.slots = slots;
    s.bag.clear();
    for (int i = 0; i < slots - free; ++i) s.bag.push_back({"pot", 1, 1});
}

TEST(Interact, ALootPileThatFitsInPartStaysWithTheRest) {
    ScavengeScene s;
    fill_bag(s.survival, 4, 0);
    s.survival.bag.back() = {"canned", 3, 0};  // room for 2 more canned in its slot
    engine::Node3D* pile = s.add("loot", {0, 0, 1}, dict({{"item", "canned"}, {"count", int64_t(3)}}));
    s.m.loot.emplace_back(pile);
    int looted = 0;
    s.m.looted.connect([&](const std::string&) { ++looted; });
    interact(s.m, "GRAB", pile);
    EXPECT_EQ(s.survival.count("canned"), 5);
    EXPECT_EQ(pile->get_meta("count").as_int(), 1);
    EXPECT_EQ(s.m.loot.size(), 1u);
    EXPECT_EQ(looted, 0);
    // Room again: the rest is taken whole, the node leaves both lists and `looted` fires.
    s.survival.bag.back().n = 1;
    interact(s.m, "GRAB", pile);
    EXPECT_EQ(s.survival.count("canned"), 2);
    EXPECT_TRUE(s.m.loot.empty());
    EXPECT_TRUE(s.m.interactables.empty());
    EXPECT_EQ(looted, 1);
}

TEST(Interact, ADroppedToolGetsItsWearBack) {
    ScavengeScene s;
    engine::Node3D* axe = s.add("loot", {0, 0, 1}, dict({{"item", "axe"}, {"count", int64_t(1)}, {"dur", int64_t(7)}}));
    interact(s.m, "GRAB", axe);
    ASSERT_EQ(s.survival.bag.size(), 1u);
    EXPECT_EQ(s.survival.bag[0].dur, 7);
}

TEST(Give, ASearchPaysAllOrNothing) {
    ScavengeScene s;
    // Planks fit (an empty slot), the rope does not: the bag ends as it was.
    fill_bag(s.survival, 3, 1);
    const std::vector<BagSlot> before = s.survival.bag;
    engine::Node3D* crate = s.add("scavenge", {0, 0, 1}, dict({{"give", give_rows({{"plank", 3, 1.0}, {"rope", 1, 1.0}})}}));
    interact(s.m, "SEARCH", crate);
    EXPECT_EQ(s.survival.bag, before);
    EXPECT_FALSE(crate->get_meta("searched", false).as_bool());
    EXPECT_TRUE(crate->is_visible());
    // With room for both it pays both, and the crate is searched and hidden.
    fill_bag(s.survival, 3, 2);
    EXPECT_EQ(_give(s.m, payout_of(*crate), s.m.scav_rng), "+3 Planks   +1 Rope");
    fill_bag(s.survival, 3, 2);
    interact(s.m, "SEARCH", crate);
    EXPECT_EQ(s.survival.count("plank"), 3);
    EXPECT_TRUE(crate->get_meta("searched", false).as_bool());
    EXPECT_FALSE(crate->is_visible());
    // Offered again through a stale choice: left alone.
    interact(s.m, "SEARCH", crate);
    EXPECT_EQ(s.survival.count("plank"), 3);
}

TEST(Give, RowsRollByThemselvesAndNothingWonSaysNothingUseful) {
    ScavengeScene s;
    engine::Node3D* box = s.add("scavenge", {0, 0, 1}, dict({{"give", give_rows({{"plank", 1, 0.0}, {"rope", 1, -1.0}})}}));
    EXPECT_EQ(_give(s.m, payout_of(*box), s.m.scav_rng), "");
    interact(s.m, "SEARCH", box);
    EXPECT_TRUE(s.survival.bag.empty());
    EXPECT_TRUE(box->get_meta("searched", false).as_bool());  // a search that rolled nothing counts
}

TEST(Interact, ChopWearsTheAxeAndTheWoodsmanAddsAPlank) {
    ScavengeScene s;
    s.survival.add("axe", 1, true);
    const int dur = s.survival.bag[0].dur;
    s.m.run_boons = {"woodsman"};
    engine::Node3D* table = s.add("furniture", {0, 0, 1}, dict({{"give", give_rows({{"plank", 2, 1.0}})}}));
    interact(s.m, "CHOP", table);
    EXPECT_EQ(s.survival.count("plank"), 3);
    EXPECT_EQ(s.survival.bag[0].dur, dur - 1);
    EXPECT_TRUE(table->get_meta("searched", false).as_bool());
}

TEST(Interact, FireBoilCookAndFeed) {
    ScavengeScene s;
    engine::Node3D* pit = s.add("firepit", {0, 0, 1}, dict({{"lit", false}}));
    // Without the cost the fire is not lit.
    interact(s.m, "LIGHT FIRE", pit);
    EXPECT_FALSE(pit->get_meta("lit", false).as_bool());
    s.survival.add("plank", 4, true);
    s.survival.add("fuel", 1, true);
    interact(s.m, "LIGHT FIRE", pit);
    EXPECT_TRUE(pit->get_meta("lit", false).as_bool());
    EXPECT_DOUBLE_EQ(pit->get_meta("fuel").to_float(0), FIRE_FUEL);
    EXPECT_EQ(s.survival.count("plank"), 0);
    // A plank on a fire at 500 s leaves it at the most, 600 s.
    pit->set_meta("fuel", 500.0);
    s.survival.add("plank", 1, true);
    interact(s.m, "ADD PLANK", pit);
    EXPECT_DOUBLE_EQ(pit->get_meta("fuel").to_float(0), 2 * FIRE_FUEL);
    // Boiling with a full bag leaves exactly the pot of floodwater.
    fill_bag(s.survival, 2, 0);
    s.survival.bag[1] = {"pot_flood", 1, 0};
    const std::vector<BagSlot> before = s.survival.bag;
    interact(s.m, "BOIL WATER", pit);
    EXPECT_EQ(s.survival.bag, before);
    // With room: an empty pot and 2 clean water.
    s.survival.slots = 3;
    interact(s.m, "BOIL WATER", pit);
    EXPECT_EQ(s.survival.count("pot_flood"), 0);
    EXPECT_EQ(s.survival.count("pot"), 2);
    EXPECT_EQ(s.survival.count("clean_water"), 2);
    // The last raw fish cooks in a full bag: its slot makes the room.
    fill_bag(s.survival, 2, 0);
    s.survival.bag[1] = {"raw_fish", 1, 0};
    interact(s.m, "COOK", pit);
    EXPECT_EQ(s.survival.count("raw_fish"), 0);
    EXPECT_EQ(s.survival.count("cooked_fish"), 1);
}

TEST(Interact, CollectWaterTakesOneFromTheCollector) {
    ScavengeScene s;
    engine::Node3D* c = s.add("boiler", {0, 0, 1}, dict({{"stock", int64_t(2)}}));
    interact(s.m, "COLLECT WATER", c);
    EXPECT_EQ(c->get_meta("stock").as_int(), 1);
    EXPECT_EQ(s.survival.count("clean_water"), 1);
    fill_bag(s.survival, 1, 0);
    interact(s.m, "COLLECT WATER", c);
    EXPECT_EQ(c->get_meta("stock").as_int(), 1);
}

// The error sound and the bag flash follow the texts in the language in use too.
TEST(ActionSound, RefusalsAreKnownInTranslationToo) {
    engine::TranslationServer::clear();
    ASSERT_TRUE(engine::TranslationServer::load_po_text(
        "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\n"
        "msgid \"Your bag is full\"\nmsgstr \"Deine Tasche ist voll\"\n\n"
        "msgid \"Need %s\"\nmsgstr \"Dir fehlt: %s\"\n",
        "de"));
    engine::TranslationServer::set_locale("de");
    EXPECT_TRUE(is_refusal_text(engine::tr("Your bag is full")));
    EXPECT_TRUE(is_bag_full_text("+2 Planks  \u00b7  Deine Tasche ist voll"));
    EXPECT_TRUE(is_refusal_text(engine::tr_format("Need %s", {"2 planks"})));
    EXPECT_FALSE(is_refusal_text("+1 Seil"));
    ScavengeScene s;
    fill_bag(s.survival, 1, 0);
    engine::Node3D* crate = s.add("scavenge", {0, 0, 1}, dict({{"give", give_rows({{"plank", 1, 1.0}})}}));
    EXPECT_EQ(_give(s.m, payout_of(*crate), s.m.scav_rng), "Deine Tasche ist voll");
    engine::TranslationServer::clear();
    EXPECT_TRUE(is_refusal_text("Your bag is full"));
    EXPECT_TRUE(is_refusal_text("Need 2 planks"));
}

}  // namespace
}  // namespace game
