// The HUD's cost per frame at a phone screen (2400 x 1080): its own update (readings, fades,
// labels, the slow tick's redraw requests) and the frame's draw-list build of the whole UI (the
// HUD's redrawn pieces, then the list of every control). A calm day with the waypoint pin, and a
// dive short of air with the low-health throb and the stamina and breath drawings.
#include <benchmark/benchmark.h>

#include "engine/ui/draw_list.h"
#include "game/ui/bench_fonts.h"

namespace {

using game::BodyState;

void stage(game::test::HudScene& s, bool diving) {
    game::BodyReading& r = s.player->reading;
    s.main->waypoint_set = true;
    s.main->waypoint = {30, 12, 40};
    s.main->waypoint_name = "SUPPLY CRATE";
    s.rig->view = {{0.62f, 0.45f}, false};
    s.day->day = 3;
    s.day->t = 100;
    r.context_action = "SEARCH CRATE";
    r.alt_action = "DRINK";
    if (diving) {
        r.state = BodyState::Dive;
        r.breath = 1.5;
        r.stamina = 35;
        s.survival->health = 18;
        s.survival->warmth = 14;
    }
    s.frames(120);
}

void hud_update(benchmark::State& state, bool diving) {
    game::test::use_game_fonts();
    game::test::HudScene s({2400, 1080});
    if (!game::test::has_game_fonts(state, s)) return;
    stage(s, diving);
    double t = 100;
    for (auto _ : state) {
        t += 1.0 / 60.0;
        s.day->t = t;  // the phase line's countdown changes every second
        s.hud->update(1.0 / 60.0);
        benchmark::ClobberMemory();
    }
}

void hud_draw_list(benchmark::State& state, bool diving) {
    game::test::use_game_fonts();
    game::test::HudScene s({2400, 1080});
    if (!game::test::has_game_fonts(state, s)) return;
    stage(s, diving);
    engine::CanvasDrawList list;
    for (auto _ : state) {
        s.hud->update(1.0 / 60.0);
        s.gui->update_layout();
        s.gui->build_draw_list(list);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(list.vertices.size());
}

void BM_HudUpdateCalmDay(benchmark::State& state) { hud_update(state, false); }
void BM_HudUpdateDiveLowAir(benchmark::State& state) { hud_update(state, true); }
void BM_HudUpdateAndDrawListCalmDay(benchmark::State& state) { hud_draw_list(state, false); }
void BM_HudUpdateAndDrawListDiveLowAir(benchmark::State& state) { hud_draw_list(state, true); }

}  // namespace

BENCHMARK(BM_HudUpdateCalmDay);
BENCHMARK(BM_HudUpdateDiveLowAir);
BENCHMARK(BM_HudUpdateAndDrawListCalmDay);
BENCHMARK(BM_HudUpdateAndDrawListDiveLowAir);
