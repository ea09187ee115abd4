// The shop fit-out's cost. BM_ShopFitoutLive/<shop>: one shop of the town (0 pharmacy, 1 corner
// shop, 2 hardware store) fitted out live at interior level 3, headless, with the stock instances,
// colliders and searchable shelves it made as counters. BM_ShopInteriorFrame/<shop>/<fitted>: a
// frame drawn on the GL device (offscreen context) from inside the shop's sales floor, with its
// fit-out shown (1) or hidden (0), so the difference is what a fitted interior costs per frame.
// With SHOP_SHOTS set to a folder, the fitted runs write views of each shop's rooms (PNG).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/physics/collision_shape_3d.h"
#include "engine/render/camera_3d.h"
#include "engine/render/image.h"
#include "engine/render/multimesh_instance_3d.h"
#include "game/city/town_scene.h"
#include "game/frame/day_cycle.h"
#include "game/frame/offscreen_app.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/life/shop_fitout.h"
#include "engine/resource/media/media_importers.h"
#include "game/scavenge/scavenge_routines.h"
#include "game/services/world_ambience.h"
#include "game/ui/map_view.h"
#include "game/survivor/spawn_player.h"

namespace game {
namespace {

constexpr const char* SHOPS[] = {"pharmacy", "shop", "hardware"};

// The town's builders with the survivor's and the dive buildings', once per process.
void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::register_media_importers();
    register_survivor_builders();
    TownScene::setup_once();
    register_ambience_routines();
    register_scavenge_routines();
    register_ui_routines();
}

// The one town of the process, drawn on the GL device when a context can be had. Never freed: the
// process ends with it.
TownScene* town_scene() {
    static TownScene* town = nullptr;
    if (!town) {
        setup();
        town = new TownScene(offscreen_app());
    }
    return town;
}

const DiveBuilding* find_shop(Main& m, const std::string& type) {
    for (const DiveBuilding& b : m.dives) {
        if (b.type == type) return &b;
    }
    return nullptr;
}

struct Counts {
    int instances = 0, shapes = 0, searchable = 0;
};
Counts count(engine::Node* holder) {
    Counts c;
    holder->for_each_descendant<engine::MultiMeshInstance3D>([&c](engine::MultiMeshInstance3D* mm) {
        if (mm->get_name().back() == '0') c.instances += mm->multimesh->get_instance_count();
    });
    holder->for_each_descendant<engine::CollisionShape3D>([&c](engine::CollisionShape3D*) { ++c.shapes; });
    holder->for_each_descendant<engine::Node3D>([&c](engine::Node3D* n) { c.searchable += n->has_meta("reg"); });
    return c;
}

void BM_ShopFitoutLive(benchmark::State& state) {
    TownScene* town = town_scene();
    if (!town->main || !town->main->built) {
        state.SkipWithError("the town did not finish building");
        return;
    }
    Main& m = *town->main;
    const DiveBuilding* found = find_shop(m, SHOPS[state.range(0)]);
    if (!found) {
        state.SkipWithError("the town has no such shop");
        return;
    }
    Counts c;
    for (auto _ : state) {
        DiveBuilding b = *found;
        auto holder = std::make_unique<engine::Node3D>("BenchFitout");
        const size_t before = m.interactables.size();
        ShopFitout::fit(m, b, 3, holder.get());
        state.PauseTiming();
        c = count(holder.get());
        m.interactables.resize(before);
        holder.reset();
        state.ResumeTiming();
    }
    state.counters["stock"] = c.instances;
    state.counters["colliders"] = c.shapes;
    state.counters["searchable"] = c.searchable;
}
BENCHMARK(BM_ShopFitoutLive)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5);

struct View {
    std::string name;
    engine::Vector3 eye, at;
};

// Views of one shop in room coordinates of its rooms: the sales floor from its entrance end, the
// till counter close up, the back room, and the first floor's stockroom.
std::vector<View> shop_views(const DiveBuilding& b) {
    std::vector<View> out;
    ShopFitout f;
    f.tp = b.type;
    const bool long_x = b.rect.w >= b.rect.d;
    const int front = b.sign_side == (long_x ? "S" : "E") ? 1 : 0;
    const auto add = [&](const std::string& name, size_t floor, int room, engine::Vector3 eye, engine::Vector3 at) {
        if (floor >= b.floors.size()) return;
        f.fy = b.floors[floor].y;
        f._set_room(b, room, long_x);
        out.push_back({b.type + "_" + name, f._P(eye), f._P(at)});
    };
    const float L = long_x ? b.rect.w - 0.6f : b.rect.d - 0.6f;
    add("sales", 0, front, {0.8f, 1.7f, 1.0f}, {L * 0.55f, 0.8f, 3.2f});
    add("sales_back", 0, front, {L - 0.6f, 1.8f, 3.6f}, {L * 0.35f, 0.6f, 1.5f});
    add("counter", 0, front, {L - 0.35f, 1.7f, 2.9f}, {L - 1.05f, 1.0f, 1.25f});
    add("back_room", 0, 1 - front, {0.8f, 1.7f, 1.2f}, {L * 0.6f, 0.8f, 2.6f});
    add("stockroom", 1, front, {0.8f, 1.7f, 1.6f}, {L * 0.6f, 0.8f, 2.4f});
    return out;
}

