#include "engine/physics/character_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>
#include <vector>

#include "engine/core/rng.h"

#include "engine/physics/physics_test_scene.h"

namespace engine {
namespace {

using namespace physics_test;

constexpr double DT = 1.0 / 60.0;
constexpr float DEG = std::numbers::pi_v<float> / 180.0f;

// A floor and one capsule standing on it at the origin.
struct Stage {
    PhysicsWorld world;
    BodyId floor = add_floor(world);
    BodyId body = add_capsule(world, {0, 0.01f, 0});
    CharacterBody c{world, body};

    Stage() { settle(); }
    void settle() { walk(c, {0, 0, 0}, 10); }
};

TEST(CharacterBodyFloor, StandsStillOnAFlatFloor) {
    Stage s;
    ASSERT_TRUE(s.c.is_on_floor());
    EXPECT_EQ(s.c.get_floor_body(), s.floor);
    EXPECT_NEAR(s.c.get_floor_angle(), 0.0f, 1e-3f);
    const float y = s.c.get_position().y;
    EXPECT_NEAR(y, 0.0f, 0.01f);
    walk(s.c, {0, 0, 0}, 120);
    EXPECT_TRUE(s.c.is_on_floor());
    EXPECT_NEAR(s.c.get_position().y, y, 1e-4f);  // no creeping down or up
    EXPECT_EQ(s.c.velocity, Vector3(0.0f));
}

// A ramp box rising toward +x from x = 1, its slope at `angle` from the ground.
BodyId add_ramp(PhysicsWorld& w, float angle) {
    const float len = 30.0f;  // longer than any walk in the tests
    // The box's top face passes through (1, 0) and climbs along (cos a, sin a).
    const Vector3 along(std::cos(angle), std::sin(angle), 0);
    const Vector3 normal(-std::sin(angle), std::cos(angle), 0);
    const Vector3 centre = Vector3(1, 0, 0) + along * (len * 0.5f) - normal * 0.5f;
    return add_box(w, centre, {len * 0.5f, 0.5f, 3}, BodyType::STATIC, 1, rot_z(angle));
}

// The same ramp as a two-sided triangle mesh (a bridge ramp), one quad 6 m wide.
BodyId add_mesh_ramp(PhysicsWorld& w, float angle) {
    const Vector3 along(std::cos(angle), std::sin(angle), 0);
    const Vector3 a(1, 0, -3), b(1, 0, 3), c = b + along * 30.0f, d = a + along * 30.0f;
    const BodyId body = w.create_body({});
    w.add_shape(body, ShapeDesc::trimesh({a, b, c, a, c, d}, true));
    return body;
}

TEST(CharacterBodyFloor, ClimbsTheSteepestFloorAndStopsAtASteeperSlope) {
    struct Row {
        float angle_deg;
        bool climbs;
        bool mesh;
    };
    const Row rows[] = {{30, true, false}, {45, true, false}, {55, false, false}, {70, false, false},
                        {45, true, true},  {55, false, true}};
    for (const Row r : rows) {
        Stage s;
        if (r.mesh) {
            add_mesh_ramp(s.world, r.angle_deg * DEG);
        } else {
            add_ramp(s.world, r.angle_deg * DEG);
        }
        walk(s.c, {3, 0, 0}, 150);
        const Vector3 p = s.c.get_position();
        EXPECT_TRUE(finite(p));
        if (r.climbs) {
            EXPECT_GT(p.y, 1.5f) << r.angle_deg << " mesh " << r.mesh;
            EXPECT_TRUE(s.c.is_on_floor()) << r.angle_deg << " mesh " << r.mesh;
            EXPECT_NEAR(s.c.get_floor_angle(), r.angle_deg * DEG, 0.02f) << r.angle_deg << " mesh " << r.mesh;
        } else {
            EXPECT_LT(p.y, 0.35f) << r.angle_deg << " mesh " << r.mesh;  // at most the rounded foot rides up
            EXPECT_LT(p.x, 1.3f) << r.angle_deg << " mesh " << r.mesh;
            EXPECT_TRUE(s.c.is_on_wall()) << r.angle_deg << " mesh " << r.mesh;
        }
    }
}

TEST(CharacterBodyFloor, SnapsDownAShallowStepButLeavesADeeperDrop) {
    struct Row {
        float drop;
        bool snaps;
    };
    for (const Row r : {Row{0.1f, true}, Row{0.25f, true}, Row{0.35f, false}, Row{1.0f, false}}) {
        PhysicsWorld w;
        add_box(w, {-5, -0.5f, 0}, {5, 0.5f, 5});             // upper floor, top y = 0, edge at x = 0
        add_box(w, {5, -r.drop - 0.5f, 0}, {5, 0.5f, 5});     // lower floor
        CharacterBody c(w, add_capsule(w, {-1, 0.01f, 0}));
        walk(c, {0, 0, 0}, 10);
        ASSERT_TRUE(c.is_on_floor());
        int airborne = 0, longest = 0;
        for (int i = 0; i < 90; ++i) {
            walk(c, {2, 0, 0}, 1);
            airborne = c.is_on_floor() ? 0 : airborne + 1;
            longest = std::max(longest, airborne);
        }
        EXPECT_NEAR(c.get_position().y, -r.drop, 0.01f) << r.drop;
        EXPECT_TRUE(c.is_on_floor()) << r.drop;
        if (r.snaps) {
            EXPECT_LE(longest, 2) << r.drop;   // rounding the edge, at most a frame or two in the air
        } else {
            EXPECT_GE(longest, 10) << r.drop;  // a real fall under gravity
        }
    }
}

TEST(CharacterBodyFloor, WalksAcrossSeamsWithoutCatching) {
    // Floors made of pieces: two boxes meeting at x = 0, and a two-triangle mesh whose diagonal
    // seam runs under the walk. The walker keeps full speed and stays on the floor throughout.
    for (const bool mesh : {false, true}) {
        PhysicsWorld w;
        if (mesh) {
            const Vector3 a(-10, 0, -10), b(-10, 0, 10), c(10, 0, 10), d(10, 0, -10);
            const BodyId m = w.create_body({});
            w.add_shape(m, ShapeDesc::trimesh({a, b, c, a, c, d}));
        } else {
            add_box(w, {-5, -0.5f, 0}, {5, 0.5f, 5});
            add_box(w, {5, -0.5f, 0}, {5, 0.5f, 5});
        }
        CharacterBody c(w, add_capsule(w, {-3, 0.01f, mesh ? -3.0f : 0.0f}));
        walk(c, {0, 0, 0}, 10);
        for (int i = 0; i < 90; ++i) {
            walk(c, {4, 0, mesh ? 4.0f : 0.0f}, 1);
            ASSERT_TRUE(c.is_on_floor()) << mesh << " step " << i;
            ASSERT_NEAR(c.get_real_velocity().x, 4.0f, 0.02f) << mesh << " step " << i;
        }
        EXPECT_NEAR(c.get_position().y, 0.0f, 0.01f);
    }
}

// A plank walkway as one two-sided triangle mesh: a 24 degree ramp up onto a flat landing, a span
// rising 15 degrees to a second landing, walls 1 m high along the landings and the span, and a ramp
// down. The walker must go over each crest (where the capsule's foot rests on the ramp exactly at
// the landing's edge) and slide along the walls' triangles, walking straight or a little askew.
TEST(CharacterBodyFloor, WalksOverTheCrestsOfATriangleWalkwayAndAlongItsWalls) {
    // Each ramp runs on 0.4 m under the floor from where it stands 0.1 m above it.
    const float k = std::tan(24.0f * DEG), bury = 0.4f, foot = 0.1f - bury * k;
    const float top = 1.18f, top2 = top + 0.5f;
    // Away from the origin, where a town's roofs are, as rounding plays its part at the crests.
    const Vector3 o(30.0f, 10.0f, -20.0f);
    const Vector3 path[] = {o + Vector3(-(top - 0.1f) / k - bury, foot, 0), o + Vector3(0, top, 0), o + Vector3(0.9f, top, 0),
                            o + Vector3(2.8f, top2, 0), o + Vector3(3.7f, top2, 0), o + Vector3(3.7f + (top2 - 0.1f) / k + bury, foot, 0)};
    const Vector3 up(0, 1, 0), side(0, 0, 0.55f);
    std::vector<Vector3> tris;
    for (size_t i = 0; i + 1 < std::size(path); ++i) {
        const Vector3 l0 = path[i] - side, r0 = path[i] + side, l1 = path[i + 1] - side, r1 = path[i + 1] + side;
        tris.insert(tris.end(), {l0, r0, r1, l0, r1, l1});
        if (i < 1 || i > 3) continue;
        for (const auto& [u0, u1] : {std::pair{l0, l1}, std::pair{r0, r1}}) tris.insert(tris.end(), {u0, u1, u1 + up, u0, u1 + up, u0 + up});
    }
    struct Row {
        float across, askew_deg, speed;
    };
    // Askew walks start off the centre line and drift across it into the far wall.
    const Row rows[] = {{0.0f, 0.0f, 1.65f}, {0.0f, 0.0f, 4.5f}, {0.2f, -5.0f, 1.65f}, {-0.2f, 5.0f, 1.65f}, {0.2f, -5.0f, 4.5f}, {-0.2f, 5.0f, 4.5f}};
    for (const Row& r : rows) {
        PhysicsWorld w;
        add_floor(w, o.y);
        const BodyId walkway = w.create_body({});
        w.add_shape(walkway, ShapeDesc::trimesh(tris, true));
        CharacterBody c(w, add_capsule(w, {path[0].x - 0.3f, o.y + 0.01f, o.z + r.across}));
        const Vector3 wish = Vector3(std::cos(r.askew_deg * DEG), 0, std::sin(r.askew_deg * DEG)) * r.speed;
        float highest = 0.0f;
        for (int i = 0; i < 60 * 12 && c.get_position().x < path[5].x + 1.0f; ++i) {
            walk(c, wish, 1);
            highest = std::max(highest, c.get_position().y);
        }
        const Vector3 p = c.get_position();
        EXPECT_GT(p.x, path[5].x + 1.0f) << "stopped at " << p.x << ", " << p.y << " across " << r.across << " askew " << r.askew_deg << " at " << r.speed;
        EXPECT_NEAR(p.y, o.y, 0.01f) << r.across << " " << r.askew_deg << " " << r.speed;
        EXPECT_GT(highest, o.y + top2 - 0.01f) << "went over the span, not off the side " << r.across << " " << r.askew_deg;
    }
}

TEST(CharacterBodyWall, SlidesAlongAWallKeepingTheTangentialSpeedAndReportsItsNormal) {
    Stage s;
    add_box(s.world, {0, 1, 1.5f}, {10, 1, 0.5f});  // wall face at z = 1, facing -z
    // Run at 45 degrees into the wall.
    walk(s.c, {2, 0, 2}, 60);
    EXPECT_TRUE(s.c.is_on_wall());
    EXPECT_NEAR(s.c.get_wall_normal().z, -1.0f, 1e-3f);
    EXPECT_NEAR(s.c.get_wall_normal().y, 0.0f, 1e-3f);
    EXPECT_NEAR(s.c.velocity.x, 2.0f, 1e-3f);  // the part along the wall is kept whole
    EXPECT_NEAR(s.c.velocity.z, 0.0f, 1e-3f);
    EXPECT_NEAR(s.c.get_real_velocity().x, 2.0f, 0.01f);
    EXPECT_NEAR(s.c.get_position().z, 1.0f - CAPSULE_RADIUS, 0.01f);
    EXPECT_TRUE(s.c.is_on_floor());
    // Walking away, the wall is no longer touched and its normal no longer reported.
    walk(s.c, {0, 0, -2}, 5);
    EXPECT_FALSE(s.c.is_on_wall());
    EXPECT_EQ(s.c.get_wall_normal(), Vector3(0.0f));
}

TEST(CharacterBodyWall, AFastMoveDoesNotTunnelThroughAThinWall) {
    Stage s;
    add_box(s.world, {5, 1, 0}, {0.01f, 2, 5});  // 2 cm
    s.c.velocity = {600, 0, 0};                     // 10 m in one step
    s.c.move_and_slide(DT);
    EXPECT_LT(s.c.get_position().x, 5.0f - CAPSULE_RADIUS + 0.01f);
    EXPECT_GT(s.c.get_position().x, 4.6f);
    EXPECT_TRUE(s.c.is_on_wall());
}

TEST(CharacterBodyFloor, IsCarriedByAMovingKinematicBox) {
    PhysicsWorld w;
    add_floor(w, -5.0f);
    const BodyId platform = add_box(w, {0, -0.25f, 0}, {2, 0.25f, 2}, BodyType::KINEMATIC);
    CharacterBody c(w, add_capsule(w, {0, 0.01f, 0}));
    walk(c, {0, 0, 0}, 10);
    ASSERT_TRUE(c.is_on_floor());
    ASSERT_EQ(c.get_floor_body(), platform);
    // The platform travels 1 m along x and rises 0.5 m over a second; the character stands still.
    for (int i = 1; i <= 60; ++i) {
        const float t = float(i) / 60.0f;
        w.set_body_transform(platform, at({t, -0.25f + 0.5f * t, 0}));
        walk(c, {0, 0, 0}, 1);
        ASSERT_TRUE(c.is_on_floor()) << i;
    }
    EXPECT_NEAR(c.get_position().x, 1.0f, 0.01f);
    EXPECT_NEAR(c.get_position().y, 0.5f, 0.01f);
    EXPECT_NEAR(c.get_platform_velocity().x, 1.0f, 0.05f);
    // A platform that turns carries the character round with it.
    const Basis quarter = Basis(Vector3(0, 0, -1), Vector3(0, 1, 0), Vector3(1, 0, 0));
    const Transform3D before = w.get_body_transform(platform);
    const Vector3 local = before.affine_inverse().xform(c.get_position());
    w.set_body_transform(platform, {quarter * before.basis, before.origin});
    walk(c, {0, 0, 0}, 1);
    const Vector3 expected = Transform3D(quarter * before.basis, before.origin).xform(local);
    EXPECT_NEAR(c.get_position().x, expected.x, 0.01f);
    EXPECT_NEAR(c.get_position().z, expected.z, 0.01f);
}

TEST(CharacterBodyFloor, IsPushedOutOfABodyThatMovesIntoIt) {
    Stage s;
    const BodyId door = add_box(s.world, {3, 1, 0}, {0.5f, 1, 1}, BodyType::KINEMATIC);
    s.world.set_body_transform(door, at({0.6f, 1, 0}));  // now overlaps the capsule by 0.2 m
    walk(s.c, {0, 0, 0}, 1);
    EXPECT_NEAR(s.c.get_position().x, 0.1f - CAPSULE_RADIUS, 0.01f);
    EXPECT_TRUE(s.c.is_on_wall());
    EXPECT_TRUE(finite(s.c.get_position()));
}

// Two triangles forming a 4 x 2 m vertical quad in the plane x = 2 whose front faces -x.
std::vector<Vector3> quad_facing_minus_x() {
    const Vector3 a(2, 0, -2), b(2, 2, -2), c(2, 2, 2), d(2, 0, 2);
    return {a, c, b, a, d, c};
}

TEST(CharacterBodyWall, BackFaceCollidingMeshStopsFromBothSides) {
    struct Row {
        bool backface;
        float start_x;
        float walk_x;
        bool stopped;
    };
    const Row rows[] = {
        {true, 0, 3, true},   // toward the front face
        {true, 4, -3, true},  // toward the back face
        {false, 0, 3, true},
        {false, 4, -3, false},  // one-sided: walks out through the back
    };
    for (const Row& r : rows) {
        PhysicsWorld w;
        add_floor(w);
        const BodyId bridge = w.create_body({});
        w.add_shape(bridge, ShapeDesc::trimesh(quad_facing_minus_x(), r.backface));
        CharacterBody c(w, add_capsule(w, {r.start_x, 0.01f, 0}));
        walk(c, {r.walk_x, 0, 0}, 60);
        const float x = c.get_position().x;
        const bool crossed = (r.start_x < 2) != (x < 2);
        EXPECT_EQ(!crossed, r.stopped) << "backface " << r.backface << " from " << r.start_x << " at " << x;
        if (r.stopped) {
            EXPECT_NEAR(std::abs(x - 2.0f), CAPSULE_RADIUS, 0.02f);
        }
    }
}

TEST(CharacterBodyWall, AMeshMovedIntoTheCapsulePushesItOutOfTheSideItCameFrom) {
    struct Row {
        bool backface;
        float start_x;  // the quad lies in x = 2, its front facing -x
        float expected_x;
    };
    const Row rows[] = {
        {true, 1.8f, 2.0f - CAPSULE_RADIUS},
        {true, 2.2f, 2.0f + CAPSULE_RADIUS},
        {false, 1.8f, 2.0f - CAPSULE_RADIUS},
        {false, 2.2f, 2.2f},  // behind a one-sided mesh: nothing to push against
    };
    for (const Row& r : rows) {
        PhysicsWorld w;
        add_floor(w);
        const BodyId quad = w.create_body({.type = BodyType::KINEMATIC, .transform = at({0, 0, 30})});
        w.add_shape(quad, ShapeDesc::trimesh(quad_facing_minus_x(), r.backface));
        CharacterBody c(w, add_capsule(w, {r.start_x, 0.01f, 0}));
        walk(c, {0, 0, 0}, 5);
        w.set_body_transform(quad, at({0, 0, 0}));  // swings in through the capsule
        walk(c, {0, 0, 0}, 3);
        EXPECT_NEAR(c.get_position().x, r.expected_x, 0.01f) << r.backface << " " << r.start_x;
    }
}

TEST(CharacterBodyWall, AJumpIntoACeilingStopsRisingAndReportsIt) {
    Stage s;
    add_box(s.world, {0, 2.5f, 0}, {3, 0.25f, 3});  // underside at 2.25 m: 0.45 m above the head
    s.c.velocity = {1, 5, 0};
    s.c.move_and_slide(DT);
    bool touched = false;
    for (int i = 0; i < 30 && !touched; ++i) {
        s.c.velocity.y -= DEFAULT_GRAVITY * float(DT);
        s.c.move_and_slide(DT);
        touched = s.c.is_on_ceiling();
    }
    ASSERT_TRUE(touched);
    EXPECT_LE(s.c.velocity.y, 1e-4f);                      // the rise is gone ...
    EXPECT_NEAR(s.c.velocity.x, 1.0f, 1e-4f);              // ... the run is kept
    EXPECT_LE(s.c.get_position().y + CAPSULE_HEIGHT, 2.25f);
    EXPECT_FALSE(s.c.is_on_wall());
}

TEST(CharacterBodyModes, StepStatisticsCountMovingBodiesAndContacts) {
    Stage s;
    const BodyId lift = add_box(s.world, {5, 0, 0}, {1, 0.2f, 1}, BodyType::KINEMATIC);
    s.world.set_step_callback(s.body, [&](double dt) {
        s.c.velocity = {0, 0, 0};
        s.c.move_and_slide(dt);
        s.world.set_body_transform(lift, at({5, 0.1f, 0}));
    });
    s.world.step(DT);
    const PhysicsStats st = s.world.get_stats();
    EXPECT_EQ(st.objects, 3);
    EXPECT_EQ(st.active_bodies, 2);  // the character and the lift
    EXPECT_GE(st.pairs, 1);          // the character touched its floor
    EXPECT_EQ(st.steps, 1);
}

TEST(CharacterBodyModes, WanderingThroughClutterNeverEndsInsideAnything) {
    // Seeded clutter of boxes, some tilted, and a character running about with gravity and jumps.
    // After every move the capsule may touch things but never sink into them.
    PhysicsWorld w;
    add_floor(w);
    Rng rng(11);
    for (int i = 0; i < 120; ++i) {
        const Vector3 c(float(rng.randf_range(-8.0, 8.0)), float(rng.randf_range(0.0, 1.5)),
                        float(rng.randf_range(-8.0, 8.0)));
        const Vector3 half(float(rng.randf_range(0.1, 1.0)), float(rng.randf_range(0.1, 0.8)),
                           float(rng.randf_range(0.1, 1.0)));
        add_box(w, c, half, BodyType::STATIC, 1, rot_z(float(rng.randf_range(-0.6, 0.6))));
    }
    const BodyId body = add_capsule(w, {0, 6, 0});
    CharacterBody c(w, body);
    std::array<Contact, 8> contacts;
    Vector3 wish(0.0f);
    for (int i = 0; i < 600; ++i) {
        if (i % 40 == 0) wish = {float(rng.randf_range(-4.0, 4.0)), 0, float(rng.randf_range(-4.0, 4.0))};
        if (i % 90 == 0 && c.is_on_floor()) c.velocity.y = 4.5f;
        walk(c, wish, 1);
        const Vector3 p = c.get_position();
        ASSERT_TRUE(finite(p)) << i;
        ASSERT_TRUE(finite(c.velocity)) << i;
        const int n = w.collect_contacts(body, 0, at(p), {.mask = 1}, contacts);
        for (int k = 0; k < n; ++k) ASSERT_LT(contacts[k].depth, 0.01f) << "step " << i;
        if (std::abs(p.x) > 40 || std::abs(p.z) > 40) c.teleport({0, 6, 0});
    }
}

TEST(CharacterBodyModes, FloatingModeHasNoFloorAndSlidesOnWalls) {
    Stage s;
    s.c.set_settings({.motion_mode = MotionMode::FLOATING});
    add_box(s.world, {0, 1, 1.5f}, {10, 1, 0.5f});
    s.c.teleport({0, 0.05f, 0});
    for (int i = 0; i < 60; ++i) {
        s.c.velocity = {1, 0, 1};  // no gravity in this mode: the caller keeps the height
        s.c.move_and_slide(DT);
    }
    EXPECT_FALSE(s.c.is_on_floor());
    EXPECT_TRUE(s.c.is_on_wall());
    EXPECT_NEAR(s.c.get_position().x, 1.0f, 0.03f);
    EXPECT_NEAR(s.c.get_position().y, 0.05f, 1e-3f);
    // A floor met while floating is a wall too: moving down into it stops, no snapping.
    s.c.velocity = {0, -1, 0};
    s.c.move_and_slide(DT * 10);
    EXPECT_FALSE(s.c.is_on_floor());
    EXPECT_NEAR(s.c.get_position().y, 0.0f, 0.01f);
}

TEST(CharacterBodyModes, CollisionSwitchedOffMovesThroughEverythingOnceApplied) {
    Stage s;
    add_box(s.world, {2, 1, 0}, {0.1f, 2, 5});
    s.world.set_collision_enabled(s.body, false);
    walk(s.c, {3, 0, 0}, 1);  // not applied yet: still on the floor and colliding
    EXPECT_TRUE(s.c.is_on_floor());
    s.world.step(DT);
    s.c.velocity = {0, 0, 0};
    for (int i = 0; i < 60; ++i) {
        s.c.velocity.x = 3;
        s.c.move_and_slide(DT);
    }
    EXPECT_NEAR(s.c.get_position().x, 3.05f, 0.01f);  // through the wall
    EXPECT_FALSE(s.c.is_on_wall());
    EXPECT_FALSE(s.c.is_on_floor());
}

TEST(CharacterBodyModes, TeleportZeroesVelocityAndContacts) {
    Stage s;
    s.c.velocity = {3, 0, 0};
    s.c.move_and_slide(DT);
    s.c.teleport({10, 5, 0});
    EXPECT_EQ(s.c.velocity, Vector3(0.0f));
    EXPECT_FALSE(s.c.is_on_floor());
    EXPECT_EQ(s.world.get_interpolated_transform(s.body, 0.0f).origin, Vector3(10, 5, 0));
    walk(s.c, {0, 0, 0}, 120);  // falls 5 m and lands
    EXPECT_TRUE(s.c.is_on_floor());
    EXPECT_NEAR(s.c.get_position().y, 0.0f, 0.01f);
}

TEST(CharacterBodyModes, NoNaNLeavesForBrokenInput) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float INF = std::numeric_limits<float>::infinity();
    Stage s;
    struct Row {
        Vector3 velocity;
        double delta;
    };
    const Row rows[] = {
        {{0, 0, 0}, DT},   {{NaN, 0, 0}, DT}, {{INF, 0, -INF}, DT}, {{1, 0, 0}, 0.0},
        {{1, 0, 0}, -DT},  {{1, 0, 0}, double(NaN)}, {{1e30f, 0, 0}, DT},
    };
    for (const Row& r : rows) {
        s.c.velocity = r.velocity;
        s.c.move_and_slide(r.delta);
        EXPECT_TRUE(finite(s.c.get_position()));
        EXPECT_TRUE(finite(s.c.velocity));
        EXPECT_TRUE(finite(s.c.get_real_velocity()));
        EXPECT_TRUE(finite(s.c.get_floor_normal()));
        EXPECT_TRUE(std::isfinite(s.c.get_floor_angle()));
    }
    // A capsule placed exactly inside a box of the same centre comes out finite.
    add_box(s.world, {20, 0.9f, 0}, {0.3f, 0.9f, 0.3f});
    s.c.teleport({20, 0, 0});
    walk(s.c, {0, 0, 0}, 5);
    EXPECT_TRUE(finite(s.c.get_position()));
    EXPECT_TRUE(finite(s.c.velocity));
    // A freed body: moving does nothing and reads stay safe.
    s.world.free_body(s.body);
    s.c.velocity = {1, 0, 0};
    s.c.move_and_slide(DT);
    EXPECT_TRUE(finite(s.c.get_position()));
}

}  // namespace
}  // namespace engine
