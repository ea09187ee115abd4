// The survivor's per-step costs. BM_PlayerStep/<state>: one fixed 60 Hz step of the survivor (with
// the survivor model) in a small walled world: walking on a roof (0), swimming (1), diving (2).
// BM_CameraRig: one frame of the camera rig following a walking survivor (its sphere probes
// against the same world). BM_SurvivorFrame: one whole frame of the tree (physics step, posing,
// the rig). BM_SurvivorAndThreeFaces: the same frame with three other people's faces turning to
// the survivor.
//
// With SURVIVOR_SHOTS set to a folder, a GL run raises the whole town, spawns the survivor on the
// camp roof and writes what the game camera shows: walking and running across the roof, the
// roof-edge leap (walk-up, flight, entry) and a ladder climb up the camp's south wall (PNG).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/app.h"
#include "game/city/ladders.h"
#include "game/city/town_scene.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/offscreen_app.h"
#include "game/survivor/face_rig.h"
#include "game/survivor/player_test_world.h"
#include "game/survivor/spawn_player.h"

namespace game {
namespace {

using engine::Vector3;

// A roof at 0 with walls and a ramp; deep water beside it for the swimmer and the diver.
struct BenchWorld : test::PlayerWorldFixture {
    explicit BenchWorld(int mode) : PlayerWorldFixture(Vector3(0, 0.05f, 0)) {
        player->load_default_model = true;
        player->set_model(Player::DEFAULT_MODEL);
        floor(0.0f);
        box({6, 1, 0}, {0.3f, 2, 12});
        box({-6, 1, 0}, {0.3f, 2, 12});
        box({0, 1, 6}, {12, 2, 0.3f});
        box({0, 0.2f, -3}, {3, 0.4f, 3}, engine::Basis(glm::angleAxis(0.15f, Vector3(1, 0, 0))));
        if (mode == 0) {
            player->move_input = {0.3f, -0.95f};
        } else {
            player->water_y = 5.0f;
            teleport_to({0, 5.0f - Player::SWIM_ORIGIN, 0});
            player->_set_state(mode == 1 ? Player::SWIM : Player::DIVE);
            if (mode == 2) {
                teleport_to({0, 2.5f, 0});
                rig->pitch = -0.6f;  // looking down: the diver keeps pushing toward the floor
            }
            player->move_input = {0.2f, -0.8f};
        }
        steps(10);
    }
};

void BM_PlayerStep(benchmark::State& state) {
    BenchWorld w(int(state.range(0)));
    const double dt = engine::SceneTree::PHYSICS_STEP;
    int n = 0;
    for (auto _ : state) {
        w.player->_physics_process(dt);
        // Turn now and then so the walker keeps meeting the walls and the swimmer the current.
        if (++n % 240 == 0) w.player->move_input = {-w.player->move_input.y, w.player->move_input.x};
    }
    state.counters["state"] = w.player->state;
}
BENCHMARK(BM_PlayerStep)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_CameraRig(benchmark::State& state) {
    BenchWorld w(0);
    w.rig->cam_follow = true;
    int n = 0;
    for (auto _ : state) {
        w.rig->update(1.0 / 60);
        if (++n % 30 == 0) w.rig->add_look({7.0f, 2.0f});
    }
}
BENCHMARK(BM_CameraRig)->Unit(benchmark::kMicrosecond);

void BM_SurvivorFrame(benchmark::State& state) {
    BenchWorld w(0);
    int n = 0;
    for (auto _ : state) {
        w.tree.process_frame(1.0 / 60);
        if (++n % 240 == 0) w.player->move_input = {-w.player->move_input.y, w.player->move_input.x};
    }
}
BENCHMARK(BM_SurvivorFrame)->Unit(benchmark::kMicrosecond);

// One posed survivor with its face and three other people's faces (the looter and the two
// stranded survivors, each with its face rig turning the head toward the survivor, moods on):
// one whole frame of the tree.
void BM_SurvivorAndThreeFaces(benchmark::State& state) {
    BenchWorld w(0);
    std::vector<FaceRig*> faces;
    for (const char* path : {"assets/characters/looter/looter", "assets/characters/stranded_f/stranded_f",
                             "assets/characters/stranded_m/stranded_m"}) {
        auto scene = engine::ResourceLoader::load_as<engine::PackedScene>(path);
        if (!scene || !scene->can_instantiate()) continue;
        auto inst = scene->instantiate();
        if (!inst) continue;
        auto* n = dynamic_cast<engine::Node3D*>(inst.get());
        if (n) n->set_position({float(faces.size()) * 1.5f - 1.5f, 0.0f, 4.0f});
        engine::Node* model = w.root->add_child(std::move(inst));
        if (FaceRig* f = NpcFace::attach(model)) {
            f->fear = 0.6f;
            f->shout = 0.5f;
            faces.push_back(f);
        }
    }
    if (faces.size() < 3) state.SkipWithError("a character model has no face rig");
    int n = 0;
    for (auto _ : state) {
        for (FaceRig* f : faces) NpcFace::aim(f, nullptr, w.player->get_global_position() + Vector3(0.0f, 1.55f, 0.0f), 1.0f);
        w.tree.process_frame(1.0 / 60);
        if (++n % 240 == 0) w.player->move_input = {-w.player->move_input.y, w.player->move_input.x};
    }
    state.counters["faces"] = double(faces.size()) + (w.player->face ? 1.0 : 0.0);
}
BENCHMARK(BM_SurvivorAndThreeFaces)->Unit(benchmark::kMicrosecond);

// ---- Looked-at pictures in the real town ----

void shots(const std::filesystem::path& dir) {
    engine::App* app = offscreen_app();
    if (!app) {
        std::fprintf(stderr, "survivor shots: no GL context\n");
        return;
    }
    TownScene town(TownScene::with_survivor(app));
    Main* main = town.main;
    if (!main || !main->player || !main->rig || !town.start_run(5)) {
        std::fprintf(stderr, "survivor shots: the town or the survivor did not build\n");
        return;
    }
    std::filesystem::create_directories(dir);
    Player& p = *main->player;
    CameraRig& rig = *main->rig;
    main->day->t = 0.35 * DayCycle::DAY_LENGTH;
    main->day->paused = true;
    p.frozen = false;
    const auto frames = [&](int n) { town.frames(n); };
    const auto shoot = [&](const std::string& name) {
        town.capture(dir / (name + ".png"));
        std::printf("%s: state %s at (%.2f, %.2f, %.2f)\n", name.c_str(), std::string(Player::STATE_NAMES[size_t(p.state)]).c_str(),
                    p.get_global_position().x, p.get_global_position().y, p.get_global_position().z);
    };
    frames(30);
    shoot("survivor_idle");
    p.move_input = {0.0f, -0.7f};
    frames(50);
    shoot("survivor_walk");
    p.move_input = {0.0f, -1.0f};
    frames(40);
    shoot("survivor_run");
    p.move_input = {0.0f, 0.0f};
    frames(40);

    // The leap off the camp's south edge, from the town's own jump spot there.
    const Vector3 at = p.get_global_position();
    JumpSpot spot;
    Vector3 from = at;
    for (float z = 6.5f; z < 9.5f && spot.empty(); z += 0.1f) {
        from = {1.0f, at.y, z};
        spot = jump_spot(*main, from);
    }
    if (spot.empty()) std::printf("survivor shots: no jump spot by the camp's south edge\n");
    p.teleport(from - Vector3(0.0f, 0.0f, 1.0f));
    p.facing = 0.0f;
    frames(20);
    if (!spot.empty()) {
        p._jump_spot = spot;
        p._start_leap();
        rig.yaw = 3.14159265f - 0.6f;  // from behind and to the side, over the roof
        for (int i = 0; i < 10; ++i) {
            frames(i < 6 ? 6 : 10);
            shoot("survivor_leap_" + std::to_string(i) + "_ph" + std::to_string(p.leap.ph));
        }
    }
    int guard = 0;
    while (p.state == Player::LEAP && guard++ < 600) frames(1);
    frames(40);
    shoot("survivor_tread");
    p.move_input = {0.0f, -1.0f};
    frames(60);
    shoot("survivor_swim_stroke");
    p.move_input = {0.0f, 0.0f};

    // Up the camp's south ladder, seen from behind and to the side, out over the water.
    if (main->ladders.size() < 2) std::printf("survivor shots: the camp has no second ladder\n");
    const LadderRecord l = main->ladders.size() > 1 ? main->ladders[1] : LadderRecord{};
    if (!l.empty()) {
        const Vector3 foot = ladder_bottom(l) + l.n * 0.8f;
        p.teleport({foot.x, p.water_y - Player::SWIM_ORIGIN, foot.z});
        frames(10);
        p._ladder = l;
        p._start_climb();
        rig.yaw = std::atan2(l.n.x, l.n.z) + 0.35f;
        rig.pitch = 0.1f;
        for (int i = 0; i < 8 && p.state == Player::CLIMB; ++i) {
            frames(i < 2 ? 25 : 150);
            shoot("survivor_climb_" + std::to_string(i) + "_phase" + std::to_string(p.climb.phase));
        }
        while (p.state == Player::CLIMB && p.climb.phase < 2 && guard++ < 4000) frames(1);
        for (int i = 0; i < 4 && p.state == Player::CLIMB; ++i) {
            frames(25);
            shoot("survivor_over_" + std::to_string(i));
        }
    }
    guard = 0;
    while (p.state == Player::CLIMB && guard++ < 2000) frames(1);
    frames(20);
    shoot("survivor_over_the_top");
}

void BM_SurvivorShots(benchmark::State& state) {
    const char* d = std::getenv("SURVIVOR_SHOTS");
    for (auto _ : state) {
        if (d && *d) shots(d);
    }
    if (!d || !*d) state.SkipWithError("SURVIVOR_SHOTS names no folder");
}
BENCHMARK(BM_SurvivorShots)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace game
