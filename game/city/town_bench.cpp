// The raised town. BM_TownBuild: the whole world build to "Ready" as the game wires it, headless
// (null device).
// BM_CampView/<preset>: the camp view drawn on the GL device (offscreen context) at each quality
// preset, with the renderer's draw calls, triangles and frame time as counters. With TOWN_SHOTS set
// to a folder, the GL run also writes the looked-at views there: the camp by day and at dusk, a
// street view, the skyline, the dressed camp roof close up, the water round the camp, the camp's
// bedding, a lamp post with the drowned trees close by, and two low looks at the props on the camp
// deck (PNG). With CALLS_OF set to holder names (the main node's children, comma separated, "*" for
// all), it prints every colour call and shadow batch of those holders with its mesh surface and
// material.
// BM_FloatingDrift: one frame's drift of every floating piece (props, bundles, floated and washed-up
// pieces) and the floating junk in the built town, headless.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/physics_space.h"
#include "engine/platform/app.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/image.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/render_list.h"
#include "engine/render/renderer.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/city/city_builders.h"
#include "game/city/town_scene.h"
#include "game/city/floating_junk.h"
#include "game/frame/day_cycle.h"
#include "game/frame/game_wiring.h"
#include "game/frame/shading_values.h"
#include "game/frame/main_node.h"
#include "game/frame/offscreen_app.h"
#include "game/frame/view_settings.h"
#include "game/services/game_audio.h"
#include "game/services/quality.h"

namespace game {
namespace {

using Town = TownScene;

void setup_once() { TownScene::setup_once(); }

// The game's whole wiring (the survivor, the dive block, the reflections, every routine) for the
// build, and the process's own put back after, so the benchmarks after this one see the town
// they set up.
void BM_TownBuild(benchmark::State& state) {
    setup_once();
    const auto saved = Main::save_wiring();
    wire_game();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Town town(nullptr);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (!town.main || !town.main->built) state.SkipWithError("the town did not finish building");
        if (town.main && !town.main->missing_builders.empty()) state.SkipWithError("a build step had no builder");
        state.counters["build_ms"] = ms;
    }
    Main::restore_wiring(saved);
}
BENCHMARK(BM_TownBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

struct View {
    const char* name;
    engine::Vector3 eye, at;
    double fraction;  // of the day
};
// The camp roof (corner -11, -9, 22 x 18 m, deck 13.1) seen from above its south-east corner.
constexpr View CAMP_DAY = {"camp_day", {18.0f, 21.0f, 20.0f}, {-2.0f, 12.0f, -2.0f}, 0.35};
constexpr View CAMP_DUSK = {"camp_dusk", {18.0f, 21.0f, 20.0f}, {-2.0f, 12.0f, -2.0f}, 0.74};
constexpr View STREET = {"street", {20.0f, 4.2f, 62.0f}, {20.0f, 9.0f, -30.0f}, 0.4};
constexpr View SKYLINE = {"skyline", {0.0f, 34.0f, 12.0f}, {20.0f, 40.0f, -400.0f}, 0.45};
// The camp's fire, pallet, stores and SOS from above the duct; the water south-east of the camp.
constexpr View CAMP_ROOF = {"camp_roof", {4.0f, 18.5f, 11.0f}, {-1.5f, 13.1f, 1.0f}, 0.35};
constexpr View CAMP_WATER = {"camp_water", {9.0f, 17.5f, 8.0f}, {24.0f, 3.0f, 34.0f}, 0.4};
// Close looks: the camp's bedding (sheet and sleeping bag), and a lamp post and the drowned trees of
// the main street at the first day's water.
constexpr View CAMP_BED = {"camp_bed", {-0.8f, 15.3f, 8.6f}, {-3.25f, 13.1f, 5.8f}, 0.35};
constexpr View STREET_CLOSE = {"street_close", {16.0f, 4.5f, -8.0f}, {22.0f, 4.0f, -24.0f}, 0.4};
// Low looks at what stands on the camp deck: the hut with the generator, and the foot of the hut's
// corner from half a metre up, where a shade or sheet lifted off the deck would show.
constexpr View CAMP_FEET = {"camp_feet", {-4.2f, 14.3f, 0.6f}, {-6.6f, 13.1f, -2.6f}, 0.35};
constexpr View CAMP_CORNER = {"camp_corner", {-4.5f, 13.6f, -2.7f}, {-5.4f, 13.1f, -3.6f}, 0.35};
// The two air-conditioning units by the parapet, where a contact shadow off their casing would show.
constexpr View CAMP_UNITS = {"camp_units", {6.0f, 14.4f, -3.4f}, {6.0f, 13.3f, -6.6f}, 0.35};

void look(Town& town, engine::Camera3D* cam, const View& v) {
    cam->set_position(v.eye);
    cam->look_at(v.at);
    town.main->day->t = v.fraction * DayCycle::DAY_LENGTH;
    for (int i = 0; i < 12; ++i) town.tree.process_frame(1.0 / 60);  // the day light updates every 0.1 s
}

void shoot(Town& town, engine::Camera3D* cam, const View& v, const std::filesystem::path& dir) {
    look(town, cam, v);
    const std::string file = (dir / (std::string(v.name) + ".png")).string();
    town.renderer.capture_next_frame([file](const engine::Image& img) { img.save_png(file); });
    town.tree.process_frame(1.0 / 60);
}

// The preset applied to the world by the main node, and its view settings handed to the renderer
// (what the game's frame hook does).
void apply_preset(Town& town, int preset) {
    town.main->apply_quality(preset);
    town.renderer.settings.render_scale = view_settings().render_scale;
    town.renderer.settings.msaa = view_settings().msaa;
}

// The name of the main node's child that holds `n` ("(other)" for nodes elsewhere).
std::string holder_name(const Town& town, const engine::Node* n) {
    while (n && n->get_parent() && n->get_parent() != town.main) n = n->get_parent();
    return n && n->get_parent() == town.main ? n->get_name() : std::string("(other)");
}

// The colour-pass draws of the last frame by the main node's child that holds them, most first, and
// the shadow casters by the same children (each is drawn into every cascade its box meets).
void print_colour_split(Town& town, const std::string& label) {
    std::map<std::string, std::pair<int, int>> by_child;
    auto holder = [&town](const engine::Node* n) { return holder_name(town, n); };
    const engine::RenderList& list = town.renderer.get_last_list();
    for (const auto* items : {&list.opaque, &list.transparent})
        for (const engine::DrawItem& d : *items) ++by_child[holder(d.owner)].first;
    for (const engine::DrawItem& d : list.shadow_casters) ++by_child[holder(d.owner)].second;
    std::vector<std::pair<std::pair<int, int>, std::string>> rows;
    for (const auto& [name, n] : by_child) rows.push_back({n, name});
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first.first > b.first.first; });
    std::printf("CAMP SPLIT %s: %zu colour draws, %zu shadow casters; by child (colour / casters):\n", label.c_str(),
                list.opaque.size() + list.transparent.size(), list.shadow_casters.size());
    int shown = 0;
    for (const auto& [n, name] : rows)
        if (shown++ < 16) std::printf("CAMP SPLIT %s   %4d / %4d  %s\n", label.c_str(), n.first, n.second, name.c_str());
}

