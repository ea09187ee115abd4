/*
 * Checks which pulses are accepted and what reaches a fake motor. Cooldowns follow a clock the
 * tests move by hand, while the steps of a pattern advance with the tree's process_frame; the two
 * are independent, so a test moves only the one it needs.
 */
#include "game/services/haptics.h"

#include <gtest/gtest.h>

#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "game/services/services_test_support.h"

namespace game {
namespace {

class HapticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared before construction, because the constructor reads it; the level then stays at 3
        // and no tier is dropped.
        env.set("HAPTICS", nullptr);
        // Has to be set before the service is added, since _ready asks for the motor once and
        // keeps the answer.
        platform.fake->motor = true;
        h = tree.add_service(std::make_unique<Haptics>());
        h->clock = [this] { return now; };
    }
    ScopedEnv env;
    ScopedPlatform platform;
    engine::SceneTree tree;
    Haptics* h = nullptr;
    double now = 10.0;
};

TEST_F(HapticsTest, StrengthScalesAndFactorsClamp) {
    struct Case {
        int strength;
        double factor;
        double amplitude;
    };
    // The "hit" pattern is one step of 45 ms at 0.65. A factor of 0.05 is raised to 0.2, giving
    // 0.13, and 3.0 is cut to 1.
    const Case cases[] = {{1, 1.0, 0.65 * 0.55}, {2, 0.05, 0.65 * 0.2}, {2, 3.0, 0.65}, {2, 0.5, 0.325}};
    for (const Case& c : cases) {
        h->strength = c.strength;
        // Moves past the 0.2 s cooldown of "hit", which would otherwise swallow the later cases.
        now += 10.0;
        platform.fake->vibrations.clear();
        h->pulse("hit", c.factor);
        ASSERT_EQ(platform.fake->vibrations.size(), 1u);
        EXPECT_NEAR(platform.fake->vibrations[0].second, c.amplitude, 1e-9) << c.strength << " " << c.factor;
        EXPECT_EQ(platform.fake->vibrations[0].first, 45);
    }
}

TEST_F(HapticsTest, CooldownsPerKind) {
    h->pulse("tap");
    now += 0.030;
    // Refused, as "tap" cools down for 50 ms. It must not extend the cooldown either, or the pulse
    // at 60 ms would be refused too.
    h->pulse("tap");
    EXPECT_EQ(h->fired.size(), 1u);
    now += 0.030;  // 60 ms after the first
    h->pulse("tap");
    EXPECT_EQ(h->fired.size(), 2u);
    h->pulse("hit");  // another kind has its own cooldown
    EXPECT_EQ(h->fired.size(), 3u);
}

TEST_F(HapticsTest, IgnoredPulsesLeaveNoTrace) {
    h->strength = 0;
    h->pulse("hit");
    EXPECT_TRUE(h->fired.empty());
    h->strength = 2;
    h->pulse("hit");  // no cooldown was started by the ignored one
    EXPECT_EQ(h->fired.size(), 1u);
    h->pulse("no_such_kind");
    EXPECT_EQ(h->fired.size(), 1u);
}

TEST_F(HapticsTest, LevelFromTheEnvironmentDropsLowTiers) {
    env.set("HAPTICS", "2");
    // A second instance is needed because the variable is read only in the constructor. The four
    // kinds in the loop are tier 3, above the level of 2, while "collapse" is tier 2.
    Haptics* limited = tree.add_service(std::make_unique<Haptics>());
    limited->clock = [this] { return now; };
    for (const char* k : {"tap", "craft", "pickup", "achievement"}) limited->pulse(k);
    EXPECT_TRUE(limited->fired.empty());
    limited->pulse("collapse");
    EXPECT_EQ(limited->fired.size(), 1u);
}

TEST_F(HapticsTest, WithoutAMotorRulesStillRun) {
    platform.fake->motor = false;
    Haptics* quiet = tree.add_service(std::make_unique<Haptics>());
    quiet->clock = [this] { return now; };
    quiet->pulse("hit");
    // Refused by the cooldown, which shows that the first pulse was accepted although nothing
    // vibrated.
    quiet->pulse("hit");
    EXPECT_EQ(quiet->fired.size(), 1u);
    EXPECT_TRUE(platform.fake->vibrations.empty());
}

TEST_F(HapticsTest, NewPatternDropsTheRestOfTheOld) {
    h->pulse("shock");
    // The first buzz lasts 40 ms and the pause after it 60 ms, so frames of 45 and 70 ms each
    // finish one step.
    tree.process_frame(0.045);  // past the first step, into the pause
    tree.process_frame(0.07);   // the second buzz
    ASSERT_EQ(platform.fake->vibrations.size(), 2u);
    h->pulse("surge");
    // One second of frames covers the whole of "surge", which lasts 560 ms.
    for (int i = 0; i < 60; ++i) tree.process_frame(1.0 / 60);
    // shock 1.0, 1.0, then surge 0.3, 0.5, 0.7: the shock's last buzz never starts.
    std::vector<double> amps;
    for (auto& v : platform.fake->vibrations) amps.push_back(v.second);
    EXPECT_EQ(amps, (std::vector<double>{1.0, 1.0, 0.3, 0.5, 0.7}));
}

TEST_F(HapticsTest, EveryButtonPressTaps) {
    // Added after the service, so the node_added handler connects it.
    auto* b = tree.get_root()->add_child(std::make_unique<engine::Button>());
    b->set_meta("silent", true);  // silent buttons still vibrate
    b->pressed.emit();
    ASSERT_EQ(h->fired.size(), 1u);
    EXPECT_EQ(h->fired.back(), "tap");
}

}  // namespace
}  // namespace game
