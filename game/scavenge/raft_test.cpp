#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "game/city/district.h"
#include "game/scavenge/raft.h"
#include "game/scavenge/raft_spots.h"
#include "game/scavenge/scavenge_test_scene.h"
#include "game/threats/threats.h"

namespace game {
namespace {

using engine::Vector3;
using test::ScavengeScene;
constexpr float PI = std::numbers::pi_v<float>;
constexpr double DT = 1.0 / 60.0;

// A raft on open water 3 m deep, outside any physics space (so it moves freely).
struct Water : ScavengeScene {
    Raft* raft = nullptr;
    Water() {
        m.player = &player;
        raft = spawn_raft(m, {0.0f, 0.0f, 0.0f}, 0.0f);
    }
    ~Water() { m.player = nullptr; }
    void run(double seconds, const Vector3& drive = Vector3(0.0f)) {
        for (int i = 0; i < int(std::lround(seconds / DT)); ++i) {
            raft->drive = drive;
            raft->step(DT);
        }
    }
    float speed() const { return glm::length(Vector3(raft->velocity.x, 0.0f, raft->velocity.z)); }
    Vector3 pos() const { return raft->get_global_position(); }
};

// Fills a stretch of the stack with NaN, as whatever ran before a raft is built may have left it.
[[gnu::noinline]] void leave_nan_on_the_stack() {
    volatile float junk[16384];
    for (int i = 0; i < 16384; ++i) junk[i] = std::numeric_limits<float>::quiet_NaN();
    (void)junk[0];
}

TEST(Raft, ItsModelIsBuiltFromSetValuesOnly) {
    // The rope coil on the deck is squashed to 0.6 of its height and otherwise unturned; a basis
    // left unset took whatever the stack held (a NaN there stopped the game).
    ScavengeScene s;
    Raft* raft = spawn_raft(s.m, {0.0f, 0.0f, 0.0f}, 0.0f);
    ASSERT_NE(raft, nullptr);
    ASSERT_NE(raft->visual, nullptr);
    leave_nan_on_the_stack();
    raft->_ready();  // the test's main node is not in a tree: the model is built here
    ASSERT_GT(raft->visual->get_child_count(), 0);
    auto* coil = dynamic_cast<engine::Node3D*>(raft->visual->get_child(raft->visual->get_child_count() - 1));
    ASSERT_NE(coil, nullptr);
    const engine::Basis b = coil->get_transform().basis;
    const engine::Basis want(1.0f, 0.0f, 0.0f, 0.0f, 0.6f, 0.0f, 0.0f, 0.0f, 1.0f);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(b[c][r], want[c][r], 1e-6f) << "column " << c << " row " << r;
}

TEST(Raft, PaddlingTurnsFirstAndDragStopsIt) {
    Water w;
    // The stick straight back: the raft turns round before it picks up speed.
    w.run(0.5, {0.0f, 0.0f, -1.0f});
    EXPECT_NEAR(w.speed(), 0.0f, 1e-4f) << "facing away gives no forward drive";
    EXPECT_GT(std::abs(w.raft->yaw), 0.6f);
    w.run(6.0, {0.0f, 0.0f, -1.0f});
    EXPECT_NEAR(std::abs(w.raft->yaw), PI, 0.05f);
    EXPECT_NEAR(w.speed(), Raft::SPEED, 0.05f) << "full stick reaches the top speed";
    EXPECT_LT(w.pos().z, -3.0f);
    // Released at full speed it stops in about 1.9 / 0.55 s and stays stopped.
    w.run(3.3);
    EXPECT_GT(w.speed(), 0.01f);
    w.run(0.3);
    EXPECT_NEAR(w.speed(), 0.0f, 1e-4f);
    const Vector3 rest = w.pos();
    w.run(2.0);
    EXPECT_NEAR(std::hypot(w.pos().x - rest.x, w.pos().z - rest.z), 0.0f, 1e-3f);
}

TEST(Raft, RidesTheWaterAndDriftsOnlyInAStormWind) {
    Water w;
    Threats th;
    w.m.threats = &th;
    w.day.level = 4.0;
    w.run(3.0);
    EXPECT_NEAR(w.pos().x, 0.0f, 1e-4f) << "calm: an empty raft stays put";
    EXPECT_NEAR(w.pos().z, 0.0f, 1e-4f);
    EXPECT_NEAR(w.pos().y, w.day.surface_at(w.pos()), 0.02f) << "the body rides the waves, bobbing a little";
    th.storm_t = 30.0;
    th.wind = {0.75f, 0.0f, 0.0f};
    w.run(4.0);
    EXPECT_NEAR(w.pos().x, 0.5f * 0.75f * 4.0f, 0.05f) << "half the storm wind, downwind";
    EXPECT_NEAR(w.speed(), 0.0f, 1e-4f) << "drift never builds up into paddled speed";
    w.m.threats = nullptr;
}

TEST(Raft, RemovingItWhileAboardLeavesTheSurvivorSwimming) {
    Water w;
    w.player._set_state(Player::RAFT);
    w.raft->occupied = true;
    remove_raft(w.m);
    EXPECT_EQ(w.player.state, Player::SWIM);
    EXPECT_EQ(w.m.raft.get(), nullptr);
    EXPECT_TRUE(raft_state(w.m).empty());
}

TEST(Raft, LaunchSpotBesideASwimmerKeepsClearOfBuildings) {
    Water s;
    s.player._set_state(Player::SWIM);
    s.at({0.0f, 2.5f, 0.0f});
    s.player.facing = 0.0f;  // facing +z
    struct Case {
        const char* what;
        std::vector<RoofRow> rects;
        float want;  // the angle from the facing that is taken, NaN for none
    };
    const Case cases[] = {
        {"open water: ahead", {}, 0.0f},
        {"a wall ahead: turned 1.2 rad", {{{-0.5f, 2.5f, 1.0f, 3.5f}, 10.0f}}, 1.2f},
        {"and a wall there: turned the other way", {{{-0.5f, 2.5f, 1.0f, 3.5f}, 10.0f}, {{3.0f, -1.0f, 2.0f, 3.0f}, 10.0f}}, -1.2f},
        {"walls ahead and to both sides: behind",
         {{{-0.5f, 2.5f, 1.0f, 3.5f}, 10.0f}, {{1.35f, -1.5f, 1.65f, 1.5f}, 10.0f}, {{-3.0f, -1.5f, 1.65f, 1.5f}, 10.0f}},
         PI},
    };
    for (const Case& c : cases) {
        s.m.rects = c.rects;
        const std::optional<LaunchSpot> spot = _raft_launch_spot(s.m);
        ASSERT_TRUE(spot.has_value()) << c.what;
        EXPECT_NEAR(spot->yaw, c.want, 1e-4f) << c.what;
        EXPECT_FALSE(_inside_building(s.m, {spot->pos.x, spot->pos.z}, 1.3f)) << c.what;
        EXPECT_NEAR(spot->pos.y, 3.0f, 1e-4f) << c.what << ": on the water";
    }
    s.m.rects = {{{-5.0f, -5.0f, 10.0f, 10.0f}, 10.0f}};
    EXPECT_FALSE(_raft_launch_spot(s.m).has_value()) << "no free water at all";
    s.player._set_state(Player::DIVE);
    s.m.rects.clear();
    EXPECT_FALSE(_raft_launch_spot(s.m).has_value()) << "diving";
}

TEST(Raft, StepOffSpotOnTheNearestRoofWithinReach) {
    ScavengeScene s;
    s.day.level = 3.0;  // the deck stands at 3.42
    const auto roofs = [&](std::vector<RoofRow> r) {
        s.m.near_roofs.clear();
        for (const RoofRow& x : r) s.m.near_roofs.push_back({x.rect, x.h});
        s.m._roofs_cache.clear();
    };
    const Vector3 raft(0.0f, 3.0f, 0.0f);
    // Roofs east of the raft at 1.5 m; one lower 1.0 m to the west.
    roofs({{{1.5f, -5.0f, 10.0f, 10.0f}, 3.5f}, {{-11.0f, -5.0f, 10.0f, 10.0f}, 3.2f}});
    RaftStepSpot st = raft_step_spot(s.m, raft);
    ASSERT_TRUE(st.valid);
    EXPECT_NEAR(st.to.x, -1.9f, 1e-4f) << "the nearer roof, 0.9 m inside its edge";
    EXPECT_NEAR(st.to.y, 3.32f, 1e-4f);
    EXPECT_NEAR(st.peak, std::max(3.2f + 1.35f, 3.42f + 0.35f), 1e-4f);
    struct Case {
        const char* what;
        float h;
        float gap;
        bool offered;
    };
    const Case cases[] = {
        {"1.2 m above the deck", 3.42f + 1.2f, 1.0f, true},
        {"1.4 m above the deck: jump off instead", 3.42f + 1.4f, 1.0f, false},
        {"flooded 0.2 m under", 2.8f, 1.0f, false},
        {"2 m away", 3.5f, 2.0f, false},
        {"1.8 m away", 3.5f, 1.8f, true},
    };
    for (const Case& c : cases) {
        roofs({{{c.gap, -5.0f, 10.0f, 10.0f}, c.h}});
        EXPECT_EQ(raft_step_spot(s.m, raft).valid, c.offered) << c.what;
    }
}

TEST(Raft, SavedPlaceAndHeadingComeBack) {
    Water w;
    w.raft->set_global_position({4.0f, 3.0f, -2.0f});
    w.raft->yaw = 1.1f;
    const engine::Dictionary saved = raft_state(w.m);
    remove_raft(w.m);
    restore_raft(w.m, saved);
    Raft* back = dynamic_cast<Raft*>(w.m.raft.get());
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->get_global_position().x, 4.0f, 1e-4f);
    EXPECT_NEAR(back->get_global_position().z, -2.0f, 1e-4f);
    EXPECT_NEAR(back->yaw, 1.1f, 1e-4f);
    // A damaged record floats no raft and keeps the one there.
    engine::Dictionary bad;
    bad.set("pos", "nowhere");
    restore_raft(w.m, bad);
    EXPECT_EQ(w.m.raft.get(), back);
}

}  // namespace
}  // namespace game