// The colour-pass calls of the last frame (a batch of copies is one call) and the shadow batches
// (each drawn into every cascade its copies meet) by the main node's child of the batch's first
// item, most first.
void print_call_split(Town& town, const std::string& label) {
    std::map<std::string, std::pair<int, int>> by_child;
    auto holder = [&town](const engine::Node* n) { return holder_name(town, n); };
    const engine::RenderList& list = town.renderer.get_last_list();
    for (const engine::DrawBatch& b : list.opaque_batches) ++by_child[holder(list.opaque[b.first].owner)].first;
    for (const engine::DrawItem& d : list.transparent) ++by_child[holder(d.owner)].first;
    for (const engine::DrawBatch& b : list.shadow_batches) ++by_child[holder(list.shadow_casters[b.first].owner)].second;
    std::vector<std::pair<std::pair<int, int>, std::string>> rows;
    for (const auto& [name, n] : by_child) rows.push_back({n, name});
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first.first > b.first.first; });
    std::printf("CAMP CALLS %s: %zu colour calls, %zu shadow batches; by child (colour / shadow):\n", label.c_str(),
                list.opaque_batches.size() + list.transparent.size(), list.shadow_batches.size());
    int shown = 0;
    for (const auto& [n, name] : rows)
        if (shown++ < 20) std::printf("CAMP CALLS %s   %4d / %4d  %s\n", label.c_str(), n.first, n.second, name.c_str());
}

