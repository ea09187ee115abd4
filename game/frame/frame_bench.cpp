// One frame of the run's clock and needs: DayCycle + Survival updates, with the shading values going
// to a store of the renderer's kind and the light to a stand-in that only counts (the renderer's cost
// is measured on its own). Below, the main node's frame in the built town.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/audio/audio_attach.h"
#include "engine/physics/physics_space.h"
#include "engine/render/camera_3d.h"
#include "engine/render/renderer.h"
#include "engine/resource/media/media_importers.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/gui.h"
#include "game/frame/day_cycle.h"
#include "game/frame/game_wiring.h"
#include "game/frame/main_node.h"
#include "game/frame/shading_values.h"
#include "game/frame/survival.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/services/play_games.h"
#include "game/services/telemetry.h"

namespace {

struct CountingLight : game::DayLightTarget {
    double rotation = 0.0;
    int applies = 0;
    bool has_sky() const override { return true; }
    double sky_rotation() const override { return rotation; }
    void set_sky_rotation(double r) override { rotation = r; }
    bool has_sky_material() const override { return true; }
    void set_sky_energy(double) override {}
    void apply_light(const game::DayLight&) override { ++applies; }
};

constexpr double FRAME = 1.0 / 60.0;

void day_and_needs(benchmark::State& state, bool surging, bool storm) {
    engine::ShaderGlobals store;
    game::ShadingValues shading(store);
    CountingLight light;
    game::DayCycle cycle;
    cycle.shading = &shading;
    cycle.env = &light;
    cycle.start_run();
    game::Survival survival;
    survival.reset();
    survival.sick_t = 1e9;  // keeps the damage path busy
    survival.need_mult = 0.0;
    for (auto _ : state) {
        if (surging) {
            cycle.day = 2;
            cycle.t = 4.0;
            cycle.surging = true;
        } else if (cycle.t > 290.0) {
            cycle.t = 30.0;
        }
        cycle.storm = storm ? 0.8 : 0.0;
        cycle.flash = storm ? 0.5 : 0.0;  // a stroke every frame: the light applies each time
        cycle.update(FRAME);
        survival.health = 100.0;
        survival.update(FRAME);
        benchmark::DoNotOptimize(cycle.level);
        benchmark::DoNotOptimize(survival.health);
    }
    state.counters["shading_changes_per_frame"] =
        benchmark::Counter(double(store.change_count()), benchmark::Counter::kAvgIterations);
}

void BM_FrameCalmDay(benchmark::State& state) { day_and_needs(state, false, false); }
void BM_FrameDawnSurge(benchmark::State& state) { day_and_needs(state, true, false); }
void BM_FrameLightningStorm(benchmark::State& state) { day_and_needs(state, false, true); }

}  // namespace

BENCHMARK(BM_FrameCalmDay);
BENCHMARK(BM_FrameDawnSurge);
BENCHMARK(BM_FrameLightningStorm);

// ---- The main node's frame in the built town ----
// The whole world built headless (null device) as the game wires it, with the survivor on the
// camp roof, a run started from the menu. BM_MainNodeFrame times the main node's own per-frame loop
// alone (water, surge, debris, countdowns, the other parts' loop routines); BM_WholeFrameHeadless
// one whole frame as the headless game runs it: every component, the physics steps, the render
// list and the null device's counting, the UI's draw list, and the audio (players and the null
// device's mix).
namespace {

constexpr engine::Vector2i VIEW{1280, 720};

struct BuiltRun {
    engine::SceneTree tree;
    engine::Renderer renderer;
    std::unique_ptr<engine::AudioSession> audio_session;
    engine::CanvasDrawList ui_list;
    game::Main* main = nullptr;

    BuiltRun() {
        renderer.viewport_size = [] { return VIEW; };
        audio_session = engine::attach_audio(tree, true);
        audio_session->listener = [this](engine::Transform3D& t) {
            if (engine::Camera3D* camera = engine::current_camera(&tree)) {
                t = camera->get_camera_transform();
                return true;
            }
            return false;
        };
        game::GameAudio* audio = tree.add_service(std::make_unique<game::GameAudio>());
        audio->seen_intro = true;  // NEW RUN goes straight into the run
        tree.add_service(std::make_unique<game::Haptics>());
        tree.add_service(std::make_unique<game::Telemetry>());
        tree.add_service(std::make_unique<game::PlayGames>());
        engine::Gui* gui = tree.add_service(std::make_unique<engine::Gui>());
        tree.add_service(std::make_unique<engine::PhysicsSpace>());
        renderer.attach(tree, false);
        renderer.post_hook = [this, gui](engine::RenderDevice& device, const engine::RenderList&) {
            gui->set_window_size(VIEW);
            gui->build_draw_list(ui_list);
            device.draw_canvas(ui_list.batch(), VIEW);
        };
        tree.change_scene([] { return std::make_unique<game::Main>(); });
        for (int i = 0; i < 400 && !(main && main->built && main->in_menu); ++i) {
            tree.process_frame(FRAME);
            main = dynamic_cast<game::Main*>(tree.get_current_scene());
        }
        if (main && main->in_menu) main->menu_new_run();
        for (int i = 0; i < 30; ++i) tree.process_frame(FRAME);
    }
    ~BuiltRun() {
        audio_session.reset();
        renderer.detach();
    }
    bool ok() const { return main && main->built && !main->in_menu; }
};

BuiltRun& built_run() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        engine::register_media_importers();  // the game's fonts and sounds
        game::declare_shading_values();
        game::wire_game();
    }
    static BuiltRun run;
    return run;
}

void BM_MainNodeFrame(benchmark::State& state) {
    BuiltRun& run = built_run();
    if (!run.ok()) {
        state.SkipWithError("the town did not build into a run");
        return;
    }
    for (auto _ : state) run.main->_frame(FRAME);
    state.counters["debris"] = double(run.main->debris.size());
}
BENCHMARK(BM_MainNodeFrame)->Unit(benchmark::kMicrosecond);

void BM_WholeFrameHeadless(benchmark::State& state) {
    BuiltRun& run = built_run();
    if (!run.ok()) {
        state.SkipWithError("the town did not build into a run");
        return;
    }
    for (auto _ : state) run.tree.process_frame(FRAME);
    state.counters["day"] = run.main->current_day();
    state.counters["ui_vertices"] = double(run.ui_list.batch().vertices.size());
    state.counters["process_list"] = double(run.tree.get_process_list_size());
}
BENCHMARK(BM_WholeFrameHeadless)->Unit(benchmark::kMicrosecond);

}  // namespace
