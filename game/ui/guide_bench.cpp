// The first-run tips' cost per frame at a phone screen (2400 x 1080): the guide's own update (the
// tip's test, the clock, redraw requests) and the redraw of its card with the marker on the move
// stick and the frame's draw-list build of the whole UI, as in the tip's first second.
#include <benchmark/benchmark.h>

#include "engine/ui/draw_list.h"
#include "game/ui/first_run_guide.h"
#include "game/ui/bench_fonts.h"

namespace {

void BM_GuideUpdate(benchmark::State& state) {
    game::test::use_game_fonts();
    game::test::HudScene s({2400, 1080});
    if (!game::test::has_game_fonts(state, s)) return;
    game::FirstRunGuide* g = s.hud->guide;
    s.main->meta.tips_done = false;
    g->begin_if_needed();
    s.frames(10);
    for (auto _ : state) {
        g->start.t = 0.5;  // inside the first second: a redraw is asked every frame
        g->update(1.0 / 60.0);
        benchmark::ClobberMemory();
    }
    state.SetLabel(g->_kind(g->step));
}
BENCHMARK(BM_GuideUpdate)->Unit(benchmark::kMicrosecond);

void BM_GuideCardDraw(benchmark::State& state) {
    game::test::use_game_fonts();
    game::test::HudScene s({2400, 1080});
    if (!game::test::has_game_fonts(state, s)) return;
    game::FirstRunGuide* g = s.hud->guide;
    s.main->meta.tips_done = false;
    g->begin_if_needed();
    s.frames(10);
    engine::CanvasDrawList list;
    for (auto _ : state) {
        g->queue_redraw();
        s.gui->update_layout();
        s.gui->build_draw_list(list);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(list.vertices.size());
}
BENCHMARK(BM_GuideCardDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
