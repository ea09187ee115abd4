/*
 * Plays out the second action button on a small scene: the label is asked for, carried out, and
 * the resulting cast, bag and cooldown are checked. Time passes only through the delta given to
 * _update_fishing, so waits and bites take no real time.
 */
#include "game/scavenge/fishing.h"

#include <gtest/gtest.h>

#include "game/scavenge/scavenge_test_scene.h"

namespace game {
namespace {

// Starts on a raft, where CAST needs no roof edge. The main node holds a plain pointer to the
// scene's player, so the destructor clears it before the base class destroys its members.
struct FishScene : test::ScavengeScene {
    FishScene() {
        m.player = &player;
        player.state = Player::RAFT;
        at({0.0f, 3.0f, 0.0f});
    }
    ~FishScene() { m.player = nullptr; }
};

TEST(Fishing, ALineOutOffersOnlyReelInOrHookAndEndsWhenTheSurvivorMoves) {
    FishScene s;
    s.survival.add("fishing_rod", 1, true);
    // Thirsty enough for DRINK, which a rafter could also be offered, so the checks below show
    // that the rod and then the line take precedence.
    s.survival.thirst = 50.0;
    EXPECT_EQ(alt_action_for(s.m, s.player), "CAST");
    alt_interact(s.m, "CAST", s.player);
    ASSERT_TRUE(s.m.fishing.active);
    EXPECT_NEAR(s.m.fishing.bob.z, -4.5f, 1e-4);  // 4.5 m along the facing (pi: toward -z)
    EXPECT_GE(s.m.fishing.bite, 8.0);
    EXPECT_LE(s.m.fishing.bite, 20.0);
    EXPECT_EQ(alt_action_for(s.m, s.player), "REEL IN");
    // One step of exactly the waiting time is enough, since the bite comes at t >= bite.
    _update_fishing(s.m, s.m.fishing.bite);
    EXPECT_TRUE(s.m.fishing.biting);
    EXPECT_EQ(alt_action_for(s.m, s.player), "HOOK!");
    alt_interact(s.m, "HOOK!", s.player);
    EXPECT_EQ(s.survival.count("raw_fish"), 1);
    EXPECT_FALSE(s.m.fishing.active);
    EXPECT_DOUBLE_EQ(s.m.fish_cool, CAST_COOL);
    // A new cast, then 2.1 m away: it ends silently, nothing caught.
    s.m.fish_cool = 0.0;
    alt_interact(s.m, "CAST", s.player);
    s.at({2.1f, 3.0f, 0.0f});
    _update_fishing(s.m, 0.1);
    EXPECT_FALSE(s.m.fishing.active);
    // A bite left alone gets away after 1.4 s.
    s.at({0.0f, 3.0f, 0.0f});
    s.m.fish_cool = 0.0;
    alt_interact(s.m, "CAST", s.player);
    _update_fishing(s.m, s.m.fishing.bite);
    _update_fishing(s.m, 1.5);
    EXPECT_FALSE(s.m.fishing.active);
    EXPECT_EQ(s.survival.count("raw_fish"), 1);
}

TEST(Fishing, FourCatchesInACellLeaveAQuarterOfTheStock) {
    FishScene s;
    // With 8 m cells, x = 3 falls in cell 0 and x = 9 in cell 1, so the second spot keeps its full
    // stock.
    const engine::Vector3 here(3.0f, 0.0f, 3.0f), next(9.0f, 0.0f, 3.0f);
    for (int i = 0; i < 4; ++i) _fish_caught(s.m, here);
    EXPECT_DOUBLE_EQ(_fish_stock(s.m, here), FISH_STOCK_FLOOR);  // spear 0.45 x 0.25 = 11.25 %
    _fish_caught(s.m, here);
    EXPECT_DOUBLE_EQ(_fish_stock(s.m, here), FISH_STOCK_FLOOR);
    EXPECT_DOUBLE_EQ(_fish_stock(s.m, next), 1.0);
}

TEST(Fishing, TheSpearCatchesAtItsOddsWithASeededGenerator) {
    FishScene s;
    s.player.state = Player::SWIM;
    s.survival.add("fishing_spear", 1, true);
    s.survival.slots = 20;
    s.m.scav_rng.seed(1234);  // the main node seeds from the clock: pin it so the count is the same every run
    int caught = 0;
    for (int i = 0; i < 400; ++i) {
        s.m.fish_cool = 0.0;
        // Every throw meets a full stock; otherwise each catch would lower the odds of the next.
        s.m.fish_taken.clear();
        const int before = s.survival.count("raw_fish");
        // The spear was added first and sits in slot 0; its wear is reset so that it doesn't build
        // up over 400 throws.
        s.survival.bag[0].dur = 25;
        alt_interact(s.m, "FISH", s.player);
        caught += s.survival.count("raw_fish") - before;
        // Makes room in time: a hit with a full bag adds no fish and would count as a miss.
        if (s.survival.count("raw_fish") >= 5) s.survival.remove("raw_fish", s.survival.count("raw_fish"));
    }
    // The standard deviation of the share is sqrt(0.45 x 0.55 / 400), about 0.025, so 0.07 is
    // nearly three of them.
    EXPECT_NEAR(caught / 400.0, SPEAR_CHANCE, 0.07);
    EXPECT_DOUBLE_EQ(s.m.fish_cool, SPEAR_COOL);
}

TEST(SecondAction, DrinkBelowNinetyFiveAndTheWarningOnce) {
    FishScene s;
    s.player.state = Player::SWIM;
    // Exactly 95 is not below the limit, so nothing is offered.
    s.survival.thirst = 95.0;
    EXPECT_EQ(alt_action_for(s.m, s.player), "");
    s.survival.thirst = 94.0;
    EXPECT_EQ(alt_action_for(s.m, s.player), "DRINK");
    alt_interact(s.m, "DRINK", s.player);
    EXPECT_TRUE(s.m._warned_flood);
    s.survival.add("pot", 1, true);
    EXPECT_EQ(alt_action_for(s.m, s.player), "FILL POT");
    alt_interact(s.m, "FILL POT", s.player);
    EXPECT_EQ(s.survival.count("pot_flood"), 1);
    EXPECT_EQ(s.survival.count("pot"), 0);
    s.survival.dead = true;
    EXPECT_EQ(alt_action_for(s.m, s.player), "");
}

}  // namespace
}  // namespace game
