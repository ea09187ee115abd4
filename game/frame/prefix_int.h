#pragma once
// Integer from the start of a text: optional sign and leading digits; "2x" reads 2, "abc" reads 0,
// values beyond the int64 range saturate. Never throws.
#include <cstdint>
#include <limits>
#include <string_view>

namespace game {

inline int64_t prefix_int(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    int64_t v = 0;
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        const int d = s[i] - '0';
        if (v > (MAX - d) / 10) return neg ? std::numeric_limits<int64_t>::min() : MAX;
        v = v * 10 + d;
    }
    return neg ? -v : v;
}

}  // namespace game
