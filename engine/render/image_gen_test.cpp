/*
 * Checks the gradient sampler and the image generators built on it, plus cellular noise, through
 * sampled pixels and not stored pictures. The gradient test comes first because the ramp and
 * lookup-table checks rely on the interpolation it pins down. The noise test compares whole
 * buffers for repeatability, then scans one image for its range and its wrap-around edge.
 */
#include "engine/render/image_gen.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Gradient, SamplesBetweenAndBeyondStops) {
    const Gradient g{{0.0f, Color(0, 0, 0)}, {1.0f, Color(1, 1, 1)}, {0.5f, Color(1, 0, 0)}};  // unsorted on purpose
    struct Row {
        float t;
        Color expected;
    };
    // Offsets outside the stops take the nearest end colour. 0.25 lies halfway from black at 0 to
    // red at 0.5, hence red 0.5.
    const Row rows[] = {{-1.0f, Color(0, 0, 0)}, {0.25f, Color(0.5f, 0, 0)}, {0.5f, Color(1, 0, 0)},
                        {0.75f, Color(1, 0.5f, 0.5f)}, {2.0f, Color(1, 1, 1)}};
    for (const Row& r : rows) {
        const Color c = g.sample(r.t);
        EXPECT_NEAR(c.r, r.expected.r, 1e-5f) << r.t;
        EXPECT_NEAR(c.g, r.expected.g, 1e-5f) << r.t;
    }
    EXPECT_EQ(Gradient().sample(0.5f), Color(0, 0, 0, 0));
    EXPECT_EQ(g.sample(std::nanf("")), Color(0, 0, 0));
}

TEST(ImageGen, RadialLinearAndLut) {
    const Gradient soft{{0.0f, Color(1, 1, 1, 1)}, {1.0f, Color(1, 1, 1, 0)}};
    // A 16 x 48 radial ramp centred low in the image: brightest at its centre, clear at the corners.
    const Image r = make_radial_gradient(16, 48, soft, {0.5f, 0.75f}, 0.5f);
    EXPECT_GT(r.get_pixel(8, 36).a, 0.9f);  // the pixel centre is 0.03 from the ramp centre
    EXPECT_LT(r.get_pixel(0, 0).a, 0.05f);
    const Image l = make_linear_gradient(760, 4, Gradient{{0, Color(0, 0, 0)}, {0.5f, Color(1, 0, 0)}, {1, Color(0, 0, 1)}});
    EXPECT_LT(l.get_pixel(0, 0).r, 0.01f);
    // Taken at its centre, pixel 379 has offset 379.5 / 760 = 0.4993, just short of the red stop,
    // so red is about 0.9987.
    EXPECT_GT(l.get_pixel(379, 2).r, 0.99f);
    EXPECT_GT(l.get_pixel(759, 0).b, 0.99f);
    const Image lut = make_gradient_lut(5, soft);
    EXPECT_EQ(lut.get_height(), 1);
    EXPECT_EQ(lut.get_pixel(4, 0).a, 0.0f);  // the last sample is offset 1 exactly
    EXPECT_TRUE(make_radial_gradient(0, 5, soft).is_empty());
}

TEST(ImageGen, CellularNoiseIsSeededNormalisedAndTiles) {
    const CellularNoiseParams p{.seed = 7, .cells = 4, .octaves = 2};
    const Image a = make_cellular_noise(64, 64, p);
    const Image b = make_cellular_noise(64, 64, p);
    EXPECT_EQ(a.get_data(), b.get_data());
    const Image c = make_cellular_noise(64, 64, {.seed = 8, .cells = 4, .octaves = 2});
    EXPECT_NE(a.get_data(), c.get_data());
    float lo = 1, hi = 0, seam = 0, inner = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float v = a.get_pixel(x, y).r;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // Columns 63 and 0 touch when the image repeats, so their summed difference is measured
        // against an ordinary neighbouring pair, 31 and 32.
        seam += std::abs(a.get_pixel(63, y).r - a.get_pixel(0, y).r);
        inner += std::abs(a.get_pixel(31, y).r - a.get_pixel(32, y).r);
    }
    EXPECT_FLOAT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 1.0f);
    EXPECT_LT(seam, inner * 2.0f + 0.5f) << "the wrap-around edge is no rougher than the middle";
}

}  // namespace
}  // namespace engine
