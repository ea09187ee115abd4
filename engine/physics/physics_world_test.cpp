/*
 * Checks the collision world through its public calls only, so the expected numbers come from the
 * geometry each test sets up. The first group covers bodies: handles, shape order, step callbacks
 * and interpolation. The second covers ray, sweep, overlap and contact queries, including bad and
 * coincident input. Each test builds its own PhysicsWorld and shares no state with the others.
 * Added or moved bodies are queried at once, while enable and disable changes are queried only
 * after a step or flush. Boxes are given by centre and half extents, which is where most expected
 * surface positions come from.
 */
#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/physics/physics_test_scene.h"

namespace engine {
namespace {

using namespace physics_test;

// Ordered comparisons with NaN are false, so a plain range check can let it through; the
// degenerate-input test uses it for that reason.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(PhysicsWorldBodies, StaleHandleStopsResolvingAfterFreeAndSlotReuse) {
    PhysicsWorld w;
    const BodyId a = add_box(w, {0, 0, 0}, {1, 1, 1});
    w.free_body(a);
    const BodyId b = add_box(w, {0, 0, 0}, {1, 1, 1});
    // Equal slots make the next checks meaningful: the two handles can differ only in something
    // other than the slot, and that must be enough to tell the old body from the new one.
    EXPECT_EQ(a.slot, b.slot);  // the slot is reused ...
    EXPECT_FALSE(w.is_body_valid(a));  // ... but the old handle does not see the new body
    EXPECT_TRUE(w.is_body_valid(b));
    // Calls with a stale handle must neither fail nor reach the new body in the same slot: the
    // count reads 0, not 1, and the move below leaves `b` at the origin.
    EXPECT_EQ(w.get_shape_count(a), 0);
    w.set_body_transform(a, at({5, 5, 5}));  // ignored
    EXPECT_EQ(w.get_body_transform(b).origin, Vector3(0.0f));
    const RayHit hit = w.intersect_ray({0, 5, 0}, {0, -5, 0});
    EXPECT_EQ(hit.body, b);
}

// Shape indices follow the order of adding, and the world position combines the body's place with
// the local one.
TEST(PhysicsWorldBodies, ShapesKeepTheirOrderSizeAndWorldPosition) {
    PhysicsWorld w;
    const BodyId body = w.create_body({.transform = at({10, 0, 0})});
    // The half width grows with the index, so a shape stored under the wrong index would show a
    // wrong size.
    for (int i = 0; i < 7; ++i) w.add_shape(body, ShapeDesc::box({0.5f + i, 1, 1}), at({float(i), 2, 0}));
    const int cyl = w.add_shape(body, ShapeDesc::cylinder(0.4f, 2.0f), {rot_z(0.384f), {0, 1, 0}});
    ASSERT_EQ(w.get_shape_count(body), 8);
    const ShapeInfo six = w.get_shape(body, 6);
    EXPECT_EQ(six.kind, ShapeKind::BOX);
    // The reported size is the full extent, twice the half extent: shape 6 has half width 0.5 + 6
    // = 6.5, so 13. Its world x below is the body's 10 plus the local 6.
    EXPECT_FLOAT_EQ(six.size.x, 13.0f);
    EXPECT_EQ(six.world_position, Vector3(16, 2, 0));
    EXPECT_EQ(w.get_shape(body, cyl).kind, ShapeKind::CYLINDER);
    EXPECT_EQ(w.get_shape(body, 99).size, Vector3(0.0f));  // bad index: an empty record

    const PhysicsStats st = w.get_stats();
    EXPECT_EQ(st.objects, 1);
    EXPECT_EQ(st.shapes, 8);
    EXPECT_EQ(st.shapes_by_kind[size_t(ShapeKind::BOX)], 7);
    EXPECT_EQ(st.shapes_by_kind[size_t(ShapeKind::CYLINDER)], 1);
}

TEST(PhysicsWorldBodies, EveryShapeKindAnswersRaysAndSweepsAtItsTop) {
    // One body, one shape of each kind side by side, each with its top at a known height.
    const std::vector<Vector3> tetra = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0, 0, 0.5f}, {0, 1.2f, 0}};
    // Both triangles are wound so that their normals point up, toward the ray. The ray at z = 0
    // comes down on the diagonal they share, so the seam must not let it through.
    const std::vector<Vector3> quad = {{-1, 0.3f, -1}, {-1, 0.3f, 1}, {1, 0.3f, 1},
                                       {-1, 0.3f, -1}, {1, 0.3f, 1},  {1, 0.3f, -1}};
    // `top` is the local height plus half the shape's height. The capsule at 0.9 with height 1.8
    // ends at 1.8, which shows that its height includes the round caps.
    struct Row {
        ShapeDesc shape;
        Transform3D local;
        float top;
    };
    const std::vector<Row> rows = {
        {ShapeDesc::box({0.5f, 0.5f, 0.5f}), at({0, 0.5f, 0}), 1.0f},
        {ShapeDesc::sphere(0.4f), at({3, 0.4f, 0}), 0.8f},
        {ShapeDesc::capsule(0.3f, 1.8f), at({6, 0.9f, 0}), 1.8f},
        {ShapeDesc::cylinder(0.4f, 2.0f), at({9, 1.0f, 0}), 2.0f},
        {ShapeDesc::convex(tetra), at({12, 0, 0}), 1.2f},
        {ShapeDesc::trimesh(quad), at({15, 0, 0}), 0.3f},
    };
    PhysicsWorld w;
    const BodyId body = w.create_body({});
    for (const Row& r : rows) w.add_shape(body, r.shape, r.local);
    for (size_t i = 0; i < rows.size(); ++i) {
        // The body sits at the origin without rotation, so the local x is also the world x. The
        // shapes stand 3 m apart, which leaves one shape under each ray and each 0.1 m sphere.
        const float x = rows[i].local.origin.x;
        const RayHit ray = w.intersect_ray({x, 5, 0}, {x, -5, 0});
        ASSERT_TRUE(ray.hit) << i;
        EXPECT_EQ(ray.shape, int(i));
        EXPECT_NEAR(ray.position.y, rows[i].top, 0.01f) << i;
        EXPECT_NEAR(ray.normal.y, 1.0f, 0.01f) << i;
        const SweepHit sweep = w.cast_sphere({x, 5, 0}, {x, -5, 0}, 0.1f);
        ASSERT_TRUE(sweep.hit) << i;
        // The fraction turns back into the height of the sphere's centre, which stops one radius
        // above the top. For the box that is 1.0 + 0.1 = 1.1, a fraction of 0.39.
        EXPECT_NEAR(5.0f - 10.0f * sweep.unsafe_fraction, rows[i].top + 0.1f, 0.01f) << i;
    }
    EXPECT_EQ(w.get_stats().shapes_by_kind, (std::array<int, SHAPE_KIND_COUNT>{1, 1, 1, 1, 1, 1}));
}

