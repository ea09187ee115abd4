// The flood's looks in a storm. BM_StormFx: one frame of the rain, its splashes round the survivor,
// the wet footprints, the splash and ripple pools, the wake, the plunge's foam, the underwater
// update and the weather's steering, in the built town at HIGH in a full storm, headless (the
// particles simulate the same without a device). BM_StormDraws (GL, offscreen): the draw calls and
// triangles of the rig's view in the storm with these effects shown and hidden. With LOOKS_SHOTS
// set to a folder, the GL run writes the looked-at pictures there: rain at dusk, a splash and a
// plunge, the view under water with the lamp and the shafts, the storm sky, the street's water
// from a swimmer's eye height under fog, the camp's water.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/os.h"
#include "engine/physics/physics_space.h"
#include "engine/render/light_3d.h"
#include "engine/platform/app.h"
#include "engine/render/camera_3d.h"
#include "engine/render/image.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/city/atmosphere.h"
#include "game/city/city_builders.h"
#include "game/city/rain.h"
#include "game/city/rain_splash.h"
#include "game/city/underwater.h"
#include "game/city/water_fx.h"
#include "game/city/wet_prints.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/offscreen_app.h"
#include "game/frame/shading_values.h"
#include "game/scavenge/scavenge_routines.h"
#include "game/services/game_audio.h"
#include "game/services/quality.h"
#include "game/services/world_ambience.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/survivor/spawn_player.h"
#include "game/threats/threats.h"

namespace game {
namespace {

using engine::Vector3;

void setup_once() {
    static bool done = false;
    if (done) return;
    done = true;
    declare_shading_values();
    register_city_builders();
    register_ambience_routines();
    register_scavenge_routines();
    register_survivor_builders();
}

// The whole town built and a run started as "NEW RUN" starts it, the day clock held.
struct World {
    engine::SceneTree tree;
    engine::Renderer renderer;
    Main* main = nullptr;