// With CALLS_OF set to holder names (comma separated), every colour call and shadow batch of those
// holders: the node path below the holder, the mesh surface, the material (name, shader or texture,
// id), the copies in the call, the triangles of one copy and the distance from the camera.
std::string material_label(const engine::Material* mat) {
    if (!mat) return "(default)";
    std::string what = mat->name;
    if (const auto* sm = dynamic_cast<const engine::ShaderMaterial*>(mat)) {
        what += " shader=" + (sm->shader ? (sm->shader->path.empty() ? sm->shader->name : sm->shader->path) : std::string("-"));
    } else if (const auto* st = dynamic_cast<const engine::StandardMaterial*>(mat)) {
        what += " std";
        if (st->albedo_texture) what += " tex=" + (st->albedo_texture->path.empty() ? st->albedo_texture->name : st->albedo_texture->path);
        if (st->is_transparent()) what += " transparent";
        char v[200];
        std::snprintf(v, sizeof v, " col=%.2f,%.2f,%.2f,%.2f r=%.2f m=%.2f uv=%.2f,%.2f+%.2f,%.2f%s%s%s%s", st->albedo_color.r,
                      st->albedo_color.g, st->albedo_color.b, st->albedo_color.a, st->roughness, st->metallic, st->uv1_scale.x,
                      st->uv1_scale.y, st->uv1_offset.x, st->uv1_offset.y, st->uv1_triplanar ? " triplanar" : "",
                      st->vertex_color_use_as_albedo ? " vcol" : "", st->distance_fade_mode != engine::DistanceFadeMode::Disabled ? " fade" : "",
                      st->cull_mode != engine::CullMode::Back ? " nocull" : "");
        what += v;
    }
    return what + " #" + std::to_string(mat->rid());
}

void print_calls_of(Town& town, const std::string& label) {
    const char* env = std::getenv("CALLS_OF");
    if (!env || !*env) return;
    std::set<std::string> wanted;
    std::string all = env;
    for (size_t at = 0; at <= all.size();) {
        const size_t comma = std::min(all.find(',', at), all.size());
        if (comma > at) wanted.insert(all.substr(at, comma - at));
        at = comma + 1;
    }
    auto path_of = [&town](const engine::Node* n) {
        std::string path;
        for (; n && n->get_parent() && n->get_parent() != town.main; n = n->get_parent()) path = "/" + n->get_name() + path;
        return path;
    };
    auto row = [&](const char* pass, const engine::DrawItem& d, uint32_t copies) {
        const std::string holder = holder_name(town, d.owner);
        if (!wanted.count(holder) && !wanted.count("*")) return;
        const size_t tris = d.mesh && d.surface < d.mesh->get_surface_count() ? d.mesh->surface_get_arrays(d.surface).corner_count() / 3 : 0;
        std::printf("CALL %s %s %s%s s%d %s x%u tris=%zu d=%.0f lights=%d\n", label.c_str(), pass, holder.c_str(),
                    path_of(d.owner).c_str(), d.surface, material_label(d.material).c_str(), copies, tris, d.depth, int(d.light_count));
    };
    const engine::RenderList& list = town.renderer.get_last_list();
    for (const engine::DrawBatch& b : list.opaque_batches) row("colour", list.opaque[b.first], b.count);
    for (const engine::DrawItem& d : list.transparent) row("alpha", d, 1);
    for (const engine::DrawBatch& b : list.shadow_batches) row("shadow", list.shadow_casters[b.first], b.count);
}

// For the heaviest holders, their colour draws by the kind of their children (the child's name
// without its trailing digits) and how many materials those draws use.
void print_holder_split(Town& town, const std::string& label, int holders) {
    std::map<std::string, std::map<std::string, std::pair<int, std::set<const engine::Material*>>>> by;
    std::map<std::string, int> totals;
    const engine::RenderList& list = town.renderer.get_last_list();
    for (const auto* items : {&list.opaque, &list.transparent})
        for (const engine::DrawItem& d : *items) {
            std::vector<const engine::Node*> chain;
            for (const engine::Node* n = d.owner; n && n != town.main; n = n->get_parent()) chain.push_back(n);
            if (chain.empty()) continue;
            const std::string top = chain.back()->get_name();
            std::string kind = chain.size() > 1 ? chain[chain.size() - 2]->get_name() : std::string("(itself)");
            while (!kind.empty() && (std::isdigit(uint8_t(kind.back())) || kind.back() == '_' || kind.back() == '-')) kind.pop_back();
            auto& e = by[top][kind];
            ++e.first;
            e.second.insert(d.material);
            ++totals[top];
        }
    std::vector<std::pair<int, std::string>> order;
    for (const auto& [k, n] : totals) order.push_back({n, k});
    std::sort(order.rbegin(), order.rend());
    for (int i = 0; i < holders && i < int(order.size()); ++i) {
        for (const auto& [kind, e] : by[order[size_t(i)].second])
            std::printf("CAMP SPLIT %s   %-14s %4d draws %3zu materials  %s\n", label.c_str(), order[size_t(i)].second.c_str(),
                        e.first, e.second.size(), kind.c_str());
    }
}

