/*
 * Drives the survivor by calling update directly with fixed steps, so no scene tree or real clock
 * is involved. A shared fixture seeds the random source and records every signal and haptic pulse,
 * and the tests compare those records with the needs and the bag. Expected times and losses are
 * worked out from the class constants, while item figures such as stack sizes and healing come
 * from the item table. Chance is tested by counting many rolls against a tolerance.
 */
#include "game/frame/survival.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace game {
namespace {

// Counts pulses by kind and keeps the strength of the latest one.
struct CountingHaptics : HapticPulses {
    std::map<std::string, int> pulses;
    double last_strength = 0.0;
    void pulse(std::string_view kind, double strength) override {
        ++pulses[std::string(kind)];
        last_strength = strength;
    }
};

class SurvivalTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed gives every run the same rolls, so the chance tests repeat exactly.
        s.rng.seed(1234);
        s.haptics = &haptics;
        // The braces pass an empty kit; a call with no argument would put one water in the bag. It
        // also runs before the signals are connected, so its own signal is not counted.
        s.reset({});
        s.died.connect([this](const std::string& c) { deaths.push_back(c); });
        s.hit.connect([this](double a, const std::string& c) { hits.emplace_back(a, c); });
        s.changed.connect([this] { ++changes; });
        s.message.connect([this](const std::string& m) { messages.push_back(m); });
    }
    // Seconds until the predicate holds, stepping 0.1 s.
    template <class P>
    double seconds_until(P done, double limit = 5000.0) {
        // The result can overshoot by up to one step, which the callers' tolerances allow for. The
        // limit ends the loop if the condition is never met.
        double t = 0.0;
        while (!done() && t < limit) {
            s.update(0.1);
            t += 0.1;
        }
        return t;
    }
    // Fills only the slots still free, each with a full stack, and leaves what a test put there
    // before.
    void fill_bag_with(const char* id) {
        while (int(s.bag.size()) < s.slots) s.bag.push_back({id, Items::find(id)->stack, 0});
    }

    Survival s;
    CountingHaptics haptics;
    std::vector<std::string> deaths, messages;
    std::vector<std::pair<double, std::string>> hits;
    int changes = 0;
};

TEST_F(SurvivalTest, DrainTimes) {
    // 100 / (34 / 300) is 882.4 seconds.
    EXPECT_NEAR(seconds_until([&] { return s.thirst <= 0.0; }), 882.4, 0.2);
    s.reset({});
    // 100 / (33.4 / 300) is 898.2 seconds. Thirst reaches zero about 16 seconds earlier and costs
    // some 13 health, so the survivor is still alive when hunger runs out; a dead one would stop
    // draining.
    EXPECT_NEAR(seconds_until([&] { return s.hunger <= 0.0; }), 898.2, 0.2);

    struct Row {
        const char* what;
        double hunger, thirst, warmth, seconds;
        std::string_view cause;
    };
    // The times are full health divided by the damage rate: 100 / 0.8 = 125, 100 / 0.4 = 250 and
    // 100 / 0.333 = 300.3.
    const Row rows[] = {
        {"thirst", 100, 0, 100, 125.0, cause::DEHYDRATED},
        {"cold", 100, 100, 0, 250.0, cause::HYPOTHERMIA},
        {"hunger", 0, 100, 100, 300.3, cause::STARVED},
    };
    for (const Row& r : rows) {
        s.reset({});
        deaths.clear();
        s.need_mult = 0.0;  // hold the other needs where they are
        s.hunger = r.hunger;
        s.thirst = r.thirst;
        s.warmth = r.warmth;
        const double t = seconds_until([&] { return s.dead; });
        EXPECT_NEAR(t, r.seconds, 0.2) << r.what;
        ASSERT_EQ(deaths.size(), 1u) << r.what;
        EXPECT_EQ(deaths[0], r.cause) << r.what;
    }
    // A step of 0.1 seconds costs around 0.1 health at most here, far below the blow threshold of
    // 3.
    EXPECT_TRUE(hits.empty());  // per-frame shares never flash
}

