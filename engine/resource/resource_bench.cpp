// Loading and instancing 200 prop scenes: decode on the loader's workers (background requests with
// sub-threads, as the warm list does), then instancing every prop from its shared scene.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <thread>

#include "engine/render/primitives.h"
#include "engine/resource/gltf_test_fixture.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
constexpr int PROPS = 200;

// 200 different props: a 32-sided barrel, a lid box and a collider node with box tags.
struct PropFolder {
    // The process id keeps two benchmark runs at the same time out of each other's folder.
    fs::path root = fs::temp_directory_path() / ("bf_props_bench_" + std::to_string(getpid()));
    std::vector<std::string> paths;

    PropFolder() {
        fs::create_directories(root / "assets/props");
        for (int i = 0; i < PROPS; ++i) {
            test::GltfFixture f;
            // Material names repeat every seven props, so props 0 and 7 both use "Paint0".
            const int mat = f.material("Paint" + std::to_string(i % 7), {0.5, 0.2, 0.1, 1.0});
            const int barrel = f.mesh("barrel", *CylinderMesh::make({.radial_segments = 32, .rings = 2}), mat);
            const int lid = f.mesh("lid", *BoxMesh::make(), mat);
            const int b = f.node("Barrel");
            const int l = f.node("Lid", {}, {0, 1, 0});
            const int c = f.node("Col_barrel");
            f.model.nodes[size_t(b)].mesh = barrel;
            f.model.nodes[size_t(l)].mesh = lid;
            using tinygltf::Value;
            Value::Array box{Value(0.0), Value(0.5), Value(0.0), Value(1.0), Value(1.0), Value(1.0)};
            f.model.nodes[size_t(c)].extras = Value(Value::Object{{"boxes", Value(Value::Array{Value(box)})}});
            f.scene({b, l, c});
            // The path is kept without its extension, so each load also goes through the loader's
            // search for ".glb".
            const std::string p = "assets/props/prop_" + std::to_string(i);
            f.write(root / (p + ".glb"));
            paths.push_back(p);
        }
        // From here "assets/props/prop_0" resolves inside the temporary folder. The call also
        // creates the loader's static before this object is complete, so the loader is destroyed
        // later and still exists when the destructor below uses it.
        ResourceLoader::set_asset_dir(root / "assets");
    }
    ~PropFolder() {
        ResourceLoader::set_asset_dir({});
        fs::remove_all(root);
    }
};

// The first benchmark to ask pays for writing the files, and the rest share them. Each benchmark
// calls this before its timed loop, so that cost stays out of the results.
PropFolder& props() {
    static PropFolder folder;
    return folder;
}

void BM_LoadPropsInBackground(benchmark::State& state) {
    PropFolder& f = props();
    for (auto _ : state) {
        std::vector<std::shared_ptr<PackedScene>> held;
        held.reserve(PROPS);
        // Every request is queued before the first is collected, so the workers can decode side by
        // side.
        for (const std::string& p : f.paths) ResourceLoader::load_threaded_request(p, true);
        // Collecting also removes the request. Without that the next round would find the old
        // request and decode nothing.
        for (const std::string& p : f.paths) held.push_back(ResourceLoader::load_threaded_get(p).as<PackedScene>());
        benchmark::DoNotOptimize(held.data());
        // Dropping every reference empties the cache, so the next round decodes again.
    }
    state.SetItemsProcessed(state.iterations() * PROPS);
}
BENCHMARK(BM_LoadPropsInBackground)->Unit(benchmark::kMillisecond);

// The counterpart without workers: load() decodes each prop on the calling thread. The references
// go at the end of each round, so the cache has nothing to hand back in the next one.
void BM_LoadPropsOnMainThread(benchmark::State& state) {
    PropFolder& f = props();
    for (auto _ : state) {
        std::vector<ResourceRef> held;
        held.reserve(PROPS);
        for (const std::string& p : f.paths) held.push_back(ResourceLoader::load(p));
        benchmark::DoNotOptimize(held.data());
    }
    state.SetItemsProcessed(state.iterations() * PROPS);
}
BENCHMARK(BM_LoadPropsOnMainThread)->Unit(benchmark::kMillisecond);

void BM_InstancePropsFromLoadedScenes(benchmark::State& state) {
    PropFolder& f = props();
    // Held for the whole run, so decoding happens once, outside the timed loop, and the loop
    // measures instancing alone.
    std::vector<std::shared_ptr<PackedScene>> scenes;
    for (const std::string& p : f.paths) scenes.push_back(ResourceLoader::load_as<PackedScene>(p));
    for (auto _ : state) {
        // The holder is destroyed at the end of each round, so its teardown is part of the
        // measured time.
        Node holder("Props");
        for (const auto& s : scenes) holder.add_child(s->instantiate());
        benchmark::DoNotOptimize(holder.get_child_count());
    }
    state.SetItemsProcessed(state.iterations() * PROPS);
}
BENCHMARK(BM_InstancePropsFromLoadedScenes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
