/*
 * Drives the day clock through simulated frames and checks the water level, signals, shading
 * values and lighting that come out. The fixture wires a cycle to a fake light and a shading
 * store, records the four signals and starts a run; tests then jump with set_day or write fields
 * directly, advance with update, and read back the state. Frames are stepped by hand, so no real
 * time passes and results repeat. The DayLight tests call the light maths without a cycle, and the
 * DayCycleBare tests use a cycle with neither light nor shading attached.
 */
#include "game/frame/day_cycle.h"

#include "engine/scene/scene_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace game {
namespace {

// The shading values in a store of the renderer's kind (no GPU needed), read back by name.
struct TestShading {
    // Must stay declared before values, whose initialiser takes a reference to it.
    engine::ShaderGlobals store;
    ShadingValues values{store};
    double value(const std::string& name) const { return store.get_float(name); }
};

// Stands in for the environment: keeps the last lighting and counts the calls, so tests can tell
// how often the cycle writes as well as what. The energy passed to set_sky_energy is dropped and
// just the call is counted.
struct FakeLight : DayLightTarget {
    bool sky = true;
    bool sky_mat = true;
    double rotation = 0.0;
    int rotation_sets = 0;
    int sky_energy_sets = 0;
    int applies = 0;
    DayLight last;
    bool has_sky() const override { return sky; }
    double sky_rotation() const override { return rotation; }
    void set_sky_rotation(double r) override {
        rotation = r;
        ++rotation_sets;
    }
    bool has_sky_material() const override { return sky_mat; }
    void set_sky_energy(double) override { ++sky_energy_sets; }
    void apply_light(const DayLight& l) override {
        last = l;
        ++applies;
    }
};

constexpr double FRAME = 1.0 / 60.0;
constexpr double PI = std::numbers::pi;

class DayCycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // start_run reads this variable, so one set in the developer's shell would change the
        // surge style under test.
        unsetenv("SURGESTYLE");
        cycle.shading = &shading.values;
        cycle.env = &light;
        cycle.dawn.connect([this](int d) { dawns.push_back(d); });
        cycle.surge_finished.connect([this](int d) { finished.push_back(d); });
        cycle.final_surge.connect([this] { ++final_surges; });
        cycle.run_complete.connect([this] { ++completes; });
        // Runs last, so that the initial water level and light already reach the targets attached
        // above. StartRunState relies on this when it expects one light application.
        cycle.start_run();
    }
    // Runs whole frames; returns the number run.
    int run_for(double seconds, double dt = FRAME) {
        int frames = 0;
        // The 1e-9 margin keeps rounding in the summed time from adding a frame: 1.0 s at 1/60
        // gives 60 frames, not 61.
        for (double s = 0.0; s < seconds - 1e-9; s += dt, ++frames) cycle.update(dt);
        return frames;
    }
    // The surge formula at a given time into the dawn surge of day 2 (a zero-length frame).
    void surge_at(double seconds) {
        cycle.day = 2;
        cycle.surging = true;
        cycle.t = seconds;
        // With no time added, the surge is recomputed from t as set above. Other state, such as
        // the run-up mark, carries over from one call to the next.
        cycle.update(0.0);
    }

    // The cycle holds plain pointers to shading and light. Declared before it, they are destroyed
    // after it.
    TestShading shading;
    FakeLight light;
    DayCycle cycle;
    std::vector<int> dawns, finished;
    int final_surges = 0;
    int completes = 0;
};

TEST_F(DayCycleTest, StartRunState) {
    EXPECT_EQ(cycle.day, 1);
    EXPECT_DOUBLE_EQ(cycle.t, 30.0);
    EXPECT_DOUBLE_EQ(cycle.fraction(), 0.1);
    EXPECT_DOUBLE_EQ(cycle.level, 3.0);
    EXPECT_EQ(cycle.phase_name(), "Day");
    EXPECT_DOUBLE_EQ(cycle.tomorrow_level(), 6.0);
    EXPECT_DOUBLE_EQ(cycle.seconds_to_dawn(), 270.0);
    EXPECT_DOUBLE_EQ(cycle.runup, DayCycle::NO_RUNUP);
    EXPECT_FLOAT_EQ(float(shading.value("water_level")), float(3.0));
    EXPECT_EQ(light.applies, 1);
    EXPECT_TRUE(dawns.empty());
}

