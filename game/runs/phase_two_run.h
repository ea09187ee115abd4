#pragma once
// PhaseTwoRun ("--phase2test="): the second layer of the game in one pass. Body heat in cold water
// and by a fire, freezing, the live wires in the water and the standby generator that feeds them,
// the raft (crafted at a roof edge, boarded from the water and from a roof, paddled, safe over
// live water, stepped off onto a waterline roof, climbed off at a ladder, jumped off in open
// water, kept in the run save), switching the generator off for fuel, grabbing debris from the
// raft, the raft stopping at a wall, and the map pausing the game with a waypoint. Its shots are
// saved without a line.
#include "engine/core/math_types.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"
#include "game/runs/scenario_script.h"

namespace game {

class LiveWires;
class Raft;

class PhaseTwoRun : public ScenarioScript {
public:
    LiveWires* w = nullptr;
    engine::Vector3 raft_from{0.0f};
    double wall_x = 0.0;
    engine::NodeRef<engine::Node3D> debris;

    // Swimming at (x, water level − the swim depth, z), still.
    void _swim_at(float x, float z);
    // On the raft's deck, in the raft state.
    void _on_raft();
    // The camera looks at `target` over the survivor, 12° down.
    void _look_at(const engine::Vector3& target);
    Raft* raft() const;
    // The first cable's end, or the survivor's own place without cables.
    engine::Vector3 cable_end() const;
    // Puts the raft at a point on the water with a heading.
    void _move_raft(const engine::Vector3& at, float yaw);

protected:
    void _start() override;
    void _update(double delta) override;

private:
    bool _ctx_offered(const char* check, const char* label);
};

}  // namespace game
