/*
 * Drives the physics body nodes inside a scene tree and checks them from outside, through ray
 * queries and the walker's resulting position. Tests other than the last build a World, let
 * frames(n) advance it in fixed steps, and then look at what the physics world reports. Where a
 * frames call stands matters: a shape added to the tree is visible to queries at once, while
 * disabling, freeing and rescaling are checked after a further frame. Boxes are given by half
 * extents, so an unscaled box's top is its centre plus the y value.
 */
#include <gtest/gtest.h>

#include "engine/physics/character_body_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/physics/physics_test_scene.h"
#include "engine/scene/scene_tree.h"

namespace engine {
namespace {

using physics_test::CAPSULE_HEIGHT;
using physics_test::CAPSULE_RADIUS;

// A walker that falls under the space's gravity, the way a game's character drives its body.
class Walker : public CharacterBody3D {
public:
    Vector3 wish{0.0f};
    void _physics_process(double delta) override {
        velocity.x = wish.x;
        velocity.z = wish.z;
        if (!is_on_floor()) velocity.y -= get_gravity() * float(delta);
        move_and_slide(delta);
    }
};

// A tree with a space, a floor body and a walker standing 1 m above it.
struct World {
    // tree must stay declared above space, whose initialiser calls it. The raw pointers only
    // borrow: the nodes and the service are handed over as unique_ptrs.
    SceneTree tree;
    PhysicsSpace* space = tree.add_service(std::make_unique<PhysicsSpace>());
    Node3D* main = nullptr;
    StaticBody3D* floor = nullptr;
    Walker* walker = nullptr;

