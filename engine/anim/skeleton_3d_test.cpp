/*
 * Checks bones, modifiers, attachments, skinning and two-bone IK on one small chain whose joints
 * stand at heights 0, 1, 2 and 3, so expected positions can be worked out by hand. Nod, a modifier
 * that adds a turn to the pose it finds, shows whether the stage restores the pose and keeps child
 * order. Most cases call run_modification_stage() or the getters on a skeleton outside a tree; one
 * runs whole frames through a SceneTree.
 */
#include "engine/anim/skeleton_3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/anim/bone_attachment_3d.h"
#include "engine/anim/skeleton_modifier_3d.h"
#include "engine/anim/two_bone_ik.h"
#include "engine/core/math.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"

namespace engine {
namespace {

void expect_near(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

Transform3D at(float x, float y, float z) { return Transform3D(Basis(1.0f), Vector3(x, y, z)); }

// Root at the origin, then three bones one metre apart up the y axis.
std::unique_ptr<Skeleton3D> make_chain() {
    auto s = std::make_unique<Skeleton3D>("Skeleton3D");
    int root = s->add_bone("Root");
    int upper = s->add_bone("Upper", root, at(0, 1, 0));
    int lower = s->add_bone("Lower", upper, at(0, 1, 0));
    s->add_bone("End", lower, at(0, 1, 0));
    return s;
}

TEST(Skeleton3D, RefusesBadBonesAndAnswersBadIndicesSafely) {
    auto s = make_chain();
    EXPECT_EQ(s->add_bone("Upper"), -1);  // duplicate name
    EXPECT_EQ(s->add_bone("X", 9), -1);   // parent not there
    EXPECT_EQ(s->add_bone("", 0), -1);    // no name
    EXPECT_EQ(s->get_bone_count(), 4);
    EXPECT_EQ(s->get_bone_parent(99), -1);
    EXPECT_EQ(s->get_bone_name(-1), "");
    s->set_bone_pose_position(42, Vector3(5.0f));  // ignored
    EXPECT_EQ(s->get_bone_global_pose(42), Transform3D());
}

TEST(Skeleton3D, SkeletonSpacePoseMovesChildrenAlong) {
    auto s = make_chain();
    const int upper = s->find_bone("Upper");
    const int end = s->find_bone("End");
    expect_near(s->get_bone_global_pose(end).origin, Vector3(0, 3, 0));
    // Lay the upper bone down along +x: the bones below swing with it.
    const Basis turn = basis_from_axis_angle(Vector3(0, 0, 1), -float(M_PI) / 2.0f);
    // A turn of -90 degrees about z takes +y to +x. End lies 2 m beyond Upper, so it lands at (0,
    // 1, 0) + (2, 0, 0) = (2, 1, 0).
    s->set_bone_global_pose(upper, Transform3D(turn, Vector3(0, 1, 0)));
    expect_near(s->get_bone_global_pose(upper).origin, Vector3(0, 1, 0));
    expect_near(s->get_bone_global_pose(end).origin, Vector3(2, 1, 0));
    // The children's local poses did not change.
    expect_near(s->get_bone_pose_position(end), Vector3(0, 1, 0));
    s->reset_bone_poses();
    expect_near(s->get_bone_global_pose(end).origin, Vector3(0, 3, 0));
}

TEST(Skeleton3D, WorldTransformIncludesTheNodeScale) {
    auto s = make_chain();
    s->set_position(Vector3(10, 0, 0));
    s->set_scale(Vector3(2.0f));
    // End's height of 3 is doubled by the node scale to 6, and the node's position then adds 10 in
    // x.
    const Transform3D w = s->get_bone_world_transform(s->find_bone("End"));
    expect_near(w.origin, Vector3(10, 6, 0));
    EXPECT_NEAR(glm::length(w.basis[0]), 2.0f, 1e-5f);
}

TEST(Skeleton3D, AliasesFindTheSameBoneAndCachesSeeNewGenerations) {
    auto s = make_chain();
    const uint32_t g = s->get_generation();
    s->set_bone_alias("Bip01 Spine", s->find_bone("Upper"));
    EXPECT_EQ(s->find_bone("Bip01 Spine"), s->find_bone("Upper"));
    // An alias adds no bone but must still raise the generation, or a cache that failed to find
    // this name would keep its -1.
    EXPECT_NE(s->get_generation(), g);
    s->clear_bones();
    // Clearing the bones drops the aliases too, as both live in the same map.
    EXPECT_EQ(s->find_bone("Bip01 Spine"), -1);
}

// Turns one bone by a fixed amount relative to whatever pose it finds.
class Nod : public SkeletonModifier3D {
public:
    explicit Nod(std::vector<std::string>* order = nullptr, std::string tag = "nod")
        : SkeletonModifier3D(tag), _order(order), _tag(std::move(tag)) {}
    float angle = 0.5f;
    double last_delta = -1.0;
    void _process_modification(Skeleton3D& s, double delta) override {
        last_delta = delta;
        if (_order) _order->push_back(_tag);
        const int b = s.find_bone("Upper");
        // Multiplies onto the rotation it finds instead of setting an absolute one, so any pose
        // left over from an earlier run would show up as a larger angle.
        s.set_bone_pose_rotation(b, glm::angleAxis(angle, Vector3(0, 0, 1)) * s.get_bone_pose_rotation(b));
    }

private:
    std::vector<std::string>* _order;
    std::string _tag;
};

// Turn of the Upper bone in the drawn pose, radians.
float upper_angle(const Skeleton3D& s) {
    // Root is not rotated, so Upper's skeleton-space rotation equals its local one.
    const Quaternion q = quat_from_basis(s.get_bone_global_pose_final(s.find_bone("Upper")).basis);
    // w is the cosine of half the angle. The absolute value is taken because q and -q are the same
    // rotation, and the clamp stops rounding above 1 from making acos return NaN. The result
    // carries no sign.
    return 2.0f * std::acos(std::min(1.0f, std::fabs(q.w)));
}

TEST(SkeletonModifier3D, RelativeTurnDoesNotAccumulateAcrossFrames) {
    SceneTree tree;
    auto* skel = tree.get_root()->add_child(make_chain());
    auto* nod = skel->add_child(std::make_unique<Nod>());
    // If the turn piled up, the fifth frame would read 2.5 rad instead of 0.5.
    for (int frame = 0; frame < 5; ++frame) {
        tree.process_frame(1.0 / 60.0);
        EXPECT_NEAR(upper_angle(*skel), 0.5f, 1e-4f) << "frame " << frame;
    }
    // The base pose is back after the stage: game code sees the pose it set.
    EXPECT_NEAR(skel->get_bone_pose_rotation(skel->find_bone("Upper")).w, 1.0f, 1e-6f);
    EXPECT_NEAR(nod->last_delta, 1.0 / 60.0, 1e-9);
    nod->active = false;
    tree.process_frame(1.0 / 60.0);
    // The tolerance is wider here because acos is steep near 1: a w one float step below 1 already
    // reads as about 0.0007 rad.
    EXPECT_NEAR(upper_angle(*skel), 0.0f, 1e-3f);
}

TEST(SkeletonModifier3D, RunInChildOrderAndCanAllBeSwitchedOff) {
    std::vector<std::string> order;
    auto skel = make_chain();
    skel->add_child(std::make_unique<Nod>(&order, "grip"));
    skel->add_child(std::make_unique<Nod>(&order, "face"));
    skel->run_modification_stage();
    EXPECT_EQ(order, (std::vector<std::string>{"grip", "face"}));
    // The second modifier starts from the first one's result, so the turns add up to 0.5 + 0.5 = 1
    // rad.
    EXPECT_NEAR(upper_angle(*skel), 1.0f, 1e-4f);
    // The stage was run without an argument, so the modifier sees the default delta.
    EXPECT_NEAR(static_cast<Nod*>(skel->get_modifiers()[0])->last_delta, Skeleton3D::DETACHED_DELTA, 1e-12);
    skel->set_modifiers_active(false);
    order.clear();
    skel->run_modification_stage();
    EXPECT_TRUE(order.empty());
}

TEST(BoneAttachment3D, FollowsTheDrawnPoseAndFindsItsBoneAgainAfterAChange) {
    auto skel = make_chain();
    // Added before the modifier on purpose or not, the order does not matter: attachments are
    // placed after all modifiers have run. The expected place is about (-0.96, 2.76, 0).
    auto* att = skel->add_child(std::make_unique<BoneAttachment3D>("Hold", "End"));
    skel->add_child(std::make_unique<Nod>());
    skel->run_modification_stage();
    // Upper turned by 0.5 rad about z: the end (2 m out from Upper) swings toward -x.
    expect_near(att->get_position(), Vector3(-2.0f * std::sin(0.5f), 1.0f + 2.0f * std::cos(0.5f), 0.0f));
    // Only the name changes here, not the skeleton's generation, so this covers the name half of
    // the attachment's cache check.
    att->bone_name = "nope";
    skel->run_modification_stage();
    EXPECT_EQ(att->get_bone_idx(), -1);
}

TEST(Skeleton3D, SkinMatricesMoveVerticesWithTheirBone) {
    auto skel = make_chain();
    auto* mesh = skel->add_child(std::make_unique<MeshInstance3D>("Body"));
    auto skin = std::make_shared<Skin>();
    const int end = skel->find_bone("End");
    skin->joint_names = {"End"};
    // The inverse of End's rest moves a vertex at (0, 3, 0) to the bone's own origin.
    skin->inverse_binds = {skel->get_bone_global_rest(end).affine_inverse().to_mat4()};
    skel->bind_skin(mesh, skin);
    // Moving Root carries End to (0, 3, 5). The mesh node has no transform of its own, so the
    // vertex at End's origin is expected exactly there.
    skel->set_bone_pose_position(skel->find_bone("Root"), Vector3(0, 0, 5));
    skel->run_modification_stage();
    // One matrix per joint of the skin, not one per bone of the skeleton.
    ASSERT_EQ(mesh->bone_matrices.size(), 1u);
    const std::vector<Vector3> moved =
        skin_positions({Vector3(0, 3, 0)}, {{0, 0, 0, 0}}, {Vector4(1, 0, 0, 0)}, mesh->bone_matrices);
    expect_near(moved[0], Vector3(0, 3, 5));
}

TEST(TwoBoneIk, EndReachesATargetInReachAndPointsAtOneBeyond) {
    struct Row {
        Vector3 target;
        bool reachable;
    };
    // Upper sits at (0, 1, 0) and the two bones reach 1 + 1 = 2 m. The targets are about 1.41,
    // 0.94 and 5 m away, so only the last is out of reach.
    const Row rows[] = {{{1.0f, 2.0f, 0.0f}, true}, {{0.5f, 1.0f, 0.8f}, true}, {{0.0f, 1.0f, 5.0f}, false}};
    for (const Row& r : rows) {
        auto s = make_chain();
        const int u = s->find_bone("Upper"), l = s->find_bone("Lower"), e = s->find_bone("End");
        apply_two_bone_ik(*s, u, l, e, r.target, Vector3(1, 2, 2));
        const Vector3 tip = s->get_bone_global_pose(e).origin;
        if (r.reachable) {
            expect_near(tip, r.target, 1e-3f);
        } else {
            // A target out of reach leaves the chain stretched straight towards it, with the tip 2
            // m from Upper: (0, 1, 0) + (0, 0, 1) * 2 = (0, 1, 2).
            const Vector3 want = Vector3(0, 1, 0) + glm::normalize(r.target - Vector3(0, 1, 0)) * 2.0f;
            expect_near(tip, want, 1e-2f);
        }
        // Bone lengths are kept.
        EXPECT_NEAR(glm::length(tip - s->get_bone_global_pose(l).origin), 1.0f, 1e-4f);
    }
}

}  // namespace
}  // namespace engine
