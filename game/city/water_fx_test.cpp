/*
 * Runs the water effects on a bare Main without a real clock: the fixture builds the pools before
 * each test, and the tests fire an event, pass a chosen delta to the update function and read the
 * nodes back. A day cycle, player or raft is added just where a test needs one, so the level
 * otherwise falls back to DayCycle::BASE_LEVEL.
 */
#include "game/city/water_fx.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/particles.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/scavenge/raft.h"
#include "game/survivor/player.h"

namespace game {
namespace {

using engine::Vector3;

struct WaterFx : ::testing::Test {
    Main m;
    void SetUp() override { _build_water_fx(m); }
    float width(engine::Node3D* n) { return glm::length(n->get_basis()[0]); }
    int ring_of(const engine::MeshInstance3D* r) {
        for (size_t i = 0; i < m.ripple_pool.size(); ++i)
            if (m.ripple_pool[i].get() == r) return int(i);
        return -1;
    }
    // Ages every visible ring to its end and returns the widths they reached just before it.
    std::vector<float> final_widths() {
        std::vector<float> out;
        // Works for rings started at age 0. The last 0.1% is held back because a ring is hidden
        // once its age reaches 1; a 2.4 m ring measures 2.398 here.
        _update_ripples(m, RIPPLE_LIFE * 0.999);
        for (auto& r : m.ripple_pool)
            if (r.get()->is_visible()) out.push_back(width(r.get()));
        return out;
    }
};

TEST_F(WaterFx, SplashesAndRipplesTakeTheirPoolsInTurn) {
    ASSERT_EQ(m.splash_emitters.size(), 3u);
    ASSERT_EQ(m.ripple_pool.size(), 12u);
    const int want[] = {0, 1, 2, 0};
    for (int i = 0; i < 4; ++i) {
        splash(m, {float(i), 3.0f, 0.0f}, false);
        engine::Particles3D* used = m.splash_emitters[size_t(want[i])].get();
        EXPECT_NEAR(used->get_global_position().x, float(i), 1e-5f) << i;
        EXPECT_NEAR(used->get_global_position().y, 3.05f, 1e-5f);
        EXPECT_FLOAT_EQ(used->amount_ratio, 0.3f);
        EXPECT_TRUE(used->is_emitting());
    }
    splash(m, {0, 3, 0}, true);
    // Four splashes have gone before, so the fifth takes emitter 4 % 3 = 1.
    EXPECT_FLOAT_EQ(m.splash_emitters[1].get()->amount_ratio, 1.0f);

    // Thirteen ripples: the thirteenth takes ring 0 back while it still shows, from its start.
    Main fresh;
    // The splashes above have already used six rings of the fixture's pool, so the count to
    // thirteen needs a new Main.
    _build_water_fx(fresh);
    for (int i = 0; i < 12; ++i) ripple(fresh, {float(i), 0, 0}, 0.2f);
    // Half of the 1.4 s life, so all twelve rings still show when the next one comes.
    _update_ripples(fresh, 0.7);
    ripple(fresh, {99.0f, 0, 0}, 0.2f);
    engine::MeshInstance3D* first = fresh.ripple_pool[0].get();
    EXPECT_NEAR(first->get_global_position().x, 99.0f, 1e-5f);
    EXPECT_DOUBLE_EQ(first->get_meta("age", -1.0).as_float(-1.0), 0.0);
    EXPECT_TRUE(fresh.ripple_pool[1].get()->is_visible());
}

TEST_F(WaterFx, RingsGrowToTheirSizeOnTheSettledWaterAndEnd) {
    m.day = m.add_child(std::make_unique<DayCycle>());
    m.day->level = 6.0;
    m.day->wave = 0.4;  // the rings lie on the settled level, not on the wave
    // A negative speed selects a bare ripple at 0.2 m/s (1.2 + 0.12 = 1.32 m); otherwise splash is
    // called and the speed is not used. The widths stand in call order, which is pool order here
    // since the rows take just four rings.
    struct Row {
        bool big;
        float speed;
        std::vector<float> widths;
    } rows[] = {{true, 0.0f, {2.4f, 3.0f}}, {false, 0.0f, {2.4f}}, {false, -1.0f, {1.32f}}};
    for (const Row& r : rows) {
        if (r.speed < 0.0f) {
            ripple(m, {1, 0, 1}, 0.2f);
        } else {
            splash(m, {1, 6, 1}, r.big);
        }
        for (auto& ring : m.ripple_pool)
            if (ring.get()->is_visible()) { EXPECT_NEAR(ring.get()->get_global_position().y, 6.07f, 1e-5f); }
        const std::vector<float> got = final_widths();
        ASSERT_EQ(got.size(), r.widths.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], r.widths[i], 0.01f);
        // Brings the total to just over 1.4 s, so that each row starts with no ring left showing.
        _update_ripples(m, 0.01);
        for (auto& ring : m.ripple_pool) EXPECT_FALSE(ring.get()->is_visible());
    }
}

TEST_F(WaterFx, APlungeThrowsAColumnByItsSpeedAndTheFoamFlaresThenFades) {
    // foam is 1.4 + 1.8 k. The first two speeds sit on the floor of k and the last two on its cap.
    struct Row {
        float speed, k, foam;
    } rows[] = {{3.0f, 0.25f, 1.85f}, {6.5f, 0.25f, 1.85f}, {9.0f, 0.5f, 2.3f}, {14.0f, 1.0f, 3.2f}, {20.0f, 1.0f, 3.2f}};
    for (const Row& r : rows) {
        splash_entry(m, {2, 3, 4}, r.speed);
        EXPECT_NEAR(m.entry_column.get()->amount_ratio, r.k, 1e-5f) << r.speed;
        EXPECT_NEAR(m.entry_column.get()->initial_velocity_max, 4.0f + 5.0f * r.k, 1e-5f);
        EXPECT_NEAR(m.entry_foam_size, r.foam, 1e-5f) << r.speed;
    }
    // Invisible at the plunge, brightest about 0.12 s on, gone 2.4 s after.
    EXPECT_FLOAT_EQ(foam_alpha(0.0f), 0.0f);
    // The peak comes slightly before 0.12 s, because the fade-out is already pulling while the
    // rise levels off; the tolerance covers that and the 0.01 s step.
    float best = 0.0f, best_t = 0.0f;
    for (float t = 0.0f; t < 2.4f; t += 0.01f) {
        if (foam_alpha(t / FOAM_LIFE) > best) best = foam_alpha(t / FOAM_LIFE), best_t = t;
    }
    EXPECT_NEAR(best_t, 0.12f, 0.03f);
    engine::MeshInstance3D* foam = m.entry_foam.get();
    EXPECT_TRUE(foam->is_visible());
    // Half the life after the last row's plunge, whose foam size is 3.2, so the square root gives
    // about 2.44 m.
    _update_entry_foam(m, 1.2);
    EXPECT_TRUE(foam->is_visible());
    EXPECT_NEAR(width(foam), 0.6f + (3.2f - 0.6f) * std::sqrt(0.5f), 1e-3f);
    _update_entry_foam(m, 1.21);
    EXPECT_FALSE(foam->is_visible());
}

TEST_F(WaterFx, TheWakeFollowsTheSwimmerFadesOnADiveAndRidesTheRaftLarger) {
    m.day = m.add_child(std::make_unique<DayCycle>());
    Player* p = m.add_child(std::make_unique<Player>());
    m.player = p;
    p->state = Player::SWIM;
    p->water_y = 3.0f;
    p->velocity = {0.0f, 0.0f, 1.6f};  // sprinting along +z
    for (int i = 0; i < 30; ++i) _update_wake(m, 0.02);  // fades in over 0.4 s
    engine::MeshInstance3D* w = m._swake.get();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->is_visible());
    EXPECT_FLOAT_EQ(m._swake_k, 1.0f);
    // Turned to trail: its far end lies behind the swimmer.
    const Vector3 tail = w->get_global_transform().xform({0.0f, 0.0f, 2.7f});
    EXPECT_NEAR(tail.z, -2.7f, 1e-3f);
    EXPECT_NEAR(w->get_global_position().y, 3.035f, 1e-5f);
    auto* mat = dynamic_cast<engine::ShaderMaterial*>(w->material_override.get());
    EXPECT_FLOAT_EQ(std::get<float>(mat->get_shader_parameter("speed")), 1.0f);
    EXPECT_FLOAT_EQ(std::get<float>(mat->get_shader_parameter("collar")), 1.0f);

