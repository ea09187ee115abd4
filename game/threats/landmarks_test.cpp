#include <gtest/gtest.h>

#include "game/frame/run_scene_test_util.h"
#include "game/scavenge/interaction.h"
#include "game/threats/landmarks.h"

namespace game {
namespace {

using test::RunScene;

class LandmarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.new_run();
        m = s.m;
        lm = m->landmarks;
        ASSERT_NE(lm, nullptr);
        ASSERT_EQ(lm->nodes.size(), 4u);
        m->survival->bag.clear();
    }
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
    EXPECT_EQ(m->meta.supplies, supplies + 60);
    EXPECT_TRUE(lm->gold_unlocked());
    EXPECT_EQ(m->hud->last_toast, "All four landmarks! Gold paddle and gold flare unlocked");
    EXPECT_EQ(lm->claim(find("moai")), "");  // claimed this run

    m->restart_run();  // a new run offers them again, without Supplies
    m->survival->bag.clear();
    EXPECT_FALSE(find("liberty").get_meta("claimed", false).as_bool());
    lm->claim(find("liberty"));
    EXPECT_EQ(m->survival->count("flare"), 1);
    EXPECT_EQ(m->meta.supplies, supplies + 60);
}

TEST_F(LandmarksTest, AFullBagLeavesTheFindToSearchAgain) {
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
    lm->claim(find("tower"));
    p.state = Player::LAND;
    EXPECT_EQ(lm->action_for(find("tower"), p), "");
}

TEST_F(LandmarksTest, RestoreClaimsTheSavedFindsAndHidesTheEgg) {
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
    m->player->teleport(lm->nodes.at("henge")->get_global_position() + engine::Vector3(3.0f, 0.0f, 0.0f));
    const std::string said = lm->use_compass();
    EXPECT_EQ(said, "The needle swings: something 3 m away (marked)");
    EXPECT_TRUE(m->waypoint_set);
    EXPECT_EQ(m->waypoint_name, "COMPASS");
    for (const char* id : {"henge", "moai", "liberty", "tower"}) find(id).set_meta("claimed", true);
    m->loot.clear();
    EXPECT_EQ(lm->use_compass(), "The needle wavers: nothing left to find");
}

}  // namespace
}  // namespace game
