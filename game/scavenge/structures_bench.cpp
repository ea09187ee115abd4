// The camp structures. BM_UpdateStructures: the per-frame run of the fire pits, rain collectors and
// lean-tos with the warmth rule, for the camp's own pit and a dozen built structures.
// BM_FishingAndDrops: a cast in progress and twenty floating drops, per frame. BM_StructuresView:
// a campfire, a rain collector and a lean-to drawn on the GL device (offscreen context), with the
// draw calls as a counter; with SCAVENGE_SHOTS set to a folder it writes the view there (PNG).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/platform/gl_context.h"
#include "engine/render/camera_3d.h"
#include "engine/render/image.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/city/mesh_kit.h"
#include "game/scavenge/drops.h"
#include "game/scavenge/fishing.h"
#include "game/scavenge/scavenge_test_scene.h"
#include "game/scavenge/structures.h"
#include "game/threats/threats.h"

namespace game {
namespace {

struct Camp : test::ScavengeScene {
    Threats threats;
    Camp() {
        m.player = &player;
        m.threats = &threats;
        threats.rain_k = 0.55;
        at({0.5f, 13.0f, 0.5f});
        for (int i = 0; i < 4; ++i) {
            const float x = 3.0f * float(i);
            _place_campfire(m, {x, 13.0f, 4.0f});
            _place_boiler(m, {x, 13.0f, 8.0f});
            _place_lean_to(m, {x, 13.0f, 12.0f}, 0.3f);
        }
    }
    ~Camp() {
        m.player = nullptr;
        m.threats = nullptr;
    }
};

void BM_UpdateStructures(benchmark::State& state) {
    Camp c;
    for (auto _ : state) _update_structures(c.m, 1.0 / 60.0);
    state.counters["structures"] = double(c.m.structures.size());
}
BENCHMARK(BM_UpdateStructures);

void BM_FishingAndDrops(benchmark::State& state) {
    Camp c;
    c.player.state = Player::SWIM;
    c.survival.slots = 40;
    for (int i = 0; i < 20; ++i) {
        c.survival.add("plank", 1, true);
        drop_from_bag(c.m, 0);
    }
    c.player.state = Player::RAFT;
    c.survival.add("fishing_rod", 1, true);
    alt_interact(c.m, "CAST", c.player);
    c.m.fishing.bite = 1e9;
    for (auto _ : state) {
        _update_fishing(c.m, 1.0 / 60.0);
        _update_floating_drops(c.m);
        c.m.t += 1.0 / 60.0;
    }
    state.counters["floating"] = double(c.m.floating_drops.size());
}
BENCHMARK(BM_FishingAndDrops);

void BM_StructuresView(benchmark::State& state) {
    constexpr int W = 960, H = 540;
    engine::GlContext gl(W, H, engine::GlContextBuffers::game_window());
    if (!gl.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    test::ScavengeScene s;
    engine::Renderer renderer;
    renderer.viewport_size = [] { return engine::Vector2i(W, H); };
    renderer.attach(s.tree, true);
    renderer.environment.background = engine::Color(0.55f, 0.6f, 0.66f, 1.0f);
    _place_lean_to(s.m, {-2.4f, 0.0f, -0.6f}, 0.35f);
    _place_campfire(s.m, {0.0f, 0.0f, 0.6f});
    _place_boiler(s.m, {2.4f, 0.0f, -0.4f});
    // The builds are made under the main node; show them in the tree's world.
    for (engine::Node* c : s.m.get_children()) s.world->add_child(s.m.remove_child(c));
    box(s.m, {10.0f, 0.2f, 8.0f}, {0.0f, -0.1f, 0.0f}, _flat(s.m, {0.36f, 0.35f, 0.33f, 1.0f}), false, s.world);
    auto* cam = s.world->add_child(std::make_unique<engine::Camera3D>("Cam"));
    cam->fov = 50.0f;
    cam->set_position({0.5f, 2.6f, 6.2f});
    cam->look_at({0.0f, 0.6f, 0.0f});
    cam->make_current();
    auto* sun = s.world->add_child(std::make_unique<engine::DirectionalLight3D>("Sun"));
    sun->set_position({3.0f, 6.0f, 4.0f});
    sun->look_at({0.0f, 0.0f, 0.0f});
    sun->shadow_enabled = true;
    for (int i = 0; i < 3; ++i) s.tree.process_frame(1.0 / 60.0);
    if (const char* shots = std::getenv("SCAVENGE_SHOTS"); shots && *shots) {
        std::filesystem::create_directories(shots);
        const std::string file = (std::filesystem::path(shots) / "camp_structures.png").string();
        renderer.capture_next_frame([file](const engine::Image& img) { img.save_png(file); });
        s.tree.process_frame(1.0 / 60.0);
    }
    for (auto _ : state) s.tree.process_frame(1.0 / 60.0);
    state.counters["draw_calls"] = renderer.get_stats().draw_calls;
    state.counters["triangles"] = double(renderer.get_stats().primitives);
    renderer.detach();
}
BENCHMARK(BM_StructuresView)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace game
