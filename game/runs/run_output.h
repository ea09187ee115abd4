#pragma once
// The lines a scripted run writes: checks, the closing count, and the sink they go to (standard
// output, flushed per line, so a reader sees each line as it comes; tests catch them instead).
#include <functional>
#include <string>
#include <string_view>

namespace game::run_output {

// "PASS name" or "FAIL name", then "  (detail)" only when the detail is not empty.
std::string check_line(std::string_view name, bool ok, std::string_view detail = {});
// "SWIMTEST DONE 3/4 passed".
std::string closing_line(std::string_view name, int passed, int total);

// Writes one line to the sink.
void line(std::string_view text);
// Replaces the sink (null puts standard output back).
void set_sink(std::function<void(std::string_view)> sink);

}  // namespace game::run_output