TEST_F(DayCycleTest, LevelTableAndTomorrow) {
    // Days outside 1..7 take the nearest end of the table: -5 gives 3.0 and 9 gives 15.0.
    const std::pair<int, double> rows[] = {{-5, 3.0}, {0, 3.0}, {1, 3.0}, {4, 10.0}, {6, 12.5}, {7, 15.0}, {9, 15.0}};
    for (auto [d, lvl] : rows) EXPECT_DOUBLE_EQ(DayCycle::level_for_day(d), lvl) << d;
    cycle.set_day(6);
    EXPECT_DOUBLE_EQ(cycle.tomorrow_level(), 15.0);
    cycle.set_day(7);
    // Day 7 has no next table entry, so its forecast is its own level plus the final surge: 15 + 2
    // = 17.
    EXPECT_DOUBLE_EQ(cycle.tomorrow_level(), 17.0);
}

TEST_F(DayCycleTest, DawnThenSurgeFinishesAtTheNewLevel) {
    // Half a frame before midnight, so a single update crosses into day 2 with half a frame left
    // over.
    cycle.t = DayCycle::DAY_LENGTH - 0.5 * FRAME;
    cycle.update(FRAME);
    ASSERT_EQ(dawns, std::vector<int>{2});
    EXPECT_EQ(cycle.day, 2);
    EXPECT_DOUBLE_EQ(cycle.t, 0.0);  // the overshoot is dropped
    EXPECT_TRUE(cycle.surging);
    EXPECT_EQ(cycle.phase_name(), "Water rising!");
    EXPECT_DOUBLE_EQ(cycle.level, 3.0);  // the surge starts from the day-1 level

    int frames = 0;
    // A surge takes about 600 frames; the cap ends the loop if the signal never comes.
    while (finished.empty() && frames < 2000) {
        cycle.update(FRAME);
        ++frames;
    }
    ASSERT_EQ(finished, std::vector<int>{2});
    EXPECT_GE(cycle.t, DayCycle::SURGE_TIME);
    EXPECT_LT(cycle.t, DayCycle::SURGE_TIME + FRAME);
    EXPECT_DOUBLE_EQ(cycle.level, 6.0);
    EXPECT_DOUBLE_EQ(cycle.slosh, 0.0);
    EXPECT_FALSE(cycle.surging);
    EXPECT_EQ(dawns.size(), 1u);
}

TEST_F(DayCycleTest, SurgeStartsFromYesterdaysLevelWhateverTheLevelWas) {
    // 0.999 of a day is 299.7 s, so the one-second frame below crosses into day 4. Its surge must
    // begin at day 3's 8.0 m, not at the 1.0 m written by hand.
    cycle.set_day(3, 0.999);
    cycle.level = 1.0;  // a scripted run moved it
    cycle.update(1.0);
    EXPECT_EQ(cycle.day, 4);
    EXPECT_DOUBLE_EQ(cycle.level, 8.0);
}

TEST_F(DayCycleTest, SurgeFormulaOfTheVisibleSurface) {
    // The slosh-free curve reaches the new level at 55% of the surge; the slosh wave has already
    // begun then, so the visible surface stands above 6 m by 5.5 s and crossed 6 m earlier.
    surge_at(5.5);
    // The slosh wave spans the last 65% of the surge, from 0.35 to 1, and x is the position within
    // it. At 5.5 s x is about 0.308 and the wave about 0.35 m, which puts the surface near 6.35 m.
    const double x = (0.55 - 0.35) / 0.65;
    const double slosh_part = DayCycle::SLOSH * std::sin(PI * x) * (1.0 - 0.25 * std::sin(3.0 * PI * x));
    EXPECT_NEAR(cycle.level + cycle.slosh, 6.0 + slosh_part, 1e-9);
    EXPECT_GT(cycle.surface(), 6.3);

    double crossed = -1.0;
    // Steps through the first 5.5 s in hundredths and keeps the first time at which the surface
    // stands at 6 m or higher.
    for (int i = 0; i <= 550; ++i) {
        surge_at(i * 0.01);
        if (crossed < 0.0 && cycle.surface() >= 6.0) crossed = i * 0.01;
    }
    EXPECT_GT(crossed, 4.0);
    EXPECT_LT(crossed, 5.5);

    surge_at(6.75);  // x = 0.5: the peak of the slosh wave
    // At x = 0.5 the first sine is 1 and the second is -1, so the wave is 0.45 * 1.25 = 0.5625 m
    // above the new level.
    EXPECT_NEAR(cycle.surface(), 6.5625, 1e-9);
    EXPECT_NEAR(cycle.chop, std::sin(PI * 0.675), 1e-12);
    surge_at(8.0);
    EXPECT_NEAR(cycle.runup, 6.5625, 0.01);  // held at the highest mark
    surge_at(10.0);
    EXPECT_DOUBLE_EQ(cycle.surface(), 6.0);
}

