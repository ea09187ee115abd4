// One whole frame over a scene of 10,000 nodes: 100 holders of 100 Node3D children each, a tenth of
// them moving in _process (so transforms go dirty and are read back), with one physics step.
#include <benchmark/benchmark.h>

#include "engine/scene/node_3d.h"
#include "engine/scene/scene_tree.h"

namespace {

class Drifter : public engine::Node3D {
public:
    using Node3D::Node3D;
    void _process(double delta) override {
        set_position(get_position() + engine::Vector3(static_cast<float>(delta), 0.0f, 0.0f));
        benchmark::DoNotOptimize(get_global_transform());
    }
};

void BM_ProcessFrame10k(benchmark::State& state) {
    engine::SceneTree tree;
    auto scene = std::make_unique<engine::Node3D>("Main");
    for (int h = 0; h < 100; ++h) {
        auto* holder = scene->add_child(std::make_unique<engine::Node3D>("Holder"));
        for (int i = 0; i < 99; ++i) {
            if (i % 10 == 0) {
                holder->add_child(std::make_unique<Drifter>("Drifter"));
            } else {
                holder->add_child(std::make_unique<engine::Node3D>("Prop"));
            }
        }
    }
    tree.set_current_scene(std::move(scene));
    for (auto _ : state) tree.process_frame(engine::SceneTree::PHYSICS_STEP);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ProcessFrame10k)->Unit(benchmark::kMicrosecond);

}  // namespace
