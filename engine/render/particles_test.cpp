/*
 * Exercises the particle system through its public calls: emission counts, lifetimes, ramps,
 * motion, emission bounds, and when instance data is written. Most tests call advance() directly
 * on a system outside any tree, usually through run(), which splits a time span into fixed steps.
 * The tests on world-space bounds, global switches and culling put systems into a SceneTree, and
 * the last two of those step them with process_frame(). Expected values are worked out by hand
 * from the settings, so a change to a default or to the birth timing can move them.
 */
#include "engine/render/particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/camera_3d.h"
#include "engine/render/render_list.h"
#include "engine/scene/scene_tree.h"

using namespace engine;

namespace {

// Advances in equal steps until the sum reaches `seconds`. The 1e-9 slack absorbs rounding: ten
// additions of 0.05 land just under 0.5, and without the slack an eleventh step would run. A span
// that is no multiple of the step is rounded up to the next whole step.
void run(Particles3D& p, double seconds, double step = 0.05) {
    for (double t = 0.0; t + 1e-9 < seconds; t += step) p.advance(step);
}

}  // namespace

// Each row expects amount × ratio × the share of birth phases already passed, in a cycle of one
// second. With explosiveness 0.5 the phases fill the first 0.5 s, so at 0.25 s half of 100 slots
// are alive. The tolerance of 1 covers a slot whose phase falls right on a step boundary.
TEST(Particles, ContinuousEmissionCounts) {
    const struct {
        int amount;
        float ratio;
        float explosiveness;
        double seconds;
        int expected;
    } rows[] = {
        {100, 1.0f, 0.0f, 0.5, 50},    // half a cycle: half the slots
        {100, 1.0f, 0.0f, 1.5, 100},   // steady state: each slot reborn as it dies
        {100, 0.5f, 0.0f, 1.5, 50},    // the run-time ratio
        {100, 0.0f, 0.0f, 1.0, 0},
        {100, 1.0f, 1.0f, 0.05, 100},  // fully explosive: every slot at once
        {100, 1.0f, 0.5f, 0.25, 50},   // phases squeezed into the first half of the cycle
    };
    for (const auto& row : rows) {
        Particles3D p;
        p.set_amount(row.amount);
        p.amount_ratio = row.ratio;
        p.explosiveness = row.explosiveness;
        run(p, row.seconds);
        EXPECT_NEAR(p.get_particle_count(), row.expected, 1)
            << row.amount << " x " << row.ratio << " expl " << row.explosiveness << " after " << row.seconds;
    }
}

// Explosiveness 0.85 packs the births into the first 15% of the one-second cycle. The 0.02 s step
// therefore catches some of the 50, and by 0.22 s all are out and none has died yet.
TEST(Particles, OneShotBurstEmitsOnceThenStops) {
    Particles3D p;
    p.set_amount(50);
    p.one_shot = true;
    p.explosiveness = 0.85f;
    p.lifetime = 1.0f;
    p.advance(0.02);
    const int first = p.get_particle_count();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 50);
    run(p, 0.2, 0.02);
    EXPECT_EQ(p.get_particle_count(), 50);
    // The clock now stands at 1.12 s: particles born before 0.12 s are dead, while those born up
    // to 0.15 s live on. Half a second later the last of them are gone too.
    run(p, 0.9, 0.02);  // past the cycle: no second burst
    EXPECT_FALSE(p.is_emitting());
    EXPECT_LT(p.get_particle_count(), 50);
    run(p, 0.5, 0.02);
    EXPECT_EQ(p.get_particle_count(), 0);
    // restart fires it again.
    p.restart();
    // A single step longer than the 0.15 s birth window must still emit every slot.
    p.advance(0.2);
    EXPECT_EQ(p.get_particle_count(), 50);
}

// A particle takes its life at birth and keeps it. At 0.7 s the ones born under 1.6 s are still
// alive beside those born after the change, so both values must turn up in the scan.
TEST(Particles, LifetimeChangedWhileEmittingReachesNewParticlesOnly) {
    Particles3D p;
    p.set_amount(20);
    p.lifetime = 1.6f;
    run(p, 0.4);
    ASSERT_GT(p.get_particle_count(), 0);
    EXPECT_FLOAT_EQ(p.get_particle(0).life, 1.6f);
    p.lifetime = 0.55f;
    run(p, 0.3);
    bool old_kept = false, new_short = false;
    for (int i = 0; i < p.get_particle_count(); ++i) {
        const float life = p.get_particle(i).life;
        old_kept |= std::abs(life - 1.6f) < 1e-5f;
        new_short |= std::abs(life - 0.55f) < 1e-5f;
    }
    EXPECT_TRUE(old_kept);
    EXPECT_TRUE(new_short);
    // Three more seconds outlast the 1.6 s lives, so a leftover old value would mean that a
    // rebirth had reused it.
    run(p, 3.0);  // only short lives remain, and the count follows the shorter cycle
    for (int i = 0; i < p.get_particle_count(); ++i) EXPECT_FLOAT_EQ(p.get_particle(i).life, 0.55f);
    EXPECT_NEAR(p.get_particle_count(), 20, 1);
}

