#pragma once
// Scenes of the raft, the live wires, the map and the shark, saved as pictures for review; they
// check nothing and quit after their last picture ("shot " + name per picture).
//  - RaftWireShots ("--p2shots="): the live wires seen from the water, the standby generator,
//    boarding the raft from the water, paddling from behind, the side and the front, the raft idle
//    and at a ladder, the craft wheel and the HUD in the cold. SHOTS=wire stops after the third
//    picture; SHOTS=raft skips the wire scenes.
//  - MapSharkShots ("--p3shots="): the map with a waypoint, the waypoint marker on and off screen,
//    the shark circling a swimmer, a view over the town and paddling seen from the right.
#include <string>

#include "engine/core/math_types.h"
#include "game/runs/scenario_script.h"

namespace game {

class Raft;

// The shared drives of the two capture runs.
class CaptureRun : public ScenarioScript {
public:
    int n = 0;  // the numbered series' counter

    Raft* raft() const;
    // The camera rig's yaw and pitch (pitch in degrees).
    void _cam(float yaw, float pitch_deg);
    // The yaw at which the camera looks at `target` over the survivor.
    float yaw_toward(const engine::Vector3& target) const;
    void _swim(const engine::Vector3& at);
    void _stand(const engine::Vector3& at);
    // On the raft's deck in the raft state (the raft moved first when `to` is given).
    void _on_raft();
    void _move_raft(const engine::Vector3& at, float yaw);
    // Takes "name_%d" of the series when the step timer passes `first + every × n`, six in all;
    // true once the sixth is taken.
    bool _series(const char* name, double first, double every);

protected:
    void _start() override;
};

class RaftWireShots : public CaptureRun {
public:
    std::string only;  // SHOTS

protected:
    void _start() override;
    void _update(double delta) override;
};

class MapSharkShots : public CaptureRun {
protected:
    void _start() override;
    void _update(double delta) override;
};

}  // namespace game
