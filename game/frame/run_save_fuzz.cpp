// Feeds arbitrary bytes to the run save's reader, as a damaged run.save would reach it: the text
// notation, then the typed record. A record it takes keeps its lists within the cap, and writing it
// and reading that back gives the same record.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/value_text.h"
#include "game/frame/run_save_data.h"

namespace {

void fail(const char* what, const engine::Dictionary& d) {
    std::fprintf(stderr, "%s:\n%s\n", what, engine::write_value_text(engine::Variant(d)).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<engine::Variant> parsed = engine::parse_value_text(text);
    if (!parsed || !parsed->is_dictionary()) return 0;
    const std::optional<game::RunSaveData> first = game::RunSaveData::from_dictionary(parsed->as_dictionary());
    if (!first) return 0;
    const engine::Dictionary written = first->to_dictionary();
    const size_t cap = game::RunSaveData::LIST_MAX;
    if (first->structs.size() > cap || first->loot.size() > cap || first->used.size() > cap ||
        first->boons.size() > cap || first->crafted.size() > cap || first->storm_at.size() > cap ||
        first->bag.size() > game::RunSaveData::BAG_SLOTS_MAX || first->stash.size() > game::RunSaveData::STASH_SLOTS)
        fail("a list over its cap was taken", written);
    const std::optional<game::RunSaveData> second = game::RunSaveData::from_dictionary(written);
    if (!second) fail("the written save is not read back", written);
    if (!(second->to_dictionary() == written)) fail("the written save reads back differently", written);
    return 0;
}
