#include "engine/core/segments.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Segments, DistanceCrossingParallelEndsAndPoints) {
    const struct {
        Vector3 a0, a1, b0, b1;
        float d;
    } rows[] = {
        {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0.5f}, {0, 1, 0.5f}, 0.5f},  // crossing, apart in z
        {{0, 0, 0}, {1, 0, 0}, {0, 0.3f, 0}, {1, 0.3f, 0}, 0.3f},    // parallel, side by side
        {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}, 2.0f},          // on one line, end to end
        {{0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 1, 0}, 1.0f},         // b passes beyond a's end
        {{0, 0, 0}, {0, 0, 0}, {-1, 2, 0}, {1, 2, 0}, 2.0f},         // a point and a segment
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 3}, {0, 0, 3}, 3.0f},          // two points
        {{0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, 0.0f},          // meeting
    };
    for (const auto& r : rows) {
        EXPECT_NEAR(segment_distance(r.a0, r.a1, r.b0, r.b1), r.d, 1e-5f);
        EXPECT_NEAR(segment_distance(r.b1, r.b0, r.a1, r.a0), r.d, 1e-5f) << "either order";
    }
}

}  // namespace
}  // namespace engine
