#pragma once
// Which class plays which scripted run. The main node asks for a run by the name the switch table
// gives it; a name without a class of its own attaches a plain run that does nothing.
#include <memory>
#include <string_view>

#include "game/runs/scenario_script.h"

namespace game {

std::unique_ptr<ScenarioScript> make_scripted_run(std::string_view run);
// Whether the game has a class for this run.
bool has_scripted_run(std::string_view run);

}  // namespace game
