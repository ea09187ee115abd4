/*
 * Builds the text of check and closing lines and hands finished lines to one shared sink, or to
 * standard output while no sink is set.
 */
#include "game/runs/run_output.h"

#include <cstdio>

namespace game::run_output {

namespace {

// Made on first use, so it is ready even for a call during static initialisation.
std::function<void(std::string_view)>& sink() {
    static std::function<void(std::string_view)> s;
    return s;
}

}  // namespace

std::string check_line(std::string_view name, bool ok, std::string_view detail) {
    std::string out = ok ? "PASS " : "FAIL ";
    out += name;
    if (!detail.empty()) {
        out += "  (";
        out += detail;
        out += ")";
    }
    return out;
}

std::string closing_line(std::string_view name, int passed, int total) {
    return std::string(name) + " DONE " + std::to_string(passed) + "/" + std::to_string(total) + " passed";
}

void line(std::string_view text) {
    if (sink()) {
        sink()(text);
        return;
    }
    // Written by length, since a string_view need not end in a null character.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void set_sink(std::function<void(std::string_view)> s) { sink() = std::move(s); }

}  // namespace game::run_output
