// Layout plus drawing of a 200-widget screen per frame: the cost a busy HUD/menu adds to a frame.
#include <benchmark/benchmark.h>

#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/container.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/rects.h"

namespace {

using namespace engine;

struct Screen {
    SceneTree tree;
    Gui* gui = nullptr;
    std::vector<Label*> labels;
    int widgets = 0;

    Screen() {
        gui = tree.add_service(std::make_unique<Gui>());
        gui->set_window_size({2400, 1080});
        auto* layer = tree.get_root()->add_child(std::make_unique<CanvasLayer>(10));
        auto* panel = layer->add_child(std::make_unique<PanelContainer>());
        panel->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 20);
        auto* grid = panel->add_child(std::make_unique<GridContainer>());
        grid->columns = 4;
        widgets = 2;
        // 4 columns x 16 rows of cells; each cell: a VBox with a label, a button and a colour chip.
        for (int i = 0; i < 48; ++i) {
            auto* cell = grid->add_child(std::make_unique<VBoxContainer>());
            cell->size_flags_horizontal = size_flags::EXPAND_FILL;
            auto* l = cell->add_child(std::make_unique<Label>("Canned food x" + std::to_string(i)));
            l->set_autowrap(true);
            labels.push_back(l);
            cell->add_child(std::make_unique<Button>("USE"));
            cell->add_child(std::make_unique<ColorRect>(Color(0.2f, 0.6f, 0.3f, 1.0f)))->custom_minimum_size = {0, 6};
            widgets += 4;
        }
        auto* list = grid->add_child(std::make_unique<VBoxContainer>());
        widgets += 1;
        while (widgets < 200) {
            list->add_child(std::make_unique<Label>("Status line"));
            ++widgets;
        }
    }
};

// A steady screen: layout and the frame draw list, nothing changed.
void BM_Ui200Steady(benchmark::State& state) {
    Screen s;
    CanvasDrawList list;
    s.gui->build_draw_list(list);
    for (auto _ : state) {
        s.gui->build_draw_list(list);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["widgets"] = s.widgets;
    state.counters["triangles"] = static_cast<double>(list.triangle_count());
}
BENCHMARK(BM_Ui200Steady)->Unit(benchmark::kMicrosecond);

// Every label changes its text each frame (the worst case: all text reshaped and redrawn).
void BM_Ui200AllTextChanged(benchmark::State& state) {
    Screen s;
    CanvasDrawList list;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (Label* l : s.labels) l->set_text("Canned food x" + std::to_string(frame % 100));
        s.gui->build_draw_list(list);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["widgets"] = s.widgets;
}
BENCHMARK(BM_Ui200AllTextChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
