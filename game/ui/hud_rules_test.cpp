// The HUD's rules on made-up state: need priorities, phase countdowns, the gauge reading, the
// stick, the overlays, the waypoint arrow and the safe-area inset.
#include "game/ui/hud_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "game/frame/day_cycle.h"
#include "game/frame/survival.h"

namespace game::hud {
namespace {

// Sets the variable for one scope and unsets it at the end. A value that was there before is not
// put back.
struct EnvGuard {
    std::string name;
    explicit EnvGuard(const char* n, const char* v) : name(n) { setenv(n, v, 1); }
    ~EnvGuard() { unsetenv(name.c_str()); }
};

// Runs status_text on one row at a time. Rows with two troubles, such as thirst and warmth both at
// 0, pin down the priority, and the two torch rows check the prefix with and without a need behind
// it.
TEST(HudRules, StatusLineTakesTheMostUrgentTrouble) {
    struct Case {
        const char* name;
        // These columns go into Survival fields, except torch, which is passed to status_text as
        // its own argument.
        double hunger, thirst, warmth, health, sick_t, rest, warm_rate, torch;
        const char* want;
    };
    const Case cases[] = {
        {"thirst and warmth at 0", 50, 0, 0, 80, 0, 0, 0, 0, "Dehydrated!"},
        {"freezing", 50, 50, 0, 80, 0, 0, 0, 0, "Freezing! Get to a fire"},
        {"sick 61.2 s", 50, 50, 50, 80, 61.2, 0, 0, 0, "Sick 1:02 · losing health"},
        {"starving", 0, 50, 50, 80, 0, 0, 0, 0, "Starving!"},
        {"thirsty before hungry", 10, 15, 50, 80, 0, 0, 0, 0, "Thirsty: drink something"},
        {"hungry", 10, 50, 50, 80, 0, 0, 0, 0, "Hungry: eat something"},
        {"resting in the lean-to", 50, 50, 50, 80, 0, 0.8, 0, 0, "Resting by the fire (lean-to)"},
        {"resting at full health", 50, 50, 50, 100, 0, 0.8, 0, 0, ""},
        {"cold", 50, 50, 20, 100, 0, 0, 0, 0, "Cold: shivering"},
        {"warming", 50, 50, 60, 100, 0, 0, 2.0, 0, "Warming up by the fire"},
        {"torch alone", 50, 50, 60, 100, 0, 0, 0, 42.7, "Torch 42 s"},
        {"torch and trouble", 0, 50, 60, 100, 0, 0, 0, 9.0, "Torch 9 s  ·  Starving!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Survival for each row, so no need carries over from the row before.
        Survival s;
        s.hunger = c.hunger;
        s.thirst = c.thirst;
        s.warmth = c.warmth;
        s.health = c.health;
        s.sick_t = c.sick_t;
        s.rest_rate = c.rest;
        s.warm_rate = c.warm_rate;
        EXPECT_EQ(status_text(s, c.torch), c.want);
    }
    Survival s;
    // A torch time of 0 adds no prefix, so the demo line comes back unchanged.
    EXPECT_EQ(status_text(s, 0, "Demo line"), "Demo line");
    // These are lines status_text produces, so rewording one there may need new fragments in
    // status_ring. The sick line matches none and falls to 3.
    EXPECT_EQ(status_ring("Cold: shivering"), 2);
    EXPECT_EQ(status_ring("Freezing! Get to a fire"), 2);
    EXPECT_EQ(status_ring("Thirsty: drink something"), 1);
    EXPECT_EQ(status_ring("Hungry: eat something"), 0);
    EXPECT_EQ(status_ring("Sick 1:02 · losing health"), 3);
}

TEST(HudRules, PhaseLineCountsDownToTheNextEvent) {
    struct Case {
        int day;
        double t;
        bool surging, final_done;
        double final_t;
        const char* want;
    };
    // The day 3 row has 200 s left, hence 3:20. At t 74.5 the final surge is under a second away
    // and floors to 0, so the flight line shows although final_done is still false. At t 136 the
    // flight time has passed as well.
    const Case cases[] = {
        {3, 100, false, false, -1, "Day  ·  dawn surge in 3:20"},
        {3, 0, true, false, -1, "The water is rising!"},
        {7, 60, false, false, -1, "Day  ·  final surge in 0:15"},
        {7, 74.5, false, false, -1, "Day  ·  rescue flight in 1:00"},
        {7, 76, false, false, 1.0, "FINAL SURGE: get high!"},
        {7, 136, false, true, -1, "Rescue helicopter over the tower"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        DayCycle d;
        d.day = c.day;
        d.t = c.t;
        d.surging = c.surging;
        d.final_done = c.final_done;
        // The -1 in the table means no final surge is running, since phase_line tests for 0 or
        // more.
        d.final_t = c.final_t;
        // 0.45 is the share of the day at which the flight is due, which puts it 60 whole seconds
        // after t 74.5.
        EXPECT_EQ(phase_line(d, 0.45), c.want);
    }
}

// Checks the numbers in GaugeInfo and the two texts made from it on the same row, so a change in
// either step shows up.
TEST(HudRules, GaugeReadsTheSpotAgainstTheNextSurge) {
    struct Case {
        const char* name;
        int day;
        bool final_done;
        BodyState state;
        double ground, y;
        bool has_next, safe;
        double next, above;
        const char* you_text;
        const char* next_text;
    };
    // The level on day 3 is 8: ground at 12.3 gives +4.3, and a diver at y 5 gives -3 whatever the
    // ground is. Ground at 10.3 is above the next level of 10 but short of the 0.4 clearance, so
    // it is not safe.
    const Case cases[] = {
        {"high and dry on day 3", 3, false, BodyState::Walk, 12.3, 0, true, true, 10, 4.3, "You  +4 m", "Dawn: water to 10 m"},
        {"too low by a little", 3, false, BodyState::Walk, 10.3, 0, true, false, 10, 2.3, "You  +2 m", "Dawn: water to 10 m"},
        {"last day before the final surge", 7, false, BodyState::Walk, 20, 0, true, true, 17, 5, "You  +5 m", "Final surge: 17 m"},
        {"swimming", 3, false, BodyState::Swim, 2, 0, true, false, 10, 0, "You  in water", "Dawn: water to 10 m"},
        {"diving", 3, false, BodyState::Dive, 2, 5, true, false, 10, -3, "You  in water", "Dawn: water to 10 m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DayCycle d;
        d.day = c.day;
        // The level follows from the day, so the expected heights hold only for the values
        // level_for_day returns.
        d.level = DayCycle::level_for_day(c.day);
        d.final_done = c.final_done;
        BodyReading b;
        b.state = c.state;
        b.ground_y = c.ground;
        b.position.y = static_cast<float>(c.y);
        const GaugeInfo g = gauge_info(d, b);
        EXPECT_EQ(g.has_next, c.has_next);
        EXPECT_EQ(g.safe, c.safe);
        EXPECT_NEAR(g.next, c.next, 1e-9);
        EXPECT_NEAR(g.above, c.above, 1e-6);
        EXPECT_EQ(gauge_you_text(g), c.you_text);
        EXPECT_EQ(gauge_next_text(g), c.next_text);
    }
    DayCycle d;
    d.day = 7;
    d.final_done = true;
    // With the final surge done on the last day there is no next level to show.
    EXPECT_FALSE(gauge_info(d, BodyReading{}).has_next);
}

TEST(HudRules, FadesStickAndOverlays) {
    // Halfway through the 0.2 s rise, where the falling ramp is still at 1.
    EXPECT_NEAR(toast_alpha(0.1), 0.5, 1e-9);
    EXPECT_NEAR(toast_alpha(1.0), 1.0, 1e-9);
    EXPECT_NEAR(toast_alpha(2.2), 0.0, 1e-9);
    // 0.4 s before the end at 4.5, which is half of the 0.8 s fall.
    EXPECT_NEAR(banner_alpha(4.1), 0.5, 1e-9);
    Stick st{{100, 100}};
    // Both drags stay inside 1.6 radii, so the centre does not move and vec is simply the share of
    // the radius. The run cue needs more than 0.9, which 0.95 passes and 0.9 does not.
    st.drag({100 + 0.95f * JOY_RADIUS, 100});
    EXPECT_TRUE(stick_runs(st.vec));
    st = Stick{{100, 100}};
    st.drag({100 + 0.9f * JOY_RADIUS, 100});
    EXPECT_FALSE(stick_runs(st.vec));
    EXPECT_NEAR(hit_flash(3), 0.45, 1e-9);
    // 0.35 + 15 / 30 is exactly the cap; the shake for the same blow is 0.675, still below its cap
    // of 0.8.
    EXPECT_NEAR(hit_flash(15), 0.85, 1e-9);
    EXPECT_NEAR(hit_shake(15), 0.675, 1e-9);
    // At health 10 the throb swings between 0.168 and 0.24.
    double lo = 1, hi = 0;
    // Three seconds cover about two swings of the sine, and steps of 0.01 land close enough to
    // both extremes for the 1e-3 tolerance.
    for (double t = 0; t < 3; t += 0.01) {
        const double v = low_health_strength(10, false, false, t);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_NEAR(lo, 0.168, 1e-3);
    EXPECT_NEAR(hi, 0.24, 1e-3);
    EXPECT_EQ(low_health_strength(10, true, false, 0), 0.0);
    // 25 is already outside the throb, because the limit is strict.
    EXPECT_EQ(low_health_strength(25, false, false, 0), 0.0);
    BodyReading diving;
    diving.state = BodyState::Dive;
    diving.breath = 2.5;
    // Half of the 5 at which the gasp starts; air_bpm then puts 0.5 midway between 70 and 130.
    EXPECT_NEAR(air_gasp(diving), 0.5, 1e-9);
    EXPECT_NEAR(air_bpm(0.5), 100.0, 1e-9);
}

TEST(HudRules, WaypointArrowSitsOnTheEdgeTowardThePoint) {
    // The edge rectangle runs from 210 to 1070 across and from 190 to 530 down, with y growing
    // downward.
    const engine::Vector2 centre(640, 360), half(430, 170);
    // Straight behind the camera: at the bottom, pointing down.
    EdgeArrow e = edge_arrow(centre, true, centre, half);
    EXPECT_NEAR(e.at.x, 640, 1e-3);
    EXPECT_NEAR(e.at.y, 360 + 170, 1e-3);
    EXPECT_NEAR(e.dir.y, 1.0f, 1e-5f);
    // Far to the right in front: on the right edge.
    e = edge_arrow({3000, 360}, false, centre, half);
    EXPECT_NEAR(e.at.x, 640 + 430, 1e-3);
    // Behind and to the right (projected to the left): the arrow is on the right.
    e = edge_arrow({100, 360}, true, centre, half);
    EXPECT_GT(e.at.x, 640);
}

TEST(HudRules, SafeAreaAndMargin) {
    // A 60 px cut-out on the left, margin 20: left 60, right 20, top and bottom 5.
    Insets in = safe_insets({60, 0}, {2340, 1080}, {2400, 1080}, {2400, 1080}, 20);
    EXPECT_FLOAT_EQ(in.left, 60);
    // The safe area ends at 60 + 2340 = 2400, the window's own edge, so only the margin is left on
    // this side.
    EXPECT_FLOAT_EQ(in.right, 20);
    EXPECT_FLOAT_EQ(in.top, 5);
    EXPECT_FLOAT_EQ(in.bottom, 5);
    // Scaled by viewport / window width where they differ.
    in = safe_insets({60, 0}, {2340, 1080}, {2400, 1080}, {1600, 720}, 0);
    EXPECT_FLOAT_EQ(in.left, 40);
    // A safe area wider than the window is not believed.
    in = safe_insets({0, 0}, {3000, 1080}, {2400, 1080}, {2400, 1080}, 0);
    EXPECT_FLOAT_EQ(in.left, 0);
    // Width decides here: 800 less 16 is 784, while the height would allow more than 1. The
    // smaller panel below would fit enlarged but is held at 1.
    EXPECT_FLOAT_EQ(fit_scale({1200, 300}, {800, 720}), 784.0f / 1200.0f);
    EXPECT_FLOAT_EQ(fit_scale({300, 300}, {800, 720}), 1.0f);
}

// HUDMARGIN comes from outside: read with the prefix parse and never below 0; set to 0 it wins
// over the setting.
TEST(HudRules, HudMarginSwitchIsParsedAndKeptNonNegative) {
    struct Case {
        const char* env;
        double setting, want;
    };
    // "12px" keeps its leading number, while "abc" has none and gives 0, which still replaces the
    // setting of 40.
    for (const Case& c : {Case{"0", 40, 0}, Case{"12px", 0, 12}, Case{"abc", 40, 0}, Case{"-30", 10, 0}, Case{"7.5", 0, 7.5}}) {
        SCOPED_TRACE(c.env);
        // Lives for one pass of the loop, so the variable is unset again when the two checks after
        // the loop read the plain setting.
        EnvGuard g("HUDMARGIN", c.env);
        EXPECT_DOUBLE_EQ(hud_margin(c.setting), c.want);
    }
    EXPECT_DOUBLE_EQ(hud_margin(40), 40);
    EXPECT_DOUBLE_EQ(hud_margin(-3), 0);
}

}  // namespace
}  // namespace game::hud
