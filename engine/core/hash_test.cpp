#include "engine/core/hash.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Hash, Fnv1aKnownValues) {
    struct Row {
        const char* text;
        uint32_t expected;
    };
    // Published FNV-1a vectors, plus "\xff", which shows bytes are taken unsigned.
    const Row rows[] = {
        {"", 0x811c9dc5u}, {"a", 0xe40c292cu}, {"foobar", 0xbf9cf968u}, {"\xff", 0x7a0b824eu},
    };
    for (const Row& r : rows) EXPECT_EQ(hash32(r.text), r.expected) << r.text;
    static_assert(hash32("a") == 0xe40c292cu);
}

}  // namespace
}  // namespace engine
