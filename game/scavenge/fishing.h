#pragma once
// The second action button: cancelling a placement, spear fishing, casting a rod and hooking the
// bite, sleeping by the fire, filling a pot with floodwater and drinking floodwater. Rod fishing runs
// over time; the fish stock of each 8 m cell of water thins by a fifth with every catch this run.
#include <string>

#include "engine/core/math_types.h"
#include "game/scavenge/scavenge_fields.h"

namespace engine {
class Node3D;
}  // namespace engine

namespace game {

class Main;
class Player;

inline constexpr double FISH_STOCK_FLOOR = 0.25;
inline constexpr double SPEAR_CHANCE = 0.45;   // times the stock
inline constexpr double SPEAR_COOL = 3.0;      // s after a throw
inline constexpr double CAST_COOL = 1.0;       // s after any cast ends
inline constexpr double BITE_WINDOW = 1.4;     // s to hook a bite
inline constexpr float CAST_REACH = 4.5f;      // m: where the float lands
inline constexpr float CAST_LEASH = 2.0f;      // m the survivor may move while a line is out

std::string alt_action_for(Main& m, const Player& p);
void alt_interact(Main& m, const std::string& action, Player& p);
void _update_fishing(Main& m, double delta);
void _end_fishing(Main& m, const std::string& text);

GridCell _fish_cell(const engine::Vector3& at);
double _fish_stock(const Main& m, const engine::Vector3& at);
void _fish_caught(Main& m, const engine::Vector3& at);
bool _near_roof_edge(Main& m, const Player& p);
engine::Node3D* _cast_line(Main& m, const Player& p, const engine::Vector3& bob);

}  // namespace game
