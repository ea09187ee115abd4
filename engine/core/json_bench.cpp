// The JSON reader on wide objects: 10,000 and 100,000 keys of one object read whole (the reader
// is linear in the number of keys), and the same refused at a 4096-entry limit.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/json.h"

namespace {

std::string object_of(size_t keys) {
    std::string text = "{";
    for (size_t i = 0; i < keys; ++i) text += (i ? ",\n  \"recipe_" : "\n  \"recipe_") + std::to_string(i) + "\": true";
    return text + "\n}\n";
}

void read_wide_object(benchmark::State& state, bool limited) {
    const std::string text = object_of(size_t(state.range(0)));
    engine::JsonLimits limits;
    if (limited) limits.max_entries = 4096;
    for (auto _ : state) {
        engine::JsonResult r = engine::parse_json(text, limits);
        benchmark::DoNotOptimize(r.ok);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK_CAPTURE(read_wide_object, whole, false)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_wide_object, limit_4096, true)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