// Ramps are linear between keys and hold the end values outside them. At t = 0.075, halfway to the
// alpha key at 0.15, alpha is 0.35 / 2 = 0.175 and scale is 0.3 + 0.075 × 1.3 = 0.3975.
TEST(Particles, RampsOverTheLife) {
    LifeRamp<float> scale;
    scale.add(0.0f, 0.3f);
    scale.add(1.0f, 1.6f);
    LifeRamp<Color> alpha;
    alpha.add(0.0f, Color(0.35f, 0.34f, 0.33f, 0.0f));
    alpha.add(0.15f, Color(0.38f, 0.37f, 0.36f, 0.35f));
    alpha.add(1.0f, Color(0.5f, 0.5f, 0.5f, 0.0f));
    const struct {
        float t, scale, alpha;
    } rows[] = {{-1.0f, 0.3f, 0.0f}, {0.0f, 0.3f, 0.0f}, {0.075f, 0.3975f, 0.175f}, {0.15f, 0.495f, 0.35f},
                {0.575f, 1.0475f, 0.175f}, {1.0f, 1.6f, 0.0f}, {2.0f, 1.6f, 0.0f}};
    for (const auto& row : rows) {
        EXPECT_NEAR(scale.sample(row.t, 1.0f), row.scale, 1e-5f) << row.t;
        EXPECT_NEAR(alpha.sample(row.t, Color()).a, row.alpha, 1e-5f) << row.t;
    }
    EXPECT_FLOAT_EQ(LifeRamp<float>().sample(0.5f, 7.0f), 7.0f);  // no keys: the fallback

    // A system applies them: a one-particle smoke puff sampled at 15% of its life.
    Particles3D p;
    p.set_amount(1);
    p.lifetime = 2.0f;
    p.scale_min = p.scale_max = 2.0f;
    p.scale_curve = scale;
    p.color = Color(1, 1, 1, 1);
    p.color_ramp = alpha;
    run(p, 0.3, 0.01);
    ASSERT_EQ(p.get_particle_count(), 1);
    const auto v = p.get_particle(0);
    // The birth may fall anywhere within the first 0.01 s step, so the age can lag the clock by
    // about that much.
    EXPECT_NEAR(v.age, 0.3f, 0.011f);
    // The expected value uses the particle's actual age, so the slack in its birth time does not
    // blur this check. At age 0.3 of 2.0 the ramp gives 0.495, and the base scale of 2 makes it
    // 0.99.
    EXPECT_NEAR(v.scale, 2.0f * scale.sample(v.age / 2.0f, 1.0f), 1e-4f);
    EXPECT_NEAR(v.color.a, alpha.sample(v.age / 2.0f, Color()).a, 1e-4f);
    // The look reaches the drawn instance.
    EXPECT_EQ(p.multimesh->get_drawn_instance_count(), 1);
    EXPECT_NEAR(p.multimesh->get_instance_color(0).a, v.color.a, 1e-4f);
}

// Free fall from rest is compared with the closed forms -9.8t and -4.9t². The position tolerance
// leaves room for stepwise integration: a first-order scheme with 0.01 s steps is off by about
// 0.05 after one second.
TEST(Particles, MotionFollowsGravityDampingAndSpeed) {
    Particles3D p;
    p.set_amount(1);
    p.lifetime = 5.0f;
    p.gravity = Vector3(0.0f, -9.8f, 0.0f);
    run(p, 1.0, 0.01);
    auto v = p.get_particle(0);
    EXPECT_NEAR(v.velocity.y, -9.8f * v.age, 0.05f);
    EXPECT_NEAR(v.position.y, -4.9f * v.age * v.age, 0.1f);

    // Damping takes speed away until it stops; it never reverses the motion.
    Particles3D d;
    d.set_amount(1);
    d.lifetime = 5.0f;
    d.gravity = Vector3(0.0f);
    d.direction = Vector3(0, 0, -1);
    d.spread = 0.0f;
    d.initial_velocity_min = d.initial_velocity_max = 4.0f;
    d.damping_min = d.damping_max = 2.0f;
    run(d, 1.0, 0.01);
    // Damping is speed lost per second: 4 - 2 × 1 leaves 2, still along -Z.
    EXPECT_NEAR(d.get_particle(0).velocity.z, -2.0f, 0.05f);
    // At 3 s in total the particle has been at rest since t = 2. The distance is the triangle
    // under the speed line, 4 × 2 / 2 = 4.
    run(d, 2.0, 0.01);
    EXPECT_NEAR(glm::length(d.get_particle(0).velocity), 0.0f, 1e-4f);
    EXPECT_NEAR(d.get_particle(0).position.z, -4.0f, 0.05f);  // the area under the speed ramp
}

