// CPU cost of the particle system: the rain's 2400 drops stepped one 60 Hz frame at a time; and
// a whole frame of them simulated and drawn on the GL device (offscreen, skipped without GL).
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include "engine/platform/gl_context.h"
#include "engine/render/camera_3d.h"
#include "engine/render/particles.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"

namespace {

// Preprocess equals lifetime, so the first advance() runs one whole cycle and later frames start
// with the system near its full count instead of still filling. Both benchmarks use this one
// setup, which keeps their times comparable.
void make_rain(engine::Particles3D& rain, int amount) {
    rain.set_amount(amount);
    rain.lifetime = 1.1f;
    rain.preprocess = 1.1f;
    rain.local_coords = false;
    rain.emission_shape = engine::EmissionShape::Box;
    rain.emission_box_extents = engine::Vector3(16, 1, 16);
    rain.direction = engine::Vector3(0.08f, -1.0f, 0.03f);
    rain.spread = 2.0f;
    rain.initial_velocity_min = 16.0f;
    rain.initial_velocity_max = 19.0f;
    rain.gravity = engine::Vector3(0.0f);
}

void BM_RainParticlesFrame(benchmark::State& state) {
    engine::Particles3D rain;
    make_rain(rain, int(state.range(0)));
    // A zero-length step still runs the preprocess, so that long catch-up falls outside the timed
    // loop.
    rain.advance(0.0);
    for (auto _ : state) {
        rain.advance(1.0 / 60.0);
        benchmark::DoNotOptimize(rain.get_particle_count());
    }
    // Items are frames times drops, so the reported rate reads as particles per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RainParticlesFrame)->Arg(700)->Arg(1500)->Arg(2400);

// Rain streaks (0.012 × 0.6 m, alpha, unshaded, turned about Y) around a camera, 640 × 360.
void BM_RainDrawnGl(benchmark::State& state) {
    engine::GlContext gl(640, 360);
    if (!gl.ok()) {
        // SkipWithError() only marks the run; the return is what keeps the code below from running
        // without a context.
        state.SkipWithError("no GL context");
        return;
    }
    engine::SceneTree tree;
    engine::Renderer renderer;
    renderer.viewport_size = [] { return engine::Vector2i(640, 360); };
    if (!renderer.attach(tree, true)) {
        state.SkipWithError("no GL device");
        return;
    }
    auto* cam = tree.get_root()->add_child(std::make_unique<engine::Camera3D>());
    cam->set_position({0, 2, 0});
    cam->look_at({0, 1, -10});
    auto* rain = tree.get_root()->add_child(std::make_unique<engine::Particles3D>());
    // The run with argument 0 gives the fixed cost of a frame, to hold against the 2400 run. Its
    // item count is zero, so only its time is meaningful.
    make_rain(*rain, int(state.range(0)));
    rain->set_position({0, 9, 0});
    engine::PlaneParams streak;
    streak.size = engine::Vector2(0.012f, 0.6f);
    streak.orientation = engine::PlaneOrientation::FaceZ;
    rain->draw_mesh = engine::PlaneMesh::make(streak);
    auto look = std::make_shared<engine::StandardMaterial>();
    look->shading_mode = engine::ShadingMode::Unshaded;
    look->transparency = engine::Transparency::Alpha;
    look->billboard_mode = engine::BillboardMode::FixedY;
    look->billboard_keep_scale = true;
    look->vertex_color_use_as_albedo = true;
    rain->color = engine::Color(0.8f, 0.83f, 0.86f, 0.16f);
    rain->material_override = look;
    // One untimed frame takes in the preprocess and first-use work that would otherwise inflate
    // the first iteration.
    tree.process_frame(1.0 / 60.0);
    for (auto _ : state) {
        tree.process_frame(1.0 / 60.0);
        // GL queues commands and returns early. Waiting here charges each iteration with its own
        // drawing, not just with submitting it.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RainDrawnGl)->Arg(0)->Arg(2400)->Unit(benchmark::kMillisecond);

}  // namespace
