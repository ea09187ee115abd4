#pragma once
// Registers the city's start-up routines with the main node under the names the build calls.
namespace game {

void register_city_builders();

}  // namespace game
