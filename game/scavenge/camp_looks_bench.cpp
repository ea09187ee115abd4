// The camp pieces' looks and what they cost.
// BM_CampFireParticles/0 and /1: one frame of a lit campfire's flames, without and with its embers,
// headless.
// BM_StoneRingBuild: building a campfire's ring of sooted stones (once per fire, at placing or load).
// BM_CampLooksView: the real town with a run started, the camp's own fire lit, a campfire and a
// rain collector built beside it, drawn on the GL device (offscreen) from close by, with draw calls,
// triangles and frame time as counters. With CAMP_LOOKS_SHOTS set to a folder it writes the close
// views there (PNG): the funnel, the embers over the camp fire, and the two stone rings.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/app.h"
#include "engine/render/camera_3d.h"
#include "engine/render/particles.h"
#include "game/city/camp_roof.h"
#include "game/city/town_scene.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/offscreen_app.h"
#include "game/scavenge/camp_pieces.h"
#include "game/scavenge/scavenge_routines.h"
#include "game/scavenge/scavenge_test_scene.h"
#include "game/scavenge/structures.h"

namespace game {
namespace {

using engine::Vector3;

void BM_CampFireParticles(benchmark::State& state) {
    test::ScavengeScene s;
    engine::Node3D* root = _place_campfire(s.m, {0.0f, 0.0f, 0.0f});
    engine::Node3D* pit = s.m.structures.back().get();
    auto* flames = dynamic_cast<engine::Particles3D*>(pit->find_child("Flames", false));
    auto* embers = flames ? dynamic_cast<engine::Particles3D*>(flames->find_child("Embers", false)) : nullptr;
    if (!flames || !embers) {
        state.SkipWithError("the campfire has no flames or embers");
        return;
    }
    const bool with_embers = state.range(0) != 0;
    for (int i = 0; i < 120; ++i) flames->advance(1.0 / 60.0), embers->advance(1.0 / 60.0);
    for (auto _ : state) {
        flames->advance(1.0 / 60.0);
        if (with_embers) embers->advance(1.0 / 60.0);
    }
    state.counters["flames"] = flames->get_particle_count();
    state.counters["embers"] = embers->get_particle_count();
    (void)root;
}
BENCHMARK(BM_CampFireParticles)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_StoneRingBuild(benchmark::State& state) {
    test::ScavengeScene s;
    int seed = 0;
    for (auto _ : state) {
        engine::Node3D* ring = _stone_ring(s.m, {0.0f, 0.0f, 0.0f}, s.world, seed++);
        benchmark::DoNotOptimize(ring);
        s.world->remove_child(ring);
    }
}
BENCHMARK(BM_StoneRingBuild)->Unit(benchmark::kMicrosecond);

struct CloseView {
    const char* name;
    Vector3 eye, at;  // from the camp fire's centre
};

void BM_CampLooksView(benchmark::State& state) {
    engine::App* app = offscreen_app();
    if (!app) {
        state.SkipWithError("no GL context");
        return;
    }
    register_scavenge_routines();
    TownScene town(TownScene::with_survivor(app));
    if (!town.main || !town.start_run(5)) {
        state.SkipWithError("the town did not build or the run did not start");
        return;
    }
    Main& m = *town.main;
    m.day->t = 0.72 * DayCycle::DAY_LENGTH;  // late light, so the fire's glow reads
    m.day->paused = true;
    const Vector3 C = camp::FIRE;
    _set_fire(m, m.camp_pit.get(), true);
    _place_campfire(m, C + Vector3(0.0f, 0.0f, -2.6f));
    _place_boiler(m, C + Vector3(2.6f, 0.0f, -2.2f));
    town.frames(90);  // the flames and embers fill their cycles
    auto* cam = m.add_child(std::make_unique<engine::Camera3D>("LooksCamera"));
    cam->fov = 50.0f;
    const CloseView views[] = {
        {"camp_funnel", {4.6f, 2.3f, 0.2f}, {2.6f, 1.0f, -2.2f}},
        {"camp_funnel_above", {3.4f, 3.6f, -1.0f}, {2.6f, 1.1f, -2.2f}},
        {"camp_embers", {0.2f, 1.0f, 1.9f}, {0.0f, 0.6f, 0.0f}},
        {"camp_pit_ring", {0.9f, 1.3f, 1.3f}, {0.0f, 0.1f, 0.0f}},
        {"camp_built_ring", {0.9f, 1.3f, -1.3f}, {0.0f, 0.1f, -2.6f}},
    };
    const char* shots = std::getenv("CAMP_LOOKS_SHOTS");
    if (shots && *shots) {
        std::filesystem::create_directories(shots);
        for (const CloseView& v : views) town.shoot(cam, C + v.eye, C + v.at, std::filesystem::path(shots) / (std::string(v.name) + ".png"));
    }
    cam->make_current();
    cam->set_global_position(C + views[2].eye);
    cam->look_at(C + views[2].at);
    double frame_ms = 0.0;
    int frames = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        town.renderer.capture_next_frame([](const engine::Image&) {});  // waits for the frame to be drawn
        town.tree.process_frame(TownScene::FRAME);
        frame_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++frames;
    }
    state.counters["draw_calls"] = town.renderer.get_stats().draw_calls;
    state.counters["triangles"] = double(town.renderer.get_stats().primitives);
    state.counters["frame_ms"] = frames ? frame_ms / frames : 0.0;
}
BENCHMARK(BM_CampLooksView)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace game