TEST_F(SurvivalTest, CausePrecedence) {
    struct Row {
        bool hungry, thirsty, cold, sick;
        double rate;
        std::string_view cause;
    };
    // Each rate is the sum of the sources set in the row, such as 0.333 + 0.8 + 0.4 = 1.533 for
    // the first three together. The last row shows that sickness adds damage without taking over
    // the cause.
    const Row rows[] = {
        {true, false, false, false, 0.333, cause::STARVED},
        {true, true, false, false, 1.133, cause::DEHYDRATED},
        {true, true, true, false, 1.533, cause::HYPOTHERMIA},
        {false, false, false, true, 0.2, cause::SICKNESS},
        {true, false, false, true, 0.533, cause::STARVED},
    };
    for (const Row& r : rows) {
        s.reset({});
        deaths.clear();
        s.need_mult = 0.0;
        s.hunger = r.hungry ? 0 : 100;
        s.thirst = r.thirsty ? 0 : 100;
        s.warmth = r.cold ? 0 : 100;
        s.sick_t = r.sick ? 500.0 : 0.0;
        // One step of a whole second makes the health lost equal to the rate.
        s.update(1.0);
        EXPECT_NEAR(100.0 - s.health, r.rate, 1e-9) << r.cause;
        // Less than the smallest loss in the table, 0.2, so the next step kills in every row.
        s.health = 0.1;
        s.update(1.0);
        ASSERT_EQ(deaths.size(), 1u);
        EXPECT_EQ(deaths[0], r.cause);
    }
}

TEST_F(SurvivalTest, SicknessPassesAndBlocksRestHealing) {
    s.need_mult = 0.0;
    s.sick_t = Survival::SICK_TIME;
    s.rest_rate = 1.0;
    const double t = seconds_until([&] { return !s.is_sick(); });
    EXPECT_NEAR(t, 300.0, 0.11);
    // 300 seconds at 0.2 cost 60 health. Had rest healed at 1 a second meanwhile, health would
    // have stayed far higher.
    EXPECT_NEAR(s.health, 40.0, 0.03);
    const double after = s.health;
    s.update(10.0);  // well again: rest heals
    EXPECT_NEAR(s.health, after + 10.0, 1e-9);

    // Sleeping: fifteen times faster.
    s.reset({});
    s.need_mult = 1.0;
    s.time_mult = 15.0;
    s.sick_t = Survival::SICK_TIME;
    // 210 steps of 0.1 at fifteen times speed, enough to outlast the 300 seconds of sickness.
    for (int i = 0; i < 210; ++i) s.update(0.1);  // 21 s real = 315 s of survival time
    EXPECT_FALSE(s.is_sick());
    EXPECT_NEAR(s.hunger, 100.0 - Survival::HUNGER_PER_DAY / 300.0 * 315.0, 1e-6);
}

TEST_F(SurvivalTest, HurtAndHitThresholds) {
    s.dmg_mult = 0.75;
    s.hurt(8.0, cause::LOOTER);
    EXPECT_DOUBLE_EQ(s.health, 94.0);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_DOUBLE_EQ(hits[0].first, 6.0);
    EXPECT_EQ(hits[0].second, cause::LOOTER);
    EXPECT_EQ(haptics.pulses["hurt"], 1);
    EXPECT_DOUBLE_EQ(haptics.last_strength, 8.0 / 25.0);

    // Below the threshold: health still falls by 2.9 * 0.75, but nothing flashes.
    s.hurt(2.9, cause::ELECTROCUTED);
    EXPECT_EQ(hits.size(), 1u);
    // Only 2.25 health is taken, yet the blow counts.
    s.hurt(3.0, cause::SHARK);  // the threshold is on the amount before the factor
    EXPECT_EQ(hits.size(), 2u);

    // Comes before the fatal blow, because a dead survivor would ignore the amount for another
    // reason.
    s.hurt(std::nan(""), cause::SHARK);
    EXPECT_TRUE(std::isfinite(s.health));

    s.hurt(500.0, cause::SHARK);
    EXPECT_DOUBLE_EQ(s.health, 0.0);
    ASSERT_EQ(deaths, std::vector<std::string>{"TAKEN BY THE SHARK"});
    const size_t hits_at_death = hits.size();
    // After death neither a blow nor a step may signal again.
    s.hurt(10.0, cause::LOOTER);
    s.update(5.0);
    EXPECT_EQ(deaths.size(), 1u);
    EXPECT_EQ(hits.size(), hits_at_death);
}

