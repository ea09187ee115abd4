// Feeds arbitrary bytes to the meta record's reader, as a damaged meta.json or cloud copy would
// reach it. A record it takes keeps its lists within the cap and its counters in range, and what it
// writes reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/frame/meta.h"

namespace {

void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    game::Meta meta;
    if (!meta.load_from_text(text)) return 0;
    const size_t cap = game::Meta::LIST_MAX;
    if (meta.unlocked.size() > cap || meta.journal.size() > cap || meta.landmarks.size() > cap)
        fail("a list over the cap was taken", meta.to_text());
    for (const int64_t n : {meta.supplies, meta.runs, meta.escapes, meta.best_day, meta.lifetime_supplies})
        if (n < 0 || n > game::Meta::COUNT_MAX) fail("a counter out of range was taken", meta.to_text());
    if (!game::Meta::find_survivor(meta.survivor) || !meta.is_unlocked(meta.survivor))
        fail("the chosen survivor is unknown or locked", meta.to_text());
    const std::string written = meta.to_text();
    game::Meta back;
    if (!back.load_from_text(written) || back.to_text() != written) fail("the written record reads back differently", written);
    return 0;
}
