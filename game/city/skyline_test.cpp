#include "game/city/skyline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace game {
namespace {

// The towers of the layout: each body stands from 2 m below the street; tiers and roof huts sit on it.
TEST(Skyline, BeaconsOnlyAboveTowersTallerThan75) {
    const Skyline s = skyline_layout();
    int bodies = 0, tall = 0;
    size_t next_beacon = 0;
    for (size_t i = 0; i < s.boxes.size(); ++i) {
        const engine::Transform3D& t = s.boxes[i].xform;
        const float height = glm::length(t.basis[1]);
        if (std::abs(t.origin.y - height * 0.5f + 2.0f) > 1e-3f) continue;  // not a body
        ++bodies;
        const float h = t.origin.y + height * 0.5f;
        // Its top: the highest box stacked on it, up to the next body.
        float top = h;
        int tiers = 0;
        for (size_t j = i + 1; j < s.boxes.size(); ++j) {
            const engine::Transform3D& u = s.boxes[j].xform;
            const float uh = glm::length(u.basis[1]);
            if (std::abs(u.origin.y - uh * 0.5f + 2.0f) < 1e-3f) break;
            top = std::max(top, u.origin.y + uh * 0.5f);
            tiers += std::abs(u.origin.x - t.origin.x) < 1e-4f && std::abs(u.origin.z - t.origin.z) < 1e-4f;
        }
        if (h > 70.0f) { EXPECT_TRUE(tiers == 1 || tiers == 2) << h; }
        if (h > 75.0f) {
            ++tall;
            ASSERT_LT(next_beacon, s.beacons.size());
            const engine::Vector3 b = s.beacons[next_beacon++];
            EXPECT_NEAR(b.x, t.origin.x, 1e-4);
            EXPECT_NEAR(b.z, t.origin.z, 1e-4);
            EXPECT_NEAR(b.y, top + 3.5f, 1e-3);
        }
    }
    EXPECT_EQ(bodies, SKYLINE_TOWERS);
    EXPECT_EQ(size_t(tall), s.beacons.size());
    EXPECT_GT(tall, 0);
}

}  // namespace
}  // namespace game