// The views of one shop once the run has started: each from the free camera, then the sales
// floor as the survivor sees it diving in, over the shoulder.
void dive_shots(TownScene& town, engine::Camera3D* cam, const std::vector<View>& views, const std::filesystem::path& dir) {
    Main& m = *town.main;
    if (!m.player || !m.rig) return;
    const auto frames = [&town](int n) { town.frames(n); };
    static bool started = false;
    if (!started) started = town.start_run(5);
    m.day->t = 0.4 * DayCycle::DAY_LENGTH;
    m.day->paused = true;
    Player& p = *m.player;
    p.frozen = false;
    std::filesystem::create_directories(dir);
    const auto shoot = [&](const std::string& name) { town.capture(dir / (name + ".png")); };
    // Each room from a free camera at eye height, with the survivor diving outside the shop.
    p.teleport(views.front().eye + engine::Vector3(0.0f, 0.0f, -30.0f));
    p._set_state(Player::SWIM);
    cam->make_current();
    for (const View& v : views) {
        cam->set_position(v.eye);
        cam->look_at(v.at);
        frames(8);
        shoot(v.name);
    }
    // The sales floor over the survivor's shoulder, diving.
    const View& v = views.front();
    const engine::Vector3 d = v.at - v.eye;
    p.teleport(v.eye + engine::Vector3(0.0f, -0.6f, 0.0f) + 0.8f * engine::safe_normalize(engine::Vector3(d.x, 0.0f, d.z)));
    p._set_state(Player::DIVE);
    p.facing = std::atan2(d.x, d.z);
    m.rig->yaw = p.facing + 3.14159265f;
    m.rig->pitch = -0.12f;
    m.rig->camera->make_current();
    frames(10);
    shoot(v.name + "_dive");
    std::printf("SHOT %s_dive: survivor %s at (%.2f, %.2f, %.2f), water %.2f\n", v.name.c_str(),
                std::string(Player::STATE_NAMES[size_t(p.state)]).c_str(), p.get_global_position().x, p.get_global_position().y,
                p.get_global_position().z, m.day->level);
}

void BM_ShopInteriorFrame(benchmark::State& state) {
    TownScene* town = town_scene();
    if (!offscreen_app()) {
        state.SkipWithError("no GL context");
        return;
    }
    if (!town->main || !town->main->built) {
        state.SkipWithError("the town did not finish building");
        return;
    }
    Main& m = *town->main;
    const std::string type = SHOPS[state.range(0)];
    const bool fitted = state.range(1) != 0;
    const DiveBuilding* b = find_shop(m, type);
    auto* holder = m.furniture_holder.get() ? dynamic_cast<engine::Node3D*>(m.furniture_holder.get()->find_child("Fitout_" + type, false)) : nullptr;
    if (!b || !holder) {
        state.SkipWithError("the shop has no fit-out");
        return;
    }
    auto* cam = dynamic_cast<engine::Camera3D*>(m.find_child("BenchCamera", false));
    if (!cam) {
        cam = m.add_child(std::make_unique<engine::Camera3D>("BenchCamera"));
        cam->far = 900.0f;
        cam->fov = 62.0f;
    }
    cam->make_current();
    m.day->t = 0.4 * DayCycle::DAY_LENGTH;
    m.day->paused = true;
    holder->set_visible(fitted);
    const std::vector<View> views = shop_views(*b);
    const auto look = [&](const View& v) {
        cam->set_position(v.eye);
        cam->look_at(v.at);
        town->frames(10);
    };
    if (const char* shots = std::getenv("SHOP_SHOTS"); shots && *shots && fitted) dive_shots(*town, cam, views, shots);
    cam->make_current();
    look(views.front());
    double frame_ms = 0.0;
    int frames = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        town->renderer.capture_next_frame([](const engine::Image&) {});
        town->tree.process_frame(1.0 / 60);
        frame_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++frames;
    }
    holder->set_visible(true);
    const engine::RenderStats& s = town->renderer.get_stats();
    state.counters["draw_calls"] = s.draw_calls;
    state.counters["objects"] = s.objects;
    state.counters["triangles"] = double(s.primitives);
    state.counters["frame_ms"] = frames ? frame_ms / frames : 0.0;
    state.counters["cpu_ms"] = s.cpu_ms;
}
BENCHMARK(BM_ShopInteriorFrame)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace game
