// The waypoint's height from the roofs under it and its beacon.
#include "game/ui/waypoint.h"

#include <gtest/gtest.h>

#include "game/city/town_data.h"
#include "game/frame/main_node.h"
#include "game/ui/hud_test_scene.h"

namespace game {
namespace {

TEST(Waypoint, HeightIsTheHighestRoofUnderThePointOrTheWater) {
    const NearRoof roofs[] = {NearRoof{{0, 0, 10, 10}, 12.0f}, NearRoof{{5, 5, 15, 15}, 15.5f},
                              NearRoof{{30, 30, 10, 10}, 9.0f}};
    EXPECT_DOUBLE_EQ(waypoint::height_at(2, 2, 6.0, roofs), 12.0);
    EXPECT_DOUBLE_EQ(waypoint::height_at(7, 7, 6.0, roofs), 15.5);   // overlapping: the higher one
    EXPECT_DOUBLE_EQ(waypoint::height_at(25, 25, 6.0, roofs), 6.0);  // open water
    EXPECT_DOUBLE_EQ(waypoint::height_at(35, 35, 11.0, roofs), 11.0);  // a roof under water
}

TEST(Waypoint, SetStandsTheBeaconAtTheRoofAndArrivalTakesItDown) {
    test::HudScene s;
    Main& m = *s.main;
    m.hud = s.hud;
    m.near_roofs = {NearRoof{{0, 0, 10, 10}, 14.0f}};
    s.day->level = 8.0;
    m.set_waypoint(engine::Vector3(5, 0, 5), "COMPASS");
    ASSERT_TRUE(m.waypoint_set);
    EXPECT_FLOAT_EQ(m.waypoint.y, 14.0f);
    ASSERT_NE(m.waypoint_beacon, nullptr);
    EXPECT_EQ(m.waypoint_beacon->get_name(), "WaypointBeacon");
    EXPECT_TRUE(m.waypoint_beacon->is_visible());
    EXPECT_EQ(m.waypoint_beacon->get_position(), m.waypoint);
    // Over open water the height is the surface of that moment; it is not raised later.
    m.set_waypoint(engine::Vector3(40, 0, 40), "WAYPOINT");
    EXPECT_FLOAT_EQ(m.waypoint.y, static_cast<float>(s.day->surface()));
    s.day->level = 12.0;
    EXPECT_LT(m.waypoint.y, 12.0f);
    m.set_waypoint(std::nullopt, "");
    EXPECT_FALSE(m.waypoint_set);
    EXPECT_FALSE(m.waypoint_beacon->is_visible());
    m.hud = nullptr;
}

}  // namespace
}  // namespace game