// Full explosiveness puts every slot out in the first step, so one tiny advance samples the whole
// emission shape. At 19 m/s a particle moves 0.019 in that 0.001 s, which the 0.05 position slack
// covers.
TEST(Particles, SpreadAndShapesStayWithinTheirBounds) {
    Particles3D p;
    p.set_amount(300);
    p.explosiveness = 1.0f;
    p.lifetime = 2.0f;
    p.gravity = Vector3(0.0f);
    p.direction = Vector3(0.08f, -1.0f, 0.03f);
    p.spread = 2.0f;
    p.initial_velocity_min = 16.0f;
    p.initial_velocity_max = 19.0f;
    p.emission_shape = EmissionShape::Box;
    p.emission_box_extents = Vector3(16, 1, 16);
    p.advance(0.001);
    // The configured direction is not of unit length, and the dot product below equals a cosine
    // only between unit vectors.
    const Vector3 dir = glm::normalize(p.direction);
    for (int i = 0; i < p.get_particle_count(); ++i) {
        const auto v = p.get_particle(i);
        const float speed = glm::length(v.velocity);
        EXPECT_GE(speed, 16.0f - 1e-3f);
        EXPECT_LE(speed, 19.0f + 1e-3f);
        // Spread is the largest angle from the direction, so 2 degrees means a cosine of at least
        // cos(2°).
        EXPECT_GE(glm::dot(v.velocity / speed, dir), std::cos(glm::radians(2.0f)) - 1e-5f);
        EXPECT_LE(std::abs(v.position.x), 16.0f + 0.05f);
        EXPECT_LE(std::abs(v.position.y), 1.0f + 0.05f);
    }
    // A ring lies between its radii and within its height.
    Particles3D ring;
    ring.set_amount(200);
    ring.explosiveness = 1.0f;
    ring.gravity = Vector3(0.0f);
    ring.emission_shape = EmissionShape::Ring;
    ring.emission_ring_radius = 2.0f;
    ring.emission_ring_inner_radius = 1.5f;
    ring.emission_ring_height = 0.2f;
    ring.advance(0.0001);
    ASSERT_EQ(ring.get_particle_count(), 200);
    for (int i = 0; i < 200; ++i) {
        const Vector3 q = ring.get_particle(i).position;
        const float r = std::hypot(q.x, q.z);
        EXPECT_GE(r, 1.5f - 1e-4f);
        EXPECT_LE(r, 2.0f + 1e-4f);
        // The height is centred on the emitter: 0.2 in total allows 0.1 either way.
        EXPECT_LE(std::abs(q.y), 0.1f + 1e-4f);
    }
}