    World() {
        auto root = std::make_unique<Node3D>("Main");
        main = root.get();
        floor = main->add_child(std::make_unique<StaticBody3D>("Floor"));
        // Centre -0.5 with half height 0.5 puts the walking surface at y = 0.
        floor->set_position({0, -0.5f, 0});
        floor->add_child(std::make_unique<CollisionShape3D>(ShapeDesc::box({50, 0.5f, 50})));
        walker = main->add_child(std::make_unique<Walker>());
        // Raising the capsule by half its height puts the walker's origin at its feet, so y = 0
        // means standing on the floor.
        walker->add_child(std::make_unique<CollisionShape3D>(ShapeDesc::capsule(CAPSULE_RADIUS, CAPSULE_HEIGHT)))
            ->set_position({0, CAPSULE_HEIGHT * 0.5f, 0});
        walker->set_position({0, 1, 0});
        tree.set_current_scene(std::move(root));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) tree.process_frame(SceneTree::PHYSICS_STEP);
    }
    RayHit down_at(float x) const { return space->world.intersect_ray({x, 5, 0}, {x, -5, 0}); }
};

TEST(PhysicsBodyNodes, CharacterNodeFallsAndLandsOnAStaticBodyNode) {
    World w;
    w.frames(60);
    EXPECT_TRUE(w.walker->is_on_floor());
    EXPECT_NEAR(w.walker->get_global_position().y, 0.0f, 0.01f);
    w.walker->wish = {2, 0, 0};
    w.frames(30);
    EXPECT_NEAR(w.walker->get_global_position().x, 1.0f, 0.05f);
    EXPECT_NEAR(w.walker->get_real_velocity().x, 2.0f, 0.01f);
}

TEST(PhysicsBodyNodes, QueriesNameTheBodyNodeAndForgetItOnceFreed) {
    World w;
    w.frames(1);
    // x = 3 keeps the ray clear of the walker at x = 0. The hit is kept past the free below to
    // show that its owner then resolves to null instead of a dangling node.
    const RayHit hit = w.down_at(3);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(collider_of(hit.owner), w.floor);
    EXPECT_EQ(w.floor->get_shape_count(), 1);
    w.floor->queue_free();
    w.frames(1);
    EXPECT_FALSE(w.down_at(3).hit);
    EXPECT_EQ(collider_of(hit.owner), nullptr);
}

TEST(PhysicsBodyNodes, ABodyNodeAddedMidFrameIsSeenByTheNextQuery) {
    World w;
    w.frames(1);
    auto* crate = w.main->add_child(std::make_unique<StaticBody3D>("Crate"));
    crate->set_position({10, 0, 0});  // placed after entering: taken when its shape joins
    crate->add_child(std::make_unique<CollisionShape3D>(ShapeDesc::box({0.5f, 1, 0.5f})));
    const RayHit hit = w.down_at(10);  // same frame, no step in between
    EXPECT_EQ(collider_of(hit.owner), crate);
    EXPECT_NEAR(hit.position.y, 1.0f, 1e-3f);
    // A body node moved later is seen at its new place after sync_transform, or at the next step.
    crate->set_position({12, 0, 0});
    crate->sync_transform();
    EXPECT_EQ(collider_of(w.down_at(12).owner), crate);
}

TEST(PhysicsBodyNodes, ShapeNodeDisablingWaitsForTheEndOfTheFrame) {
    World w;
    w.frames(1);
    auto* shape = static_cast<CollisionShape3D*>(w.floor->get_child(0));
    shape->set_disabled(true);
    EXPECT_TRUE(w.down_at(3).hit);  // still there during this frame
    w.frames(1);
    EXPECT_FALSE(w.down_at(3).hit);
    shape->set_disabled(false);
    // The shape is enabled again but its body is not, so the next miss shows that the body's
    // switch is enough on its own.
    w.floor->set_collision_enabled(false);
    w.frames(1);
    EXPECT_FALSE(w.down_at(3).hit);
    w.floor->set_collision_enabled(true);
    w.frames(1);
    EXPECT_TRUE(w.down_at(3).hit);
}

TEST(PhysicsBodyNodes, BodiesAndShapesAddedSwitchedOffAreNeverSeen) {
    World w;
    w.frames(1);
    auto hidden = std::make_unique<StaticBody3D>("Hidden");
    hidden->set_position({10, 0, 0});
    // Switched off before entering the tree, so there is no moment at which it may be seen. Were
    // either box active, its ray would hit at y = 1 instead of 0.
    hidden->set_collision_enabled(false);
    hidden->add_child(std::make_unique<CollisionShape3D>(ShapeDesc::box({0.5f, 1, 0.5f})));
    w.main->add_child(std::move(hidden));
    auto ghost = std::make_unique<StaticBody3D>("Ghost");
    ghost->set_position({12, 0, 0});
    ghost->add_child(std::make_unique<CollisionShape3D>(ShapeDesc::box({0.5f, 1, 0.5f})))->set_disabled(true);
    w.main->add_child(std::move(ghost));
    EXPECT_NEAR(w.down_at(10).position.y, 0.0f, 1e-3f);  // the floor under them, in this frame too
    EXPECT_NEAR(w.down_at(12).position.y, 0.0f, 1e-3f);
    w.frames(1);
    EXPECT_NEAR(w.down_at(10).position.y, 0.0f, 1e-3f);
    EXPECT_NEAR(w.down_at(12).position.y, 0.0f, 1e-3f);
}

TEST(PhysicsBodyNodes, AnimatableNodeMovedEachStepCarriesTheCharacter) {
    World w;
    auto* lift = w.main->add_child(std::make_unique<AnimatableBody3D>("Lift"));
    lift->set_position({5, -0.2f, 0});
    lift->add_child(std::make_unique<CollisionShape3D>(ShapeDesc::box({1, 0.2f, 1})));
    w.walker->teleport({5, 0.5f, 0});
    w.frames(30);
    ASSERT_TRUE(w.walker->is_on_floor());
    // The lift rises 1 m and moves 1 m sideways over 60 steps, posed each frame by code.
    for (int i = 1; i <= 60; ++i) {
        // At i = 60 the lift's centre is at (6, 0.8) and its top at 1.0, which is where a carried
        // walker must stand. The walker's wish stays zero, so its sideways travel has to come from
        // the lift.
        lift->set_position({5 + i / 60.0f, -0.2f + i / 60.0f, 0});
        w.frames(1);
    }
    w.frames(2);
    EXPECT_NEAR(w.walker->get_global_position().x, 6.0f, 0.05f);
    EXPECT_NEAR(w.walker->get_global_position().y, 1.0f, 0.05f);
    EXPECT_TRUE(w.walker->is_on_floor());
}

TEST(PhysicsBodyNodes, LayersAndExceptionsApplyToTheNodesBodies) {
    World w;
    auto* raft = w.main->add_child(std::make_unique<AnimatableBody3D>("Raft"));
    raft->set_position({0, 1.0f, 3});
    raft->add_child(std::make_unique<CollisionShape3D>(ShapeDesc::box({1, 0.3f, 1})));
    // Bit 2 lets the mask 2 ray below pick out the raft; mask 4 shares no bit with it and finds
    // nothing, floor included.
    raft->set_collision_layer(1 | 2);
    w.walker->add_collision_exception_with(raft);
    w.frames(30);
    w.walker->wish = {0, 0, 2};
    // 180 steps of 1/60 s at 2 m/s cover 6 m from z = 0, straight through the raft's span of z 2
    // to 4.
    w.frames(180);  // walks through the raft it ignores
    EXPECT_NEAR(w.walker->get_global_position().z, 6.0f, 0.05f);
    w.walker->remove_collision_exception_with(raft);
    w.walker->wish = {0, 0, -2};
    // Unhindered, 120 steps would bring it back to z = 2; the raft's face at z = 4 holds it one
    // radius away.
    w.frames(120);  // and now stops against it
    EXPECT_NEAR(w.walker->get_global_position().z, 4.0f + CAPSULE_RADIUS, 0.02f);
    const QueryFilter on_layer2{.mask = 2};
    EXPECT_EQ(collider_of(w.space->world.intersect_ray({0, 5, 3}, {0, -5, 3}, on_layer2).owner), raft);
    EXPECT_FALSE(w.space->world.intersect_ray({0, 5, 3}, {0, -5, 3}, {.mask = 4}).hit);
}

TEST(PhysicsBodyNodes, ABodyNodesScaleScalesItsShapes) {
    World w;
    auto prop = std::make_unique<StaticBody3D>("Barrel");
    prop->set_position({10, 0, 0});
    prop->set_scale(Vector3(2.0f));
    // The body's scale acts on both offset and size: centre 0.5 becomes 1 and half height 0.5
    // becomes 1, so the top is at 2.
    prop->add_child(std::make_unique<CollisionShape3D>(ShapeDesc::box({0.5f, 0.5f, 0.5f})))->set_position({0, 0.5f, 0});
    auto* barrel = w.main->add_child(std::move(prop));
    EXPECT_NEAR(w.down_at(10).position.y, 2.0f, 1e-3f);  // a 1 m box standing on the origin, doubled
    EXPECT_NEAR(w.space->world.get_shape(barrel->get_body_id(), 0).size.y, 2.0f, 1e-4f);
    barrel->set_scale(Vector3(1.0f));
    w.frames(1);
    EXPECT_NEAR(w.down_at(10).position.y, 1.0f, 1e-3f);
}

TEST(PhysicsBodyNodes, SwappingTheCapsuleChangesWhatTheCharacterFits) {
    World w;
    w.frames(30);
    // A slab 1.2 m above the floor: the 1.8 m capsule cannot pass under it, the 0.9 m one can.
    auto* slab = w.main->add_child(std::make_unique<StaticBody3D>("Slab"));
    slab->set_position({2, 1.7f, 0});
    slab->add_child(std::make_unique<CollisionShape3D>(ShapeDesc::box({1, 0.5f, 3})));
    w.walker->wish = {2, 0, 0};
    w.frames(60);
    EXPECT_LT(w.walker->get_global_position().x, 1.0f - CAPSULE_RADIUS + 0.02f);
    auto* shape = static_cast<CollisionShape3D*>(w.walker->get_child(0));
    // Half the new 0.9 m height, so the feet stay at the origin when the capsule shrinks.
    shape->set_position({0, 0.45f, 0});
    shape->set_shape(ShapeDesc::capsule(0.35f, 0.9f));
    w.frames(60);
    // Past x = 2.5 the walker is well into the slab's span of x 1 to 3, so it must have gone
    // underneath.
    EXPECT_GT(w.walker->get_global_position().x, 2.5f);
}

TEST(PhysicsBodyNodes, CharacterOutsideASpaceMovesFreely) {
    SceneTree tree;  // no PhysicsSpace service
    auto root = std::make_unique<Node3D>("Main");
    // A plain CharacterBody3D, moved here by the direct call below: 1 m/s for 0.5 s gives 0.5 m,
    // with no floor and no collision to report.
    auto* walker = root->add_child(std::make_unique<CharacterBody3D>());
    tree.set_current_scene(std::move(root));
    walker->velocity = {1, 0, 0};
    EXPECT_FALSE(walker->move_and_slide(0.5));
    EXPECT_FLOAT_EQ(walker->get_global_position().x, 0.5f);
    EXPECT_FALSE(walker->is_on_floor());
}

}  // namespace
}  // namespace engine