TEST_F(DayCycleTest, WaterLevelEndsSurgeFramesAtTheBareLevel) {
    surge_at(0.0);
    cycle.update(6.0);  // mid-surge, slosh above zero
    ASSERT_GT(cycle.slosh, 0.1);
    // Compared as floats because the store hands back single precision.
    EXPECT_FLOAT_EQ(float(shading.value("water_level")), float(cycle.level));
    // Outside surges it is the full surface.
    cycle.set_day(3, 0.5);
    cycle.wave = 0.3;
    cycle.update(FRAME);
    EXPECT_FLOAT_EQ(float(shading.value("water_level")), float(cycle.surface()));
}

TEST_F(DayCycleTest, RunUpBandDriesOverAboutHalfADay) {
    // The surge ends at 10 s, so 10.5 s of frames leave half a second for drying.
    surge_at(0.0);
    run_for(10.5);
    ASSERT_FALSE(cycle.surging);
    EXPECT_NEAR(cycle.runup_wet, 1.0, 0.01);  // half a second of drying since the end
    EXPECT_NEAR(shading.value("runup_level"), 6.5625, 0.01);
    // Half-second frames keep the long wait short. The band is still damp 160.5 s after the surge
    // and dry by 166.5 s, which brackets the drying time to a little over half of the 300 s day.
    run_for(160.0, 0.5);
    EXPECT_GT(cycle.runup_wet, 0.0);
    EXPECT_GT(shading.value("runup_wet"), 0.0);
    run_for(6.0, 0.5);
    EXPECT_DOUBLE_EQ(cycle.runup_wet, 0.0);
    EXPECT_FLOAT_EQ(float(shading.value("runup_wet")), float(0.0));
    EXPECT_NEAR(cycle.runup, 6.5625, 0.01);  // the mark stays, only its wetness goes
    EXPECT_DOUBLE_EQ(cycle.chop, 0.0);
}

TEST_F(DayCycleTest, SpeedFifteenPassesASurgeInTwoThirdsOfASecond) {
    cycle.speed = 15.0;
    // Close enough to midnight that the first frame is the dawn. That frame is counted too, and 10
    // s of surge at speed 15 takes about 40 frames, hence the tolerance of two frames.
    cycle.t = DayCycle::DAY_LENGTH - 1e-6;
    const int frames = [&] {
        cycle.update(FRAME);  // dawn
        int n = 1;
        while (finished.empty() && n < 1000) {
            cycle.update(FRAME);
            ++n;
        }
        return n;
    }();
    EXPECT_EQ(finished, std::vector<int>{2});
    EXPECT_NEAR(frames * FRAME, 2.0 / 3.0, 2.0 * FRAME);
}

TEST_F(DayCycleTest, PauseMidSurgeHoldsTheLevel) {
    surge_at(0.0);
    run_for(4.0);
    const double held = cycle.level;
    const double t_held = cycle.t;
    cycle.paused = true;
    run_for(30.0);
    EXPECT_DOUBLE_EQ(cycle.level, held);
    EXPECT_DOUBLE_EQ(cycle.t, t_held);
    EXPECT_TRUE(cycle.surging);
    EXPECT_TRUE(finished.empty());
    cycle.paused = false;
    // Together with the 4 s before the pause this makes 10.5 s, enough to finish the surge if the
    // pause neither advanced nor restarted it.
    run_for(6.5);
    EXPECT_EQ(finished, std::vector<int>{2});
    EXPECT_DOUBLE_EQ(cycle.level, 6.0);
}

TEST_F(DayCycleTest, FinalSurgeOnceOnDaySeven) {
    // Starts at 72 s; the final surge is due at 0.25 * 300 = 75 s.
    cycle.set_day(7, 0.24);
    EXPECT_DOUBLE_EQ(cycle.level, 15.0);
    run_for(2.9, 0.1);  // t = 74.9
    EXPECT_EQ(final_surges, 0);
    run_for(0.2, 0.1);
    EXPECT_EQ(final_surges, 1);
    EXPECT_GE(cycle.final_t, 0.0);
    // About halfway through the 14 s surge, so the level should be near 16 m, midway between 15
    // and 17.
    run_for(7.0, 0.1);
    EXPECT_GT(cycle.level, 15.5);
    EXPECT_LT(cycle.level, 16.5);
    run_for(8.0, 0.1);
    EXPECT_TRUE(cycle.final_done);
    EXPECT_DOUBLE_EQ(cycle.final_t, -1.0);
    EXPECT_DOUBLE_EQ(cycle.level, 17.0);
    // Plenty of day 7 remains past the trigger time, so a missing final_done check would show up
    // as a second signal.
    run_for(60.0, 0.5);
    EXPECT_EQ(final_surges, 1);
}

