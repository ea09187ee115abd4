#include "game/services/quality.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "game/services/platform.h"

namespace game {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// The first three digits in a row ("Adreno (TM) 660" -> 660); 0 when there are none.
int first_three_digits(const std::string& s) {
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        if (digit(s[i]) && digit(s[i + 1]) && digit(s[i + 2])) return std::stoi(s.substr(i, 3));
    }
    return 0;
}

// The two or three digits after the first "g" that two digits follow ("mali-g78" -> 78).
int mali_number(const std::string& s) {
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        if (s[i] != 'g' || !digit(s[i + 1]) || !digit(s[i + 2])) continue;
        size_t n = 2;
        if (i + 3 < s.size() && digit(s[i + 3])) n = 3;
        return std::stoi(s.substr(i + 1, n));
    }
    return 0;
}

}  // namespace

int Quality::default_preset() {
    const Platform& p = Platform::get();
    if (!p.is_mobile()) return HIGH;
    return std::min(preset_for_gpu(p.gpu_name()), preset_for_memory(p.ram_bytes()));
}

int Quality::preset_for_memory(uint64_t bytes) {
    if (bytes == 0) return HIGH;
    // Phones report a little under their nominal size; this divisor keeps "8 GB" at 8.
    const double gb = static_cast<double>(bytes) / 1073741800.0;
    if (gb < 5.0) return LOW;
    if (gb < 7.0) return MEDIUM;
    return HIGH;
}

int Quality::preset_for_gpu(std::string_view gpu_name) {
    const std::string g = lower(gpu_name);
    if (g.find("immortalis") != std::string::npos || g.find("xclipse") != std::string::npos) return HIGH;
    if (g.find("adreno") != std::string::npos) {
        const int n = first_three_digits(g);
        if (n >= 730 || n == 725 || (n >= 650 && n < 700) || n == 640) return HIGH;
        if ((n >= 618 && n < 650) || (n >= 700 && n < 730)) return MEDIUM;
        return LOW;
    }
    if (g.find("mali") != std::string::npos) {
        const int n = mali_number(g);
        if (n == 77 || n == 78 || n >= 710) return HIGH;
        if (n == 76 || (n >= 610 && n < 710)) return MEDIUM;
        return LOW;
    }
    if (g.find("powervr") != std::string::npos) return LOW;
    return MEDIUM;
}

}  // namespace game
