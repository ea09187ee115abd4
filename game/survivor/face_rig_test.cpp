#include "game/survivor/face_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/anim/skeleton_3d.h"
#include "engine/core/math.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "game/content/rig_bones.h"
#include "game/survivor/hair_fix.h"

namespace game {
namespace {

using engine::Vector3;

// How far a bone is turned from its rest, as drawn after the modifiers ran (radians).
float turn_of(const engine::Skeleton3D& s, int bone) {
    const engine::Quaternion q = engine::quat_from_basis(s.get_bone_global_pose_final(bone).basis) *
                                 glm::inverse(engine::quat_from_basis(s.get_bone_global_rest(bone).basis));
    return 2.0f * std::acos(std::min(1.0f, std::abs(q.w)));
}

// A head with the named-joint family's face bones, standing up the y axis, its left toward +x.
struct BoneFace {
    engine::Node root{"Character"};
    engine::Skeleton3D* s = nullptr;
    FaceRig* rig = nullptr;
    explicit BoneFace(const std::string& skip = "") {
        s = root.add_child(std::make_unique<engine::Skeleton3D>("Skeleton3D"));
        const int head = s->add_bone("Head", -1, {engine::Basis(1.0f), {0, 1.6f, 0}});
        for (std::string_view n : rig::AS_FACE_BONES) {
            if (n == skip) continue;
            const float x = n.ends_with("_L") ? 0.03f : n.ends_with("_R") ? -0.03f : 0.0f;
            s->add_bone(std::string(n), head, {engine::Basis(1.0f), {x, 0.05f, 0.09f}});
        }
        rig = s->add_child(std::make_unique<FaceRig>());
        rig->setup(*s, engine::Basis(1.0f));
    }
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) s->run_modification_stage(dt);
    }
};

// A second-family character: a "Face" mesh with a few shapes, eye, head and neck bones.
struct ShapeFace {
    engine::Node root{"Looter"};
    engine::Skeleton3D* s = nullptr;
    engine::MeshInstance3D* face = nullptr;
    explicit ShapeFace(bool shapes = true) {
        s = root.add_child(std::make_unique<engine::Skeleton3D>("Skeleton3D"));
        const auto add = [&](const char* n, int parent, const Vector3& off) { return s->add_bone(n, parent, {engine::Basis(1.0f), off}); };
        const int pel = add("Bip01 Pelvis", -1, {0, 1.0f, 0});
        const int neck = add("Bip01 Neck", pel, {0, 0.5f, 0});
        const int head = add("Bip01 Head", neck, {0, 0.1f, 0});
        add("Bip01 LEye", head, {0.03f, 0.05f, 0.09f});
        add("Bip01 REye", head, {-0.03f, 0.05f, 0.09f});
        add("Bip01 L UpperArm", pel, {0.2f, 0.4f, 0});
        add("Bip01 R UpperArm", pel, {-0.2f, 0.4f, 0});
        auto mi = std::make_unique<engine::MeshInstance3D>(std::string(rig::FACE_MESH));
        mi->mesh = engine::BoxMesh::make({});
        if (shapes) {
            for (const char* n : {"JawOpen", "EyeBlinkLeft", "EyeBlinkRight", "BrowInnerUp", "EyeWideLeft", "EyeWideRight"})
                mi->mesh->add_blend_shape(n);
        }
        face = root.add_child(std::move(mi));
    }
};

TEST(FaceRig, AWinceFadesInAboutASecondAndHurtBlinksComeThreeTimesSooner) {
    BoneFace f;
    ASSERT_TRUE(f.rig->ok);
    f.rig->wince(1.0f);
    f.frames(33);  // 0.55 s
    EXPECT_NEAR(f.rig->hurt, 1.0f - 0.9f * 0.55f, 0.01f);
    EXPECT_GT(f.rig->_s["hurt"], 0.4f);  // the face shows it
    f.frames(36);  // 1.15 s: the input is spent, the shown wince follows at rate 9
    EXPECT_NEAR(f.rig->hurt, 0.0f, 0.01f);
    f.frames(20);
    EXPECT_LT(f.rig->_s["hurt"], 0.05f);

    // Blink timers: the first blink comes 2 s in when calm, a third of that when hurting.
    BoneFace calm, sore;
    calm.rig->rng.seed(3);
    sore.rig->rng.seed(3);
    int calm_at = -1, sore_at = -1;
    for (int i = 0; i < 200; ++i) {
        sore.rig->hurt = 1.0f;  // held
        calm.frames(1);
        sore.frames(1);
        if (calm_at < 0 && calm.rig->blink_ph >= 0.0f) calm_at = i;
        if (sore_at < 0 && sore.rig->blink_ph >= 0.0f) sore_at = i;
    }
    ASSERT_GT(calm_at, 0);
    ASSERT_GT(sore_at, 0);
    EXPECT_LT(sore_at, calm_at * 0.5);
}

