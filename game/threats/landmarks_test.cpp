/*
 * Exercises the landmarks in a whole running scene: rewards, the gold unlock, a full bag, the
 * offer by player state, saving and the compass. Each test gets a new run with an emptied bag, so
 * item counts start from zero. Most tests call Landmarks directly; the toast test goes through
 * interact(), because the order of the messages depends on that path.
 */
#include <gtest/gtest.h>

#include "game/frame/run_scene_test_util.h"
#include "game/scavenge/context_actions.h"
#include "game/scavenge/interaction.h"
#include "game/ui/hud.h"
#include "game/threats/landmarks.h"

namespace game {
namespace {

using test::RunScene;

class LandmarksTest : public ::testing::Test {
protected:
    // The sites must exist before a test looks one up, so a missing set stops here. Clearing the
    // bag removes what a new run may have put in it.
    void SetUp() override {
        s.new_run();
        m = s.m;
        lm = m->landmarks;
        ASSERT_NE(lm, nullptr);
        ASSERT_EQ(lm->nodes.size(), 4u);
        m->survival->bag.clear();
    }
    // An unknown id throws from at() instead of adding an empty entry to the map.
    engine::Node3D& find(const char* id) { return *lm->nodes.at(id).get(); }
    RunScene s;
    Main* m = nullptr;
    Landmarks* lm = nullptr;
};

TEST_F(LandmarksTest, AllFourFindsGiveTheirRewardsAndTheFirstFindsEverSupplies) {
    const int64_t supplies = m->meta.supplies;
    EXPECT_EQ(lm->claim(find("moai")), "+1 Golden Egg");
    EXPECT_EQ(lm->claim(find("liberty")), "+1 Signal flare");
    lm->claim(find("tower"));
    lm->claim(find("henge"));
    EXPECT_EQ(m->survival->count("flare"), 1);
    EXPECT_EQ(m->survival->count("canned"), 3);
    EXPECT_EQ(m->survival->count("compass"), 1);
    // Four first finds at 15 Supplies each make 60.
    EXPECT_EQ(m->meta.supplies, supplies + 60);
    EXPECT_TRUE(lm->gold_unlocked());
    EXPECT_EQ(lm->claim(find("moai")), "");  // claimed this run

    m->restart_run();  // a new run offers them again, without Supplies
    m->survival->bag.clear();
    EXPECT_FALSE(find("liberty").get_meta("claimed", false).as_bool());
    lm->claim(find("liberty"));
    EXPECT_EQ(m->survival->count("flare"), 1);
    EXPECT_EQ(m->meta.supplies, supplies + 60);
}

// Searched as the player does, the fourth find shows its reward toast and then the gold unlock,
// which the reward used to replace in the same frame.
TEST_F(LandmarksTest, TheFourthFindTellsOfTheGoldUnlockAfterItsReward) {
    const std::string gold = "All four landmarks! Gold paddle and gold flare unlocked";
    for (const char* id : {"moai", "liberty", "tower"}) interact(*m, "SEARCH", &find(id));
    s.run_for(3.0);
    // Three finds are not enough for the unlock, so its text must not have been shown.
    EXPECT_NE(m->hud->last_toast, gold);
    interact(*m, "SEARCH", &find("henge"));
    s.frame();
    const std::string reward = m->hud->last_toast;
    EXPECT_TRUE(reward.starts_with("+1 ")) << reward;
    std::vector<std::string> shown;
    // Forty steps of 0.1 s watch the label for 4 s. A text is recorded only when it changes, so
    // the comparison below checks both the order and that nothing else came between.
    for (int i = 0; i < 40; ++i) {
        s.frame(0.1);
        if (shown.empty() || shown.back() != m->hud->toast_label->get_text()) shown.push_back(m->hud->toast_label->get_text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{reward, gold}));
    EXPECT_GT(m->hud->toast_label->modulate.a, 0.0f);
}

TEST_F(LandmarksTest, AFullBagLeavesTheFindToSearchAgain) {
    // Adds planks until the bag takes no more, whatever its capacity.
    while (m->survival->add("plank", 5) > 0) {
    }
    EXPECT_EQ(lm->claim(find("liberty")), "Your bag is full");
    EXPECT_FALSE(find("liberty").get_meta("claimed", false).as_bool());
}

TEST_F(LandmarksTest, SearchIsOfferedOnFootAndInTheWaterButNotFromTheRaftOverADeepFind) {
    Player& p = *m->player;
    m->day->set_day(3, 0.3);  // the henge's altar lies well under the water
    p.state = Player::SWIM;
    EXPECT_EQ(lm->action_for(find("henge"), p), "SEARCH");
    p.state = Player::RAFT;
    EXPECT_EQ(lm->action_for(find("henge"), p), "");
    // A claimed find is refused on land too, where depth plays no part.
    lm->claim(find("tower"));
    p.state = Player::LAND;
    EXPECT_EQ(lm->action_for(find("tower"), p), "");
}

TEST_F(LandmarksTest, RestoreClaimsTheSavedFindsAndHidesTheEgg) {
    // The unknown name must be ignored, which is why only two ids come back from the save.
    lm->restore(engine::Array{std::string("moai"), std::string("tower"), std::string("nowhere")});
    EXPECT_TRUE(find("moai").get_meta("claimed", false).as_bool());
    EXPECT_FALSE(find("liberty").get_meta("claimed", false).as_bool());
    const engine::Array saved = lm->save_state().as_array();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].as_string(), "moai");
    auto* egg = dynamic_cast<engine::Node3D*>(lm->roots.at("moai")->find_child("GoldenEgg", true));
    ASSERT_NE(egg, nullptr);
    EXPECT_FALSE(egg->is_visible());
}

TEST_F(LandmarksTest, TheCompassMarksTheNearestThingLeftToFind) {
    // Standing 3 m to the side at the same height makes the expected distance exactly 3.
    m->player->teleport(lm->nodes.at("henge")->get_global_position() + engine::Vector3(3.0f, 0.0f, 0.0f));
    const std::string said = lm->use_compass();
    EXPECT_EQ(said, "The needle swings: something 3 m away (marked)");
    EXPECT_TRUE(m->waypoint_set);
    EXPECT_EQ(m->waypoint_name, "COMPASS");
    // Sets the flags directly, without rewards, and empties the loot, so the compass has no
    // candidate from either source.
    for (const char* id : {"henge", "moai", "liberty", "tower"}) find(id).set_meta("claimed", true);
    m->loot.clear();
    EXPECT_EQ(lm->use_compass(), "The needle wavers: nothing left to find");
}

}  // namespace
}  // namespace game
