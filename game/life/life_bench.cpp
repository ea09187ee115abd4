// The rooftop life's cost. BM_LifeCampView/<preset>/<batched>: the camp view drawn on the GL device
// (offscreen context) at each quality preset, with the roof dressing batched as the game builds it
// (1) or left as its thousands of separate pieces (0), with the renderer's draw calls, triangles and
// frame time as counters, and the number of batch meshes. BM_LifeDressCity: the city's dressing
// built from scratch (headless). With LIFE_SHOTS set to a folder, the batched HIGH run writes close
// views of the first garden roof, terrace and party roof and the camp view there (PNG), and the
// batched LOW and HIGH runs the same garden roof at the far end of the near dressing's range
// (life_fade_low.png, life_fade_high.png).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/physics/physics_space.h"
#include "engine/platform/app.h"
#include "engine/render/camera_3d.h"
#include "engine/render/image.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/city/city_builders.h"
#include "game/city/town_scene.h"
#include "game/city/props.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/offscreen_app.h"
#include "game/frame/shading_values.h"
#include "game/frame/test_env.h"
#include "game/frame/view_settings.h"
#include "game/life/roof_life.h"
#include "game/services/game_audio.h"
#include "game/services/quality.h"
#include "game/survivor/player.h"
#include "game/life/street_life.h"

namespace game {
namespace {

using Town = TownScene;

void setup_once() { TownScene::setup_once(); }

// The same roofs and themes as the game's dressing, each piece left as its own mesh.
void dress_unbatched(Main& m) {
    RoofLife::roofs.clear();
    std::optional<GroundRect> hero;
    const auto near = RoofLife::near_list(m, &hero);
    const auto themes = RoofLife::theme_roofs(near);
    for (size_t k = 0; k < near.size(); ++k) {
        RoofLife::build(m, near[k].rect, near[k].h, themes[k].theme, themes[k].seed, RoofLife::avoid_points(m, near[k].rect));
    }
    for (const auto& f : RoofLife::far_list(m, near, hero, false)) RoofLife::build(m, f.rect, f.h, "lite", f.seed);
    _solidify_roof_props(m);
}

int life_batches(Main& m) {
    int n = 0;
    for (const char* name : {"LifeBig", "LifeDetail"}) {
        if (engine::Node* h = m.find_child(name, false)) {
            h->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D*) { ++n; });
        }
    }
    return n;
}

struct View {
    std::string name;
    engine::Vector3 eye, at;
};
constexpr double NOON = 0.4;

void look(Town& town, engine::Camera3D* cam, const View& v) {
    cam->set_position(v.eye);
    cam->look_at(v.at);
    town.main->day->t = NOON * DayCycle::DAY_LENGTH;
    for (int i = 0; i < 12; ++i) town.tree.process_frame(1.0 / 60);
}

void shoot(Town& town, engine::Camera3D* cam, const View& v, const std::filesystem::path& dir) {
    look(town, cam, v);
    const std::string file = (dir / (v.name + ".png")).string();
    town.renderer.capture_next_frame([file](const engine::Image& img) { img.save_png(file); });
    town.tree.process_frame(1.0 / 60);
}

// A roof of a theme seen from above one of its corners, aimed at its focus.
std::optional<View> roof_view(Main& m, const std::string& theme) {
    for (engine::Node* n : m.find_children_by_prefix("RoofLife_" + theme, false)) {
        const engine::Variant rect = n->get_meta("rect");
        const engine::Array& r = rect.as_array();
        if (r.size() < 4) continue;
        const float x = float(r[0].as_float()), z = float(r[1].as_float()), w = float(r[2].as_float()), d = float(r[3].as_float());
        const float h = float(n->get_meta("h").as_float());
        const engine::Vector3 focus = n->get_meta("focus").as_vector3({x + w * 0.5f, h, z + d * 0.5f});
        const float reach = std::max(w, d) * 0.75f + 4.0f;
        return View{"roof_" + theme, {x + w + reach * 0.35f, h + reach * 0.7f, z + d + reach * 0.35f}, focus};
    }
    return std::nullopt;
}

// The street life's looked-at views: a washing line across a street (from one end, along the
// street), the first flock on its parapet and the cat on hers, each from a few metres off.
std::vector<View> street_views(Main& m) {
    std::vector<View> out;
    StreetLife* life = m.street_life;
    if (!life) return out;
    if (auto it = life->focus.find("laundry"); it != life->focus.end()) {
        const engine::Vector3 at = it->second.at, along = it->second.dir;
        out.push_back({"street_laundry", at + along * 9.0f + engine::Vector3(0, -2.5f, 0), at - engine::Vector3(0, 0.8f, 0)});
    }
    if (auto it = life->focus.find("sign"); it != life->focus.end()) {
        const engine::Vector3 at = it->second.at, n = it->second.dir;
        out.push_back({"street_sign", at + n * 7.0f + engine::Vector3(3.0f, 1.0f, 0), at});
    }
    if (auto it = life->focus.find("ac"); it != life->focus.end()) {
        const engine::Vector3 at = it->second.at, n = it->second.dir;
        out.push_back({"street_ac", at + n * 3.5f + engine::Vector3(0, 0.4f, 0), at - engine::Vector3(0, 0.8f, 0)});
    }
    if (!life->flocks.empty()) {
        const engine::Vector3 home = life->flocks[0].home;
        out.push_back({"street_pigeons", home + engine::Vector3(2.2f, 1.0f, 2.6f), home + engine::Vector3(0.6f, 0.1f, 0)});
    }
    if (life->cat) {
        const engine::Vector3 at = life->cat->get_global_transform().origin;
        out.push_back({"street_cat", at + engine::Vector3(0.9f, 0.5f, 1.7f), at + engine::Vector3(0, 0.25f, 0)});
    }
    return out;
}