TEST_F(SurvivalTest, StackingAndTopUps) {
    EXPECT_EQ(s.add("plank", 15), 15);
    ASSERT_EQ(s.bag.size(), 2u);
    EXPECT_EQ(s.bag[0].n, 10);
    EXPECT_EQ(s.bag[1].n, 5);
    EXPECT_EQ(haptics.pulses["pickup"], 1);

    s.reset({});
    // One unit tops the slot up to the stack of 5 and the other two open a new slot.
    s.bag = {{"water", 4, 0}};
    EXPECT_EQ(s.add("water", 3), 3);
    ASSERT_EQ(s.bag.size(), 2u);
    EXPECT_EQ(s.bag[0], (BagSlot{"water", 5, 0}));
    EXPECT_EQ(s.bag[1], (BagSlot{"water", 2, 0}));

    s.reset({});
    EXPECT_EQ(s.add("axe"), 1);
    EXPECT_EQ(s.bag[0].dur, 40);
    s.add("axe");
    EXPECT_EQ(s.bag.size(), 2u);  // stack 1: a slot each
}

TEST_F(SurvivalTest, FullBag) {
    fill_bag_with("plank");
    haptics.pulses.clear();
    changes = 0;
    EXPECT_FALSE(s.can_add("water"));
    EXPECT_EQ(s.add("water", 2), 0);
    // An add that finds no room still signals, but gives no pulse.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(haptics.pulses["pickup"], 0);
    // Room in a partly filled slot of the same id still counts.
    s.bag.back().n = 7;
    EXPECT_TRUE(s.can_add("plank", 3));
    EXPECT_FALSE(s.can_add("plank", 4));
    // Five are asked for and three fit, so the return value is the number that went in.
    EXPECT_EQ(s.add("plank", 5), 3);
    // Fewer slots than in use (a boon lost) leaves no negative room.
    s.slots = 4;
    EXPECT_FALSE(s.can_add("rope"));
}