void BM_CampView(benchmark::State& state) {
    setup_once();
    engine::App* app = offscreen_app();
    if (!app) {
        state.SkipWithError("no GL context");
        return;
    }
    Town town(app);
    if (!town.main || !town.main->built) {
        state.SkipWithError("the town did not finish building");
        return;
    }
    auto* cam = town.main->add_child(std::make_unique<engine::Camera3D>("BenchCamera"));
    cam->far = 1500.0f;
    cam->fov = 60.0f;
    cam->make_current();
    const int preset = int(state.range(0));
    apply_preset(town, preset);
    if (const char* shots = std::getenv("TOWN_SHOTS"); shots && *shots && preset == Quality::HIGH) {
        std::filesystem::create_directories(shots);
        for (const View& v : {CAMP_DAY, CAMP_DUSK, STREET, SKYLINE, CAMP_ROOF, CAMP_WATER, CAMP_BED, STREET_CLOSE, CAMP_FEET, CAMP_CORNER, CAMP_UNITS}) shoot(town, cam, v, shots);
        // A close look at the first message mark on the walls, 5 m out in front of it.
        if (engine::Node* urban = town.main->find_child("UrbanDetails", false)) {
            bool shot = false;
            for (engine::Node* c : urban->get_children()) {
                auto* set = dynamic_cast<engine::MultiMeshInstance3D*>(c);
                if (!set || c->get_name().rfind("SprayPaint", 0) != 0) continue;
                for (int i = 0; i < set->multimesh->get_instance_count() && !shot; ++i) {
                    if (set->multimesh->get_instance_custom_data(i).x < 4.0f) continue;
                    const engine::Transform3D t = set->multimesh->get_instance_transform(i);
                    const engine::Vector3 out = glm::normalize(t.basis[2]);
                    shoot(town, cam, {"spray", t.origin + out * 5.0f, t.origin, 0.4}, shots);
                    shot = true;
                }
            }
        }
    }
    look(town, cam, CAMP_DAY);
    double frame_ms = 0.0;
    int frames = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Reading the frame back waits for the device to finish drawing it.
        town.renderer.capture_next_frame([](const engine::Image&) {});
        town.tree.process_frame(1.0 / 60);
        frame_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++frames;
    }
    const engine::RenderStats& s = town.renderer.get_stats();
    print_colour_split(town, Quality::NAMES[size_t(preset)]);
    print_holder_split(town, Quality::NAMES[size_t(preset)], 6);
    print_call_split(town, Quality::NAMES[size_t(preset)]);
    print_calls_of(town, Quality::NAMES[size_t(preset)]);
    state.counters["draw_calls"] = s.draw_calls;
    state.counters["shadow_draws"] = s.shadow_draw_calls;
    state.counters["objects"] = s.objects;
    state.counters["triangles"] = double(s.primitives);
    state.counters["frame_ms"] = frames ? frame_ms / frames : 0.0;
    state.counters["cpu_ms"] = s.cpu_ms;
}
BENCHMARK(BM_CampView)->Arg(Quality::LOW)->Arg(Quality::MEDIUM)->Arg(Quality::HIGH)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FloatingDrift(benchmark::State& state) {
    setup_once();
    Town town(nullptr);
    if (!town.main || !town.main->built) {
        state.SkipWithError("the town did not finish building");
        return;
    }
    Main& m = *town.main;
    auto* junk = dynamic_cast<FloatingJunk*>(m.find_child("FloatingJunk", false) ? m.find_child("FloatingJunk", false)->find_child("Junk", false) : nullptr);
    for (auto _ : state) {
        m._drift_debris(1.0 / 60.0);
        if (junk) junk->_process(1.0 / 60.0);
    }
    state.counters["debris"] = double(m.debris.size());
    state.counters["junk"] = junk ? double(junk->items.size()) : 0.0;
}
BENCHMARK(BM_FloatingDrift)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game
