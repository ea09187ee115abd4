#pragma once
// SwimRun ("--swimtest="): the survivor's life in the water from one end to the other. JUMP IN
// from the camp roof, swim the avenue to the ladder across the street and climb it (hands and feet
// on the rungs), leap from the south edge onto the sunken car park, wade and get stamina back,
// climb back onto the camp roof, tire out in open water until he drowns, and the new run after.
#include <vector>

#include "game/runs/scenario_script.h"
#include "game/survivor/player_records.h"

namespace game {

// The ladders the swimmers aim for: the third of the town's list (the west wall across the street),
// or the first when there are two or fewer; the camp roof's south ladder is the second.
const LadderRecord* far_ladder(const std::vector<LadderRecord>& ladders);

class SwimRun : public ScenarioScript {
public:
    double log_t = 0.0;
    float target = 0.0f;  // the stamina set as the wading starts
    double last_dist = 0.0;

    // Feeds the stick toward `goal` on the ground plane and swings the camera behind; returns the
    // distance left (the stick rests within 5 cm).
    double _steer_to(const engine::Vector3& goal, float magnitude = 0.7f);

protected:
    void _start() override;
    void _update(double delta) override;

private:
    void _shot_here(const std::string& name);
    void _hand_and_foot_checks();
};

// The stick that walks the survivor along the world direction (dx, dz) for a camera at `yaw`.
engine::Vector2 stick_toward(float dx, float dz, float yaw);

}  // namespace game
