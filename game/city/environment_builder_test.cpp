#include "game/city/environment_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "game/city/looks.h"

namespace game {
namespace {

TEST(Looks, LookSwitch) {
    struct Case {
        bool set;
        const char* value;
        int look;
    };
    const Case cases[] = {{false, "", 1}, {true, "", 1}, {true, "7", 2}, {true, "-3", 0},
                          {true, "abc", 0}, {true, "2x", 2}, {true, "0", 0}};
    for (const Case& c : cases) EXPECT_EQ(look_from_text(c.set, c.value), c.look) << c.value;
}

TEST(Looks, GradeCurves) {
    auto neutral = _grade_curve(1), cool = _grade_curve(0), other = _grade_curve(5);
    ASSERT_TRUE(neutral && cool && other);
    EXPECT_EQ(neutral->get_width(), 256);
    // Any kind but 1 is curve 0, which lifts the blacks toward blue.
    EXPECT_EQ(other->image->get_pixel(0, 0), cool->image->get_pixel(0, 0));
    EXPECT_EQ(neutral->image->get_pixel(0, 0).b, 0.0f);
    EXPECT_GT(cool->image->get_pixel(0, 0).b, 0.0f);
}

TEST(Looks, VignetteDarkensThroughItsStopsWithNoKink) {
    // The three stops hold.
    EXPECT_NEAR(_vignette_opacity(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(_vignette_opacity(0.55f), 0.08f, 1e-4f);
    EXPECT_NEAR(_vignette_opacity(1.0f), 0.55f, 1e-4f);
    // The slope never jumps: a kink (straight pieces between the stops jump from 0.15 to 1.04 at
    // 0.55) shows as a bright ring round the screen.
    const float h = 0.005f;
    const auto slope = [&](float t) { return (_vignette_opacity(t + h) - _vignette_opacity(t - h)) / (2.0f * h); };
    float jump = 0.0f;
    for (float t = 0.02f; t < 0.97f; t += h) jump = std::max(jump, std::abs(slope(t + h) - slope(t)));
    EXPECT_LT(jump, 0.03f);
    // The picture follows the curve: its centre is clear, its corner the darkest.
    const engine::Image pic = _vignette_picture();
    EXPECT_LT(pic.get_pixel(128, 128).a, 0.01f);
    EXPECT_NEAR(pic.get_pixel(0, 0).a, _vignette_opacity(std::sqrt(2.0f) * 0.5f / std::sqrt(2.0f * 0.55f * 0.55f)), 0.02f);
}

TEST(WaterDiveRects, FirstFourShrunk) {
    std::vector<DiveBuilding> six(6);
    for (int i = 0; i < 6; ++i) six[size_t(i)].rect = {float(i) * 10.0f, -5.0f, 8.0f, 6.0f};
    const DiveRects r = dive_rects(six);
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(r.rects[0], engine::Vector4(0.3f, -4.7f, 7.7f, 0.7f));
    EXPECT_EQ(r.rects[3], engine::Vector4(30.3f, -4.7f, 37.7f, 0.7f));
    const DiveRects none = dive_rects({});
    EXPECT_EQ(none.count, 0);
    for (const engine::Vector4& v : none.rects) EXPECT_EQ(v, engine::Vector4(0.0f));
}

}  // namespace
}  // namespace game
