/*
 * Exercises roof-to-roof bridges on a small scene with two flat roofs. A position and facing go
 * through the spot search, and the resulting spot feeds the key, the path, the builder, the save
 * record and the preview. The builder tests check planks, the survivor's position and the
 * registered marker, while the crossing test copies the built collider into a separate physics
 * world and walks a capsule over it. The last tests open and leave bridge mode, first directly and
 * then through the second button.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/physics/character_body.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/physics/physics_test_scene.h"
#include "game/scavenge/bridges.h"
#include "game/scavenge/fishing.h"
#include "game/scavenge/scavenge_test_scene.h"
#include "game/scavenge/tags.h"

namespace game {
namespace {

using engine::Vector3;
using test::ScavengeScene;
constexpr float PI = std::numbers::pi_v<float>;
// Facing angles are measured from +z towards +x, so a quarter turn looks along +x.
constexpr float EAST = PI / 2.0f;  // facing +x

// Roof A (x 0..10, z 0..10, 10 m high) and roof B across a 2 m gap to the east.
struct Roofs : ScavengeScene {
    using ScavengeScene::at;
    // The defaults give a spot that passes. Tests change h2 (far roof height), bx (x of the far
    // roof's near edge) or h1 (near roof height); the gap between the edges is bx - 10, so 12
    // gives 2 m.
    explicit Roofs(float h2 = 10.5f, float bx = 12.0f, float h1 = 10.0f) {
        m.player = &player;
        set({{{0.0f, 0.0f, 10.0f, 10.0f}, h1}, {{bx, 0.0f, 10.0f, 10.0f}, h2}});
        survival.slots = 40;
    }
    // Runs before the base scene's members are destroyed, so the Main never holds a pointer to a
    // player that is already gone.
    ~Roofs() { m.player = nullptr; }
    void set(const std::vector<RoofRow>& roofs) {
        m.near_roofs.clear();
        for (const RoofRow& r : roofs) m.near_roofs.push_back({r.rect, r.h});
        // Roofs found for an earlier layout must not answer queries about the new one.
        m._roofs_cache.clear();
    }
    // This overload asks for a spot and leaves the survivor where they are. The base's overload,
    // taking one vector, moves the survivor; the braces in a call such as at({8, 10, 5.3}) pick
    // it.
    BridgeSpot at(float x, float z, float facing = EAST, float y = 10.0f) { return bridge_spot(m, {x, y, z}, facing); }
};

TEST(Bridges, SpotAcrossTheGapInFront) {
    Roofs r;
    const BridgeSpot s = r.at(9.0f, 5.0f);
    ASSERT_TRUE(s.valid);
    EXPECT_FALSE(s.exists);
    EXPECT_NEAR(s.a.x, 10.0f, 1e-4f);
    EXPECT_NEAR(s.a.z, 5.0f, 1e-4f);
    EXPECT_NEAR(s.b.x, 12.0f, 1e-4f) << "the far roof's facing edge";
    EXPECT_NEAR(s.n.x, 1.0f, 1e-6f);
    EXPECT_NEAR(s.tan.z, 1.0f, 1e-6f);
    // The gap is the distance at which the stepwise search first met the far roof, so it reads 2.2
    // m although the edges lie 2.0 m apart. The end point b is put on the real edge at 12.
    EXPECT_NEAR(s.gap, 2.2f, 1e-4f) << "the search step that met the roof";
    EXPECT_FLOAT_EQ(s.h1, 10.0f);
    EXPECT_FLOAT_EQ(s.h2, 10.5f);
    // The start (10, 5) counted in half metres gives 20 and 10, and the direction +x gives 1 and
    // 0.
    EXPECT_EQ(bridge_key(s), "20_10_1_0");
    const std::vector<Vector3> path = bridge_path(s);
    ASSERT_EQ(path.size(), 6u);
    // With tan 24° = 0.445 the sum is 0.82 + 2.426 + 0.4 = 3.646 m, which puts the foot at x =
    // 6.354.
    EXPECT_NEAR(10.0f - path[0].x, 0.82f + 1.08f / std::tan(24.0f * PI / 180.0f) + 0.4f, 1e-3f) << "the ramp's foot";
    EXPECT_LT(path[0].y, 10.0f) << "just under the roof surface";
    // Points 2 and 3 are the two ends of the span. Each takes its height from its own roof, here
    // 11.18 and 11.68, so the span carries the whole height difference.
    EXPECT_NEAR(path[2].y, 10.0f + BRIDGE_DECK, 1e-4f);
    EXPECT_NEAR(path[3].y, 10.5f + BRIDGE_DECK, 1e-4f);
}

TEST(Bridges, NoSpotWhereTheRulesSayNo) {
    struct Case {
        const char* what;
        float h2, bx, h1;
        Vector3 p;
        float facing;
    };
    // The rows move away from the passing default layout. For example, x = 7.5 stands 2.5 m from
    // the edge, z = 9.7 leaves 0.3 m to the corner, and bx = 14.2 makes a 4.2 m gap.
    const Case cases[] = {
        {"more than 2.2 m from the edge", 10.5f, 12.0f, 10.0f, {7.5f, 10.0f, 5.0f}, EAST},
        {"facing 63 degrees away", 10.5f, 12.0f, 10.0f, {9.0f, 10.0f, 5.0f}, EAST + 1.1f},
        {"the near roof barely above the water", 10.5f, 12.0f, 3.2f, {9.0f, 3.2f, 5.0f}, EAST},
        {"the far roof barely above the water", 3.2f, 12.0f, 10.0f, {9.0f, 10.0f, 5.0f}, EAST},
        {"2.3 m higher", 12.3f, 12.0f, 10.0f, {9.0f, 10.0f, 5.0f}, EAST},
        {"steeper than 31 degrees", 11.6f, 11.2f, 10.0f, {9.0f, 10.0f, 5.0f}, EAST},
        {"by the roof's corner", 10.5f, 12.0f, 10.0f, {9.0f, 10.0f, 9.7f}, EAST},
        {"no roof within 4 m", 10.5f, 14.2f, 10.0f, {9.0f, 10.0f, 5.0f}, EAST},
    };
    for (const Case& c : cases) {
        Roofs r(c.h2, c.bx, c.h1);
        const BridgeSpot s = bridge_spot(r.m, c.p, c.facing);
        EXPECT_FALSE(s.valid) << c.what;
        EXPECT_EQ(bridge_key(s), "") << c.what;
    }
    // Rising 0.8 m over exactly 1.2 m would be 33.7 degrees, so this holds only while the slope is
    // taken over a longer run, at least 0.8 / tan 31° = 1.33 m.
    Roofs r(10.8f, 11.2f);
    EXPECT_TRUE(r.at(9.0f, 5.0f).valid) << "0.8 m up over a 1.2 m gap stays under 31 degrees";
}

TEST(Bridges, BuildsForItsPlanksAndBlocksASecondStartNearby) {
    Roofs r;
    r.survival.add("plank", 1, true);
    const BridgeSpot s = r.at(9.0f, 5.0f);
    // A refused build must leave everything as it was: the single plank stays and no bridge is
    // listed.
    EXPECT_FALSE(place_bridge(r.m, s)) << "one plank is not enough";
    EXPECT_EQ(r.survival.count("plank"), 1);
    EXPECT_TRUE(r.m.bridges.empty());
    r.survival.add("plank", 1, true);
    r.at({5.0f, 10.0f, 5.0f});  // on the roof, far from the ramp
    ASSERT_TRUE(place_bridge(r.m, s));
    EXPECT_EQ(r.survival.count("plank"), 0) << "exactly two planks: both taken";
    ASSERT_EQ(r.m.bridges.size(), 1u);
    engine::Node3D* marker = r.m.bridges[0].get();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(tag_s(marker, "kind"), "bridge");
    EXPECT_TRUE(tag_b(marker->get_parent(), "built"));
    // The marker sits 0.12 m above the near roof's top at 10, while the "built" tag is on its
    // parent.
    EXPECT_NEAR(marker->get_global_position().y, 10.12f, 1e-4f);
    // Being in the structures list matters beyond bridges: build mode measures its clearance for
    // campfires, traps and the rest against that list.
    EXPECT_EQ(r.m.structures.back().get(), marker);
    // The first bridge starts at z = 5. One metre along the edge is within its 1.6 m reach, two
    // metres along is outside it.
    EXPECT_TRUE(r.at(9.0f, 6.0f).exists) << "within 1.6 m of a bridge's start";
    EXPECT_TRUE(r.at(9.0f, 7.0f).valid) << "farther along the edge a second one may start";
    // Back from the far roof towards the first: its start lies on the other roof.
    const BridgeSpot back = r.at(13.0f, 5.0f, -EAST, 10.5f);
    EXPECT_TRUE(back.valid);
    EXPECT_FALSE(back.exists);
}

// The ramp covers the roof from x = 6.354 to the edge at 10, so a survivor at x = 8 would end up
// inside the new collider. They are put 0.55 m behind the foot, at x = 10 - 4.196 = 5.804.
TEST(Bridges, SurvivorUnderTheNearRampIsMovedBehindItsFoot) {
    Roofs r;
    r.survival.add("plank", 2, true);
    const BridgeSpot s = r.at(9.0f, 5.0f);
    r.at({8.0f, 10.0f, 5.3f});
    ASSERT_TRUE(place_bridge(r.m, s));
    const float foot = 0.82f + 1.08f / std::tan(24.0f * PI / 180.0f) + 0.4f;
    EXPECT_NEAR(r.player.get_global_position().x, 10.0f - (foot + 0.55f), 1e-3f);
    EXPECT_NEAR(r.player.get_global_position().z, 5.3f, 1e-3f) << "kept its place across the bridge";
    EXPECT_NEAR(r.player.get_global_position().y, 10.12f, 1e-3f);
    // Rebuilt from the save: free, and nobody is moved.
    Roofs again;
    again.at({8.0f, 10.0f, 5.3f});
    const BridgeSpot saved = bridge_from_record(bridge_record(s));
    ASSERT_TRUE(saved.valid);
    // This scene never received a plank, so success shows that the free build skips the cost.
    ASSERT_TRUE(place_bridge(again.m, saved, true));
    EXPECT_NEAR(again.player.get_global_position().x, 8.0f, 1e-4f);
    EXPECT_EQ(again.survival.count("plank"), 0);
}

// The built walkway's collider, copied into a world of its own with the two roofs: a walker goes
// up the ramp, over the landing and the span and down onto the far roof, walking and running,
// straight along the middle or a little askew from one side into the far rail.
TEST(Bridges, AWalkerCrossesTheBuiltWalkwayFromRoofToRoof) {
    // across is the sideways start in metres from the middle line, askew the heading in radians
    // off +x. Their signs are opposite, so the walker drifts over the middle: 11 m at 0.06 rad
    // moves about 0.66 m sideways, from 0.2 to the rail on the other side.
    struct Walk {
        float across, askew, speed;
    };
    const Walk walks[] = {{0.0f, 0.0f, 1.65f}, {0.0f, 0.0f, 4.5f}, {0.2f, -0.06f, 1.65f}, {-0.2f, 0.06f, 4.5f}};
    for (const Walk& k : walks) {
        Roofs r;
        r.survival.add("plank", 2, true);
        r.at({5.0f, 10.0f, 5.0f});
        ASSERT_TRUE(place_bridge(r.m, r.at(9.0f, 5.0f)));
        // A world of its own holds nothing but the two roof boxes, the walkway and the walker, so
        // no other body of the scene can help or stop the crossing.
        engine::PhysicsWorld w;
        engine::physics_test::add_box(w, {5, 9.5f, 5}, {5, 0.5f, 5});    // roof A, top at 10
        engine::physics_test::add_box(w, {17, 10.0f, 5}, {5, 0.5f, 5});  // roof B, top at 10.5
        const engine::BodyId walkway = w.create_body({});
        int shapes = 0;
        r.m.for_each_descendant<engine::CollisionShape3D>([&](engine::CollisionShape3D* c) {
            // The shape is added without its node's transform, so the crossing works only while
            // its points are already in world coordinates.
            w.add_shape(walkway, c->get_shape());
            ++shapes;
        });
        ASSERT_EQ(shapes, 1) << "one collider for the whole walkway";
        engine::CharacterBody c(w, engine::physics_test::add_capsule(w, {5.5f, 10.01f, 5.0f + k.across}));
        const Vector3 wish = Vector3(std::cos(k.askew), 0.0f, std::sin(k.askew)) * k.speed;
        float highest = 0.0f;
        // Ten seconds' worth of steps at 60 a second. The 11 m take 6.7 s at 1.65 m/s on the flat,
        // which leaves time for the slopes; a walker who gets stuck runs out of steps and fails
        // the first check below.
        for (int i = 0; i < 60 * 10 && c.get_position().x < 16.5f; ++i) {
            engine::physics_test::walk(c, wish, 1);
            highest = std::max(highest, c.get_position().y);
        }
        const Vector3 p = c.get_position();
        EXPECT_GT(p.x, 16.5f) << "stopped at " << p.x << ", " << p.y << " walking at " << k.speed << " across " << k.across;
        // The finish line lies beyond the far ramp, so the height must be that of the bare roof
        // again.
        EXPECT_NEAR(p.y, 10.5f, 0.01f) << "on the far roof " << k.speed << " " << k.across;
        EXPECT_GT(highest, 10.5f + BRIDGE_DECK - 0.01f) << "went over the far landing, not round it";
    }
}

TEST(Bridges, DamagedRecordsRebuildNothing) {
    Roofs r;
    const BridgeSpot s = r.at(9.0f, 5.0f);
    engine::Dictionary d = bridge_record(s);
    EXPECT_EQ(bridge_key(bridge_from_record(d)), bridge_key(s));
    engine::Dictionary tilted = d;
    // This normal still has length 1 (0.36 + 0.64), so a check of its length alone would let it
    // through; it is refused for not lying along an axis.
    tilted.set("n", Vector3(0.6f, 0.0f, 0.8f));
    engine::Dictionary missing = d;
    missing.erase("h2");
    engine::Dictionary far = d;
    // An end at x = 40 is 30 m from the start, far past the longest gap.
    far.set("b", Vector3(40.0f, 0.0f, 5.0f));
    for (const engine::Dictionary& bad : {tilted, missing, far, engine::Dictionary{}}) {
        EXPECT_FALSE(bridge_from_record(bad).valid);
        // Building free rules out the planks as the cause, so the refusal comes from the spot
        // itself.
        EXPECT_FALSE(place_bridge(r.m, bridge_from_record(bad), true));
    }
}

TEST(Bridges, ModeShowsAPreviewGreenOrRed) {
    Roofs r;
    // One plank is below the cost of two, yet the mode still opens and shows its preview.
    r.survival.add("plank", 1, true);
    const BridgeSpot s = r.at(9.0f, 5.0f);
    enter_bridge_mode(r.m, s);
    EXPECT_TRUE(r.m.bridge_mode);
    EXPECT_EQ(r.m.bridge_mode_key, bridge_key(s));
    engine::Node3D* preview = r.m.bridge_preview.get();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->get_name(), "BridgePreview");
    // Six path points make five segments, and two planks for each give ten children; rails, beams
    // or a collider would raise the count.
    EXPECT_EQ(preview->get_child_count(), 10) << "two planks for each of the five segments, nothing else";
    exit_bridge_mode(r.m);
    EXPECT_FALSE(r.m.bridge_mode);
    EXPECT_EQ(r.m.bridge_preview.get(), nullptr);
    EXPECT_EQ(r.m.find_child("BridgePreview", false), nullptr);
}

// The second button by a roof edge facing a gap: BRIDGE opens bridge mode with its preview, and in
// bridge mode the same button reads CANCEL and leaves it; away from a gap it offers no bridge.
TEST(Bridges, TheSecondButtonOpensAndCancelsBridgeMode) {
    Roofs r;
    r.survival.add("plank", 2, true);
    r.at({9.0f, 10.0f, 5.0f});
    r.player.state = Player::LAND;
    // The spot is set by hand, because the button reads the one stored on the player and does not
    // search here.
    r.player._bridge = r.at(9.0f, 5.0f);
    ASSERT_TRUE(r.player._bridge.valid);
    EXPECT_EQ(alt_action_for(r.m, r.player), "BRIDGE");
    alt_interact(r.m, "BRIDGE", r.player);
    EXPECT_TRUE(r.m.bridge_mode);
    EXPECT_NE(r.m.bridge_preview.get(), nullptr);
    EXPECT_EQ(alt_action_for(r.m, r.player), "CANCEL");
    alt_interact(r.m, "CANCEL", r.player);
    EXPECT_FALSE(r.m.bridge_mode);
    EXPECT_EQ(r.m.bridge_preview.get(), nullptr);
    EXPECT_TRUE(r.m.bridges.empty()) << "cancelling builds nothing";
    EXPECT_EQ(r.survival.count("plank"), 2) << "nor takes a plank";
    // In the middle of the roof there is no gap to bridge.
    r.at({5.0f, 10.0f, 5.0f});
    // Five metres from every edge is beyond the 2.2 m reach, so this spot is not valid.
    r.player._bridge = r.at(5.0f, 5.0f);
    EXPECT_NE(alt_action_for(r.m, r.player), "BRIDGE");
    // Swimming, a spot the survivor left behind offers no bridge either.
    r.player._bridge = r.at(9.0f, 5.0f);
    r.player.state = Player::SWIM;
    EXPECT_NE(alt_action_for(r.m, r.player), "BRIDGE");
}

}  // namespace
}  // namespace game