    p->state = Player::DIVE;
    // Twenty steps of 0.05 bring the strength back to zero; any rounding remainder falls below the
    // 0.01 at which the wake is hidden.
    for (int i = 0; i < 20; ++i) _update_wake(m, 0.02);
    EXPECT_FALSE(w->is_visible());

    auto* raft = m.add_child(std::make_unique<Raft>());
    m.raft = raft;
    raft->level = 3.0f;
    raft->yaw = 0.0f;  // forward +z
    p->state = Player::RAFT;
    // At rest and ahead, the wake follows the hull. The third velocity has a dot product of -0.5
    // with forward, so the wake follows the motion; its heading_z of 0 just picks that branch
    // below and is not the expected z.
    struct Row {
        Vector3 vel;
        float heading_z;  // where the front of the wake points
    } rows[] = {{{0, 0, 0}, 1.0f}, {{0, 0, 1.0f}, 1.0f}, {{1.0f, 0, -0.5f}, 0.0f}};
    for (const Row& r : rows) {
        raft->velocity = r.vel;
        for (int i = 0; i < 30; ++i) _update_wake(m, 0.02);
        EXPECT_TRUE(w->is_visible());
        EXPECT_NEAR(glm::length(w->get_basis()[0]), 1.75f, 1e-4f);
        const Vector3 front = -glm::normalize(w->get_basis()[2]);
        if (r.heading_z > 0.5f) {
            EXPECT_NEAR(front.z, 1.0f, 1e-3f) << "along the raft";
        } else {
            EXPECT_NEAR(front.x, glm::normalize(r.vel).x, 1e-3f) << "along the motion";
        }
        EXPECT_FLOAT_EQ(std::get<float>(mat->get_shader_parameter("collar")), 0.75f);
    }
}

}  // namespace
}  // namespace game
