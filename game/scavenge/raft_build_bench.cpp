// The per-frame costs of the raft, build mode, plank bridges, the torch and the dive hint, and the
// once-a-run loot scatter. BM_BuildingViews draws four scenes on the GL device (offscreen context):
// a furnished dive-building floor under water with its loot, a plank bridge between two roofs, the
// raft beside a roof, and the build ghost green and red; with RAFT_SHOTS set to a folder it writes
// them there (PNG).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>

#include "engine/platform/gl_context.h"
#include "engine/render/camera_3d.h"
#include "engine/render/image.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/renderer.h"
#include "game/city/mesh_kit.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/bridges.h"
#include "game/scavenge/build_mode.h"
#include "game/scavenge/dive_block.h"
#include "game/scavenge/dive_signs.h"
#include "game/scavenge/raft.h"
#include "game/scavenge/raft_spots.h"
#include "game/scavenge/torch.h"
#include "game/survivor/player_test_world.h"
#include "game/ui/hud.h"

namespace game {
namespace {

using engine::Vector3;
constexpr float PI = std::numbers::pi_v<float>;
constexpr double DT = 1.0 / 60.0;

// A survivor on a 60 m roof 10 m up in a tree with physics, and a main node outside the tree that
// reaches it; what the main node builds is moved into the tree to be drawn and hit.
struct Yard : test::PlayerWorldFixture {
    Main m;
    Survival survival;
    DayCycle day;
    BuildMode* build = nullptr;
    // The main node only borrows the survivor, survival and day, which live in this fixture. The
    // level of 3.0 puts the water 7 m below the roof, and the bag is emptied first so that it
    // holds just the listed materials.
    Yard() : PlayerWorldFixture({0.0f, 10.05f, 0.0f}, false) {
        m.player = player;
        m.survival = &survival;
        m.day = &day;
        day.level = 3.0;
        survival.bag.clear();
        survival.slots = 40;
        for (const char* id : {"plank", "rope", "cloth", "plastic", "scrap", "fuel"}) survival.add(id, 9, true);
        build = m.add_child(std::make_unique<BuildMode>());
        build->main = &m;
        player->facing = 0.0f;  // facing +z
    }
    // This body runs before the members are destroyed, so the build mode can still reach the main
    // node and its survival while it cancels. The survivor pointer is dropped afterwards, ahead of
    // the main node's own teardown.
    ~Yard() {
        build->cancel(true);
        m.player = nullptr;
    }
    // Everything the main node made, into the tree (the build mode stays with it).
    void adopt() {
        for (engine::Node* c : m.get_children()) {
            // remove_child hands the node over and add_child takes it, so the node has an owner
            // throughout the move.
            if (c != build) root->add_child(m.remove_child(c));
        }
    }
    void roofs(float gap) {
        // The first roof spans x from -10 to 0 at height 10; the second begins at x = gap and is
        // 0.6 m higher. The cache is cleared next so that a list made from earlier roofs is not
        // used.
        m.near_roofs = {{{-10.0f, -10.0f, 10.0f, 20.0f}, 10.0f}, {{gap, -10.0f, 10.0f, 20.0f}, 10.6f}};
        m._roofs_cache.clear();
    }
};

void BM_RaftStep(benchmark::State& state) {
    Yard y;
    y.box({-8.0f, 5.0f, 0.0f}, {6.0f, 10.0f, 6.0f});  // a building to slide along
    Raft* raft = spawn_raft(y.m, {0.0f, 0.0f, 0.0f}, 0.0f);
    // The raft is spawned under the main node, which is outside the tree, and has to move into the
    // tree to slide against the building. Its `main` pointer still leads back to the main node.
    y.root->add_child(y.m.remove_child(raft));
    raft->occupied = true;
    float t = 0.0f;
    for (auto _ : state) {
        t += float(DT);
        // The wanted heading circles at 0.3 rad/s, about 21 s a round. That is below the raft's
        // slowest turn rate of 1.28 rad/s, so it can keep following while paddled at full
        // strength.
        raft->drive = {std::sin(0.3f * t), 0.0f, std::cos(0.3f * t)};
        raft->stroke = std::fmod(t, 1.0f);
        raft->step(DT);
    }
}
BENCHMARK(BM_RaftStep);

void BM_BuildModeUpdate(benchmark::State& state) {
    Yard y;
    y.floor(10.0f);
    y.build->begin(state.range(0) == 0 ? "lean_to" : "trap_tripwire");
    for (auto _ : state) {
        y.player->facing = 0.05f * std::sin(float(state.iterations()) * 0.01f);
        y.build->update();
    }
    // An empty reason means that the spot was accepted. The counter thus tells whether the last
    // timed update took the accepting path or a refusing one.
    state.counters["valid"] = y.build->reason.empty() ? 1.0 : 0.0;
}
BENCHMARK(BM_BuildModeUpdate)->Arg(0)->Arg(1);

void BM_RaftGhostUpdate(benchmark::State& state) {
    Yard y;
    y.player->_set_state(Player::SWIM);
    // At 2.5 the survivor is half a metre under the water level of 3.0 that Yard sets.
    y.teleport_to({0.0f, 2.5f, 0.0f});
    y.build->begin("raft");
    for (auto _ : state) {
        // At 0.01 rad an update the survivor faces all round in about 628 updates, so the timing
        // is not tied to one direction.
        y.player->facing += 0.01f;
        y.build->update();
    }
}
BENCHMARK(BM_RaftGhostUpdate);

void BM_BridgeSpot(benchmark::State& state) {
    Yard y;
    y.roofs(2.0f);
    // A town's worth of other near roofs to look through.
    for (int i = 0; i < 60; ++i) y.m.near_roofs.push_back({{40.0f + 15.0f * float(i % 10), 15.0f * float(i / 10), 10.0f, 10.0f}, 12.0f});
    // Needed again because roofs() cleared the cache before the 60 extra roofs were added. Those
    // start at x = 40, well beyond the pair that the bridge is meant to join.
    y.m._roofs_cache.clear();
    // One metre inside the first roof's edge at x = 0; the heading PI / 2 used below looks along
    // +x, across the 2 m gap.
    const Vector3 p(-1.0f, 10.0f, 0.0f);
    int found = 0;
    for (auto _ : state) {
        const BridgeSpot s = bridge_spot(y.m, p, PI / 2.0f);
        found += s.valid ? 1 : 0;
        benchmark::DoNotOptimize(s);
    }
    // Shows 1 if a spot was found at all, so a 0 warns that only failed searches were timed.
    state.counters["found"] = found > 0 ? 1.0 : 0.0;
}
BENCHMARK(BM_BridgeSpot);

void BM_TorchAndDiveHint(benchmark::State& state) {
    Yard y;
    Hud hud;
    y.m.hud = &hud;
    y.survival.add("torch", 1, true);
    light_torch(y.m);
    for (int i = 0; i < 4; ++i) {
        // The four footprints stand 40 m apart in x and begin at z = 60, and only the first is of
        // another type.
        DiveBuilding b;
        b.type = i == 0 ? "apartments" : "shop";
        b.rect = {40.0f * float(i), 60.0f, 20.0f, 15.0f};
        y.m.dives.push_back(b);
    }
    y.player->_set_state(Player::SWIM);
    for (auto _ : state) {
        y.m.torch_left = 60.0;  // keeps it burning
        _update_torch(y.m, DT);
        _dive_hint(y.m);
    }
    // The HUD is declared after the yard and so is destroyed before it; the main node must not
    // keep the pointer.
    y.m.hud = nullptr;
}
BENCHMARK(BM_TorchAndDiveHint);

// Makes a one-floor building with a 10 x 8 m footprint centred on x. Furniture and loot are given
// in world positions, so each of them has to carry the x offset as well.
DiveBuilding furnished_floor(float x) {
    DiveBuilding b;
    b.type = "apartments";
    b.rect = {x - 5.0f, -4.0f, 10.0f, 8.0f};
    b.h = 9.0f;
    DiveFloor f;
    f.y = 0.0f;
    f.furniture = {{"sofa_02", {x - 2.0f, 0.0f, -2.6f}, 0.0f},
                   {"WoodenTable_01", {x + 0.4f, 0.0f, -1.0f}, 0.3f},
                   {"ArmChair_01", {x + 2.6f, 0.0f, -2.2f}, -0.6f},
                   {"wooden_crate_01", {x - 3.2f, 0.0f, 0.8f}, 0.2f},
                   {"cardboard_box_01", {x + 3.4f, 0.0f, 0.6f}, 0.9f}};
    // The first two points lie just above the floor; the third shares the table's x and z, 0.8 m
    // up.
    f.loot = {{x - 1.0f, 0.05f, 0.6f}, {x + 1.6f, 0.05f, 0.2f}, {x + 0.4f, 0.8f, -1.0f}};
    b.floors.push_back(f);
    return b;
}

void BM_SpawnLoot(benchmark::State& state) {
    Yard y;
    // Spacing of 20 m keeps the 10 m wide footprints apart. Together the four floors offer twelve
    // loot points.
    for (int i = 0; i < 4; ++i) y.m.dives.push_back(furnished_floor(20.0f * float(i)));
    for (auto _ : state) _spawn_loot(y.m);
    state.counters["loot"] = double(y.m.loot.size());
}
BENCHMARK(BM_SpawnLoot)->Unit(benchmark::kMillisecond);

// Ties a renderer, a camera and a sun to one yard's tree. Declare it after its Yard: it is then
// destroyed first and detaches while the tree still exists.
struct View {
    engine::Renderer renderer;
    engine::Camera3D* cam = nullptr;
    explicit View(Yard& y, int w, int h) {
        // The sizes are captured by value because the renderer keeps this function after the
        // constructor has returned.
        renderer.viewport_size = [w, h] { return engine::Vector2i(w, h); };
        renderer.attach(y.tree, true);
        cam = y.root->add_child(std::make_unique<engine::Camera3D>("Cam"));
        cam->fov = 55.0f;
        cam->make_current();
        auto* sun = y.root->add_child(std::make_unique<engine::DirectionalLight3D>("Sun"));
        sun->set_position({4.0f, 20.0f, 8.0f});
        sun->look_at({0.0f, 0.0f, 0.0f});
        sun->shadow_enabled = true;
    }
    ~View() { renderer.detach(); }
    // Draws two frames in any case, so the draw-call figures exist without a picture folder. The
    // capture applies to the next frame, so one more frame is run after asking for it.
    void shot(Yard& y, const char* name) {
        for (int i = 0; i < 2; ++i) y.tree.process_frame(DT);
        const char* dir = std::getenv("RAFT_SHOTS");
        if (!dir || !*dir) return;
        std::filesystem::create_directories(dir);
        const std::string file = (std::filesystem::path(dir) / name).string();
        renderer.capture_next_frame([file](const engine::Image& img) { img.save_png(file); });
        y.tree.process_frame(DT);
    }
};

void water_plane(Yard& y, float level, float size, const engine::Color& c) {
    auto mat = std::make_shared<engine::StandardMaterial>();
    mat->albedo_color = c;
    if (c.a < 1.0f) mat->transparency = engine::Transparency::Alpha;
    mat->roughness = 0.1f;
    // Both sides are drawn because the first view looks from below the surface.
    mat->cull_mode = engine::CullMode::Disabled;
    box(y.m, {size, 0.02f, size}, {0.0f, level, 0.0f}, mat, false, y.root, false);
}

void BM_BuildingViews(benchmark::State& state) {
    constexpr int W = 960, H = 540;
    // Declared outside the scene blocks so that it outlives the renderers made in them.
    engine::GlContext gl(W, H, engine::GlContextBuffers::game_window());
    if (!gl.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    int draws = 0;
    {
        // 1. A furnished floor of a dive building, 3 m under water, with its loot glinting.
        Yard y;
        y.box({0.0f, -0.1f, 0.0f}, {12.0f, 0.2f, 10.0f});
        View v(y, W, H);
        v.renderer.environment.background = engine::Color(0.05f, 0.22f, 0.26f, 1.0f);
        v.renderer.environment.ambient_color = engine::Color(0.35f, 0.6f, 0.62f, 1.0f);
        v.renderer.environment.fog.enabled = true;
        v.renderer.environment.fog.color = engine::Color(0.06f, 0.26f, 0.3f, 1.0f);
        v.renderer.environment.fog.density = 0.09f;
        const auto wall = _flat(y.m, {0.52f, 0.5f, 0.44f, 1.0f});
        box(y.m, {12.0f, 0.2f, 10.0f}, {0.0f, -0.1f, 0.0f}, _flat(y.m, {0.36f, 0.3f, 0.24f, 1.0f}), false, y.root);
        box(y.m, {12.0f, 3.0f, 0.2f}, {0.0f, 1.5f, -4.1f}, wall, false, y.root);
        box(y.m, {0.2f, 3.0f, 10.0f}, {-5.1f, 1.5f, 0.0f}, wall, false, y.root);
        box(y.m, {0.2f, 3.0f, 10.0f}, {5.1f, 1.5f, 0.0f}, wall, false, y.root);
        box(y.m, {12.0f, 0.2f, 10.0f}, {0.0f, 3.1f, 0.0f}, wall, false, y.root);
        // Raised from the yard's 3.0 before the dive block is built, and matched by the water
        // plane drawn at 6.0 below.
        y.day.level = 6.0;
        y.m.dives.push_back(furnished_floor(0.0f));
        _build_dive_block(y.m);
        y.adopt();
        water_plane(y, 6.0f, 40.0f, {0.1f, 0.35f, 0.4f, 0.5f});
        v.cam->set_position({0.0f, 1.6f, 3.6f});
        v.cam->look_at({0.0f, 0.5f, -1.5f});
        v.shot(y, "dive_interior.png");
        draws += v.renderer.get_stats().draw_calls;
    }
    {
        // 2. A plank bridge between two roofs over the water.
        Yard y;
        y.roofs(2.2f);
        // The yard's own box is what the physics meets, and the free box() is what gets drawn, so
        // both roofs are given twice. Mind the order: the yard's takes centre then size, the free
        // one size then centre. With a gap of 2.2 the second centre is 2.2 + 5 = 7.2.
        y.box({-5.0f, 5.0f, 0.0f}, {10.0f, 10.0f, 20.0f});
        y.box({7.2f, 5.3f, 0.0f}, {10.0f, 10.6f, 20.0f});
        View v(y, W, H);
        v.renderer.environment.background = engine::Color(0.55f, 0.62f, 0.68f, 1.0f);
        box(y.m, {10.0f, 10.0f, 20.0f}, {-5.0f, 5.0f, 0.0f}, _flat(y.m, {0.5f, 0.48f, 0.45f, 1.0f}), false, y.root);
        box(y.m, {10.0f, 10.6f, 20.0f}, {7.2f, 5.3f, 0.0f}, _flat(y.m, {0.46f, 0.44f, 0.42f, 1.0f}), false, y.root);
        water_plane(y, 3.0f, 80.0f, {0.12f, 0.3f, 0.34f, 1.0f});
        const BridgeSpot spot = bridge_spot(y.m, {-1.0f, 10.0f, 0.0f}, PI / 2.0f);
        // Without a valid spot the scene is still drawn, only with no bridge in it.
        if (spot.valid) place_bridge(y.m, spot, true);
        y.adopt();
        v.cam->set_position({-4.5f, 13.2f, 7.5f});
        v.cam->look_at({1.1f, 10.6f, 0.0f});
        v.shot(y, "plank_bridge.png");
        draws += v.renderer.get_stats().draw_calls;
    }
    {
        // 3. The raft on the water beside a roof.
        Yard y;
        View v(y, W, H);
        v.renderer.environment.background = engine::Color(0.55f, 0.62f, 0.68f, 1.0f);
        box(y.m, {8.0f, 4.5f, 12.0f}, {-6.0f, 2.25f, 0.0f}, _flat(y.m, {0.5f, 0.48f, 0.45f, 1.0f}), false, y.root);
        water_plane(y, 3.0f, 80.0f, {0.12f, 0.3f, 0.34f, 1.0f});
        Raft* raft = spawn_raft(y.m, {0.2f, 0.0f, 0.5f}, 0.4f);
        y.adopt();
        // Makes sure the planks are there; a repeated call does nothing, since _build_mesh returns
        // once the visual has children.
        raft->_ready();
        // One step puts the raft at the water's height with its wave and bob, and sets the
        // rocking.
        raft->step(DT);
        v.cam->set_position({3.2f, 5.4f, 4.2f});
        v.cam->look_at({0.0f, 3.2f, 0.3f});
        v.shot(y, "raft.png");
        draws += v.renderer.get_stats().draw_calls;
    }
    {
        // 4. The build ghost: a lean-to that fits (green), then a rain collector by the edge (red).
        Yard y;
        y.box({0.0f, 9.5f, 2.0f}, {14.0f, 1.0f, 12.0f});
        View v(y, W, H);
        v.renderer.environment.background = engine::Color(0.55f, 0.62f, 0.68f, 1.0f);
        box(y.m, {14.0f, 10.0f, 12.0f}, {0.0f, 5.0f, 2.0f}, _flat(y.m, {0.42f, 0.41f, 0.39f, 1.0f}), false, y.root);
        water_plane(y, 3.0f, 80.0f, {0.12f, 0.3f, 0.34f, 1.0f});
        y.adopt();
        y.teleport_to({0.0f, 10.0f, 0.0f});
        y.build->begin("lean_to");
        y.build->update();
        // The ghost has to be in the tree to be drawn, so it is moved under the root and then
        // updated again there.
        if (engine::Node* g = y.build->ghost.get()) y.root->add_child(g->get_parent()->remove_child(g));
        y.build->update();
        v.cam->set_position({-3.5f, 13.5f, -3.5f});
        v.cam->look_at({0.0f, 10.5f, 3.0f});
        v.shot(y, "build_ghost_ok.png");
        // The roof ends at z = 2 + 6 = 8, so the survivor now stands 3.4 m from the edge, facing
        // it.
        y.teleport_to({0.0f, 10.0f, 4.6f});
        y.build->begin("boiler");
        if (engine::Node* g = y.build->ghost.get()) y.root->add_child(g->get_parent()->remove_child(g));
        y.build->update();
        v.cam->set_position({-2.6f, 12.0f, 3.6f});
        v.cam->look_at({0.0f, 10.5f, 7.4f});
        v.shot(y, "build_ghost_refused.png");
        draws += v.renderer.get_stats().draw_calls;
        state.counters["refused"] = y.build->reason.empty() ? 0.0 : 1.0;
    }
    // All drawing is done by now, so the time reported for this loop is not a drawing cost. The
    // figures to read are the counters, where draw_calls adds up the last frame of each scene's
    // final shot.
    for (auto _ : state) benchmark::DoNotOptimize(draws);
    state.counters["draw_calls"] = draws;
}
// One fixed iteration keeps the library from calling the whole function again with larger counts.
BENCHMARK(BM_BuildingViews)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace game
