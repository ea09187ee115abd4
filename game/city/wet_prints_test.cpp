/*
 * Drives the print, silt and rain splash functions by hand on a small Main, with chosen time steps
 * and no frame loop. The print tests go from who may leave one, through the ring, to fading and
 * flooding. The silt test reads puffs from jumps in the cooldown, and the last test covers the
 * splash and the prewarm.
 */
#include "game/city/wet_prints.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/particles.h"
#include "game/city/rain.h"
#include "game/city/rain_splash.h"
#include "game/city/underwater.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/services/quality.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"

namespace game {
namespace {

using engine::Vector3;

// Starts from a state in which a step leaves a print, with the water at 3 m and the steps at 13 m.
// m.threats is not set here, so _update_prints falls back to a rain of 0.55.
struct Prints : ::testing::Test {
    Main m;
    Player* p = nullptr;
    int kept_quality = Quality::current;
    void SetUp() override {
        m.day = m.add_child(std::make_unique<DayCycle>());
        m.day->level = 3.0;
        p = m.add_child(std::make_unique<Player>());
        m.player = p;
        m.rig = m.add_child(std::make_unique<CameraRig>());
        p->state = Player::LAND;
        p->wet = 1.0f;
        Quality::current = Quality::HIGH;
    }
    // Quality::current is shared by the whole program and would leak into later tests.
    void TearDown() override { Quality::current = kept_quality; }
    const engine::MultiMesh& mm() { return *m._prints_mm.get()->multimesh; }
    void step(float x) { _on_stepped(m, {x, 13.0f, 0.0f}, 0.3f, 0); }
};

// Each refused row breaks one condition. The last row sits on the limits: wet 0.4 passes a test
// for < 0.4, and indoor 0.5 passes one for > 0.5.
TEST_F(Prints, OnlyAWetSurvivorOnLandOutdoorsAboveLowLeavesPrints) {
    struct Row {
        float wet;
        int state, quality;
        double indoor;
        bool print;
    } rows[] = {
        {1.0f, Player::LAND, Quality::HIGH, 0.0, true},   {0.39f, Player::LAND, Quality::HIGH, 0.0, false},
        {1.0f, Player::LAND, Quality::LOW, 0.0, false},   {1.0f, Player::LAND, Quality::HIGH, 0.6, false},
        {1.0f, Player::WADE, Quality::HIGH, 0.0, false},  {1.0f, Player::CLIMB, Quality::HIGH, 0.0, false},
        {0.4f, Player::LAND, Quality::MEDIUM, 0.5, true},
    };
    for (const Row& r : rows) {
        m._prints.clear();
        p->wet = r.wet;
        p->state = r.state;
        Quality::current = r.quality;
        m.rig->indoor_k = r.indoor;
        step(0.0f);
        EXPECT_EQ(m._prints.size(), r.print ? 1u : 0u) << r.wet << " " << r.state << " " << r.quality << " " << r.indoor;
    }
}

TEST_F(Prints, AFullPoolReplacesTheOldestAndFreshPrintsStartByWetness) {
    for (int i = 0; i < 26; ++i) step(float(i));
    ASSERT_EQ(m._prints.size(), 24u);
    EXPECT_FLOAT_EQ(m._prints[0].at.x, 24.0f);  // the 25th over the first
    EXPECT_FLOAT_EQ(m._prints[1].at.x, 25.0f);  // the 26th over the second
    EXPECT_FLOAT_EQ(m._prints[2].at.x, 2.0f);
    EXPECT_NEAR(m._prints[2].at.y, 13.012f, 1e-5f);

    // The last row lies under the clamp, so 0.2 counts as 0.4, although _on_stepped would refuse a
    // print that dry.
    struct Row {
        float wet, alpha;
    } rows[] = {{1.0f, 0.45f}, {0.4f, 0.45f * 0.4f}, {0.5f, 0.45f * 0.5f}, {0.2f, 0.45f * 0.4f}};
    for (const Row& r : rows) EXPECT_NEAR(print_alpha(1.0f, r.wet), r.alpha, 1e-6f) << r.wet;
    _update_prints(m, 0.1);
    EXPECT_EQ(mm().get_visible_instance_count(), 24);
    // One step of 0.1 s at the fallback rain takes 0.1 / 13.33 = 0.0075 off the life.
    EXPECT_NEAR(mm().get_instance_color(0).a, print_alpha(1.0f - 0.1f / print_life_s(0.55), 1.0f), 1e-5f);
}

TEST_F(Prints, PrintsFadeFasterInRainAndVanishUnderTheRisingWater) {
    struct Row {
        double rain_k;
        float life;
    } rows[] = {{0.0, 40.0f}, {0.55, 13.333f}, {0.99, 8.696f}, {2.0, 8.696f}};
    for (const Row& r : rows) EXPECT_NEAR(print_life_s(r.rain_k), r.life, 1e-3f) << r.rain_k;

    auto* th = m.add_child(std::make_unique<Threats>());
    m.threats = th;
    th->rain_k = 0.0;
    step(0.0f);
    _update_prints(m, 0.05);  // gathers, not yet a step
    EXPECT_FLOAT_EQ(m._prints[0].life, 1.0f);
    // The first call here spends 0.15 s, including the 0.05 gathered above, and the others 0.1
    // each. Life is then about 0.5, so only the water can hide the print below.
    for (int i = 0; i < 199; ++i) _update_prints(m, 0.1);
    EXPECT_EQ(mm().get_visible_instance_count(), 1);  // 19.95 s of a 40 s life
    m.day->level = 13.5;  // the next surge floods the roof
    _update_prints(m, 0.1);
    EXPECT_EQ(mm().get_visible_instance_count(), 0);
}

TEST_F(Prints, SiltPuffsComeOffTheFloorAtMostEverySecondAndAHalfAndAtDoorways) {
    p->state = Player::DIVE;
    p->water_y = 6.0f;
    p->depth = 4.0f;  // the floor at 2 m
    p->set_global_position({0.0f, 2.4f, 0.0f});
    // Faster than the 0.5 limit, and 0.4 m above the floor is within 0.7, so only the cooldown
    // holds puffs back.
    p->velocity = {0.8f, 0.0f, 0.0f};
    int puffs = 0;
    engine::Vector3 last{0.0f};
    for (int i = 0; i < 150; ++i) {  // 3 s along the floor
        const bool had = m._puff.get() != nullptr;
        const double cd = m._puff_cd;
        _check_silt(m, 0.02);
        // The cooldown falls by 0.02 a call and a puff sets it to 1.2, so a rise of more than 0.5
        // marks one.
        if (m._puff_cd > cd + 0.5 || (!had && m._puff.get())) ++puffs, last = m._puff.get()->get_global_position();
    }
    EXPECT_EQ(puffs, 3);  // at 0, 1.2 and 2.4 s
    EXPECT_NEAR(last.y, 2.2f, 1e-4f);

    // Over deep water with no floor found: only passing a doorway makes one.
    p->depth = 99.0f;
    m._puff_cd = 0.0;
    // Depth 99 rules out the floor and the indoor flag has not changed, so the cooldown just runs
    // on below zero.
    const double before = m._puff_cd;
    _check_silt(m, 0.02);
    EXPECT_LE(m._puff_cd, before);
    m.rig->indoor_k = 1.0;
    _check_silt(m, 0.02);
    EXPECT_NEAR(m._puff_cd, 1.2, 1e-9);
    // A dive that starts indoors makes none by itself.
    p->state = Player::SWIM;
    m._puff_cd = 0.0;
    // This swimming call records that the survivor is indoors; the dive after it sees no change.
    _check_silt(m, 0.02);
    p->state = Player::DIVE;
    _check_silt(m, 0.02);
    EXPECT_LT(m._puff_cd, 0.0);
}

TEST_F(Prints, RainSplashesRoundTheFeetOrTheHeadAndThePrewarmLeavesNothingBehind) {
    _build_rain(m);
    auto* th = m.add_child(std::make_unique<Threats>());
    m.threats = th;
    // The ratio follows rain_k / 0.55: 0.05 gives 0.0909 and 0.275 gives 0.5. It is checked in the
    // rows that do not emit as well.
    struct Row {
        double rain_k;
        int state;
        bool under, emitting;
        float ratio;
    } rows[] = {
        {0.05, Player::LAND, false, false, 0.0909f}, {0.55, Player::LAND, false, true, 1.0f},
        {0.275, Player::LAND, false, true, 0.5f},    {0.55, Player::SWIM, false, true, 1.0f},
        {0.55, Player::DIVE, false, false, 1.0f},    {0.55, Player::SWIM, true, false, 1.0f},
        {0.55, Player::CLIMB, false, false, 1.0f},
    };
    p->set_global_position({4.0f, 2.4f, 5.0f});
    p->water_y = 3.0f;
    for (const Row& r : rows) {
        th->rain_k = r.rain_k;
        p->state = r.state;
        m.underwater = r.under;
        _update_rain_splash(m);
        engine::Particles3D* s = m.rain_splash.get();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->is_emitting(), r.emitting) << r.rain_k << " " << r.state;
        EXPECT_NEAR(s->amount_ratio, r.ratio, 1e-3f);
        // Afloat the height comes from water_y, 3.0 + 0.02; on land it comes from the survivor's
        // position, 2.4 + 0.03.
        if (r.emitting && r.state == Player::SWIM) { EXPECT_NEAR(s->get_global_position().y, 3.02f, 1e-5f) << "on the water"; }
        if (r.emitting && r.state == Player::LAND) { EXPECT_NEAR(s->get_global_position().y, 2.43f, 1e-5f) << "at the feet"; }
    }

    Main fresh;
    fresh.rig = fresh.add_child(std::make_unique<CameraRig>());
    Player* q = fresh.add_child(std::make_unique<Player>());
    fresh.player = q;
    // Low quality and wetness 0.2 would each make _on_stepped refuse, so a pool built from this
    // state shows that _prewarm_fx gets past both. The checks at the end show that it puts them
    // back.
    q->wet = 0.2f;
    q->state = Player::SWIM;
    Quality::current = Quality::LOW;
    _prewarm_fx(fresh);
    EXPECT_NE(fresh.dive_lamp.get(), nullptr);
    EXPECT_NE(fresh.rain_splash.get(), nullptr);
    EXPECT_NE(fresh._puff.get(), nullptr);
    ASSERT_NE(fresh._prints_mm.get(), nullptr);
    EXPECT_TRUE(fresh._prints.empty());
    EXPECT_EQ(fresh._print_i, 0);
    EXPECT_EQ(fresh._prints_mm.get()->multimesh->get_visible_instance_count(), 0);
    EXPECT_FLOAT_EQ(q->wet, 0.2f);
    EXPECT_EQ(q->state, Player::SWIM);
    EXPECT_EQ(Quality::current, Quality::LOW);
}

}  // namespace
}  // namespace game