// A garden roof from 38 m off toward the camp and 7 m above it: at LOW the near part of the roof
// dressing fades between 33 and 44 m, so the beds nearest the eye stand whole and the far ones
// dissolve; at HIGH the same view is well inside every range.
std::optional<View> fade_view(Main& m) {
    const std::optional<View> roof = roof_view(m, "garden");
    if (!roof) return std::nullopt;
    const engine::Vector3 f = roof->at;
    engine::Vector3 back(-f.x, 0.0f, -f.z);
    back = glm::length(back) > 1.0f ? glm::normalize(back) : engine::Vector3(0, 0, 1);
    return View{"life_fade", f + back * 38.0f + engine::Vector3(0, 7.0f, 0), f};
}

void BM_LifeCampView(benchmark::State& state) {
    setup_once();
    engine::App* app = offscreen_app();
    if (!app) {
        state.SkipWithError("no GL context");
        return;
    }
    const int preset = int(state.range(0));
    const bool batched = state.range(1) != 0;
    EnvGuard env;
    if (!batched) env.set("NOROOF", "1");
    Town town(app);
    if (!town.main || !town.main->built) {
        state.SkipWithError("the town did not finish building");
        return;
    }
    if (!batched) dress_unbatched(*town.main);
    auto* cam = town.main->add_child(std::make_unique<engine::Camera3D>("BenchCamera"));
    cam->far = 1500.0f;
    cam->fov = 60.0f;
    cam->make_current();
    town.main->apply_quality(preset);
    town.renderer.settings.render_scale = view_settings().render_scale;
    town.renderer.settings.msaa = view_settings().msaa;
    if (const char* shots = std::getenv("LIFE_SHOTS"); shots && *shots && batched && preset != Quality::MEDIUM) {
        if (std::optional<View> v = fade_view(*town.main)) {
            std::filesystem::create_directories(shots);
            v->name += preset == Quality::LOW ? "_low" : "_high";
            shoot(town, cam, *v, shots);
        }
    }
    if (const char* shots = std::getenv("LIFE_SHOTS"); shots && *shots && batched && preset == Quality::HIGH) {
        std::filesystem::create_directories(shots);
        for (const char* theme : {"garden", "terrace", "party", "green", "life"}) {
            if (auto v = roof_view(*town.main, theme)) shoot(town, cam, *v, shots);
        }
        shoot(town, cam, {"life_camp_view", {18.0f, 21.0f, 20.0f}, {-2.0f, 12.0f, -2.0f}}, shots);
        for (const View& v : street_views(*town.main)) shoot(town, cam, v, shots);
    }
    // The camp roof seen from above its south-east corner, as in the town's own benchmark.
    look(town, cam, {"camp", {18.0f, 21.0f, 20.0f}, {-2.0f, 12.0f, -2.0f}});
    double frame_ms = 0.0;
    int frames = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        town.renderer.capture_next_frame([](const engine::Image&) {});
        town.tree.process_frame(1.0 / 60);
        frame_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++frames;
    }
    const engine::RenderStats& s = town.renderer.get_stats();
    state.counters["draw_calls"] = s.draw_calls;
    state.counters["objects"] = s.objects;
    state.counters["triangles"] = double(s.primitives);
    state.counters["frame_ms"] = frames ? frame_ms / frames : 0.0;
    state.counters["cpu_ms"] = s.cpu_ms;
    state.counters["life_batches"] = life_batches(*town.main);
}
BENCHMARK(BM_LifeCampView)
    ->ArgsProduct({{Quality::LOW, Quality::MEDIUM, Quality::HIGH}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_LifeDressCity(benchmark::State& state) {
    setup_once();
    EnvGuard env;
    env.set("NOROOF", "1");
    Town town(nullptr);
    if (!town.main || !town.main->built) {
        state.SkipWithError("the town did not finish building");
        return;
    }
    for (auto _ : state) {
        for (engine::Node* n : town.main->find_children_by_prefix("RoofLife_", false)) town.main->remove_child(n);
        for (const char* name : {"LifeBig", "LifeDetail"}) {
            if (engine::Node* n = town.main->find_child(name, false)) town.main->remove_child(n);
        }
        RoofLife::dress_city(*town.main);
    }
    state.counters["batches"] = life_batches(*town.main);
}
BENCHMARK(BM_LifeDressCity)->Unit(benchmark::kMillisecond)->Iterations(2);

// One frame of the street's animals (every flock and the cat) with the survivor standing on the
// camp roof, headless in the built town: mostly resting flocks' distance checks, the few flocks
// near the camp flying off and gone after their first seconds.
void BM_StreetLifeUpdate(benchmark::State& state) {
    setup_once();
    Town town(nullptr);
    if (!town.main || !town.main->built || !town.main->street_life) {
        state.SkipWithError("the town did not finish building");
        return;
    }
    Main& m = *town.main;
    Player* own = nullptr;
    if (!m.player) {
        auto p = std::make_unique<Player>();
        p->load_default_model = false;
        own = m.add_child(std::move(p));
        m.player = own;
    }
    m.player->set_global_position({0.0f, 13.1f, 0.0f});
    StreetLife& life = *m.street_life;
    for (auto _ : state) {
        life._update_pigeons(1.0 / 60.0);
        life._update_cat(1.0 / 60.0);
    }
    state.counters["flocks"] = double(life.flocks.size());
    state.counters["cat"] = life.cat ? 1.0 : 0.0;
    if (own) m.player = nullptr;
}
BENCHMARK(BM_StreetLifeUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game
