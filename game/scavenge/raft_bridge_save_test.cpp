// A run saved at dawn and continued keeps the raft where it floated, with its heading, and rebuilds
// each plank bridge on its spot without charging for it again.
#include <gtest/gtest.h>

#include "game/frame/main_run_world.h"
#include "game/frame/run_save.h"
#include "game/frame/run_scene_test_util.h"
#include "game/scavenge/bridges.h"
#include "game/scavenge/raft.h"
#include "game/scavenge/raft_spots.h"
#include "game/scavenge/scavenge_routines.h"
#include "game/scavenge/tags.h"

namespace game {
namespace {

TEST(ScavengeSave, ContinueKeepsTheRaftAndTheBridges) {
    test::RunScene s;
    register_scavenge_routines();
    Main& m = *s.m;
    s.new_run();
    m.day->set_day(2, 0.99);
    m.day->t = DayCycle::DAY_LENGTH - 0.05;
    m.boon_day = 2;
    spawn_raft(m, {30.0f, 0.0f, 40.0f}, 0.7f);
    BridgeSpot spot;
    spot.valid = true;
    spot.a = {11.0f, 0.0f, 2.0f};
    spot.b = {13.5f, 0.0f, 2.0f};
    spot.n = {1.0f, 0.0f, 0.0f};
    spot.tan = {0.0f, 0.0f, 1.0f};
    spot.h1 = 13.0f;
    spot.h2 = 13.4f;
    spot.gap = 2.6f;
    ASSERT_TRUE(place_bridge(m, spot, true));
    RunSave::delete_run_save();
    s.run_for(12.0, 0.05);  // the dawn surge of day 3: saved as it ends
    ASSERT_TRUE(RunSave::has_run_save());
    const engine::Vector3 floated = m.raft.get()->get_global_position();

    m.enter_menu();
    s.frame();
    EXPECT_TRUE(m.bridges.empty()) << "the menu's reset takes the bridge away";
    m.menu_continue();
    s.frame();
    const auto* raft = dynamic_cast<const Raft*>(m.raft.get());
    ASSERT_NE(raft, nullptr);
    EXPECT_NEAR(raft->get_global_position().x, floated.x, 0.05f);
    EXPECT_NEAR(raft->get_global_position().z, floated.z, 0.05f);
    EXPECT_NEAR(raft->yaw, 0.7f, 1e-3f);
    ASSERT_EQ(m.bridges.size(), 1u);
    const engine::Node3D* marker = m.bridges[0].get();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(bridge_key(bridge_from_record(marker->get_meta("spot").as_dictionary())), bridge_key(spot));
    EXPECT_TRUE(tag_b(marker->get_parent(), "built"));
    run_save_hooks() = {};
}

}  // namespace
}  // namespace game
