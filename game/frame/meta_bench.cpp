// Loading the meta record from text: a full record at the list cap, and a file of 100,000 journal
// ids (damaged: the reader stops at the 4097th id).
#include <benchmark/benchmark.h>

#include <string>

#include "game/frame/meta.h"

namespace {

std::string record_with_journal(size_t ids) {
    std::string text = "{\n  \"version\": 1,\n  \"supplies\": 420,\n  \"journal\": {";
    for (size_t i = 0; i < ids; ++i) text += (i ? ",\n    \"recipe_" : "\n    \"recipe_") + std::to_string(i) + "\": true";
    return text + "\n  },\n  \"runs\": 3\n}\n";
}

void load_journal(benchmark::State& state) {
    const std::string text = record_with_journal(size_t(state.range(0)));
    bool loaded = false;
    for (auto _ : state) {
        game::Meta meta;
        loaded = meta.load_from_text(text);
        benchmark::DoNotOptimize(meta.journal.data());
    }
    state.SetLabel(loaded ? "loaded" : "refused");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(load_journal)->Arg(int64_t(game::Meta::LIST_MAX))->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