TEST(Particles, WorldPointEmitterIsBoundedByItsParticlesNotItsOrigin) {
    SceneTree tree;
    auto* p = tree.get_root()->add_child(std::make_unique<Particles3D>());
    p->local_coords = false;
    p->emission_shape = EmissionShape::Points;
    p->emission_points_world = true;
    p->emission_points = {Vector3(100, 2, -50), Vector3(104, 2, -50)};
    p->gravity = Vector3(0.0f);
    p->set_amount(10);
    p->explosiveness = 1.0f;
    p->advance(0.01);
    // The emitter sits at the origin here, so its local box and the world-space points can be
    // compared directly. A box that took in the origin would stretch about 100 units to reach the
    // particles.
    const AABB box = p->get_aabb();
    EXPECT_FALSE(box.contains(Vector3(0.0f)));
    EXPECT_TRUE(box.grow(0.01f).contains(Vector3(100, 2, -50)));
    EXPECT_TRUE(box.grow(0.01f).contains(Vector3(104, 2, -50)));
    // The ten particles must use both points, since the live box spans exactly the distance from x
    // = 100 to x = 104.
    const AABB live = p->capture_aabb();
    EXPECT_NEAR(live.position.x, 100.0f, 1e-4f);
    EXPECT_NEAR(live.size.x, 4.0f, 1e-4f);
    // Moving the emitter leaves world-space particles where they are.
    p->set_position(Vector3(50, 0, 0));
    p->advance(0.01);
    EXPECT_NEAR(p->get_particle(0).position.y, 2.0f, 1e-4f);
    // get_aabb() is in the emitter's space. With the emitter at x = 50 the box has to go through
    // the global transform before it can be compared with a world point.
    EXPECT_TRUE(p->get_aabb().transformed(p->get_global_transform()).grow(0.01f).contains(Vector3(100, 2, -50)));
    // A fixed visibility box replaces the live one.
    p->visibility_aabb = AABB(Vector3(-20, -25, -20), Vector3(40));
    p->advance(0.01);
    EXPECT_EQ(p->get_aabb(), p->visibility_aabb);
}

// Preprocess of one full lifetime must fill the system even on a step of zero length. The
// tolerance of 80 in 2400 allows for slots around the end of the cycle; without preprocess the
// same step leaves the system empty.
TEST(Particles, PreprocessFillsTheFirstFrame) {
    Particles3D rain;
    rain.set_amount(2400);
    rain.lifetime = 1.1f;
    rain.preprocess = 1.1f;
    rain.advance(0.0);
    EXPECT_NEAR(rain.get_particle_count(), 2400, 80);
    Particles3D cold;
    cold.set_amount(2400);
    cold.lifetime = 1.1f;
    cold.advance(0.0);
    EXPECT_EQ(cold.get_particle_count(), 0);
}

TEST(Particles, SameSeedSameParticlesAndDamagedValuesStaySafe) {
    Particles3D a, b;
    // Spread, speed range, turbulence and the sphere shape all draw on random values, so exact
    // equality below holds only if both systems make the same draws in the same order.
    for (Particles3D* p : {&a, &b}) {
        p->set_amount(30);
        p->spread = 40.0f;
        p->initial_velocity_max = 3.0f;
        p->turbulence_enabled = true;
        p->emission_shape = EmissionShape::Sphere;
        run(*p, 0.7);
    }
    ASSERT_EQ(a.get_particle_count(), b.get_particle_count());
    for (int i = 0; i < a.get_particle_count(); ++i) EXPECT_EQ(a.get_particle(i).position, b.get_particle(i).position);

    Particles3D bad;
    bad.set_amount(-5);  // at least one slot
    EXPECT_EQ(bad.get_amount(), 1);
    bad.lifetime = std::numeric_limits<float>::quiet_NaN();
    bad.speed_scale = -2.0f;
    bad.amount_ratio = std::numeric_limits<float>::infinity();
    // Neither an infinite step nor a huge one may hang, with a NaN lifetime and an infinite ratio
    // in place. Afterwards an ordinary half-second step must still leave no more than the single
    // slot alive.
    bad.advance(std::numeric_limits<double>::infinity());
    bad.advance(1e9);  // a huge step is split, not looped forever per particle
    bad.speed_scale = 1.0f;
    bad.advance(0.5);
    EXPECT_LE(bad.get_particle_count(), 1);
    EXPECT_EQ(bad.get_particle(5).life, 0.0f);  // past the live ones: an empty view
}

TEST(Particles, StopAndHideAll) {
    SceneTree tree;
    auto* a = tree.get_root()->add_child(std::make_unique<Particles3D>());
    auto* b = tree.get_root()->add_child(std::make_unique<Particles3D>());
    // This static call names neither a tree nor a system, yet must reach both emitters. Each
    // switch is turned back on before the test ends.
    Particles3D::set_all_emitting(false);
    EXPECT_FALSE(a->is_emitting());
    EXPECT_FALSE(b->is_emitting());
    // Stepping through the tree shows that a stopped system gives birth to nothing, not merely
    // that its flag reads false.
    tree.process_frame(0.1);
    EXPECT_EQ(a->get_particle_count(), 0);
    Particles3D::set_all_emitting(true);
    Particles3D::set_all_visible(false);
    EXPECT_FALSE(a->is_visible());
    tree.process_frame(0.1);  // hidden systems still run
    EXPECT_GT(b->get_particle_count(), 0);
    Particles3D::set_all_visible(true);
}

