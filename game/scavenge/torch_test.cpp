/*
 * Lights and burns torches on the scavenging test scene, starting with two in the bag, and checks
 * the time left, the torch node and the bag count after each change. Time passes through direct
 * calls to _update_torch, so a test decides exactly how much has burned.
 */
#include <gtest/gtest.h>

#include "game/scavenge/scavenge_test_scene.h"
#include "game/scavenge/torch.h"

namespace game {
namespace {

using test::ScavengeScene;

struct TorchScene : ScavengeScene {
    TorchScene() {
        m.player = &player;
        survival.add("torch", 2);
    }
    // The pointer is cleared before the base scene's members are destroyed, so m never points at a
    // player that is already gone.
    ~TorchScene() { m.player = nullptr; }
    // Rounds to whole ticks of 0.1 s, so 89.5 gives 895 calls, and a product just under a whole
    // number loses none.
    void burn(double seconds) {
        for (int i = 0; i < int(seconds * 10.0 + 0.5); ++i) _update_torch(m, 0.1);
    }
};

TEST(Torch, BurnsDownInItsTimeAndOnlyOneAtATime) {
    TorchScene s;
    light_torch(s.m);
    EXPECT_DOUBLE_EQ(s.m.torch_left, 90.0);
    EXPECT_EQ(s.survival.count("torch"), 1);
    ASSERT_NE(torch_holder(s.m), nullptr);
    EXPECT_NE(torch_holder(s.m)->find_child("TorchLight", false), nullptr);
    light_torch(s.m);
    EXPECT_EQ(s.survival.count("torch"), 1) << "a second torch stays in the bag";
    // About 0.5 s remains after this, and the next 0.6 s overshoots zero by a tick, so rounding in
    // the summed tenths cannot decide either check.
    s.burn(89.5);
    EXPECT_GT(s.m.torch_left, 0.0);
    EXPECT_NE(s.m.torch_node.get(), nullptr);
    s.burn(0.6);
    EXPECT_EQ(s.m.torch_left, 0.0);
    EXPECT_EQ(s.m.torch_node.get(), nullptr) << "burned down, the torch is gone";
}

TEST(Torch, WaterPutsItOutAndKeepsItFromBeingLit) {
    TorchScene s;
    s.player._set_state(Player::SWIM);
    light_torch(s.m);
    ASSERT_GT(s.m.torch_left, 0.0) << "swimming with the head above water allows it";
    s.player.head_under = true;
    s.burn(0.1);
    EXPECT_EQ(s.m.torch_left, 0.0);
    EXPECT_EQ(s.m.torch_node.get(), nullptr);
    light_torch(s.m);
    EXPECT_EQ(s.m.torch_left, 0.0);
    EXPECT_EQ(s.survival.count("torch"), 1) << "nothing is used up under water";
    s.player.head_under = false;
    light_torch(s.m);
    s.survival.dead = true;
    s.burn(0.1);
    EXPECT_EQ(s.m.torch_left, 0.0) << "death puts it out";
    // Both torches are spent by now, so this call finds none in the bag and _free_torch runs with
    // nothing burning.
    light_torch(s.m);
    EXPECT_EQ(s.survival.count("torch"), 0);
    _free_torch(s.m);
    EXPECT_EQ(s.m.torch_node.get(), nullptr);
}

}  // namespace
}  // namespace game