TEST(PhysicsWorldBodies, StepCallbacksRunInOrderAndDieWithTheirBody) {
    PhysicsWorld w;
    std::vector<int> order;
    const BodyId a = w.create_body({});
    const BodyId b = w.create_body({});
    // Set on `b` first although `a` was created first, so the expected 2 before 1 tells the order
    // of setting from the order of creation.
    w.set_step_callback(b, [&](double) { order.push_back(2); });
    w.set_step_callback(a, [&](double) {
        order.push_back(1);
        w.free_body(b);  // freeing another body mid-step: its callback must not run afterwards
    });
    w.step(1.0 / 60.0);
    // Only `a` still has a callback here, which adds the last 1. It frees `b` a second time
    // through a handle that is already stale, and that must do nothing.
    w.step(1.0 / 60.0);
    EXPECT_EQ(order, (std::vector<int>{2, 1, 1}));
}

TEST(PhysicsWorldBodies, InterpolationBlendsTheLastStepUntilReset) {
    PhysicsWorld w;
    const BodyId b = add_box(w, {0, 0, 0}, {1, 1, 1}, BodyType::KINEMATIC);
    // The step stores x = 0 as the previous transform. The move to x = 2 comes after it, so a
    // blend of 0.25 gives 0 + 0.25 * 2 = 0.5.
    w.step(1.0 / 60.0);
    w.set_body_transform(b, at({2, 0, 0}));
    EXPECT_FLOAT_EQ(w.get_interpolated_transform(b, 0.25f).origin.x, 0.5f);
    EXPECT_EQ(w.get_stats().active_bodies, 0);  // counted at the end of a step
    w.reset_interpolation(b);
    // After the reset the previous transform equals the current one, so every fraction gives x =
    // 2.
    EXPECT_FLOAT_EQ(w.get_interpolated_transform(b, 0.25f).origin.x, 2.0f);
}