TEST_F(SurvivalTest, RemoveTakesFromTheEndBackwards) {
    s.bag = {{"canned", 5, 0}, {"plank", 10, 0}, {"canned", 2, 0}};
    changes = 0;
    EXPECT_TRUE(s.remove("canned", 3));
    ASSERT_EQ(s.bag.size(), 2u);
    EXPECT_EQ(s.bag[0], (BagSlot{"canned", 4, 0}));
    EXPECT_EQ(s.bag[1], (BagSlot{"plank", 10, 0}));
    EXPECT_EQ(changes, 1);
    // Four are held, so asking for five fails and leaves both the bag and the signal count alone.
    EXPECT_FALSE(s.remove("canned", 5));
    EXPECT_FALSE(s.remove("rope"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(s.count("canned"), 4);
    EXPECT_EQ(s.total_items(), 14);
    // Removing nothing succeeds, changes no slot and still signals; a negative count is refused.
    EXPECT_TRUE(s.remove("canned", 0));
    EXPECT_TRUE(s.remove("rope", 0));
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(s.remove("canned", -1));
    EXPECT_EQ(s.total_items(), 14);
}

TEST_F(SurvivalTest, WearBreaksAtZeroAndNeverGoesNegative) {
    // Two axes, the first on its last use: only that one breaks, and the second keeps its 40 uses.
    s.bag = {{"axe", 1, 1}, {"axe", 1, 40}};
    s.wear("axe");
    ASSERT_EQ(s.bag.size(), 1u);
    EXPECT_EQ(s.bag[0].dur, 40);
    EXPECT_EQ(messages, std::vector<std::string>{"Your axe broke"});

    // A slot that came in without uses left (a damaged save) breaks at the next use.
    s.bag = {{"spear", 1, 0}};
    s.wear("spear");
    EXPECT_TRUE(s.bag.empty());

    s.wear("fishing_rod");  // none held: nothing
    EXPECT_EQ(messages.size(), 2u);

    s.wear_chance = 0.5;
    // So many uses that the axe cannot break within the loop.
    s.bag = {{"axe", 1, 1000000}};
    for (int i = 0; i < 1000; ++i) s.wear("axe");
    // At even odds 1000 tries wear about 500 uses with a standard deviation near 16, so 60 leaves
    // ample margin.
    EXPECT_NEAR(1000000 - s.bag[0].dur, 500, 60);
}

TEST_F(SurvivalTest, UseSlot) {
    s.hunger = 50.0;
    s.bag = {{"canned", 2, 0}, {"plank", 3, 0}, {"canned", 1, 0}};
    EXPECT_EQ(s.use_slot(0), "Ate tinned food");
    EXPECT_DOUBLE_EQ(s.hunger, 75.0);
    ASSERT_EQ(s.bag.size(), 2u);  // the unit came from the last slot
    EXPECT_EQ(s.bag[0].n, 2);

    EXPECT_EQ(s.use_slot(1), "");  // a material
    EXPECT_EQ(s.use_slot(7), "");
    EXPECT_EQ(s.use_slot(-1), "");
    s.bag = {{"axe", 1, 40}};
    EXPECT_EQ(s.use_slot(0), "");
    EXPECT_EQ(s.bag.size(), 1u);

    s.health = 50.0;
    s.heal_mult = 1.5;
    s.bag = {{"bandage", 1, 0}, {"medicine", 2, 0}};
    EXPECT_EQ(s.use_slot(0), "Used a bandage");
    // The bandage's 30 health times 1.5 is 45, on top of 50.
    EXPECT_DOUBLE_EQ(s.health, 95.0);
    // Slot 0 again: the used bandage's slot is gone and the medicine has moved up.
    EXPECT_EQ(s.use_slot(0), "Took antibiotics");
    s.sick_t = 100.0;
    EXPECT_EQ(s.use_slot(0), "Took antibiotics: the sickness is gone");
    EXPECT_FALSE(s.is_sick());

    s.thirst = 90.0;
    s.bag = {{"water", 1, 0}};
    EXPECT_EQ(s.use_slot(0), "Drank bottled water");
    // Thirst stops at 100 however much the drink would give.
    EXPECT_DOUBLE_EQ(s.thirst, 100.0);
}

TEST_F(SurvivalTest, SicknessChanceOfRawFish) {
    s.iron_gut = true;
    int sick = 0;
    const int tries = 4000;
    for (int i = 0; i < tries; ++i) {
        // Cleared before each try, so the check after it sees this roll alone.
        s.sick_t = 0.0;
        s.bag = {{"raw_fish", 1, 0}};
        const std::string msg = s.use_slot(0);
        if (s.is_sick()) {
            ++sick;
            EXPECT_EQ(msg, "Ate raw fish\u2026 your stomach turns (sick)");
        }
    }
    // Half the raw fish's own chance of 0.3, because iron_gut is set.
    EXPECT_NEAR(double(sick) / tries, 0.15, 0.025);
}

TEST_F(SurvivalTest, Floodwater) {
    s.thirst = 50.0;
    s.bag = {{"tablets", 2, 0}};
    // The text counts the tablets left after this drink, so two become one.
    for (int i = 0; i < 1; ++i) EXPECT_EQ(s.drink_floodwater(), "Drank floodwater with a purification tablet (1 left)");
    EXPECT_FALSE(s.is_sick());
    EXPECT_DOUBLE_EQ(s.thirst, 70.0);
    s.bag.clear();
    int sick = 0;
    for (int i = 0; i < 2000; ++i) {
        s.sick_t = 0.0;
        if (s.drink_floodwater() == "Floodwater\u2026 you feel sick") ++sick;
    }
    EXPECT_NEAR(sick / 2000.0, 0.6, 0.04);
}

TEST_F(SurvivalTest, Crafting) {
    const RecipeDef& fishing_spear = *Items::find_recipe("fishing_spear");
    const RecipeDef& axe = *Items::find_recipe("axe");
    const RecipeDef& campfire = *Items::find_recipe("campfire");

    // The bag is full, but the recipe uses up the only spear.
    s.bag = {{"spear", 1, 30}, {"rope", 4, 0}};
    fill_bag_with("plank");
    EXPECT_TRUE(s.can_craft(fishing_spear));  // the spear's slot frees

    // The axe costs 2 planks, 1 scrap and 1 rope, so no material runs out and no slot frees in the
    // full bag. Nothing is missing either, hence the empty text.
    s.bag = {{"plank", 10, 0}, {"scrap", 10, 0}, {"rope", 10, 0}};
    fill_bag_with("cloth");
    EXPECT_FALSE(s.can_craft(axe));
    EXPECT_EQ(s.missing_text(axe), "");

    s.bag = {{"plank", 1, 0}};
    EXPECT_EQ(s.missing_text(axe), "Need 1 planks, 1 scrap metal, 1 rope");
    EXPECT_FALSE(s.craft(axe));

    // The campfire takes 4 planks and the fuel. It is placed in the world, so the bag only
    // shrinks.
    s.bag = {{"plank", 5, 0}, {"fuel", 1, 0}};
    changes = 0;
    EXPECT_TRUE(s.craft(campfire));
    ASSERT_EQ(s.bag.size(), 1u);
    EXPECT_EQ(s.bag[0], (BagSlot{"plank", 1, 0}));
    EXPECT_TRUE(s.has_crafted("campfire"));
    // At least one, because each cost removed signals as well as the craft itself.
    EXPECT_GE(changes, 1);

    s.bag = {{"plank", 2, 0}, {"scrap", 1, 0}, {"rope", 1, 0}};
    EXPECT_TRUE(s.craft(axe));
    ASSERT_EQ(s.bag.size(), 1u);
    EXPECT_EQ(s.bag[0], (BagSlot{"axe", 1, 40}));
    EXPECT_EQ(s.crafted_ever, (std::vector<std::string>{"campfire", "axe"}));
}

// Called without a kit, reset gives the default single water. Sickness and death are cleared,
// while slots, damage factor and pause belong to the outside and stay.
TEST_F(SurvivalTest, ResetKeepsRatesAndAddsTheKitQuietly) {
    s.slots = 22;
    s.dmg_mult = 0.75;
    s.paused = true;
    s.sick_t = 5;
    s.dead = true;
    haptics.pulses.clear();
    s.reset();
    EXPECT_EQ(s.bag, (std::vector<BagSlot>{{"water", 1, 0}}));
    EXPECT_EQ(haptics.pulses["pickup"], 0);
    EXPECT_FALSE(s.dead);
    EXPECT_FALSE(s.is_sick());
    EXPECT_EQ(s.slots, 22);
    EXPECT_DOUBLE_EQ(s.dmg_mult, 0.75);
    EXPECT_TRUE(s.paused);
}

TEST_F(SurvivalTest, RegenMult) {
    EXPECT_DOUBLE_EQ(s.regen_mult(), 1.0);
    // All three conditions hold at once, so the result must be the product of their factors.
    s.hunger = 0.0;
    s.sick_t = 1.0;
    s.warmth = 10.0;
    EXPECT_DOUBLE_EQ(s.regen_mult(), 0.5 * 0.4 * 0.6);
}

}  // namespace
}  // namespace game
