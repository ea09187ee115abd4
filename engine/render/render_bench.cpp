// Submission cost: building the render list and handing it to a device, for 2,000 separate mesh
// instances and for one 10,000-instance multimesh. The null device measures the CPU side alone;
// the GL variants (offscreen context, skipped when none can be made) include GL submission.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/platform/gl_context.h"
#include "engine/render/camera_3d.h"
#include "engine/render/gl_device.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"

namespace engine {
namespace {

// The world both variants are measured in: camera, sun, 16 lights, and either separate nodes or
// one multimesh. The tree is declared before the renderer, so the renderer is destroyed first,
// while the tree it was attached to still exists.
struct Scene {
    SceneTree tree;
    Renderer renderer;

    explicit Scene(bool multimesh) {
        Node3D* world = tree.get_root()->add_child(std::make_unique<Node3D>("World"));
        auto* cam = world->add_child(std::make_unique<Camera3D>("Cam"));
        cam->far = 500.0f;
        cam->set_position({0, 30, 60});
        cam->look_at({0, 0, 0});
        auto* sun = world->add_child(std::make_unique<DirectionalLight3D>("Sun"));
        sun->shadow_enabled = true;
        sun->look_at({-1, -1, -0.3f});
        auto mat = std::make_shared<StandardMaterial>();
        // One mesh and one material serve all instances. Boxes of 0.8 on a grid of 1 leave gaps of
        // 0.2.
        auto mesh = BoxMesh::make({.size = {0.8f, 0.8f, 0.8f}});
        if (multimesh) {
            auto mm = std::make_shared<MultiMesh>();
            mm->mesh = mesh;
            mm->set_instance_count(10000);
            // A grid of 100 x 100. The division is done on integers to get the row: i = 1234 gives
            // X = 34 - 50 = -16 and Z = 12 - 50 = -38.
            for (int i = 0; i < 10000; ++i)
                mm->set_instance_transform(i, Transform3D(Basis(1.0f), {float(i % 100) - 50.0f, 0, float(i / 100) - 50.0f}));
            auto* set = world->add_child(std::make_unique<MultiMeshInstance3D>("Set"));
            set->multimesh = mm;
            set->material_override = mat;
        } else {
            // 40 rows of 50, so X runs from -25 to 24 and Z from -20 to 19.
            for (int i = 0; i < 2000; ++i) {
                auto* m = world->add_child(std::make_unique<MeshInstance3D>());
                m->mesh = mesh;
                m->material_override = mat;
                m->set_position({float(i % 50) - 25.0f, 0, float(i / 50) - 20.0f});
            }
        }
        // A 4 x 4 grid from -18 to 18. With a spacing of 12 and a range of 6, neighbouring lights
        // just touch.
        for (int i = 0; i < 16; ++i) {
            auto* l = world->add_child(std::make_unique<OmniLight3D>());
            l->range = 6.0f;
            l->set_position({float(i % 4) * 12.0f - 18.0f, 1.0f, float(i / 4) * 12.0f - 18.0f});
        }
    }
};

void run(benchmark::State& state, bool multimesh, bool gl) {
    // Declared outside the inner block, so the context outlives the scene and the renderer can
    // still release its GL objects.
    std::unique_ptr<GlContext> context;
    if (gl) {
        context = std::make_unique<GlContext>(320, 240);
        if (!context->ok()) {
            state.SkipWithError("no GL context");
            return;
        }
    }
    {
        Scene scene(multimesh);
        // Matches the size of the GL context, and is set before the first frame needs it.
        scene.renderer.viewport_size = [] { return Vector2i(320, 240); };
        scene.renderer.attach(scene.tree, gl);
        scene.renderer.render_frame();  // uploads happen here, outside the timing
        for (auto _ : state) {
            scene.renderer.render_frame();
            // Makes the compiler treat memory as read and written, so it can't drop a frame's
            // stores as unused.
            benchmark::ClobberMemory();
        }
        // Set once after the loop as plain values, so they are not divided by iterations or time.
        state.counters["draws"] = double(scene.renderer.get_stats().draw_calls);
        state.counters["objects"] = double(scene.renderer.get_stats().objects);
    }
}

void BM_Submit2000Meshes_Null(benchmark::State& s) { run(s, false, false); }
void BM_SubmitMultimesh10k_Null(benchmark::State& s) { run(s, true, false); }
void BM_Submit2000Meshes_GL(benchmark::State& s) { run(s, false, true); }
void BM_SubmitMultimesh10k_GL(benchmark::State& s) { run(s, true, true); }

// The unit only changes how times are printed: microseconds for the null device, milliseconds for
// GL.
BENCHMARK(BM_Submit2000Meshes_Null)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SubmitMultimesh10k_Null)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Submit2000Meshes_GL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubmitMultimesh10k_GL)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
