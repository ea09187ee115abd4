// Drops, the stash, crafting refusals and the camp structures' rules.
#include <gtest/gtest.h>

#include "engine/render/light_3d.h"
#include "game/frame/run_records.h"
#include "game/scavenge/crafting.h"
#include "game/scavenge/drops.h"
#include "game/scavenge/scavenge_test_scene.h"
#include "game/scavenge/structures.h"
#include "game/threats/threats.h"

namespace game {
namespace {

using test::dict;
using test::ScavengeScene;

// Puts the player at y 10 with the flood level at 3.0, so water matters only in tests that raise
// the level or build lower down. The destructor clears `m.player` because it runs before the base
// scene's `player` member is destroyed.
struct CampScene : ScavengeScene {
    CampScene() {
        m.player = &player;
        day.level = 3.0;
        at({0.0f, 10.0f, 0.0f});
    }
    ~CampScene() { m.player = nullptr; }
    // Tags the pit by hand instead of calling `_make_pit`, so it has no light or flames; a test
    // that measures light attaches its own. The entry in `structures` is what lets
    // `_update_structures` reach it.
    engine::Node3D* pit_at(const engine::Vector3& p, bool lit, double fuel) {
        engine::Node3D* pit = add("firepit", p, dict({{"lit", lit}, {"fuel", fuel}}));
        m.structures.emplace_back(pit);
        return pit;
    }
};

TEST(Stash, MergesWholeSlotsOnlyAndHoldsTen) {
    ScavengeScene s;
    s.m.stash_items = {{"canned", 2, 0}};
    s.survival.bag = {{"canned", 4, 0}};
    ASSERT_TRUE(stash_put(s.m, 0));  // 2 + 4 exceeds the stack of 5: a new slot
    EXPECT_EQ(s.m.stash_items, (std::vector<BagSlot>{{"canned", 2, 0}, {"canned", 4, 0}}));
    EXPECT_TRUE(s.survival.bag.empty());
    s.survival.bag = {{"canned", 1, 0}};
    ASSERT_TRUE(stash_put(s.m, 0));  // fits whole onto the first slot
    EXPECT_EQ(s.m.stash_items[0].n, 3);
    // Every slot now holds an axe, so the rope has neither a stack to join nor a free slot, and
    // the refusal must leave it in the bag.
    s.m.stash_items.assign(Main::STASH_SLOTS, BagSlot{"axe", 1, 5});
    s.survival.bag = {{"rope", 1, 0}};
    EXPECT_FALSE(stash_put(s.m, 0));
    EXPECT_EQ(s.survival.bag.size(), 1u);
    // Index 3 lies past the end of a one-item bag and must be refused as well.
    EXPECT_FALSE(stash_put(s.m, 3));
    // And back: the tool keeps its wear; a full bag refuses.
    s.survival.bag.clear();
    ASSERT_TRUE(stash_get(s.m, 0));
    EXPECT_EQ(s.survival.bag[0], (BagSlot{"axe", 1, 5}));
    // The axe just taken back fills the only slot left to the bag.
    s.survival.slots = 1;
    EXPECT_FALSE(stash_get(s.m, 0));
}

TEST(Stash, TheLooterTakesOnlyWhatMayBeStolen) {
    ScavengeScene s;
    s.m.stash_items = {{"radio", 1, 0}, {"battery", 1, 0}};
    EXPECT_FALSE(stash_has_loot(s.m));
    EXPECT_TRUE(stash_take_random(s.m, 3).empty());
    s.m.stash_items.push_back({"rope", 2, 0});
    s.m.stash_items.push_back({"plank", 5, 0});
    EXPECT_TRUE(stash_has_loot(s.m));
    // Three are asked for but only two entries qualify. Each leaves as a whole stack, and the
    // radio and battery stay in their order.
    const auto taken = stash_take_random(s.m, 3);
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_EQ(s.m.stash_items, (std::vector<BagSlot>{{"radio", 1, 0}, {"battery", 1, 0}}));
}

TEST(Drops, InShallowWaterOnTheGroundInDeepWaterAfloat) {
    CampScene s;
    s.day.level = 10.1;  // 0.1 m over the feet: wading in 0.2 m at most
    s.player.state = Player::WADE;
    s.survival.bag = {{"axe", 1, 9}, {"rope", 2, 0}};
    EXPECT_EQ(drop_from_bag(s.m, 0), "Dropped axe");
    ASSERT_EQ(s.m.loot.size(), 1u);
    const engine::Node3D* axe = s.m.loot[0].get();
    EXPECT_FALSE(axe->has_meta("float"));
    EXPECT_EQ(axe->get_meta("dur").as_int(), 9);
    EXPECT_TRUE(axe->get_meta("dropped", false).as_bool());
    s.player.state = Player::SWIM;
    // The axe has left the bag, so the rope has moved up to index 0; its two pieces go in one
    // drop, which empties the bag.
    drop_from_bag(s.m, 0);
    ASSERT_EQ(s.m.floating_drops.size(), 1u);
    EXPECT_NEAR(s.m.floating_drops[0].get()->get_global_position().y, s.day.surface() - 0.05, 1e-4);
    EXPECT_EQ(drop_from_bag(s.m, 0), "");  // the bag is empty now
}

TEST(Craft, RefusalsPayNothing) {
    CampScene s;
    s.survival.bag = {{"rope", 2, 0}, {"plank", 4, 0}, {"scrap", 2, 0}, {"fuel", 1, 0}, {"cloth", 2, 0}};
    // The whole bag is compared afterwards, so a craft that took even one ingredient before
    // refusing would fail here.
    const std::vector<BagSlot> before = s.survival.bag;
    craft(s.m, "trap_nails");  // traps are set through build mode only
    craft(s.m, "campfire");    // no dry roof in front (no floor at all here)
    craft(s.m, "raft");        // no launch spot
    craft(s.m, "no_such_recipe");
    EXPECT_EQ(s.survival.bag, before);
    EXPECT_TRUE(s.m.structures.empty());
}

TEST(Structures, FireFactorRestAndTheLastMinuteOfFuel) {
    struct Case {
        float d;
        double rest;
        double warm_k;  // expected fire factor
    };
    // The expected factor follows 1 - (d - 1) / 3.5: about 0.714 at 2 m and 0.286 at 3.5 m. At 5 m
    // it would be -0.143, so it is held at 0. Rest stops sooner than warmth: at 3.5 m there is
    // still heat but no rest.
    for (const Case c : {Case{2.0f, 0.5, 1.0 - 1.0 / 3.5}, Case{3.5f, 0.0, 1.0 - 2.5 / 3.5}, Case{5.0f, 0.0, 0.0}}) {
        SCOPED_TRACE(c.d);
        CampScene s;
        engine::Node3D* pit = s.pit_at({c.d, 10.0f, 0.0f}, true, 200.0);
        // A step of zero seconds sets the rates without burning any fuel.
        _update_structures(s.m, 0.0);
        EXPECT_DOUBLE_EQ(s.survival.rest_rate, c.rest);
        EXPECT_NEAR(s.survival.warm_rate, warmth_rate(s.m, c.warm_k, false), 1e-9);
        (void)pit;
    }
    // 30 s of fuel gives half the light; it never dims below a quarter until it goes out.
    CampScene s;
    engine::Node3D* pit = s.pit_at({1.0f, 10.0f, 0.0f}, true, 30.0);
    auto* light = pit->add_child(std::make_unique<engine::OmniLight3D>("L"));
    pit->set_meta("light", light->get_instance_id());
    _update_structures(s.m, 0.0);
    // 2 x 0.5, plus the flicker: a swing of up to 0.3 either way and a random lift of up to 0.1.
    EXPECT_GE(light->energy, 1.0 - 0.3 - 1e-6);
    EXPECT_LE(light->energy, 1.0 + 0.4 + 1e-6);
    // Half a second later 0.5 s of fuel is left, whose share of the light would be under a
    // hundredth. The floor of a quarter gives 2 x 0.25 = 0.5 before the flicker. The next full
    // second uses up the fuel and the fire goes out.
    pit->set_meta("fuel", 1.0);
    _update_structures(s.m, 0.5);
    EXPECT_GE(light->energy, 0.5 - 0.31);
    _update_structures(s.m, 1.0);
    EXPECT_FALSE(pit->get_meta("lit", true).as_bool());
}

TEST(Structures, SwimmingBesideAFireWarmsNothing) {
    CampScene s;
    // At 1 m a dry player would get the full fire factor, so the negative warmth below comes from
    // swimming alone.
    s.pit_at({1.0f, 10.0f, 0.0f}, true, 200.0);
    s.player.state = Player::SWIM;
    _update_structures(s.m, 0.0);
    EXPECT_DOUBLE_EQ(s.survival.rest_rate, 0.0);
    EXPECT_LT(s.survival.warm_rate, 0.0);
}

TEST(Structures, ACollectorFillsWithRainAndHoldsThree) {
    CampScene s;
    Threats threats;
    threats.rain_k = 0.05;
    s.m.threats = &threats;
    engine::Node3D* c = s.add("boiler", {20.0f, 10.0f, 0.0f}, dict({{"stock", int64_t(0)}, {"fill_t", 0.0}}));
    s.m.structures.emplace_back(c);
    _update_structures(s.m, 1.0);
    EXPECT_NEAR(c->get_meta("fill_t").to_float(0), 0.05 / 0.55, 1e-9);  // about 0.09 a second
    threats.storm_len = 400.0;
    threats.storm_t = 100.0;  // well inside a storm: full strength
    for (int i = 0; i < 200; ++i) _update_structures(s.m, 1.0);
    EXPECT_EQ(c->get_meta("stock").as_int(), 3);
    // `threats` is declared after the scene and so destroyed before it; the pointer is cleared
    // first so that the scene never holds a dangling one.
    s.m.threats = nullptr;
}

TEST(Structures, TheFloodTakesABuildWholeButOnlyDarkensTheCampPit) {
    CampScene s;
    engine::Node3D* root = _place_campfire(s.m, {5.0f, 2.0f, 0.0f});
    ASSERT_EQ(s.m.structures.size(), 1u);
    engine::Node3D* camp = s.pit_at({-5.0f, 2.0f, 0.0f}, true, 100.0);
    auto* light = camp->add_child(std::make_unique<engine::OmniLight3D>("L"));
    camp->set_meta("light", light->get_instance_id());
    s.m.camp_pit = camp;
    // Both pits lie at 2.0 m, so this puts the water 0.1 m over their bases.
    s.day.level = 2.1;
    _update_structures(s.m, 0.0);
    // The camp pit leaves the list too, but its node lives on, dark and unlit, while the built one
    // is queued for deletion.
    EXPECT_TRUE(s.m.structures.empty());
    EXPECT_TRUE(root->is_queued_for_deletion());
    EXPECT_FALSE(camp->is_queued_for_deletion());
    EXPECT_FALSE(light->is_visible());
    EXPECT_FALSE(camp->get_meta("lit", true).as_bool());
}

}  // namespace
}  // namespace game
