#pragma once
// The action button's deeds: `interact` carries out the label of the survivor's current choice on
// its node (a pickup into the bag, a search or chop paid out all or nothing, a fire lit, fed,
// boiled at or cooked on, water drawn, the stash opened, or the node's own part of the game asked
// to act), then shows one toast and plays one action sound.
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/rng.h"

namespace engine {
class Node3D;
}  // namespace engine

namespace game {

class Main;

// One payout row: the item, how many, and the chance (a draw in [0, 1) at most this wins).
struct PayoutRow {
    std::string id;
    int count = 1;
    double chance = 1.0;
};

// The node's payout: its `give` rows, else the search table of its `prop`, else none.
std::vector<PayoutRow> payout_of(const engine::Node3D& node);

void interact(Main& m, const std::string& action, engine::Node3D* node);
// Rolls every row by itself and adds what was won all or none; the toast text: "" when nothing
// was won, "Your bag is full" (translated) when the winnings did not fit whole.
std::string _give(Main& m, const std::vector<PayoutRow>& table, engine::Rng& rng);
void _action_sound(Main& m, const std::string& action, const std::string& text, engine::Node3D* node);
// A refusal: the bag was full or something is missing (English or in the language in use).
bool is_bag_full_text(const std::string& text);
bool is_refusal_text(const std::string& text);
// One toast on the HUD; a text about the full bag also flashes the bag button.
void _feedback(Main& m, const std::string& text);
// Shakes the camera by `k`, less with the survivor's distance from `point` over `reach`.
void jolt(Main& m, double k, const engine::Vector3* point = nullptr, double reach = 60.0);
// A small splash on the water at `at` (the city's water effects, when they are there).
void _small_splash(Main& m, const engine::Vector3& at);

}  // namespace game