    explicit World(engine::App* app) {
        setup_once();
        tree.add_service(std::make_unique<GameAudio>());
        tree.add_service(std::make_unique<engine::Gui>());
        tree.add_service(std::make_unique<engine::PhysicsSpace>());
        if (app) renderer.viewport_size = [app] { return app->viewport_size(); };
        renderer.attach(tree, app && app->has_gl_context());
        tree.change_scene([] { return std::make_unique<Main>(); });
        for (int i = 0; i < 400 && !(main && main->built); ++i) {
            tree.process_frame(1.0 / 60);
            main = dynamic_cast<Main*>(tree.get_current_scene());
        }
        if (!ok()) return;
        for (int i = 0; i < 120 && !main->in_menu; ++i) tree.process_frame(1.0 / 60);
        main->_start_run(false);
        frames(5);
        main->day->speed = 0.0;  // the clock held where a view puts it, the light still following it
        main->player->frozen = false;
    }
    ~World() { renderer.detach(); }
    bool ok() const { return main && main->built && main->player && main->rig && main->threats; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) tree.process_frame(1.0 / 60);
    }
    // A full storm at its height, its wind blowing.
    void storm() {
        Threats& th = *main->threats;
        th.start_storm();
        th.storm_t = 0.5 * th.storm_len;
        th.rain_k = 1.0;
    }
};

void BM_StormFx(benchmark::State& state) {
    World w(nullptr);
    if (!w.ok()) {
        state.SkipWithError("the town or the survivor did not build");
        return;
    }
    Main& m = *w.main;
    m.apply_quality(Quality::HIGH);
    w.storm();
    w.frames(30);
    Player& p = *m.player;
    p.wet = 1.0f;  // fresh out of the water: prints on every step
    for (int i = 0; i < 24; ++i) _on_stepped(m, p.get_global_position() + Vector3(0.1f * float(i), 0.0f, 0.0f), 0.0f, i & 1);
    for (int i = 0; i < 12; ++i) ripple(m, p.get_global_position(), 2.0f);
    splash(m, {24.0f, float(m.day->level), 30.0f}, true);
    splash_entry(m, {24.0f, float(m.day->level), 30.0f}, 12.0f);
    const double dt = 1.0 / 60;
    engine::Particles3D* parts[] = {m.rain.get(), m.rain_splash.get(), m.splash_emitters[0].get(), m.entry_column.get()};
    for (auto _ : state) {
        _weather_fx(m, dt);
        _update_underwater(m, dt);
        _update_ripples(m, dt);
        _update_wake(m, dt);
        _update_entry_foam(m, dt);
        _update_rain_splash(m);
        for (engine::Particles3D* e : parts)
            if (e) e->advance(dt);
    }
    state.counters["rain_drops"] = m.rain.get() ? m.rain.get()->get_particle_count() : 0;
    state.counters["splash_drops"] = m.rain_splash.get() ? m.rain_splash.get()->get_particle_count() : 0;
}
BENCHMARK(BM_StormFx)->Unit(benchmark::kMicrosecond);

// Hides or shows everything these effects draw (the sky layer with them; its strobes stay).
void show_fx(Main& m, bool on) {
    for (engine::Node3D* n : {static_cast<engine::Node3D*>(m.rain.get()), static_cast<engine::Node3D*>(m.rain_splash.get()),
                              static_cast<engine::Node3D*>(m._prints_mm.get()), static_cast<engine::Node3D*>(m._swake.get()),
                              static_cast<engine::Node3D*>(m.entry_foam.get()), static_cast<engine::Node3D*>(m.entry_column.get())}) {
        if (n) n->set_visible(on);
    }
    for (auto& e : m.splash_emitters)
        if (e.get()) e.get()->set_visible(on);
    for (auto& r : m.ripple_pool)
        if (r.get()) r.get()->set_visible(on);
    if (m.atmos.get()) m.atmos.get()->set_visible(on);
}

void shots(World& w, const std::filesystem::path& dir) {
    Main& m = *w.main;
    Player& p = *m.player;
    CameraRig& rig = *m.rig;
    std::filesystem::create_directories(dir);
    const auto shoot = [&](const std::string& name) {
        const std::string file = (dir / (name + ".png")).string();
        w.renderer.capture_next_frame([file](const engine::Image& img) { img.save_png(file); });
        w.frames(1);
        const engine::RenderStats& s = w.renderer.get_stats();
        std::printf("%s: %d draw calls, %lld triangles, underwater %d\n", name.c_str(), s.draw_calls, (long long)s.primitives,
                    int(m.underwater));
    };
    const auto at_fraction = [&](double f) {
        m.day->t = f * DayCycle::DAY_LENGTH;
        w.frames(12);
    };
    // Rain at dusk on the camp roof, looking out over the parapet.
    at_fraction(0.74);
    rig.yaw = 2.4f;
    w.frames(30);
    shoot("rain_dusk");
    at_fraction(0.4);
    shoot("rain_day");
    // The survivor's face, close and from the front, the camera held there.
    {
        rig.set_process(false);
        const Vector3 head = p.get_global_position() + Vector3(0.0f, 1.62f, 0.0f);
        const Vector3 front(std::sin(p.vis_yaw), 0.0f, std::cos(p.vis_yaw));
        rig.camera->set_global_position(head + front * 0.7f);
        rig.camera->look_at(head);
        w.frames(30);
        shoot("face_close");
        p.face_override["smile"] = 1.0f;  // a capture's override, as the scripted runs give one
        w.frames(20);
        shoot("face_smile");
        p.face_override.clear();
        rig.set_process(true);
    }
    // A splash and a plunge in the street east of the camp, seen from 4 m above the water.
    const float lv = float(m.day->level);
    rig.set_process(false);
    rig.camera->set_global_position({15.0f, lv + 4.0f, 17.0f});
    rig.camera->look_at({20.0f, lv, 25.0f});
    w.frames(4);
    splash(m, {20.0f, lv, 25.0f}, true);
    splash_entry(m, {17.5f, lv, 23.5f}, 12.0f);
    w.frames(9);
    shoot("splash");
    w.frames(40);
    shoot("splash_rings");
    rig.set_process(true);
    // Under water: the survivor in the street off the camp, the camera held a metre under.
    p.teleport({20.0f, lv - 2.5f, 8.0f});
    w.frames(2);
    rig.set_process(false);
    rig.camera->set_global_position({20.0f, lv - 1.2f, 12.0f});
    rig.camera->look_at({20.0f, lv - 2.5f, 2.0f});
    w.frames(4);
    shoot("underwater_day");
    at_fraction(0.86);
    shoot("underwater_night");
    rig.camera->look_at({22.0f, lv + 4.0f, 2.0f});
    at_fraction(0.4);
    shoot("underwater_up");
    // The street's water from a swimmer's eye, under the day's fog, and the camp's water.
    rig.camera->set_global_position({20.0f, lv + 0.35f, 40.0f});
    rig.camera->look_at({20.0f, lv + 0.2f, -40.0f});
    w.frames(4);
    shoot("street_low");
    rig.camera->set_global_position({9.0f, 17.5f, 8.0f});
    rig.camera->look_at({24.0f, 3.0f, 34.0f});
    w.frames(4);
    shoot("camp_water");
    // The storm sky from the camp roof.
    w.storm();
    rig.camera->set_global_position({2.0f, 15.0f, 4.0f});
    rig.camera->look_at({40.0f, 30.0f, -60.0f});
    at_fraction(0.45);
    w.frames(20);
    shoot("storm_sky");
    // A strobe on its roof at night in the storm, caught in a flash.
    Atmosphere* atmos = m.atmos.get();
    if (atmos && !atmos->strobes.empty() && atmos->strobes[0].light.get()) {
        const Vector3 s = atmos->strobes[0].light.get()->get_global_position();
        rig.camera->set_global_position(s + Vector3(5.0f, 2.5f, 5.0f));
        rig.camera->look_at(s + Vector3(0.0f, 0.5f, 0.0f));
        at_fraction(0.86);
        for (int i = 0; i < 240 && !Atmosphere::strobe_on(engine::OS::ticks_sec() + 1.0 / 60, atmos->strobes[0].offset); ++i) w.frames(1);
        shoot("storm_strobe");
    }
    rig.set_process(true);
}

void BM_StormDraws(benchmark::State& state) {
    engine::App* app = offscreen_app();
    if (!app) {
        state.SkipWithError("no GL context");
        return;
    }
    World w(app);
    if (!w.ok()) {
        state.SkipWithError("the town or the survivor did not build");
        return;
    }
    Main& m = *w.main;
    m.apply_quality(Quality::HIGH);
    w.renderer.settings.render_scale = 1.0f;
    if (const char* d = std::getenv("LOOKS_SHOTS"); d && *d) shots(w, d);
    w.storm();
    m.player->wet = 1.0f;
    for (int i = 0; i < 24; ++i) _on_stepped(m, m.player->get_global_position() + Vector3(0.1f * float(i), 0.0f, 0.0f), 0.0f, 0);
    w.frames(30);
    int with = 0, without = 0;
    int64_t tri_with = 0, tri_without = 0;
    for (auto _ : state) {
        show_fx(m, true);
        w.renderer.capture_next_frame([](const engine::Image&) {});
        w.frames(1);
        with = w.renderer.get_stats().draw_calls;
        tri_with = w.renderer.get_stats().primitives;
        show_fx(m, false);
        w.renderer.capture_next_frame([](const engine::Image&) {});
        w.frames(1);
        without = w.renderer.get_stats().draw_calls;
        tri_without = w.renderer.get_stats().primitives;
    }
    show_fx(m, true);
    state.counters["draw_calls"] = with;
    state.counters["fx_draw_calls"] = with - without;
    state.counters["fx_triangles"] = double(tri_with - tri_without);
}
BENCHMARK(BM_StormDraws)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace game
