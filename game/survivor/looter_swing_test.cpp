#include "game/survivor/looter_swing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/skeleton_3d.h"
#include "engine/core/math.h"

namespace game {
namespace {

using engine::Vector3;

// A looter-like "Bip01" rig standing up the y axis, his left arm toward +x; `skip` names a bone
// the rig leaves out. The right upper arm starts raised a little, as a clip would leave it.
struct SwingRig {
    engine::Node root{"Looter"};
    engine::Skeleton3D* s = nullptr;
    LooterSwing* swing = nullptr;

    explicit SwingRig(const std::string& skip = "") {
        s = root.add_child(std::make_unique<engine::Skeleton3D>("Skeleton3D"));
        const auto add = [&](const std::string& name, int parent, const Vector3& off) {
            if (name == skip) return -1;
            return s->add_bone("Bip01 " + name, parent, {engine::Basis(1.0f), off});
        };
        const int pelvis = add("Pelvis", -1, {0, 1.0f, 0});
        const int spine = add("Spine1", pelvis, {0, 0.2f, 0});
        const int chest = s->add_bone("Bip01 Spine2", spine >= 0 ? spine : pelvis, {engine::Basis(1.0f), {0, 0.25f, 0}});
        add("Head", chest, {0, 0.3f, 0});
        for (const char* side : {"L", "R"}) {
            const float x = side[0] == 'L' ? 0.2f : -0.2f;
            const int ua = add(std::string(side) + " UpperArm", chest, {x, 0.1f, 0});
            const int fa = add(std::string(side) + " Forearm", ua, {0, -0.3f, 0});
            add(std::string(side) + " Hand", fa, {0, -0.26f, 0});
        }
        const int ua_r = s->find_bone("Bip01 R UpperArm");
        if (ua_r >= 0) s->set_bone_pose_rotation(ua_r, glm::angleAxis(0.3f, Vector3(0, 0, 1)));
        swing = s->add_child(std::make_unique<LooterSwing>());
        swing->setup(*s);
    }

