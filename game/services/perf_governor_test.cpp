/*
 * Checks how the render scale reacts to frame and GPU times. Most tests hand finished window means
 * straight to decide through the window helper; the last one goes through feed, to cover settling
 * and averaging as well. The preset in force is a global that reset reads for the ceiling, so it
 * is chosen before each reset and restored afterwards.
 */
#include "game/services/perf_governor.h"

#include <gtest/gtest.h>

#include "game/services/services_test_support.h"

namespace game {
namespace {

class Governor : public ::testing::Test {
protected:
    void SetUp() override {
        old_current = Quality::current;
        Quality::current = Quality::HIGH;
        gov.enabled = true;
        gov.reset();
    }
    void TearDown() override { Quality::current = old_current; }
    // One measured window with these means.
    void window(double frame, double gpu) {
        gov.frame_ms = frame;
        gov.gpu_ms = gpu;
        gov.decide();
    }
    ScopedPlatform platform;
    PerfGovernor gov;
    int old_current = Quality::HIGH;
};

TEST_F(Governor, StepsByTheGpuTime) {
    struct Row {
        double clock;  // < 0: keep the clock
        double frame, gpu;
        int repeat;
        float expected;
        const char* what;
    };
    // The rows build on one another and must stay in order. The floor is 1.0 * 0.7. The step up
    // happens at clock 100 and the step down at 102, within the 8 s limit, so steps up are blocked
    // for 30 s and the last row changes nothing.
    const Row rows[] = {
        {-1, 33.4, 28, 1, 1.0f, "GPU under its limit: no change"},
        {-1, 41, 38, 1, 0.95f, "GPU slow: one step down"},
        {-1, 41, 38, 20, 0.7f, "never below the floor"},
        {100, 41, 18, 1, 0.7f, "processor-bound: left alone"},
        {-1, 25, 15, 1, 0.75f, "room: one step up"},
        {102, 40, 37, 1, 0.7f, "a step down soon after a step up"},
        {-1, 25, 15, 1, 0.7f, "...blocks steps up"},
    };
    for (const Row& r : rows) {
        if (r.clock >= 0) gov.clock = r.clock;
        for (int i = 0; i < r.repeat; ++i) window(r.frame, r.gpu);
        EXPECT_FLOAT_EQ(gov.scale, r.expected) << r.what;
        EXPECT_FLOAT_EQ(platform.fake->scale, r.expected) << r.what;
    }
    EXPECT_GT(gov.up_block, 0.0);
}

TEST_F(Governor, LowPresetFloorAndSwitchingOff) {
    Quality::current = Quality::LOW;
    gov.reset();
    EXPECT_FLOAT_EQ(platform.fake->scale, 0.67f);
    // 70% of 0.67 is about 0.47, below MIN_SCALE, so the floor is 0.5 and the step from 0.52 is
    // cut short there.
    const float expected[] = {0.62f, 0.57f, 0.52f, 0.5f, 0.5f};
    for (float e : expected) {
        window(41, 38);
        EXPECT_FLOAT_EQ(gov.scale, e);
    }
    // Switching off also resets, which brings back the preset's own scale.
    gov.set_enabled(false);
    EXPECT_FLOAT_EQ(platform.fake->scale, 0.67f);
}

TEST_F(Governor, WithoutAGpuTimeTheFrameTimeDecides) {
    gov.scale = 0.8f;
    // A GPU time of 0 means none was measured. A frame of 27 ms lies between the limits of 26 and
    // 33, so nothing moves; 25 then steps up and 34 steps down.
    window(27, 0);
    EXPECT_FLOAT_EQ(gov.scale, 0.8f);
    window(25, 0);
    EXPECT_FLOAT_EQ(gov.scale, 0.85f);
    window(34, 0);
    EXPECT_FLOAT_EQ(gov.scale, 0.8f);
}

TEST_F(Governor, MeasuresWindowsAfterSettling) {
    platform.fake->gpu_time = 40.0;
    const double dt = 1.0 / 30;
    // 3 s of settling, then one 1.5 s window of slow frames.
    for (int i = 0; i < 90; ++i) gov.feed(dt, 40.0);
    EXPECT_FLOAT_EQ(gov.scale, 1.0f);
    // 45 frames make 1.5 s; the extra one absorbs rounding in the summed times.
    for (int i = 0; i < 46; ++i) gov.feed(dt, 40.0);
    EXPECT_NEAR(gov.gpu_ms, 40.0, 1e-9);
    EXPECT_NEAR(gov.frame_ms, 1000.0 * dt, 1e-6);
    EXPECT_FLOAT_EQ(gov.scale, 0.95f);
    // Paused or in the menu: no measuring.
    for (int i = 0; i < 100; ++i) gov.feed(dt, 40.0, false);
    EXPECT_FLOAT_EQ(gov.scale, 0.95f);
    // Disabled: still measures, never decides.
    gov.enabled = false;
    for (int i = 0; i < 100; ++i) gov.feed(dt, 40.0);
    EXPECT_FLOAT_EQ(gov.scale, 0.95f);
    EXPECT_NEAR(gov.gpu_ms, 40.0, 1e-9);
}

}  // namespace
}  // namespace game
