#pragma once
// The raft drives the runs share: the main node's raft, the survivor put on its deck, the raft
// moved to a point with a heading, and the foot of the ladder nearest a point.
#include "engine/core/math_types.h"

namespace game {

class Main;
class Player;
class Raft;
class ScenarioScript;

Raft* run_raft(const Main* m);
// Clears the survivor's hop, puts it on the deck in the raft state (no blend from where it was).
void put_on_raft(ScenarioScript& run);
void move_raft(const Main* m, const engine::Vector3& at, float yaw);
// The foot of the ladder within `radius` of `at` (at the wall, its bottom height); `at` when none.
engine::Vector3 ladder_foot_near(Player* p, const engine::Vector3& at, float radius);

}  // namespace game
