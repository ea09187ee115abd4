// The two-bone solve that plants the clips' feet and places their hands.
#include <gtest/gtest.h>

#include "tools/chargen/pose.h"
#include "tools/chargen/rig.h"

namespace chargen {
namespace {

using engine::Vector3;

class TwoBone : public ::testing::Test {
protected:
    Rig rig = build_rig(Family::Bip01, Proportions{});
    Limbs limbs{rig};
    Poser poser{rig};
    int th = limbs.th[0], ca = limbs.ca[0], ft = limbs.ft[0];
    float reach = glm::length(rig.rest(ca) - rig.rest(th)) + glm::length(rig.rest(ft) - rig.rest(ca));
};

TEST_F(TwoBone, ReachesTargetsInRangeAndKeepsBoneLengths) {
    const Vector3 hip = rig.rest(th);
    const Vector3 targets[] = {hip + Vector3(0.0f, -0.6f, 0.3f), hip + Vector3(0.1f, -0.45f, -0.2f),
                               hip + Vector3(0.0f, -0.8f, 0.1f)};
    for (const Vector3& t : targets) {
        poser.reset();
        poser.two_bone(th, ca, ft, t, Vector3(0, 0, 1));
        EXPECT_LT(glm::length(poser.position(ft) - t), 1e-4f);
        EXPECT_NEAR(glm::length(poser.position(ca) - poser.position(th)), glm::length(rig.rest(ca) - hip), 1e-4f);
        // The knee bends toward the pole (forward).
        const Vector3 line = glm::normalize(t - hip);
        const Vector3 knee = poser.position(ca) - hip;
        EXPECT_GT(glm::dot(knee - line * glm::dot(knee, line), Vector3(0, 0, 1)), 0.0f);
    }
}

TEST_F(TwoBone, OutOfReachStaysStraightAlongTheLine) {
    const Vector3 hip = rig.rest(th);
    const Vector3 far = hip + Vector3(0.0f, -2.0f, 0.5f);
    poser.two_bone(th, ca, ft, far, Vector3(0, 0, 1));
    const Vector3 d = poser.position(ft) - hip;
    EXPECT_NEAR(glm::length(d), 0.999f * reach, 2e-3f);
    EXPECT_GT(glm::dot(glm::normalize(d), glm::normalize(far - hip)), 0.9999f);
}

// A pole along the line, with the line vertical: the fallback "up" is along the line too, so the
// knee must bend forward instead of leaving the foot off its target.
TEST_F(TwoBone, PoleAlongAVerticalLimbStillBends) {
    const Vector3 hip = rig.rest(th);
    const Vector3 t = hip + Vector3(0.0f, -0.6f, 0.0f);
    poser.two_bone(th, ca, ft, t, Vector3(0, -1, 0));
    EXPECT_LT(glm::length(poser.position(ft) - t), 1e-4f);
    EXPECT_NEAR(poser.position(ca).x, hip.x, 0.02f);
    EXPECT_GT(glm::length(poser.position(ca) - (hip + t) * 0.5f), 0.05f) << "the knee still bends";
}

}  // namespace
}  // namespace chargen
