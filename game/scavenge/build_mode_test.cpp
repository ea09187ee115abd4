/*
 * Runs BuildMode with a survivor in a physics world and checks what it says, shows and spends.
 * Site puts the survivor at x = 0, z = 0 facing +z and wires it, an emptied bag and the day into a
 * Main that owns the BuildMode. The tests fill the bag, call begin and read reason, warn or label;
 * some then turn, confirm or cancel. Materials must be in the bag before begin, and a test that
 * turns the ghost or changes the day calls update before it reads the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/bridges.h"
#include "game/scavenge/build_mode.h"
#include "game/scavenge/tags.h"
#include "game/survivor/player_test_world.h"

namespace game {
namespace {

using engine::Vector3;
constexpr float PI = std::numbers::pi_v<float>;

// A survivor on a roof (its top at `top`, 60 m square unless a test lays its own floor) with a
// main node outside the tree that reaches the survivor's physics space.
struct Site : test::PlayerWorldFixture {
    Main m;
    Survival survival;
    DayCycle day;
    BuildMode* build = nullptr;

    // The survivor starts 5 cm above the roof and, after two steps, is set exactly on it. With
    // lay_floor false there is nothing underfoot until the test adds its own boxes.
    explicit Site(float top = 10.0f, bool lay_floor = true) : PlayerWorldFixture({0.0f, top + 0.05f, 0.0f}, false) {
        if (lay_floor) floor(top);
        m.player = player;
        m.survival = &survival;
        m.day = &day;
        // Water at 3 m lies 7 m under the default roof, which therefore counts as dry; the wet
        // case raises it to 9.9.
        day.level = 3.0;
        survival.bag.clear();
        survival.slots = 40;
        build = m.add_child(std::make_unique<BuildMode>());
        build->main = &m;
        player->facing = 0.0f;  // facing +z
        steps(2);
        teleport_to({0.0f, top, 0.0f});
    }
    // A test may end while still placing, so the ghost is cleared while m and the survivor both
    // exist. The survivor comes from the fixture base and is only borrowed by m, hence the reset
    // pointer.
    ~Site() {
        build->cancel(true);
        m.player = nullptr;
    }
    void stock() {
        for (const char* id : {"plank", "rope", "cloth", "plastic", "scrap", "fuel", "canned"}) survival.add(id, 8, true);
    }
    // Stocks first, because begin refuses without materials, and copies the reason out before
    // cancel ends the placing.
    std::string reason_for(const std::string& id) {
        stock();
        build->begin(id);
        EXPECT_TRUE(build->active) << id;
        build->update();
        const std::string r = build->reason;
        build->cancel(true);
        return r;
    }
    // A bare node with no collider, listed in m.structures: a refusal near it comes from the
    // distance to built things, not from a physics hit. m owns the node.
    engine::Node3D* marker_at(const Vector3& p) {
        engine::Node3D* n = m.add_child(std::make_unique<engine::Node3D>("Built"));
        n->set_position(p);
        m.structures.emplace_back(n);
        return n;
    }
};

TEST(BuildMode, RefusedSpotsSayWhy) {
    struct Case {
        const char* what;
        std::string id;
        std::function<void(Site&)> set;
        const char* reason;
    };
    // The obstacles sit around z = 2.8 for structures and 2.3 for traps. The last roof but one
    // kind shows the margins: the box centred at z = -5 and 16 long ends at z = 3, only 0.2 m past
    // the campfire's spot. The same 0.8 m gap to a built thing passes for a trap and fails for a
    // structure.
    const std::vector<Case> cases = {
        {"open roof", "campfire", [](Site& s) { s.floor(10.0f); }, ""},
        {"the roof ends under the survivor", "campfire", [](Site& s) { s.box({0, 9.5f, 0}, {2, 1, 2}); }, "Nothing to build on there"},
        {"a step up ahead", "campfire", [](Site& s) { s.floor(10.0f), s.box({0, 10.3f, 2.8f}, {3, 0.6f, 3}); },
         "Build it on the roof you're standing on"},
        {"a roof just over the water", "campfire", [](Site& s) { s.floor(10.0f), s.day.level = 9.9; }, "Too wet: find a dry spot"},
        {"a wall between", "campfire", [](Site& s) { s.floor(10.0f), s.box({0, 11.0f, 1.4f}, {3, 2, 0.2f}); }, "Something is in the way"},
        {"the roof ends past the spot", "campfire", [](Site& s) { s.box({0, 9.5f, -5.0f}, {20, 1, 16.0f}); }, "Too close to the edge"},
        {"a post at the spot", "campfire", [](Site& s) { s.floor(10.0f), s.box({0.4f, 10.6f, 2.8f}, {0.1f, 0.8f, 0.1f}); },
         "Not enough room here"},
        {"a fire built 1.2 m away", "campfire", [](Site& s) { s.floor(10.0f), s.marker_at({1.2f, 10.0f, 2.8f}); },
         "Too close to something you built"},
        {"a trap 0.8 m from something built", "trap_nails", [](Site& s) { s.floor(10.0f), s.marker_at({0.8f, 10.0f, 2.3f}); }, ""},
        {"a structure 0.8 m from something built", "boiler", [](Site& s) { s.floor(10.0f), s.marker_at({0.8f, 10.0f, 2.8f}); },
         "Too close to something you built"},
        {"a tripwire on a narrow ledge", "trap_tripwire", [](Site& s) { s.box({0, 9.5f, 0}, {1.6f, 1, 20}); },
         "The wire needs floor at both ends"},
    };
    for (const Case& c : cases) {
        // Each case gets a new Site without the default floor, so its own boxes are all there is
        // to stand on and nothing leaks into the next case.
        Site s(10.0f, false);
        c.set(s);
        EXPECT_EQ(s.reason_for(c.id), c.reason) << c.what;
    }
}

// The roof at 5 m is between today's water at 3 m and tomorrow's at 6 m: dry now, flooded at dawn.
// The warning is read straight after begin, so begin has to test the spot itself.
TEST(BuildMode, FloodsAtDawnWarnsOnlyBeforeTheLastDay) {
    Site s(5.0f);
    s.stock();
    s.build->begin("campfire");
    EXPECT_EQ(s.build->reason, "");
    EXPECT_EQ(s.build->warn, "Floods at dawn") << "tomorrow's level is 6 m";
    ASSERT_TRUE(s.build->label().has_value());
    EXPECT_TRUE(s.build->label()->second) << "a warning does not block";
    // On the last day no further dawn matters, and update has to clear the warning left by the
    // earlier test.
    s.day.day = DayCycle::DAYS;
    s.build->update();
    EXPECT_EQ(s.build->warn, "") << "no warning on the last day";
}

TEST(BuildMode, PlacingUsesNothingUntilConfirmedAndLeavesNoGhost) {
    Site s;
    s.stock();
    const int planks = s.survival.count("plank");
    const size_t listed = s.m.interactables.size(), built = s.m.structures.size();
    s.build->begin("lean_to");
    ASSERT_TRUE(s.build->active);
    EXPECT_EQ(s.survival.count("plank"), planks) << "starting build mode uses nothing";
    EXPECT_EQ(s.m.interactables.size(), listed) << "the ghost is never registered";
    EXPECT_EQ(s.m.structures.size(), built);
    engine::Node3D* ghost = s.build->ghost.get();
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->get_name(), "BuildGhost");
    EXPECT_FALSE(tag_b(ghost, "built"));
    // Two taps turn it by a right angle, eight bring it back.
    const float yaw0 = s.build->yaw;
    s.build->rotate_step();
    s.build->rotate_step();
    s.build->update();
    // Two steps of 45 degrees make pi / 2. The remainder folds the difference into [-pi, pi], so a
    // yaw that wrapped round still compares equal.
    EXPECT_NEAR(std::remainder(s.build->yaw - yaw0, 2.0f * PI), PI / 2.0f, 1e-4f);
    for (int i = 0; i < 6; ++i) s.build->rotate_step();
    s.build->update();
    EXPECT_NEAR(std::remainder(s.build->yaw - yaw0, 2.0f * PI), 0.0f, 1e-4f);
    s.build->confirm();
    EXPECT_FALSE(s.build->active);
    // Compares with less-than, so the recipe's price can change without breaking the test.
    EXPECT_LT(s.survival.count("plank"), planks) << "placing pays";
    EXPECT_EQ(s.m.find_child("BuildGhost", false), nullptr);
    EXPECT_EQ(s.m.structures.size(), built + 1) << "only the real lean-to is listed";
}

TEST(BuildMode, MaterialsGoneBeforeConfirmEndPlacing) {
    Site s;
    s.stock();
    s.build->begin("campfire");
    ASSERT_TRUE(s.build->active);
    // Empties the bag between begin and confirm, so confirm has to check the materials again and
    // not rely on the check made at the start.
    s.survival.bag.clear();
    s.build->confirm();
    EXPECT_FALSE(s.build->active) << "confirm with the materials gone leaves build mode";
    EXPECT_EQ(s.m.find_child("BuildGhost", false), nullptr);
    s.build->begin("campfire");
    EXPECT_FALSE(s.build->active) << "begin without materials does not start";
}

TEST(BuildMode, StartingEndsABridgePreview) {
    Site s;
    s.stock();
    s.m.bridge_mode = true;
    // The preview is faked by setting its two fields; begin has to reset both, not just the flag.
    s.m.bridge_mode_key = "1_2_1_0";
    s.build->begin("campfire");
    EXPECT_FALSE(s.m.bridge_mode);
    EXPECT_EQ(s.m.bridge_mode_key, "");
}

TEST(BuildMode, RaftSpotsOnTheWater) {
    {
        // The survivor stands in the middle of a wide roof, far from any edge. The spot is
        // refused, yet the ghost still has to be put on the water so that the player sees it with
        // the reason.
        Site s;
        s.stock();
        s.build->begin("raft");
        ASSERT_TRUE(s.build->active);
        EXPECT_EQ(s.build->reason, "Go to a roof edge over open water");
        EXPECT_NEAR(s.build->spot.z, 2.5f, 1e-3f) << "a red ghost on the water 2.5 m ahead";
        EXPECT_NEAR(s.build->spot.y, float(s.day.surface()), 1e-3f);
        ASSERT_TRUE(s.build->label().has_value());
        EXPECT_FALSE(s.build->label()->second);
    }
    struct Case {
        const char* what;
        std::function<void(Site&)> set;
        const char* reason;
    };
    // The building exists only as an entry in m.rects, with no collider, while the crate is only a
    // collider, so the two refusals come from separate checks. The crate spans y 2.9 to 3.5 and so
    // pokes through the surface.
    const std::vector<Case> cases = {
        {"open water", [](Site&) {}, ""},
        {"by a building", [](Site& s) { s.m.rects = {{{-2.0f, 2.5f, 4.0f, 4.0f}, 12.0f}}; }, "Needs open water"},
        {"a floating crate", [](Site& s) { s.box({0.0f, 3.2f, 2.0f}, {0.6f, 0.6f, 0.6f}); }, "Not enough room on the water here"},
    };
    for (const Case& c : cases) {
        // The floor is sunk to -20 m, out of the way, and the survivor swims at y = 2.5, half a
        // metre under the level of 3.
        Site s(-20.0f);
        s.player->_set_state(Player::SWIM);
        s.teleport_to({0.0f, 2.5f, 0.0f});
        c.set(s);
        s.stock();
        s.build->begin("raft");
        EXPECT_EQ(s.build->reason, c.reason) << c.what;
    }
}

}  // namespace
}  // namespace game