TEST_F(DayCycleTest, SetDaySevenAroundTheFinalSurge) {
    // 111 s is well past the end of a surge started at 75 s, so the jump counts it as done and
    // sets the raised level without a signal.
    cycle.set_day(7, 0.37);
    EXPECT_TRUE(cycle.final_done);
    EXPECT_DOUBLE_EQ(cycle.level, 17.0);
    cycle.update(FRAME);
    EXPECT_EQ(final_surges, 0);

    // 0.3 lies past the 0.25 mark, yet the jump leaves the surge pending at 15 m. It then starts
    // on the next frame that is not paused.
    cycle.set_day(7, 0.3);
    EXPECT_FALSE(cycle.final_done);
    EXPECT_DOUBLE_EQ(cycle.level, 15.0);
    cycle.paused = true;
    cycle.update(FRAME);
    EXPECT_EQ(final_surges, 0);
    cycle.paused = false;
    cycle.update(FRAME);
    EXPECT_EQ(final_surges, 1);

    cycle.set_day(2, 0.12);  // the menu backdrop
    EXPECT_DOUBLE_EQ(cycle.level, 6.0);
    EXPECT_EQ(cycle.phase_name(), "Day");
    EXPECT_TRUE(dawns.empty());
}

TEST_F(DayCycleTest, RunCompleteOnceWhenDaySevenRunsOut) {
    // Leaves 0.3 s of the run. The two seconds below pass the end by many frames, so a repeated
    // signal would be counted.
    cycle.set_day(7, 0.999);
    const double level = cycle.level;
    run_for(2.0);
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(cycle.paused);
    EXPECT_EQ(cycle.day, 7);
    EXPECT_GE(cycle.t, DayCycle::DAY_LENGTH);
    EXPECT_DOUBLE_EQ(cycle.level, level);
    run_for(2.0);
    EXPECT_EQ(completes, 1);
}

TEST_F(DayCycleTest, PhaseNames) {
    // 0.0999 and 0.1 pin the border between dawn and day: the border itself belongs to the day.
    const std::pair<double, std::string_view> rows[] = {
        {0.05, "Dawn"}, {0.0999, "Dawn"}, {0.1, "Day"}, {0.5, "Day"}, {0.65, "Dusk"}, {0.7, "Dusk"},
        {0.8, "Night"}, {0.9, "Night"}};
    for (auto [f, name] : rows) {
        cycle.set_day(3, f);
        EXPECT_EQ(cycle.phase_name(), name) << f;
    }
    cycle.surging = true;
    EXPECT_EQ(cycle.phase_name(), "Water rising!");
}

TEST_F(DayCycleTest, ShadingValuesChangeTheBlockOnlyWhenTheyChange) {
    cycle.set_day(3, 0.5);
    // Lets the values altered by the jump reach the store before counting starts.
    cycle.update(FRAME);
    const uint64_t changes = shading.store.change_count();
    // Three frames; with the two below, 0.083 s are counted in all, still under the 0.1 s light
    // step.
    const int frames = run_for(0.05);  // under the 10 Hz light step, only the wave clock moves
    EXPECT_EQ(shading.store.change_count() - changes, uint64_t(frames));
    cycle.swell = 0.2;
    cycle.update(FRAME);
    // The second frame writes the same swell again, which must not count as a change.
    cycle.update(FRAME);
    EXPECT_EQ(shading.store.change_count() - changes, uint64_t(frames) + 2 + 1);  // two wave clocks, one swell
    EXPECT_FLOAT_EQ(float(shading.value("wave_swell")), 0.2f);
}

