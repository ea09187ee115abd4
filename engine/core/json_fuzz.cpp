// Feeds arbitrary bytes to the JSON reader. Whatever parses must write and read back to an equal
// value, compact and indented alike; whatever parses under tight limits parses the same without them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const engine::JsonResult first = engine::parse_json(text);
    engine::parse_json_object(text);
    engine::JsonLimits tight;
    tight.max_depth = 4;
    tight.max_entries = 8;
    const engine::JsonResult limited = engine::parse_json(text, tight);
    if (limited.ok && !(first.ok && first.value == limited.value)) {
        std::fprintf(stderr, "a text read under limits reads differently without them\n");
        std::abort();
    }
    if (!first.ok) return 0;
    for (const bool pretty : {false, true}) {
        const std::string written = engine::to_json(first.value, pretty);
        const engine::JsonResult second = engine::parse_json(written);
        if (!second.ok || !(second.value == first.value)) {
            std::fprintf(stderr, "round trip mismatch (%s):\n%s\n", second.error.c_str(), written.c_str());
            std::abort();
        }
    }
    return 0;
}
