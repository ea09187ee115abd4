#include "game/runs/scripted_run_table.h"

#include <array>
#include <utility>

#include "game/runs/movement_runs.h"

namespace game {

namespace {

using Make = std::unique_ptr<ScenarioScript> (*)();

template <class T>
std::unique_ptr<ScenarioScript> make() {
    return std::make_unique<T>();
}

constexpr std::array<std::pair<std::string_view, Make>, 3> RUNS = {{
    {"autotest", &make<StrideRun>},
    {"jumptest", &make<JumpRun>},
    {"laddertest", &make<LadderRun>},
}};

}  // namespace

std::unique_ptr<ScenarioScript> make_scripted_run(std::string_view run) {
    for (const auto& [name, fn] : RUNS)
        if (name == run) return fn();
    return std::make_unique<ScenarioScript>();
}

bool has_scripted_run(std::string_view run) {
    for (const auto& entry : RUNS)
        if (entry.first == run) return true;
    return false;
}

}  // namespace game
