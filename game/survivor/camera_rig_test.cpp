/*
 * Steps the camera rig through `update` in 1/60 s frames inside a small physics world, then reads
 * back yaw, pitch, arm length and the lens position. Each camera test builds a fresh fixture and
 * writes player state such as `water_y` or `state` directly, so no input or swimming has to be
 * simulated. Eased values get enough frames to settle before they are checked, while limits that
 * must hold at once are checked after a single update. The last test leaves the fixture aside and
 * checks how `spawn_player` links survivor, rig and main node.
 */
#include "game/survivor/camera_rig.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/camera_3d.h"
#include "game/frame/main_node.h"
#include "game/survivor/player_test_world.h"
#include "game/survivor/spawn_player.h"

namespace game {
namespace {

using engine::Vector2;
using engine::Vector3;
using test::PlayerWorldFixture;

TEST(CameraRig, LookDragsTurnTheViewSmoothedOrAtOnce) {
    struct Row {
        const char* what;
        bool smooth;
        float px_per_frame;
        int frames;
        float want_yaw;
    };
    // The wanted yaw is pixels times `LOOK_SENSITIVITY`, negative for a drag to the right: 100 px
    // * 0.006 = 0.6 rad. The swipe row gives 400 * 0.006 = 2.4 rad, times 1.5 for a fast smoothed
    // drag, so 3.6 rad.
    const std::vector<Row> rows = {
        {"100 px at once, unsmoothed", false, 100.0f, 1, -0.6f},
        {"100 px over a second, smoothed", true, 100.0f / 60.0f, 60, -0.6f},
        {"a fast swipe turns half as far again", true, 400.0f, 1, -2.4f * 1.5f},
    };
    for (const Row& r : rows) {
        PlayerWorldFixture w;
        w.floor();
        w.rig->look_smooth = r.smooth;
        w.rig->yaw = 0.0f;
        for (int i = 0; i < r.frames; ++i) {
            w.rig->add_look({r.px_per_frame, 0.0f});
            w.rig->update(1.0 / 60.0);
        }
        if (r.smooth && r.frames == 1) {
            EXPECT_GT(w.rig->yaw, -2.0f) << r.what << ": the turn is spread over frames";
        }
        // A smoothed drag is still being paid out here, so another second of frames without input
        // lets the rest arrive.
        for (int i = 0; i < 60; ++i) w.rig->update(1.0 / 60.0);
        // The difference is wrapped because -3.6 rad lies beyond half a turn: a yaw kept as 2.683
        // is the same heading and must pass too.
        const float got = engine::wrapf(w.rig->yaw - r.want_yaw, -3.1415927f, 3.1415927f);
        EXPECT_NEAR(got, 0.0f, 0.01f) << r.what;
    }
}

TEST(CameraRig, PitchLimitsDependOnDiving) {
    PlayerWorldFixture w;
    w.rig->look_smooth = false;
    // 1000 px is 6 rad, far past either limit, so the resulting pitch is the clamp itself. A
    // negative y drag raises the pitch.
    w.rig->add_look({0, -1000});
    w.rig->update(1.0 / 60.0);
    EXPECT_NEAR(w.rig->pitch, engine::deg_to_rad(35.0f), 1e-4f);
    w.player->state = Player::DIVE;
    w.rig->add_look({0, -1000});
    w.rig->update(1.0 / 60.0);
    EXPECT_NEAR(w.rig->pitch, engine::deg_to_rad(70.0f), 1e-4f);
    w.player->state = Player::SWIM;
    // No drag is added before this update, so the state change alone has to pull the pitch back
    // from 70 to 35 degrees.
    w.rig->update(1.0 / 60.0);
    EXPECT_NEAR(w.rig->pitch, engine::deg_to_rad(35.0f), 1e-4f) << "back inside the normal limits at once";
}

TEST(CameraRig, AWallBehindShortensTheArmAtOnceAndItGrowsBack) {
    PlayerWorldFixture w;
    w.floor();
    w.steps(5);
    w.rig->yaw = 0.0f;    // the camera sits toward +z of the survivor
    w.rig->pitch = 0.0f;
    w.rig->look_smooth = false;
    w.rig->update(1.0 / 60.0);
    EXPECT_NEAR(w.rig->dist, CameraRig::ARM_LENGTH, 1e-3f);
    // A wall 1 m behind the shoulder point.
    auto* wall = w.box({0, 2, 1.0f + 0.2f}, {10, 4, 0.4f});
    // The wall's near face is at z = 1.2 - 0.2 = 1.0. Taking off the probe radius 0.22 and a
    // further 0.05 leaves an arm of 0.73, and one update must reach it.
    w.rig->update(1.0 / 60.0);
    EXPECT_NEAR(w.rig->dist, 1.0f - 0.22f - 0.05f, 0.03f);
    const Vector3 cam = w.rig->camera->get_global_position();
    EXPECT_LT(cam.z, 1.0f - 0.2f) << "the lens stays in front of the wall";
    w.root->remove_child(wall);
    w.rig->update(1.0 / 60.0);
    EXPECT_LT(w.rig->dist, 1.0f) << "it grows back gradually";
    // Two seconds are allowed for the arm to return from about 0.73 to 2.3.
    for (int i = 0; i < 120; ++i) w.rig->update(1.0 / 60.0);
    EXPECT_NEAR(w.rig->dist, CameraRig::ARM_LENGTH, 0.01f);
}

TEST(CameraRig, ShakeDecaysAndSwayOnlyRolls) {
    PlayerWorldFixture w;
    w.floor();
    w.rig->add_shake(1.0f);
    w.rig->add_shake(0.3f);
    EXPECT_FLOAT_EQ(w.rig->shake, 1.0f) << "shake keeps the larger value";
    // 24 frames are 0.4 s, so a full shake has to fall by at least 2.5 per second.
    for (int i = 0; i < 24; ++i) w.rig->update(1.0 / 60.0);
    EXPECT_FLOAT_EQ(w.rig->shake, 0.0f) << "gone after 0.4 s";
    // One more frame with the shake at zero gives a reference position without any shake offset in
    // it; the sway is then compared against that.
    w.rig->update(1.0 / 60.0);
    const Vector3 still = w.rig->camera->get_global_position();
    w.rig->sway = 1.0f;
    for (int i = 0; i < 30; ++i) w.rig->update(1.0 / 60.0);
    EXPECT_NEAR(glm::length(w.rig->camera->get_global_position() - still), 0.0f, 1e-3f);
}

TEST(CameraRig, TheLensNeverRestsInTheWaterSurface) {
    PlayerWorldFixture w({0, 0.0f, 0});
    // With level pitch the shoulder height of 1.58 would leave the lens only 0.08 above the water,
    // well inside the 0.35 margin checked below.
    w.player->water_y = 1.5f;  // the camera would sit about at the surface
    w.rig->pitch = 0.0f;
    for (int i = 0; i < 30; ++i) w.rig->update(1.0 / 60.0);
    EXPECT_GE(w.rig->camera->get_global_position().y, 1.5f + 0.35f - 1e-3f);
    w.player->state = Player::DIVE;
    w.player->head_under = true;
    // 13 frames are about 0.22 s, in which the lens has to cross from at least 1.85 to at most
    // 1.2.
    for (int i = 0; i < 13; ++i) w.rig->update(1.0 / 60.0);
    EXPECT_LE(w.rig->camera->get_global_position().y, 1.5f - 0.3f + 1e-3f) << "under within 0.2 s";
    EXPECT_NEAR(w.rig->camera->fov, 58.0f, 2.0f) << "easing toward the underwater field of view";
}

TEST(CameraRig, TheDiveCameraKeepsClearOfTheDiversBody) {
    // The diver is drawn as its carrier poses it: treading upright-ish or lying along the stroke,
    // facing away from the camera. Looking up from under him, the arm alone put the lens among his legs.
    struct Row {
        const char* what;
        float body_pitch, view_pitch;  // radians, degrees
    };
    const std::vector<Row> rows = {
        {"treading, looking up at the surface", 0.5f, 55.0f},
        {"treading, looking straight up", 0.5f, 70.0f},
        {"treading, looking level", 0.5f, 5.0f},
        {"swimming flat, looking up", 1.5f, 55.0f},
        {"swimming flat, looking down", 1.5f, -80.0f},
        {"head down, looking up", 2.4f, 40.0f},
    };
    for (const Row& r : rows) {
        PlayerWorldFixture w({0, 0.0f, 0});
        // The surface is far overhead, so keeping the lens out of it cannot influence the
        // distances measured here.
        w.player->water_y = 10.0f;  // deep under the surface
        w.player->state = Player::DIVE;
        w.player->head_under = true;
        w.player->pivot->set_transform({engine::basis_from_euler_yxz({r.body_pitch, 3.14159265f, 0.0f}), {0.0f, 0.45f, 0.0f}});
        w.rig->look_smooth = false;
        w.rig->yaw = 0.0f;
        w.rig->pitch = engine::deg_to_rad(r.view_pitch);
        for (int i = 0; i < 90; ++i) w.rig->update(1.0 / 60.0);
        // The pivot's pose is combined with the player's transform, so the distance is taken to
        // the body as drawn, including its tilt and the 0.45 lift.
        const engine::Transform3D drawn = w.player->get_global_transform() * w.player->pivot->get_transform();
        const Vector3 feet = drawn.xform(CameraRig::BODY_FEET), head = drawn.xform(CameraRig::BODY_HEAD);
        const Vector3 cam = w.rig->camera->get_global_position();
        // The nearest of 50 points along the body.
        float nearest = 1e9f;
        for (int k = 0; k <= 50; ++k) nearest = std::min(nearest, glm::length(cam - glm::mix(feet, head, float(k) / 50.0f)));
        EXPECT_GE(nearest, CameraRig::DIVE_CLEARANCE - 0.01f) << r.what;
        // This bound does not depend on the constant: lowering `DIVE_CLEARANCE` below about a
        // metre would still pass the check above but fail here.
        EXPECT_GE(nearest, 1.0f) << r.what << ": a metre at least";
    }
}

TEST(CameraRig, UnderARoofTheShoulderDropsAndNarrows) {
    PlayerWorldFixture w({0, 0.0f, 0});
    w.floor();
    w.box({0, 2.6f, 0}, {20, 0.3f, 20});  // a slab 2.45 m over the floor
    w.player->water_y = 1.5f;
    w.player->state = Player::WADE;
    w.rig->pitch = -0.3f;
    for (int i = 0; i < 60; ++i) w.rig->update(1.0 / 60.0);
    EXPECT_NEAR(w.rig->indoor_k, 1.0f, 1e-4f);
    EXPECT_LT(w.rig->shoulder_y, 0.8f);
    const float y = w.rig->camera->get_global_position().y;
    // The slab's underside is at 2.6 - 0.15 = 2.45, so the lens must stay between 0.3 and 2.15, a
    // margin of 0.3 from floor and ceiling.
    EXPECT_LE(y, 2.45f - 0.3f + 1e-3f);
    EXPECT_GE(y, 0.3f - 1e-3f);
}

// The links must hold in both directions, player to rig and rig to target, and both objects must
// also be reachable through the HUD's lookups.
TEST(SpawnPlayer, TheSurvivorStandsOnTheCampRoofWithTheRigYawed) {
    Main m;
    spawn_player(m);
    ASSERT_NE(m.player, nullptr);
    ASSERT_NE(m.rig, nullptr);
    Player* p = m.player;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->rig, m.rig);
    EXPECT_EQ(p->rig->target, p);
    EXPECT_FLOAT_EQ(p->rig->yaw, SPAWN_YAW);
    EXPECT_EQ(p->spawn_point, SPAWN_POINT);
    EXPECT_FALSE(p->auto_respawn);
    EXPECT_NEAR(p->facing, 3.1415927f, 1e-5f);
    EXPECT_NE(p->world, nullptr);
    EXPECT_NEAR(glm::length(p->get_global_position() - SPAWN_POINT), 0.0f, 1e-4f);
    EXPECT_NE(hud_player_of(m.player), nullptr) << "the HUD drives the survivor";
    EXPECT_NE(hud_rig_of(m.rig), nullptr);
}

}  // namespace
}  // namespace game