TEST_F(DayCycleTest, SurgeStyleOneHasNoSloshOrRunUp) {
    setenv("SURGESTYLE", "1", 1);
    // The style is read when a run starts, so the fixture's run has to be started again. The
    // variable is cleared right after, before later tests can see it.
    cycle.start_run();
    unsetenv("SURGESTYLE");
    EXPECT_EQ(cycle.surge_style, SurgeStyle::Plain);
    cycle.t = DayCycle::DAY_LENGTH - 1e-6;
    double max_slosh = 0.0;
    // 800 frames are about 13.3 s, which covers the whole surge and some time after it.
    for (int i = 0; i < 800; ++i) {
        cycle.update(FRAME);
        max_slosh = std::max(max_slosh, std::abs(cycle.slosh));
        EXPECT_FLOAT_EQ(float(shading.value("runup_level")), float(DayCycle::NO_RUNUP));
    }
    EXPECT_EQ(finished, std::vector<int>{2});
    EXPECT_DOUBLE_EQ(max_slosh, 0.0);
    EXPECT_DOUBLE_EQ(cycle.chop, 0.0);
}

TEST_F(DayCycleTest, WaveAtOriginIsTheSwell) {
    cycle.wave_t = 0.0;
    cycle.swell = 0.06;
    EXPECT_DOUBLE_EQ(cycle.wave_at(0.0, 0.0), 0.06);
    EXPECT_DOUBLE_EQ(cycle.surface_at({0.0f, 0.0f, 0.0f}), cycle.surface() + 0.06);
}

TEST_F(DayCycleTest, LightUpdatesTenTimesASecondAndEveryFrameOfAFlash) {
    light.applies = 0;
    run_for(1.0);
    EXPECT_NEAR(light.applies, 10, 1);
    light.applies = 0;
    cycle.flash = 1.0;  // decays by 9 a second: about 7 frames, plus one after
    run_for(0.2);
    // Each frame takes 9/60 = 0.15 off the flash, so it lasts 7 frames; the upper bound leaves
    // room for the closing update and a regular one.
    EXPECT_GE(light.applies, 7);
    EXPECT_LE(light.applies, 10);
    // An indoor change of more than 0.02 updates at once.
    light.applies = 0;
    cycle.update(FRAME);
    // Read after a frame of its own, so an update due in that frame is not mistaken for the indoor
    // one.
    const int before = light.applies;
    cycle.indoor = 0.5;
    cycle.update(FRAME);
    EXPECT_EQ(light.applies, before + 1);
}

TEST_F(DayCycleTest, PausedLightsOnlyFollowStormsAndFlashes) {
    cycle.paused = true;
    light.applies = 0;
    run_for(1.0);
    EXPECT_EQ(light.applies, 0);
    cycle.storm = 0.5;
    run_for(1.0);
    EXPECT_NEAR(light.applies, 10, 1);
}

TEST_F(DayCycleTest, SkyDriftsWithHysteresis) {
    // Set before the first frame, since the drift starts from the angle the target has then.
    light.rotation = 1.0;
    cycle.update(FRAME);
    EXPECT_EQ(light.rotation_sets, 0);  // 0.0025/60 rad: below the step
    run_for(2.0);  // 0.005 rad
    EXPECT_GE(light.rotation_sets, 1);
    // The applied angle trails the drifting one by up to one step, which the tolerance allows for.
    EXPECT_NEAR(light.rotation, 1.0 + 0.0025 * (2.0 + FRAME), 0.0036);
}

TEST(DayLight, KeysInterpolateWithASmoothstep) {
    for (const LightKey& key : LIGHT_KEYS) {
        const LightKey s = sample_light_keys(key.fraction);
        EXPECT_DOUBLE_EQ(s.sky, key.sky) << key.fraction;
        EXPECT_DOUBLE_EQ(s.exposure, key.exposure) << key.fraction;
    }
    // Halfway between 0.55 and 0.7 the smoothstep gives exactly half.
    const LightKey mid = sample_light_keys(0.625);
    EXPECT_NEAR(mid.sky, (0.85 + 0.38) / 2.0, 1e-12);
    // A quarter of the way from dawn to the 0.1 key the smoothstep gives 0.15625, not 0.25.
    const LightKey early = sample_light_keys(0.025);
    // Smoothstep at 0.25 is 3 * 0.0625 - 2 * 0.015625 = 0.15625.
    EXPECT_NEAR(early.sky, 0.45 + (0.85 - 0.45) * 0.15625, 1e-9);
    EXPECT_DOUBLE_EQ(sample_light_keys(-1.0).sky, 0.45);
    EXPECT_DOUBLE_EQ(sample_light_keys(2.0).sky, 0.45);
}

