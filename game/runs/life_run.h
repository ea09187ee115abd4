#pragma once
// LifeRun ("--lifetest="): the rooftop and street life is in place and works. The rooftop dressing
// is built and batched with all its themes and finds, searching a find gives its item once,
// tomatoes feed, the street dressing, focus points, pigeon flocks and the cat exist, and a flock
// takes off when the survivor comes close and is gone after its flight. No pictures.
#include <string>

#include "game/runs/scenario_script.h"

namespace game {

class LifeRun : public ScenarioScript {
public:
    void static_checks();

protected:
    void _update(double delta) override;

private:
    int _flock = -1;
};

}  // namespace game
