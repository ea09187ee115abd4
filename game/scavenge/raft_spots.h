#pragma once
// The main node's side of the raft: launching one (at most one exists), taking it away, the record
// the run save keeps of it, where a new raft can be lowered, and where "STEP OFF" lands on a roof.
#include <optional>

#include "engine/core/variant.h"
#include "game/scavenge/scavenge_hooks.h"
#include "game/survivor/player_records.h"

namespace game {

class Main;
class Raft;

// Removes any raft, then floats a new "PlayerRaft" at the point's x and z on the water, turned by
// `yaw`, ignoring the survivor's collisions; a big splash there.
Raft* spawn_raft(Main& m, const engine::Vector3& point, float yaw);
// A survivor aboard is set to swimming; the raft is freed.
void remove_raft(Main& m);
// The run save's "raft": empty without a raft, else {pos, yaw}.
engine::Dictionary raft_state(const Main& m);
// Floats the saved raft again; a record without a readable position floats none.
void restore_raft(Main& m, const engine::Dictionary& state);
// Where a new raft goes: beside a swimmer or wader (ahead, else to a side or behind), or off a roof
// edge the survivor could jump from, lying along that edge; none elsewhere or without free water.
std::optional<LaunchSpot> _raft_launch_spot(Main& m);
// The roof a raft at `point` can be stepped off onto, with the landing point and the hop's top.
RaftStepSpot raft_step_spot(Main& m, const engine::Vector3& point);

}  // namespace game
