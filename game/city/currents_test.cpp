/*
 * Checks the current formula at chosen places and day states, then the range of its slow swell.
 * The table test multiplies each expected velocity by a swell it computes itself and subtracts the
 * surge push unscaled. The sweep test needs no day cycle, because a default state already gives
 * the calm current.
 */
#include "game/city/currents.h"

#include <gtest/gtest.h>

#include <cmath>

namespace game {
namespace {

// The current at a point, divided by the slow swell, so cases read in calm-weather m/s.
TEST(Currents, StreetsCrossStreetsStormAndSurge) {
    struct Case {
        const char* what;
        engine::Vector3 p;
        CurrentState s;
        double x, z;        // expected before the swell
        double push = 0.0;  // surge push, unscaled
    };
    CurrentState calm;
    calm.has_day = true;
    CurrentState storm = calm;
    storm.storm = 1.0;
    CurrentState surge = calm;
    surge.surging = true;
    surge.surge_t = 5.0;
    CurrentState surge_end = surge;
    surge_end.surge_t = 10.0;
    CurrentState final = calm;
    // The peak comes halfway through, so this row and the surge at 5 s also fix the two surge
    // durations, at 14 s and 10 s.
    final.final_t = 7.0;
    CurrentState final_done = final;
    final_done.final_done = true;
    CurrentState no_day;
    no_day.storm = 1.0;
    // Band bounds are exclusive: x = -14 gets no street flow, while -97.0001 lies just inside and
    // gets 0.21 * 0.4, as 12 m is halfway between the width limits.
    const Case cases[] = {
        {"away from the streets", {200, 0, 200}, calm, 0, -0.07},
        {"centre of the narrow street", {-12.5f, 0, 200}, calm, 0, -0.37},
        {"on its edge", {-14, 0, 200}, calm, 0, -0.07},
        {"edge of a 12 m street", {-97.0001f, 0, 200}, calm, 0, -0.07 - 0.21 * 0.4},
        {"wide street centre", {20, 0, 200}, calm, 0, -0.07 - 0.1425},
        {"street and cross street", {-12.5f, 0, 20}, calm, 0.12, -0.37},
        {"full storm", {-12.5f, 0, 200}, storm, 0, -0.37 * 1.6},
        {"no day cycle ignores the storm", {200, 0, 200}, no_day, 0, -0.07},
        {"halfway through a surge", {200, 0, 200}, surge, 0, -0.07, 1.3},
        {"surge end", {200, 0, 200}, surge_end, 0, -0.07, 0.0},
        {"final surge peak", {200, 0, 200}, final, 0, -0.07, 1.56},
        {"final surge done", {200, 0, 200}, final_done, 0, -0.07, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double swell = 0.85 + 0.15 * std::sin(0.11 * c.s.t + 0.03 * c.p.z);
        const engine::Vector3 v = current_at(c.p, c.s);
        EXPECT_NEAR(v.x, c.x * swell, 1e-5);
        EXPECT_NEAR(v.z, c.z * swell - c.push, 1e-5);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_NEAR(surge_push(c.s), c.push, 1e-9);
    }
}

// The swell factor 0.85 + 0.15 sin(...) spans 0.7..1, so the calm base current spans 0.049..0.07.
TEST(Currents, SwellStaysWithinItsBand) {
    CurrentState s;
    for (double t = 0.0; t < 120.0; t += 0.7) {
        s.t = t;
        // Time and z advance together, so the phase is 0.2 t and runs through more than three full
        // turns. x = 300 lies outside the streets, and the cross streets passed on the way change
        // only x.
        const float z = current_at({300, 0, float(t) * 3.0f}, s).z;
        EXPECT_LE(z, -0.049f + 1e-6f);
        EXPECT_GE(z, -0.07f - 1e-6f);
    }
}

}  // namespace
}  // namespace game
