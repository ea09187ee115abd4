#include "game/city/ladders.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/collision_shape_3d.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/threats/world_events.h"

namespace game {
namespace {

const GroundRect CAMP{-11.0f, -9.0f, 22.0f, 18.0f};

// The camp roof alone, 13 m up, with its footprint; more roofs and footprints are added per test.
struct Town : ::testing::Test {
    Main m;
    DayCycle day;
    void SetUp() override {
        m.day = &day;
        day.level = 3.0;
        add_roof(CAMP, 13.0f, true);
    }
    void add_roof(const GroundRect& r, float h, bool hero = false) {
        m.near_roofs.push_back({r, h, hero});
        m.rects.push_back({r, h});
    }
};

TEST_F(Town, CampLaddersRungsAndSpacing) {
    _build_ladders(m);
    ASSERT_GE(m.ladders.size(), 2u);
    const LadderRecord& east = m.ladders[0];
    const LadderRecord& south = m.ladders[1];
    EXPECT_EQ(east.wall, engine::Vector3(11.0f, 0.0f, -2.0f));
    EXPECT_EQ(east.n, engine::Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(east.tan, engine::Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(south.wall, engine::Vector3(-5.0f, 0.0f, 9.0f));
    EXPECT_EQ(south.tan, engine::Vector3(-1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(east.top_y, 14.25f);
    EXPECT_EQ(east.inside, engine::Vector3(10.0f, 13.12f, -2.0f));
    EXPECT_EQ(ladder_bottom(east), engine::Vector3(11.88f, 6.0f, -2.0f));
    // A 13 m roof: 51 rungs from -0.85 m up to 14.15 m, two ladders' worth.
    EXPECT_EQ(rung_count(13.0f), 51);
    ASSERT_EQ(m.ladder_rungs.size(), 102u);
    EXPECT_NEAR(m.ladder_rungs.front().origin.y, -0.85f, 1e-5);
    EXPECT_NEAR(m.ladder_rungs[50].origin.y, 14.15f, 1e-4);
    ASSERT_NE(m.find_child("Rungs", false), nullptr);
}

// Whether a solid box under the ladders holds the point.
bool solid_at(Main& m, const engine::Vector3& p) {
    bool hit = false;
    m.ladder_holder.get()->for_each_descendant<engine::CollisionShape3D>([&](engine::CollisionShape3D* c) {
        const engine::ShapeDesc& s = c->get_shape();
        const engine::Vector3 d = glm::abs(p - c->get_global_position());
        if (s.kind == engine::ShapeKind::BOX && d.x <= s.half_extents.x && d.y <= s.half_extents.y && d.z <= s.half_extents.z) hit = true;
    });
    return hit;
}

TEST_F(Town, TheRoofSideRailsAreSolidAndTheWaterSideOpen) {
    // A survivor on the roof stops at the grab rails' posts and a camera at the hoops' crowns; the
    // climber's side, where the body hangs and mounts, has nothing in the way.
    _build_ladders(m);
    ASSERT_GE(m.ladders.size(), 2u);
    const engine::Vector3 up(0.0f, 1.0f, 0.0f);
    for (const LadderRecord& l : m.ladders) {
        const float deck = l.top_y - 1.25f + 0.12f;
        for (float k : {-l.rail, l.rail}) {
            EXPECT_TRUE(solid_at(m, l.wall - l.n * 0.5f + l.tan * k + up * (deck + 1.0f))) << "post at " << k;
            EXPECT_TRUE(solid_at(m, l.wall + l.tan * k + up * (l.top_y + 1.24f))) << "crown at " << k;
            EXPECT_FALSE(solid_at(m, l.wall + l.n * l.out + l.tan * k + up * (deck - 1.0f))) << "water-side rail at " << k;
        }
        EXPECT_FALSE(solid_at(m, l.wall - l.n * 0.5f + up * (deck + 1.0f))) << "between the posts";
        EXPECT_FALSE(solid_at(m, l.inside + up * 1.0f)) << "where the climb ends";
    }
}

TEST_F(Town, BlockedWishMovesAlongTheWallAndNarrowWallsHaveNone) {
    // A neighbour hard against the camp's east wall from z -3 to -0.5 covers the wished spot.
    add_roof({11.0f, -3.0f, 6.0f, 2.5f}, 9.0f);
    const float at = _ladder_clear(m, CAMP, "E", -2.0f);
    ASSERT_FALSE(std::isnan(at));
    EXPECT_TRUE(at <= -3.0f - 0.5f || at >= -0.5f + 0.5f) << at;
    EXPECT_NEAR(std::fmod(at - (-9.0f + 1.0f), 0.25f), 0.0f, 1e-4);  // on the 0.25 m steps from the corner margin
    EXPECT_NEAR(at, -3.5f, 1e-4);  // the nearest clear step to the wish
    // A ladder already standing: the next one keeps 2.5 m from it.
    ASSERT_TRUE(_ladder(m, {CAMP, 13.0f}, "S", -5.0f));
    const float next = _ladder_clear(m, CAMP, "S", -5.0f);
    EXPECT_GE(std::abs(next - -5.0f), 2.5f - 1e-4f);
    // Narrower than 2 m along a side: no position there.
    EXPECT_TRUE(std::isnan(_ladder_clear(m, {40.0f, 0.0f, 1.9f, 8.0f}, "S", 41.0f)));
    EXPECT_FALSE(std::isnan(_ladder_clear(m, {40.0f, 0.0f, 1.9f, 8.0f}, "E", 4.0f)));
}

TEST_F(Town, NearestLadderByDistanceAndWater) {
    _build_ladders(m);
    const engine::Vector3 bottom = ladder_bottom(m.ladders[0]);
    const engine::Vector3 swimmer = bottom + engine::Vector3(1.6f, -0.5f, 0.0f);
    EXPECT_EQ(nearest_ladder(m, swimmer, 1.7f).wall, m.ladders[0].wall);
    EXPECT_TRUE(nearest_ladder(m, swimmer, 1.5f).empty());
    day.level = m.ladders[0].top_y - 0.2;  // its top only 0.2 m above the water
    EXPECT_TRUE(nearest_ladder(m, swimmer, 1.7f).empty());
}

TEST_F(Town, JumpSpotsFromTheRoofEdge) {
    struct Case {
        const char* what;
        engine::Vector3 at;
        bool found;
        float out;
    };
    // A neighbour 2.6 m south of the camp's south wall blocks the 2.4 m landing there (within 0.6 m).
    add_roof({-11.0f, 11.6f, 4.0f, 4.0f}, 10.0f);
    const Case cases[] = {
        {"1.0 m from the east edge", {10.0f, 13.1f, 0.0f}, true, 2.4f},
        {"1.1 m from every edge", {9.9f, 13.1f, 0.0f}, false, 0.0f},
        {"by the south edge, the far landing too near a building", {-9.0f, 13.1f, 8.0f}, true, 1.5f},
        {"below the roof", {10.0f, 12.6f, 0.0f}, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JumpSpot j = jump_spot(m, c.at);
        ASSERT_EQ(j.valid, c.found);
        if (!c.found) continue;
        const float out = std::abs(glm::dot(j.land - j.edge, j.n));
        EXPECT_NEAR(out, c.out, 1e-4);
        EXPECT_NEAR(j.land.y, 3.0f - 0.6f, 1e-5);
        EXPECT_NEAR(j.edge_y, 14.15f, 1e-5);
    }
    // A roof whose parapet top stands only 0.2 m above the water gives none.
    day.level = 13.0 + 1.08 - 0.2;
    EXPECT_FALSE(jump_spot(m, {10.0f, 13.1f, 0.0f}).valid);
}

TEST_F(Town, ShallowsRefuseJumpsUntilTheWaterIsDeep) {
    // A low roof at the car park's edge: its 2.4 m landing lies inside the car park.
    add_roof({-9.0f, 9.5f, 4.0f, 2.5f}, 7.5f);
    m.shallows.push_back({-9.0f, 12.6f, 16.0f, 9.4f});
    const engine::Vector3 at(-7.0f, 7.6f, 11.0f);
    day.level = 6.0;  // day 2: 0.7 m over the deck
    const JumpSpot j2 = jump_spot(m, at);
    EXPECT_FALSE(j2.valid && j2.land.z > 12.6f - 0.5f);
    day.level = 8.0;  // day 3: 2.7 m over the deck
    const JumpSpot j3 = jump_spot(m, at);
    ASSERT_TRUE(j3.valid);
    EXPECT_NEAR(j3.land.z, 12.0f + 2.4f, 1e-4);
}

TEST_F(Town, RoofListFollowsEveryChangeOfTheCollapses) {
    WorldEvents events;
    m.events = &events;
    const GroundRect x{-25.0f, 30.0f, 8.0f, 8.0f}, y{29.0f, 26.0f, 8.0f, 8.0f};
    add_roof(x, 9.0f);
    add_roof(y, 9.0f);
    const auto holds = [&](const GroundRect& r) {
        for (const RoofRow& row : _roof_list(m)) {
            if (row.rect.x == r.x && row.rect.z == r.z) return true;
        }
        return false;
    };
    EXPECT_TRUE(holds(x) && holds(y));
    events.set_collapsed({roof_key(x)});
    EXPECT_FALSE(holds(x));
    // A restore swaps the collapse for another of the same count: X stands again, Y is gone.
    events.set_collapsed({roof_key(y)});
    EXPECT_TRUE(holds(x));
    EXPECT_FALSE(holds(y));
    events.reset();
    EXPECT_TRUE(holds(x) && holds(y));
}

}  // namespace
}  // namespace game