    std::vector<engine::Transform3D> drawn() const {
        std::vector<engine::Transform3D> out;
        for (int b = 0; b < s->get_bone_count(); ++b) out.push_back(s->get_bone_global_pose_final(b));
        return out;
    }
    Vector3 points(const char* bone, const char* child) const {
        return glm::normalize(s->get_bone_global_pose_final(s->find_bone(std::string("Bip01 ") + child)).origin -
                              s->get_bone_global_pose_final(s->find_bone(std::string("Bip01 ") + bone)).origin);
    }
    void pose(float wind, float strike) {
        swing->wind = wind;
        swing->strike = strike;
        s->run_modification_stage();
    }
};

void expect_dir(const Vector3& got, const Vector3& want, const char* what) {
    EXPECT_GT(glm::dot(got, glm::normalize(want)), 0.9995f) << what << ": got (" << got.x << ", " << got.y << ", " << got.z << ")";
}

TEST(LooterSwing, BodyAxesFromTheRestPose) {
    SwingRig r;
    ASSERT_TRUE(r.swing->ready_ok);
    expect_dir(r.swing->left, {1, 0, 0}, "left");
    expect_dir(r.swing->up, {0, 1, 0}, "up");
    expect_dir(r.swing->n, {0, 0, 1}, "n");
}

TEST(LooterSwing, TheWindUpCocksTheArmAndTheStrikeThrowsItThrough) {
    SwingRig r;
    const Vector3 L = r.swing->left, U = r.swing->up, S = r.swing->n;
    // The arm is aimed first; the chest turns after it and carries the arm along its turn.
    const engine::Basis wound = engine::basis_from_axis_angle(U, 0.35f);
    r.pose(1.0f, 0.0f);
    expect_dir(r.points("R UpperArm", "R Forearm"), wound * (-0.45f * S - 0.8f * L + 0.12f * U), "upper arm, wound up");
    expect_dir(r.points("R Forearm", "R Hand"), wound * (0.35f * S + 0.55f * L + 0.75f * U), "forearm, wound up");

    const engine::Basis chest_before = r.s->get_bone_global_pose(r.s->find_bone("Bip01 Spine1")).basis;
    r.pose(0.0f, 1.0f);
    // The chest turned by -0.3 rad about up, then bent by 0.1 rad about left.
    const engine::Basis blow = engine::basis_from_axis_angle(L, 0.1f) * engine::basis_from_axis_angle(U, -0.3f);
    const engine::Basis chest = r.s->get_bone_global_pose_final(r.s->find_bone("Bip01 Spine1")).basis;
    const engine::Basis want = blow * chest_before;
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(chest[c][k], want[c][k], 1e-4f) << "chest axis " << c;
    expect_dir(r.points("R UpperArm", "R Forearm"), blow * (S + 0.15f * L), "upper arm at the blow");
    // He faces +z (his left is +x, up is +y): the blow lands in front of him, the fist well ahead of
    // the shoulder, not behind his back.
    const auto at = [&](const char* b) { return r.s->get_bone_global_pose_final(r.s->find_bone(std::string("Bip01 ") + b)).origin; };
    EXPECT_GT(at("R Hand").z - at("R UpperArm").z, 0.4f) << "the fist at the blow";
    expect_dir(r.points("R Forearm", "R Hand"), blow * (S + 0.1f * L), "forearm at the blow");
    // Half way through the wind-up the arm is half way there: neither at rest nor fully cocked.
    r.pose(0.5f, 0.0f);
    const Vector3 half = r.points("R UpperArm", "R Forearm");
    EXPECT_LT(glm::dot(half, glm::normalize(-0.45f * S - 0.8f * L + 0.12f * U)), 0.99f);
}

TEST(LooterSwing, IdleInputsAndMissingBonesLeaveTheClipPose) {
    {
        SwingRig r;
        const auto before = r.drawn();
        r.pose(0.001f, 0.001f);
        const auto after = r.drawn();
        for (size_t b = 0; b < before.size(); ++b) {
            EXPECT_EQ(before[b].origin, after[b].origin) << b;
            EXPECT_EQ(before[b].basis, after[b].basis) << b;
        }
    }
    {
        SwingRig r("L UpperArm");  // no body frame: idle
        EXPECT_FALSE(r.swing->ready_ok);
        const auto before = r.drawn();
        r.pose(1.0f, 0.0f);
        EXPECT_EQ(before[size_t(r.s->find_bone("Bip01 R Forearm"))].origin, r.drawn()[size_t(r.s->find_bone("Bip01 R Forearm"))].origin);
    }
    {
        SwingRig r("R Hand");  // the upper arm still swings; the forearm keeps its clip turn
        ASSERT_TRUE(r.swing->ready_ok);
        const Vector3 L = r.swing->left, S = r.swing->n;
        const engine::Basis blow = engine::basis_from_axis_angle(L, 0.1f) * engine::basis_from_axis_angle(r.swing->up, -0.3f);
        r.pose(0.0f, 1.0f);
        expect_dir(r.points("R UpperArm", "R Forearm"), blow * (S + 0.15f * L), "upper arm without a hand");
    }
    {
        SwingRig r("Head");  // up falls back to the skeleton's own up
        ASSERT_TRUE(r.swing->ready_ok);
        expect_dir(r.swing->up, {0, 1, 0}, "up without a head");
    }
}

TEST(LooterSwing, InputsFromTheAttackTimers) {
    struct Row {
        float wind_t, strike_left, wind, strike;
    } rows[] = {
        {-1.0f, -1.0f, 0.0f, 0.0f},   // nothing runs
        {0.0f, -1.0f, 0.0f, 0.0f},    // the wind-up starts
        {0.2f, -1.0f, 0.5f, 0.0f},    // half way up the ease
        {0.4f, -1.0f, 1.0f, 0.0f},    // fully cocked 0.4 s in
        {0.5f, -1.0f, 1.0f, 0.0f},    // and held to the blow
        {-1.0f, 0.25f, 0.0f, 0.0f},   // the blow starts from nothing
        {-1.0f, 0.17f, 0.0f, 1.0f},   // 0.08 s in: full (0.17 s left is past the 0.12 s fade)
        {-1.0f, 0.06f, 0.0f, 0.5f},   // half way down the fade
        {-1.0f, 0.0f, 0.0f, 0.0f},    // over
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(LooterSwing::wind_amount(row.wind_t), row.wind, 1e-4f) << row.wind_t;
        EXPECT_NEAR(LooterSwing::strike_amount(row.strike_left), row.strike, 1e-4f) << row.strike_left;
    }
}

}  // namespace
}  // namespace game
