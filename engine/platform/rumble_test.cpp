#include "engine/platform/rumble.h"

#include <gtest/gtest.h>

#include <limits>

namespace engine {
namespace {

TEST(Rumble, MotorLevelsAndAMotorlessMachine) {
    const std::pair<double, uint16_t> levels[] = {{0.0, 0},     {1.0, 65535}, {0.5, 32768}, {-2.0, 0},
                                                  {3.0, 65535}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& [s, level] : levels) EXPECT_EQ(Rumble::motor_level(s), level) << s;

    Rumble r;  // never opened: unavailable, and asking does nothing
    EXPECT_FALSE(r.available());
    EXPECT_FALSE(r.play(40, 1.0));
    // This machine has no haptic device or rumbling controller: opening finds none and stays quiet.
    if (!r.open()) {
        EXPECT_FALSE(r.available());
        EXPECT_FALSE(r.play(40, 1.0));
    }
    r.close();
    r.close();  // twice is fine
    EXPECT_FALSE(r.available());
}

}  // namespace
}  // namespace engine