TEST(FaceRig, ADoubleBlinkShutsTheEyesTwiceInAThirdOfASecond) {
    BoneFace f;
    f.rig->blink_t = 0.0f;
    f.rig->blink_ph = -1.0f;
    // Force the double: draw until the generator gives one.
    for (uint64_t seed = 1; seed < 200; ++seed) {
        f.rig->rng.seed(seed);
        if (f.rig->rng.randf() < 0.18) {
            f.rig->rng.seed(seed);
            break;
        }
    }
    int closures = 0, frames = 0;
    bool shut = false;
    const int lid = f.s->find_bone("Blink_L");
    for (int i = 0; i < 40; ++i) {
        f.frames(1, 0.01);
        const float turn = turn_of(*f.s, lid);
        if (turn > 0.55f && !shut) ++closures, shut = true;
        if (turn < 0.1f) shut = false;
        if (f.rig->blink_ph >= 0.0f) ++frames;
    }
    EXPECT_EQ(closures, 2);
    EXPECT_NEAR(frames * 0.01, 0.32, 0.03);
}

TEST(FaceRig, MissingBonesLeaveTheRigIdleAndBoneModeIgnoresMoods) {
    BoneFace f("Blink_R");
    EXPECT_FALSE(f.rig->ok);
    f.rig->pant = 1.0f;
    f.frames(10);
    EXPECT_FLOAT_EQ(turn_of(*f.s, f.s->find_bone("Jaw_M")), 0.0f);

    BoneFace g;
    g.rig->shout = 1.0f;  // a mood the bone face has no way to show
    g.frames(30);
    EXPECT_LT(turn_of(*g.s, g.s->find_bone("Jaw_M")), 0.01f);
    g.rig->shout = 0.0f;
    g.rig->pant = 1.0f;  // panting does open it
    float most = 0.0f;
    for (int i = 0; i < 120; ++i) g.frames(1), most = std::max(most, turn_of(*g.s, g.s->find_bone("Jaw_M")));
    EXPECT_GT(most, 0.1f);
}

TEST(NpcFace, AttachNeedsAShapedFaceAndTheBodyBonesAndAimEasesTheHeadBackFromBehind) {
    ShapeFace bare(false);
    EXPECT_EQ(NpcFace::attach(&bare.root), nullptr);

    ShapeFace c;
    FaceRig* rig = NpcFace::attach(&c.root);
    ASSERT_NE(rig, nullptr);
    EXPECT_TRUE(rig->ok);
    EXPECT_EQ(rig->head_bones.size(), 2u);
    // Looking at a point 2 rad to the side of his facing: behind the shoulder, so no turn.
    const Vector3 head = c.s->get_bone_global_pose(c.s->find_bone("Bip01 Head")).origin;
    NpcFace::aim(rig, &c.root, head + Vector3(std::sin(2.0f), 0.0f, std::cos(2.0f)) * 3.0f, 1.0f);
    EXPECT_FLOAT_EQ(rig->head_w, 0.0f);
    NpcFace::aim(rig, &c.root, head + Vector3(1.0f, 0.0f, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(rig->head_w, 1.0f);
    EXPECT_NEAR(rig->head_look.x, std::atan2(1.0f, 3.0f), 1e-4f);

    // A shouting character at level 2 turns its head but shows no mood; at level 3 the jaw calls.
    struct Row {
        int level;
        bool opens;
    } rows[] = {{2, false}, {3, true}};
    for (const Row& r : rows) {
        ShapeFace who;
        FaceRig* f = NpcFace::attach(&who.root);
        f->level = r.level;
        f->shout = 1.0f;
        float most = 0.0f;
        for (int i = 0; i < 120; ++i) {
            who.s->run_modification_stage(1.0 / 60);
            most = std::max(most, f->shape("JawOpen"));
        }
        EXPECT_EQ(most > 0.2f, r.opens) << r.level;
    }
}

TEST(HairFix, OnlyNamesEndingInLowerCaseHairAreFixedAndCopiesAreShared) {
    struct Row {
        const char* name;
        bool hair;
    } rows[] = {{"hair", true}, {"survivor_hair", true}, {"Hair", false}, {"survivor_Hair", false}, {"hair_long", false}, {"chair", true}};
    for (const Row& r : rows) EXPECT_EQ(HairFix::is_hair(r.name), r.hair) << r.name;

    engine::Node root{"Model"};
    auto src = std::make_shared<engine::StandardMaterial>();
    src->name = "npc_hair";
    for (int i = 0; i < 2; ++i) {
        auto mi = std::make_unique<engine::MeshInstance3D>("Hair" + std::to_string(i));
        mi->mesh = engine::BoxMesh::make({});
        mi->mesh->surface_set_material(0, src);
        root.add_child(std::move(mi));
    }
    HairFix::apply(&root);
    auto* a = dynamic_cast<engine::MeshInstance3D*>(root.get_child(0));
    auto* b = dynamic_cast<engine::MeshInstance3D*>(root.get_child(1));
    auto fixed = std::dynamic_pointer_cast<engine::StandardMaterial>(a->get_active_material(0));
    ASSERT_NE(fixed, nullptr);
    EXPECT_NE(fixed, src);
    EXPECT_EQ(a->get_active_material(0), b->get_active_material(0));  // one copy for one source
    EXPECT_FLOAT_EQ(fixed->roughness, 0.38f);
    EXPECT_EQ(fixed->cull_mode, engine::CullMode::Disabled);
    EXPECT_FLOAT_EQ(src->roughness, 1.0f);  // the source is left alone
    HairFix::apply(&root, true);
    EXPECT_EQ(a->get_active_material(0), HairFix::_hidden());
}

}  // namespace
}  // namespace game
