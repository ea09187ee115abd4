// Layout plus drawing of a 200-widget screen per frame: the cost a busy HUD/menu adds to a frame.
// The GL pass: how long the frame that brings new glyphs takes after many quick frames on a context
// whose swap paces nothing (SDL's offscreen driver; skipped where no GL context can be made).
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "engine/platform/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/container.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/rects.h"
#include "engine/ui/theme.h"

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

// Each iteration draws `range(0)` steady frames (a full-window cover and a line of text), then one
// frame whose text needs glyphs at a size not drawn before, so a glyph page is updated while earlier
// frames may still be queued. The iteration's time is that frame alone; "steady_ms" is a steady
// frame's mean, "worst_ms" the slowest glyph frame. Unpaced, the update can wait for every queued
// frame (seconds on a software rasteriser).
void BM_GlCanvasNewGlyphsAfterQuickFrames(benchmark::State& state) {
    constexpr int W = 1280, H = 720;
    const std::shared_ptr<Font> font = Theme::get_default_font();
    if (!font) {
        state.SkipWithError("DejaVu Sans (fonts-dejavu-core) is not installed");
        return;
    }
    GlContext gl(W, H, GlContextBuffers::game_window());
    if (!gl.ok()) {
        state.SkipWithError("no GLES 3.0 context");
        return;
    }
    const auto frames = static_cast<int>(state.range(0));
    double steady_total = 0.0;
    double worst_ms = 0.0;
    int steady_count = 0;
    {
        const Vector2i size{W, H};
        // The game's frame on its loading screen: the renderer with the 3D view off, then the UI.
        SceneTree tree;
        Renderer renderer;
        renderer.viewport_size = [size] { return size; };
        if (!renderer.attach(tree, true)) {
            state.SkipWithError("the GLES 3.0 device did not start");
            return;
        }
        renderer.draw_3d = false;
        RenderDevice& canvas = *renderer.get_device();
        const auto frame_list = [&](int text_size) {
            CanvasDrawList list;
            list.add_rect({0, 0, float(size.x), float(size.y)}, Color(0.02f, 0.025f, 0.03f, 0.9f));
            list.add_string(*font, {40, 600}, "This is taking longer than usual.", text_size, Color(1, 1, 1, 1));
            return list;
        };
        const CanvasDrawList steady = frame_list(18);
        canvas.draw_canvas(steady.batch(), size);
        int text_size = 19;  // every iteration a size whose glyphs are not in the atlas yet
        using Clock = std::chrono::steady_clock;
        for (auto _ : state) {
            const Clock::time_point s0 = Clock::now();
            for (int i = 0; i < frames; ++i) {
                renderer.render_frame();
                canvas.draw_canvas(steady.batch(), size);
                gl.swap();
            }
            const Clock::time_point s1 = Clock::now();
            const CanvasDrawList fresh = frame_list(text_size++);
            const Clock::time_point t0 = Clock::now();
            renderer.render_frame();
            canvas.draw_canvas(fresh.batch(), size);
            gl.swap();
            const Clock::time_point t1 = Clock::now();
            const double took = std::chrono::duration<double>(t1 - t0).count();
            state.SetIterationTime(took);
            worst_ms = std::max(worst_ms, took * 1000.0);
            steady_total += std::chrono::duration<double, std::milli>(s1 - s0).count();
            steady_count += frames;
        }
        glFinish();
    }
    state.counters["steady_ms"] = steady_count > 0 ? steady_total / steady_count : 0.0;
    state.counters["worst_ms"] = worst_ms;
}
BENCHMARK(BM_GlCanvasNewGlyphsAfterQuickFrames)
    ->Arg(100)->Arg(1000)
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
