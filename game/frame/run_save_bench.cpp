// The frame that saves the run: the record of a well-played day 5 (a built camp, loot and many
// searched objects) turned to text and written. BM_SaveFrameOnTheSpot is what that frame paid when
// it wrote the file itself (temp file, fsync, rename, folder fsync); BM_SaveFrameHandedOff is what
// it pays now that the writer thread does the disk's part (the write is waited for outside the
// timing, so each frame hands over to an idle writer, as a dawn a day apart does).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/user_files.h"
#include "engine/core/value_text.h"
#include "game/frame/run_save.h"
#include "game/frame/run_save_data.h"

namespace {

namespace fs = std::filesystem;

game::RunSaveData day_five() {
    game::RunSaveData s;
    s.day = 5;
    s.boons = {"quick_hands", "deep_lungs"};
    for (int i = 0; i < 22; ++i) s.bag.push_back({i % 2 ? "plank" : "water", 1 + i % 3, 0});
    for (int i = 0; i < 10; ++i) s.stash.push_back({"canned", 2, 0});
    for (int i = 0; i < 30; ++i) {
        game::StructRecord r;
        r.kind = i % 3 == 0 ? "firepit" : "lean_to";
        r.pos = {float(i), 13.0f, float(-i)};
        r.yaw = 0.5;
        s.structs.push_back(r);
    }
    for (int i = 0; i < 150; ++i) s.loot.push_back({"rope", 1, {float(i) * 0.5f, 2.0f, 7.0f}, i % 4, "pharmacy"});
    for (int i = 0; i < 400; ++i) s.used.push_back({int64_t(100 + i), true, i % 2 == 0});
    s.pos = engine::Vector3(3.0f, 13.0f, 2.0f);
    s.clock = 1234.5;
    return s;
}

struct BenchFolder {
    fs::path dir;
    BenchFolder() {
        std::string tmpl = (fs::temp_directory_path() / "bf_save_bench_XXXXXX").string();
        if (mkdtemp(tmpl.data())) dir = tmpl;
        setenv("BF_USER_DATA_DIR", dir.c_str(), 1);
    }
    ~BenchFolder() {
        engine::UserFiles::wait_for_writes();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_SaveFrameOnTheSpot(benchmark::State& state) {
    BenchFolder folder;
    const game::RunSaveData data = day_five();
    for (auto _ : state) {
        const bool ok = engine::UserFiles::write_atomic(game::RunSave::RUN_SAVE, engine::write_value_text(data.to_dictionary()));
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_SaveFrameOnTheSpot)->Unit(benchmark::kMillisecond);

void BM_SaveFrameHandedOff(benchmark::State& state) {
    BenchFolder folder;
    const game::RunSaveData data = day_five();
    for (auto _ : state) {
        engine::UserFiles::write_atomic_later(game::RunSave::RUN_SAVE, engine::write_value_text(data.to_dictionary()));
        state.PauseTiming();
        engine::UserFiles::wait_for_writes();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveFrameHandedOff)->Unit(benchmark::kMillisecond);

}  // namespace
