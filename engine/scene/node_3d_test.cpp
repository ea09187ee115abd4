#include "engine/scene/node_3d.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/scene_tree.h"

namespace engine {
namespace {

void expect_near(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(glm::distance(a, b), 0.0f, 1e-4f) << what << " (" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                                 << b.x << ", " << b.y << ", " << b.z << ")";
}

void expect_near(const Basis& a, const Basis& b) {
    for (int c = 0; c < 3; ++c) expect_near(a[c], b[c], "basis column");
}

Basis rot(float angle, const Vector3& axis) { return Basis(glm::rotate(glm::mat4(1.0f), angle, axis)); }

TEST(Node3D, EulerIsAppliedYThenXThenZ) {
    const Vector3 rows[] = {{0.3f, 0.0f, 0.0f}, {0.0f, 1.2f, 0.0f},    {0.0f, 0.0f, -0.7f},
                            {0.4f, -2.5f, 1.1f}, {-1.2f, 3.0f, -2.9f}, {1.5f, 0.2f, 0.1f}};
    for (const Vector3& e : rows) {
        Node3D n;
        n.set_rotation(e);
        const Basis expected = rot(e.y, {0, 1, 0}) * rot(e.x, {1, 0, 0}) * rot(e.z, {0, 0, 1});
        expect_near(n.get_basis(), expected);
        // Reading back after a basis write recovers the same angles (pitch within +-pi/2).
        Node3D m;
        m.set_basis(expected);
        expect_near(m.get_rotation(), e, "euler read back");
    }
    // Yaw a faces (sin a, 0, cos a) along +z.
    Node3D n;
    n.set_rotation({0.0f, 0.5f, 0.0f});
    expect_near(n.get_basis()[2], {std::sin(0.5f), 0.0f, std::cos(0.5f)}, "yaw front");
}

TEST(Node3D, ScaleAndRotationSurviveEachOthersSetters) {
    Node3D n;
    n.set_scale({2.0f, 3.0f, 4.0f});
    n.set_rotation({0.1f, 0.2f, 0.3f});
    expect_near(n.get_scale(), {2.0f, 3.0f, 4.0f}, "scale after rotation");
    n.set_quaternion(glm::angleAxis(0.5f, Vector3(0, 1, 0)));
    expect_near(n.get_scale(), {2.0f, 3.0f, 4.0f}, "scale after quaternion");
    expect_near(n.get_rotation(), {0.0f, 0.5f, 0.0f}, "rotation from quaternion");
    // A mirrored basis reads back as a negative scale that rebuilds the same basis.
    Node3D m;
    const Basis mirrored = rot(0.4f, {0, 1, 0}) * Basis(glm::vec3(-1.0f, 0, 0), glm::vec3(0, 2.0f, 0), glm::vec3(0, 0, 1.0f));
    m.set_basis(mirrored);
    Node3D rebuilt;
    rebuilt.set_rotation(m.get_rotation());
    rebuilt.set_scale(m.get_scale());
    expect_near(rebuilt.get_basis(), mirrored);
}

TEST(Node3D, GlobalTransformFollowsAncestorsExceptTopLevel) {
    SceneTree tree;
    auto* a = tree.get_root()->add_child(std::make_unique<Node3D>("A"));
    auto* b = a->add_child(std::make_unique<Node3D>("B"));
    auto* c = b->add_child(std::make_unique<Node3D>("C"));
    auto* top = b->add_child(std::make_unique<Node3D>("Top"));
    auto* gap = b->add_child(std::make_unique<Node>("Plain"));
    auto* beyond = gap->add_child(std::make_unique<Node3D>("Beyond"));
    top->set_top_level(true);
    b->set_position({0.0f, 0.0f, 1.0f});
    c->set_position({1.0f, 0.0f, 0.0f});
    top->set_position({5.0f, 5.0f, 5.0f});
    beyond->set_position({2.0f, 0.0f, 0.0f});
    expect_near(c->get_global_position(), {1.0f, 0.0f, 1.0f}, "before the ancestor moves");

    // Moving a grandparent after the child's global was read must reach the child.
    a->set_position({10.0f, 0.0f, 0.0f});
    a->set_rotation({0.0f, glm::half_pi<float>(), 0.0f});
    expect_near(c->get_global_position(), {11.0f, 0.0f, -1.0f}, "after the ancestor moved");
    expect_near(top->get_global_position(), {5.0f, 5.0f, 5.0f}, "top level");
    expect_near(beyond->get_global_position(), {2.0f, 0.0f, 0.0f}, "under a plain node");

    // Writing a global transform under a rotated, scaled parent reads back the same.
    b->set_scale({2.0f, 2.0f, 2.0f});
    Transform3D want(rot(0.3f, {1, 0, 0}), {3.0f, 4.0f, 5.0f});
    c->set_global_transform(want);
    expect_near(c->get_global_transform().origin, want.origin, "global write");
    expect_near(c->get_global_transform().basis, want.basis);
    c->set_global_position({-1.0f, 2.0f, 0.5f});
    expect_near(c->get_global_position(), {-1.0f, 2.0f, 0.5f}, "global position write");

    // Turning top_level off makes the parent count again.
    top->set_top_level(false);
    EXPECT_GT(glm::distance(top->get_global_position(), Vector3(5.0f)), 1.0f);
}

TEST(Node3D, ReparentKeepsTheGlobalTransform) {
    SceneTree tree;
    auto* a = tree.get_root()->add_child(std::make_unique<Node3D>("A"));
    auto* b = tree.get_root()->add_child(std::make_unique<Node3D>("B"));
    a->set_position({1.0f, 2.0f, 3.0f});
    b->set_rotation({0.0f, 1.0f, 0.0f});
    b->set_position({-4.0f, 0.0f, 0.0f});
    auto* item = a->add_child(std::make_unique<Node3D>("Item"));
    item->set_position({0.0f, 1.0f, 0.0f});
    const Transform3D before = item->get_global_transform();
    ASSERT_TRUE(item->reparent(b));
    EXPECT_EQ(item->get_parent(), b);
    expect_near(item->get_global_position(), before.origin, "kept");
    ASSERT_TRUE(item->reparent(a, false));
    expect_near(item->get_global_position(), b->get_global_transform().affine_inverse().xform(before.origin) +
                                                  a->get_position(), "local kept instead");
    EXPECT_FALSE(a->reparent(item));  // into its own subtree
}

TEST(Node3D, VisibilityInTreeAndItsSignal) {
    SceneTree tree;
    auto* a = tree.get_root()->add_child(std::make_unique<Node3D>("A"));
    auto* gap = a->add_child(std::make_unique<Node>("Plain"));
    auto* b = gap->add_child(std::make_unique<Node3D>("B"));
    auto* hidden = b->add_child(std::make_unique<Node3D>("Hidden"));
    hidden->hide();
    int b_changes = 0, hidden_changes = 0;
    b->visibility_changed.connect([&] { ++b_changes; });
    hidden->visibility_changed.connect([&] { ++hidden_changes; });
    EXPECT_TRUE(b->is_visible_in_tree());
    a->hide();
    EXPECT_FALSE(b->is_visible_in_tree());  // plain nodes are looked through
    EXPECT_TRUE(b->is_visible());
    EXPECT_EQ(b_changes, 1);
    EXPECT_EQ(hidden_changes, 0);  // it was hidden already
    a->hide();
    EXPECT_EQ(b_changes, 1);
    Node3D loose;
    EXPECT_FALSE(loose.is_visible_in_tree());
}

// Visibility in the tree is kept between asks: each change above a node that was asked already
// (a flag, a move under another parent, a plain node carried elsewhere) shows at the next ask.
TEST(Node3D, KeptVisibilityFollowsEveryChangeAbove) {
    SceneTree tree;
    Node* root = tree.get_root();
    auto* shown = root->add_child(std::make_unique<Node3D>("Shown"));
    auto* veiled = root->add_child(std::make_unique<Node3D>("Veiled"));
    veiled->hide();
    auto* carrier = shown->add_child(std::make_unique<Node>("Carrier"));
    auto* mid = carrier->add_child(std::make_unique<Node3D>("Mid"));
    auto* leaf = mid->add_child(std::make_unique<Node3D>("Leaf"));
    EXPECT_TRUE(leaf->is_visible_in_tree());
    shown->hide();
    EXPECT_FALSE(leaf->is_visible_in_tree());
    EXPECT_FALSE(mid->is_visible_in_tree());
    shown->show();
    EXPECT_TRUE(leaf->is_visible_in_tree());
    carrier->reparent(veiled);  // a plain node carries the Node3Ds under a hidden one
    EXPECT_FALSE(leaf->is_visible_in_tree());
    veiled->show();
    EXPECT_TRUE(leaf->is_visible_in_tree());
    mid->hide();
    leaf->reparent(shown);  // out from under the hidden node
    EXPECT_TRUE(leaf->is_visible_in_tree());
    std::unique_ptr<Node> taken = shown->remove_child(leaf);
    EXPECT_FALSE(leaf->is_visible_in_tree());
    Node3D* back = static_cast<Node3D*>(mid->add_child(std::move(taken)));
    EXPECT_FALSE(back->is_visible_in_tree());
    mid->show();
    EXPECT_TRUE(back->is_visible_in_tree());
}

// A node with no interpolated root above it is drawn at its global transform; one that gains
// such a root (it is made one, or the node moves under one) blends from then on.
TEST(Node3D, InterpolatedChainFollowsRootsAndMoves) {
    SceneTree tree;
    auto* body = tree.get_root()->add_child(std::make_unique<Node3D>("Body"));
    auto* hand = body->add_child(std::make_unique<Node3D>("Hand"));
    auto* plain = tree.get_root()->add_child(std::make_unique<Node3D>("Still"));
    auto* cup = plain->add_child(std::make_unique<Node3D>("Cup"));
    EXPECT_EQ(hand->get_global_transform_interpolated().origin, hand->get_global_position());
    EXPECT_EQ(cup->get_global_transform_interpolated().origin, cup->get_global_position());
    body->set_physics_interpolated(true);
    tree.process_frame(SceneTree::PHYSICS_STEP);  // first snapshot at x = 0
    body->set_position({4.0f, 0.0f, 0.0f});
    tree.process_frame(SceneTree::PHYSICS_STEP);  // previous 0, current 4
    tree.process_frame(SceneTree::PHYSICS_STEP / 2);
    EXPECT_NEAR(hand->get_global_transform_interpolated().origin.x, 2.0f, 1e-4f);  // half way between the steps
    EXPECT_FLOAT_EQ(hand->get_global_position().x, 4.0f);
    cup->reparent(hand, false);
    EXPECT_NEAR(cup->get_global_transform_interpolated().origin.x, 2.0f, 1e-4f);
    cup->set_top_level(true);  // a top-level node leaves its parent's space
    EXPECT_FLOAT_EQ(cup->get_global_transform_interpolated().origin.x, cup->get_global_position().x);
    cup->set_top_level(false);
    body->set_physics_interpolated(false);
    EXPECT_FLOAT_EQ(hand->get_global_transform_interpolated().origin.x, 4.0f);
}

TEST(Node3D, LookAtTurnsMinusZOrModelFront) {
    Node3D n;
    n.set_position({1.0f, 0.0f, 0.0f});
    n.look_at({1.0f, 0.0f, 5.0f});
    expect_near(-n.get_basis()[2], {0.0f, 0.0f, 1.0f}, "camera front");
    n.look_at({1.0f, 0.0f, -5.0f}, {0.0f, 1.0f, 0.0f}, true);
    expect_near(n.get_basis()[2], {0.0f, 0.0f, -1.0f}, "model front");
    const Basis before = n.get_basis();
    n.look_at(n.get_position());  // no direction: unchanged
    expect_near(n.get_basis(), before);
}

}  // namespace
}  // namespace engine

#ifndef NDEBUG
// A NaN slipping into a transform is caught where it is set, not frames later in the renderer.
TEST(Node3DDeathTest, DebugBuildsRefuseNonFiniteTransforms) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    engine::Node3D n;
    EXPECT_DEATH(n.set_position(engine::Vector3(std::nanf(""), 0.0f, 0.0f)), "");
    EXPECT_DEATH(n.set_scale(engine::Vector3(1.0f, INFINITY, 1.0f)), "");
}
#endif
