#pragma once
// Fills the placeholders of a player text in order: each %s or %d takes the next argument as
// given, %% is a percent sign; missing arguments leave the placeholder empty.
#include <initializer_list>
#include <string>
#include <string_view>

namespace game {

inline std::string fill_text(std::string_view fmt, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(fmt.size() + 16);
    auto next = args.begin();
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '%' && i + 1 < fmt.size()) {
            const char c = fmt[i + 1];
            if (c == 's' || c == 'd') {
                if (next != args.end()) out += *next++;
                ++i;
                continue;
            }
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += fmt[i];
    }
    return out;
}

}  // namespace game