// Three thin walls stand one behind another on the ray, so the body returned shows which ones the
// filter let through.
TEST(PhysicsWorldQueries, RayRespectsMasksAndExclusions) {
    PhysicsWorld w;
    const BodyId near_raft = add_box(w, {0, 0, 2}, {1, 1, 0.1f}, BodyType::STATIC, 2);  // layer 2 only
    const BodyId mid = add_box(w, {0, 0, 4}, {1, 1, 0.1f}, BodyType::STATIC, 1);
    const BodyId far = add_box(w, {0, 0, 6}, {1, 1, 0.1f}, BodyType::STATIC, 1 | 2);
    struct Row {
        uint32_t mask;
        std::vector<BodyId> exclude;
        BodyId expected;
    };
    // A body is seen when its layer bits share a bit with the query's mask. `far` has 1 | 2 = 3,
    // so masks 1 and 2 both find it, but only once the nearer walls on that layer are excluded.
    const std::vector<Row> rows = {
        {ALL_LAYERS, {}, near_raft},
        {1, {}, mid},          // the layer-2 blocker is not seen by a layer-1 ray
        {1, {mid}, far},
        {2, {}, near_raft},
        {2, {near_raft}, far},
        {1, {mid, far}, {}},
        {4, {}, {}},           // nothing on layer 3
    };
    for (const Row& r : rows) {
        const RayHit hit = w.intersect_ray({0, 0, 0}, {0, 0, 10}, {.mask = r.mask, .exclude = r.exclude});
        EXPECT_EQ(hit.body, r.expected) << "mask " << r.mask << " excluding " << r.exclude.size();
        // A miss must also carry a null body, so a caller may test either field.
        EXPECT_EQ(hit.hit, !r.expected.is_null());
    }
    const RayHit hit = w.intersect_ray({0, 0, 0}, {0, 0, 10}, {.mask = 1});
    // The wall at z = 4 is 0.1 thick on each side, so its near face is at 3.9, or 0.39 of the 10 m
    // ray. The normal points back toward the start.
    EXPECT_NEAR(hit.position.z, 3.9f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_NEAR(hit.fraction, 0.39f, 1e-3f);
}

TEST(PhysicsWorldQueries, CollisionExceptionsHideBodiesFromTheirPartner) {
    PhysicsWorld w;
    const BodyId player = add_box(w, {0, 0, -5}, {0.2f, 0.2f, 0.2f}, BodyType::KINEMATIC);
    const BodyId raft = add_box(w, {0, 0, 2}, {1, 1, 0.1f}, BodyType::KINEMATIC);
    w.add_collision_exception(player, raft);
    // The pair was added as (player, raft) and is asked for the other way round: an exception has
    // no direction.
    EXPECT_TRUE(w.has_collision_exception(raft, player));
    // The player stands at z = -5, behind the ray's start, so the raft is the only thing the ray
    // could hit and `self` alone decides the result.
    EXPECT_FALSE(w.intersect_ray({0, 0, 0}, {0, 0, 10}, {.self = player}).hit);
    EXPECT_TRUE(w.intersect_ray({0, 0, 0}, {0, 0, 10}).hit);  // others still see the raft
    w.free_body(raft);
    EXPECT_FALSE(w.has_collision_exception(player, raft));
}

TEST(PhysicsWorldQueries, SphereSweepReturnsTheSafeFractionAgainstAWall) {
    PhysicsWorld w;
    add_box(w, {5.1f, 0, 0}, {0.1f, 2, 2});  // face at x = 5
    const SweepHit hit = w.cast_sphere({0, 0, 0}, {10, 0, 0}, 0.22f);
    ASSERT_TRUE(hit.hit);
    // The sphere touches when its centre is one radius short of the face: (5 - 0.22) / 10 = 0.478.
    EXPECT_NEAR(hit.unsafe_fraction, (5.0f - 0.22f) / 10.0f, 2e-3f);
    EXPECT_LE(hit.safe_fraction, hit.unsafe_fraction);
    // The safe fraction may stop short of contact by less than 0.001, which is 1 cm on this 10 m
    // sweep.
    EXPECT_GT(hit.safe_fraction, hit.unsafe_fraction - 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
    // The safe place does not touch the wall: sweeping a hair further from there hits at once.
    const Vector3 safe = Vector3(10, 0, 0) * hit.safe_fraction;
    EXPECT_FALSE(w.cast_sphere({0, 0, 0}, safe, 0.22f).hit);

    const SweepHit miss = w.cast_sphere({0, 0, 0}, {-10, 0, 0}, 0.22f);
    EXPECT_FALSE(miss.hit);
    // A miss gives 1, so a caller can scale its motion by the safe fraction without testing `hit`
    // first.
    EXPECT_EQ(miss.safe_fraction, 1.0f);
}

TEST(PhysicsWorldQueries, FastSweepDoesNotTunnelThroughAThinWall) {
    PhysicsWorld w;
    add_box(w, {50, 0, 0}, {0.01f, 2, 2});  // 2 cm thick
    for (const float r : {0.05f, 0.22f}) {
        const SweepHit hit = w.cast_sphere({0, 0, 0}, {100, 0, 0}, r);
        ASSERT_TRUE(hit.hit) << r;
        // The near face is at 50 - 0.01 = 49.99, so the centres stop at 49.94 and 49.77. Testing
        // only the end points, or coarse steps between them, would miss the wall.
        EXPECT_NEAR(hit.unsafe_fraction * 100.0f, 49.99f - r, 0.01f) << r;
    }
    const RayHit ray = w.intersect_ray({0, 0, 0}, {100, 0, 0});
    EXPECT_TRUE(ray.hit);
}

TEST(PhysicsWorldQueries, OverlapSeesABodyAddedInTheSameFrame) {
    PhysicsWorld w;
    add_floor(w);
    // Four places leave room to spare, so the counts below are real counts and not the limit of
    // the buffer.
    std::vector<OverlapHit> out(4);
    const ShapeDesc probe = ShapeDesc::box({0.7f, 0.25f, 1.15f});
    const Transform3D spot{rot_z(0.0f) * Basis(1.0f), {3, 0.4f, 0}};
    EXPECT_EQ(w.overlap_shape(probe, spot, {.mask = 2}, out), 0);  // the floor is on layer 1

    const BodyId crate = add_box(w, {3.5f, 0.5f, 0}, {0.3f, 0.3f, 0.3f}, BodyType::STATIC, 2);
    // The probe reaches from x = 2.3 to 3.7 and the crate from 3.2 to 3.8, so they overlap by half
    // a metre.
    ASSERT_EQ(w.overlap_shape(probe, spot, {.mask = 2}, out), 1);  // no step or flush in between
    EXPECT_EQ(out[0].body, crate);

    // A body moved there (not added) is seen at once too.
    const BodyId moved = add_box(w, {30, 5, 30}, {0.3f, 0.3f, 0.3f}, BodyType::KINEMATIC, 2);
    // The body starts far outside the probe and lands at x = 2.2 to 2.8, so only an immediate
    // update of its place can raise the count to 2.
    w.set_body_transform(moved, at({2.5f, 0.5f, 0}));
    EXPECT_EQ(w.overlap_shape(probe, spot, {.mask = 2}, out), 2);
}

TEST(PhysicsWorldQueries, OverlapCountsBodiesOnceAndStopsAtMaxResults) {
    PhysicsWorld w;
    const BodyId many = w.create_body({});
    // The boxes are 0.3 apart and 0.4 wide, and all five lie inside the cylinder's radius.
    // Counting shapes instead of bodies would fill the buffer.
    for (int i = 0; i < 5; ++i) w.add_shape(many, ShapeDesc::box({0.2f, 0.2f, 0.2f}), at({i * 0.3f, 0, 0}));
    const BodyId other = add_box(w, {0, 0, 0.5f}, {0.2f, 0.2f, 0.2f});
    const ShapeDesc cyl = ShapeDesc::cylinder(1.0f, 1.0f);
    std::vector<OverlapHit> out(4);
    EXPECT_EQ(w.overlap_shape(cyl, {rot_z(0.384f), {0.5f, 0, 0}}, {}, out), 2);
    std::vector<OverlapHit> one(1);
    // Two bodies overlap but the span has one place: the return value is the number written, not
    // the number found.
    EXPECT_EQ(w.overlap_shape(cyl, at({0.5f, 0, 0}), {}, one), 1);
    EXPECT_EQ(w.overlap_shape(cyl, at({0.5f, 0, 0}), {.exclude = std::span(&other, 1)}, out), 1);
    EXPECT_EQ(out[0].body, many);
    EXPECT_EQ(w.overlap_shape(cyl, at({0.5f, 0, 5}), {}, out), 0);  // a near miss is no overlap
}

TEST(PhysicsWorldQueries, DisabledShapesAndBodiesAreIgnoredAfterTheStep) {
    PhysicsWorld w;
    const BodyId wall = w.create_body({});
    const int a = w.add_shape(wall, ShapeDesc::box({1, 1, 0.1f}), at({0, 0, 2}));
    w.add_shape(wall, ShapeDesc::box({1, 1, 0.1f}), at({0, 0, 4}));
    w.set_shape_disabled(wall, a, true);
    // Still there until the change is applied ...
    EXPECT_NEAR(w.intersect_ray({0, 0, 0}, {0, 0, 10}).position.z, 1.9f, 1e-3f);
    // The getter reports the state as applied, not as asked for, so it agrees with what queries
    // see.
    EXPECT_FALSE(w.get_shape(wall, a).disabled);
    w.step(1.0 / 60.0);
    // ... then rays pass it and hit the second shape.
    EXPECT_NEAR(w.intersect_ray({0, 0, 0}, {0, 0, 10}).position.z, 3.9f, 1e-3f);
    EXPECT_TRUE(w.get_shape(wall, a).disabled);

    w.set_collision_enabled(wall, false);
    w.flush();
    EXPECT_FALSE(w.intersect_ray({0, 0, 0}, {0, 0, 10}).hit);
    EXPECT_FALSE(w.cast_sphere({0, 0, 0}, {0, 0, 10}, 0.2f).hit);
    // Both switches were off, and one flush applies both requests. If only the body came back, the
    // ray would pass the first shape and report 3.9 instead of 1.9.
    w.set_collision_enabled(wall, true);
    w.set_shape_disabled(wall, a, false);
    w.flush();
    EXPECT_NEAR(w.intersect_ray({0, 0, 0}, {0, 0, 10}).position.z, 1.9f, 1e-3f);
}

TEST(PhysicsWorldQueries, DegenerateInputGivesNoHitAndNoNaN) {
    PhysicsWorld w;
    add_floor(w);
    // A mesh of only degenerate triangles (a point, a line) collides with nothing.
    const BodyId mesh = w.create_body({});
    // Neither triangle has any area, and so no normal that could be computed.
    w.add_shape(mesh, ShapeDesc::trimesh({{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 2, 0}, {1, 2, 0}, {2, 2, 0}}));
    // A convex shape with no finite point, and shapes of impossible size, stay harmless.
    w.add_shape(mesh, ShapeDesc::convex({{NaN, 0, 0}}));
    w.add_shape(mesh, ShapeDesc::box({NaN, -1, 0}), at({0, 5, 0}));
    // The transform is refused whole, so the body stays at the origin and the box added above is
    // still at y = 5 for the last ray.
    w.set_body_transform(mesh, {Basis(NaN), {NaN, 0, 0}});  // refused
    EXPECT_TRUE(finite(w.get_body_transform(mesh).origin));

    const RayHit zero = w.intersect_ray({0, 1, 0}, {0, 1, 0});
    EXPECT_FALSE(zero.hit);
    const RayHit nan_ray = w.intersect_ray({NaN, 1, 0}, {0, -1, 0});
    EXPECT_FALSE(nan_ray.hit);
    // A sweep without motion is a miss with the whole motion free, not a division by its zero
    // length.
    const SweepHit still = w.cast_sphere({0, 1, 0}, {0, 1, 0}, 0.2f);
    EXPECT_FALSE(still.hit);
    EXPECT_EQ(still.safe_fraction, 1.0f);
    // A NaN radius does not cancel the sweep: the path down to the floor must still report a hit,
    // with a finite fraction.
    const SweepHit bad_r = w.cast_sphere({0, 1, 0}, {0, -1, 0}, NaN);
    EXPECT_TRUE(bad_r.hit);
    EXPECT_TRUE(std::isfinite(bad_r.safe_fraction));
    // The box of impossible size became a 1 mm one; the ray finds it and nothing odd above it.
    const RayHit down = w.intersect_ray({0, 6, 0}, {0, -1, 0});
    ASSERT_TRUE(down.hit);
    EXPECT_NEAR(down.position.y, 5.0f, 0.01f);
    EXPECT_TRUE(finite(down.normal));
    std::vector<OverlapHit> out(2);
    EXPECT_EQ(w.overlap_shape(ShapeDesc::trimesh({}), at({0, 0, 0}), {}, out), 0);  // not a query shape
}

TEST(PhysicsWorldQueries, CoincidentShapesGiveFiniteResults) {
    PhysicsWorld w;
    const BodyId a = add_box(w, {0, 0, 0}, {1, 1, 1});
    add_box(w, {0, 0, 0}, {1, 1, 1});
    std::vector<OverlapHit> out(4);
    EXPECT_EQ(w.overlap_shape(ShapeDesc::box({1, 1, 1}), at({0, 0, 0}), {}, out), 2);
    // A sweep that starts inside both boxes reports a touch at once.
    const SweepHit hit = w.cast_shape(ShapeDesc::box({1, 1, 1}), at({0, 0, 0}), {0, 0, 1});
    EXPECT_TRUE(finite(hit.normal));
    EXPECT_TRUE(std::isfinite(hit.safe_fraction));
    std::vector<Contact> contacts(4);
    const int n = w.collect_contacts(a, 0, at({0, 0, 0}), {}, contacts);
    // Two bodies lie at this place, but `a` is the one being tested and is left out of its own
    // contacts.
    EXPECT_EQ(n, 1);
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(finite(contacts[i].normal));
        EXPECT_TRUE(std::isfinite(contacts[i].depth));
    }
}

}  // namespace
}  // namespace engine
