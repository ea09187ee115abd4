// Feeds arbitrary bytes to the text-notation parser. Whatever parses must write and read back to an
// equal value, and writing that again must give the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/value_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<engine::Variant> first = engine::parse_value_text(text);
    if (!first) return 0;
    const std::string written = engine::write_value_text(*first);
    // Indentation can make the written text longer than the input, so only the size limit is lifted.
    engine::ValueTextLimits limits;
    limits.max_bytes = std::numeric_limits<size_t>::max();
    const std::optional<engine::Variant> second = engine::parse_value_text(written, limits);
    if (!second || !(*second == *first)) {
        std::fprintf(stderr, "round trip mismatch:\n%s\n", written.c_str());
        std::abort();
    }
    if (engine::write_value_text(*second) != written) {
        std::fprintf(stderr, "writer not deterministic:\n%s\n", written.c_str());
        std::abort();
    }
    return 0;
}