// Two systems of one seed, one ahead of the camera and one behind it, stepped and listed frame by
// frame as the renderer does. The one behind keeps simulating but writes no instances until a
// list is about to draw it; brought into view it is drawn with the same particles as its twin.
TEST(Particles, OffScreenSystemsSkipTheirWritesAndComeBackCurrent) {
    SceneTree tree;
    // No renderer is attached to supply a size, so the test sets the viewport itself before the
    // camera's view decides what gets listed.
    Camera3D::set_viewport_size({1280, 720});
    auto* world = tree.get_root()->add_child(std::make_unique<Node3D>("World"));
    world->add_child(std::make_unique<Camera3D>("Cam"));
    // Twins differ only in name and position. Spread, spin and the scale ramp give each particle
    // its own rotation and size, so the transform comparison further down has more than origins to
    // tell apart.
    auto make = [world](const char* name, Vector3 at) {
        auto* p = world->add_child(std::make_unique<Particles3D>(name));
        p->set_amount(40);
        p->lifetime = 1.5f;
        p->spread = 60.0f;
        p->direction = Vector3(0, 1, 0);
        p->initial_velocity_min = 1.0f;
        p->initial_velocity_max = 3.0f;
        p->angular_velocity_max = 90.0f;
        p->scale_curve.add(0.0f, 0.5f);
        p->scale_curve.add(1.0f, 2.0f);
        p->set_position(at);
        return p;
    };
    Particles3D* ahead = make("Ahead", {0, 0, -10});
    Particles3D* behind = make("Behind", {0, 0, 10});
    RenderList list;
    // Both lists are searched, so the test does not depend on which one the material puts the
    // system into.
    auto listed = [&list](const Particles3D* p) {
        for (const DrawItem& d : list.opaque)
            if (d.owner == p) return true;
        for (const DrawItem& d : list.transparent)
            if (d.owner == p) return true;
        return false;
    };
    // The order is simulate, then list: a system's instances are written when the list takes it
    // in, not while it steps. Forty frames at 1/30 s make 1.33 s, less than the 1.5 s life, so
    // particles born early are still alive.
    for (int frame = 0; frame < 40; ++frame) {
        tree.process_frame(1.0 / 30.0);
        build_render_list(&tree, nullptr, {}, list);
    }
    ASSERT_GT(behind->get_particle_count(), 10);
    EXPECT_TRUE(ahead->instances_current());
    EXPECT_TRUE(listed(ahead));
    EXPECT_FALSE(behind->instances_current()) << "a system behind the camera still wrote its instances";
    EXPECT_FALSE(listed(behind));
    // The instance count follows the live particles even while the transforms are stale.
    EXPECT_EQ(behind->multimesh->get_drawn_instance_count(), behind->get_particle_count());

    // Into view: its stand-in bounds hold its particles, so the list finds it and it writes.
    behind->set_position({0, 0, -10});
    tree.process_frame(1.0 / 30.0);
    build_render_list(&tree, nullptr, {}, list);
    EXPECT_TRUE(listed(behind));
    ASSERT_TRUE(behind->instances_current());
    ASSERT_EQ(behind->get_particle_count(), ahead->get_particle_count());
    // The list just built made the moved system write. Its particles had been stepped all along,
    // so every instance must match the twin that never left view.
    for (int i = 0; i < ahead->get_particle_count(); ++i) {
        const Transform3D a = ahead->multimesh->get_instance_transform(i), b = behind->multimesh->get_instance_transform(i);
        EXPECT_NEAR(glm::length(a.origin - b.origin), 0.0f, 1e-5f) << i;
        EXPECT_NEAR(glm::length(a.basis[0] - b.basis[0]), 0.0f, 1e-5f) << i;
        EXPECT_EQ(ahead->multimesh->get_instance_color(i), behind->multimesh->get_instance_color(i)) << i;
    }
    EXPECT_EQ(ahead->get_aabb().position, behind->get_aabb().position);

    // A hidden system writes nothing either, and is current again once shown and listed.
    ahead->set_visible(false);
    tree.process_frame(1.0 / 30.0);
    // The step taken while hidden moved the particles on, so the instances written earlier no
    // longer match them.
    EXPECT_FALSE(ahead->instances_current());
    ahead->set_visible(true);
    // There is no process_frame() between showing and listing, which proves that the list alone
    // brings the instances up to date.
    build_render_list(&tree, nullptr, {}, list);
    EXPECT_TRUE(ahead->instances_current());
    EXPECT_TRUE(listed(ahead));
}
