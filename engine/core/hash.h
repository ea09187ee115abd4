#pragma once
// hash32: the project's fixed 32-bit string hash (FNV-1a). Unsigned on purpose, so values taken
// modulo a count are never negative; the result is the same on every platform and compiler.
#include <cstdint>
#include <string_view>

namespace engine {

constexpr uint32_t FNV1A_32_OFFSET = 2166136261u;
constexpr uint32_t FNV1A_32_PRIME = 16777619u;

constexpr uint32_t hash32(std::string_view text) {
    uint32_t h = FNV1A_32_OFFSET;
    for (char c : text) {
        h ^= static_cast<uint8_t>(c);
        h *= FNV1A_32_PRIME;
    }
    return h;
}

}  // namespace engine
