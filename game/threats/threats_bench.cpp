// The threats' cost per frame in a full storm: rain, wind and the shading values, the storm step,
// the lightning checks and their queues (bolts included as they come). The looter and the shark
// are not in the world yet. The tree's own frames (which free the flickered bolts) run untimed.
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "game/frame/run_scene_test_util.h"
#include "game/threats/threats.h"

namespace {

void BM_ThreatsStormFrame(benchmark::State& state) {
    engine::LogCapture quiet;
    game::test::RunScene s;
    s.new_run();
    game::Threats* th = s.m->threats;
    th->set_process(false);  // only the timed calls advance it
    th->rng.seed(9);
    s.m->day->set_day(3, 0.5);
    th->start_storm();
    th->storm_t = 10.0;
    int n = 0;
    for (auto _ : state) {
        th->update(1.0 / 60);
        if (++n % 60 == 0) {
            state.PauseTiming();
            if (th->storm_t > 60.0) th->storm_t = 10.0;  // stay in the strong middle
            s.frame();
            state.ResumeTiming();
        }
    }
    state.counters["strikes_queued"] = double(th->thunders.size());
}
BENCHMARK(BM_ThreatsStormFrame);

}  // namespace