TEST(DayLight, StormFlashDryAndMoon) {
    LightInputs in;
    // Between the 0.1 and 0.55 keys the table is flat, so sky 0.85 and sun 0.45 enter the expected
    // values unblended.
    in.fraction = 0.3;
    const DayLight calm = compute_day_light(in);
    EXPECT_NEAR(calm.sky_energy, 0.85, 1e-12);
    EXPECT_NEAR(calm.sun_rotation_deg.x, -12.0 + (-55.0 + 12.0) * std::sin(PI * 0.3 / 0.8), 1e-4);
    // The sun is low at dusk, down at the start of night and back at its dawn bearing by dawn.
    in.fraction = 0.76;
    // At 0.76 the sun has covered 95% of its arc and its pitch is about -18.7 degrees.
    EXPECT_GT(compute_day_light(in).sun_rotation_deg.x, -20.0f);
    in.fraction = 0.8;
    EXPECT_NEAR(compute_day_light(in).sun_rotation_deg.x, -12.0, 1e-4);
    EXPECT_NEAR(compute_day_light(in).sun_rotation_deg.y, 260.0, 1e-4);
    in.fraction = 1.0;
    // The yaw runs on to 460 degrees instead of wrapping, so it is reduced before comparing with
    // the dawn bearing of 100.
    EXPECT_NEAR(std::fmod(double(compute_day_light(in).sun_rotation_deg.y), 360.0), 100.0, 1e-3);
    in.fraction = 0.3;
    EXPECT_NEAR(calm.shadow_blur, 3.0, 1e-12);

    in.storm = 1.0;
    const DayLight storm = compute_day_light(in);
    EXPECT_NEAR(storm.sky_energy, 0.85 * 0.45, 1e-12);
    EXPECT_NEAR(storm.sun_energy, 0.45 * 0.4, 1e-12);
    EXPECT_NEAR(storm.fog_density, 0.0085 + 0.012, 1e-12);

    in = {};
    in.fraction = 0.3;
    in.dry = 1.0;
    in.indoor = 1.0;
    const DayLight clear = compute_day_light(in);
    EXPECT_NEAR(clear.shadow_blur, 1.8, 1e-12);
    EXPECT_NEAR(clear.fog_density, 0.0085 * 0.6, 1e-12);
    EXPECT_NEAR(clear.ambient_energy, 1.0 * 0.45, 1e-12);

    in = {};
    in.fraction = 0.9;  // full night
    in.moon_k = 1.0;
    const DayLight moon = compute_day_light(in);
    EXPECT_NEAR(moon.sun_rotation_deg.x, -38.0, 1e-4);
    EXPECT_NEAR(moon.sun_rotation_deg.y, 140.0, 1e-4);
    EXPECT_NEAR(moon.sun_energy, 0.04 + 0.07, 1e-12);

    in = {};
    in.fraction = 0.5;
    in.flash = 1.0;
    EXPECT_NEAR(compute_day_light(in).sky_energy, 0.85 + 1.5, 1e-12);
}

TEST_F(DayCycleTest, SkyEnergyHasHysteresis) {
    cycle.set_day(3, 0.3);
    const int sets = light.sky_energy_sets;
    cycle.t += 0.01;  // a tiny drift of the key
    // Called directly, so the result does not depend on when the light timer next fires.
    cycle._apply_light();
    EXPECT_EQ(light.sky_energy_sets, sets);
    cycle.storm = 0.5;
    cycle._apply_light();
    EXPECT_EQ(light.sky_energy_sets, sets + 1);
    // Storm 0.5 dims the sky by 0.55 * 0.5 = 0.275, giving about 0.616.
    EXPECT_NEAR(shading.value("daylight"), 0.85 * (1.0 - 0.275), 0.002);
}

TEST(DayCycleBare, TheTreesFramesDriveItAndTheTreePauseStopsIt) {
    engine::SceneTree tree;
    // The tree owns the node; the pointer stays usable while the tree lives.
    DayCycle* cycle = tree.get_root()->add_child(std::make_unique<DayCycle>());
    cycle->start_run();
    for (int i = 0; i < 60; ++i) tree.process_frame(FRAME);
    // Sixty frames add one second to the 30 s at which a run starts.
    EXPECT_NEAR(cycle->t, 31.0, 1e-6);
    tree.set_paused(true);
    for (int i = 0; i < 60; ++i) tree.process_frame(FRAME);
    EXPECT_NEAR(cycle->t, 31.0, 1e-6);
}

TEST(DayCycleBare, NoTargetsIsSafe) {
    DayCycle c;
    c.start_run();
    for (int i = 0; i < 100; ++i) c.update(FRAME);
    EXPECT_EQ(c.day, 1);
}

}  // namespace
}  // namespace game
