#pragma once
// LateRun ("--latetest="): the events of the late days at three times the game's speed. The
// building collapse of day 5 (warning, fall, the roof under water with its collision, out of the
// roof list and into the run save), the shark of day 6 (noticing a long swim, circling in, the
// bump, the JAB that drives it off, leaving when the swimmer climbs out), the fog of day 6 and
// the final surge of day 7. SKIPCOLLAPSE (any text) leaves the collapse out.
#include "engine/core/math_types.h"
#include "game/runs/scenario_script.h"

namespace game {

class LateRun : public ScenarioScript {
public:
    static constexpr double SPEED = 3.0;  // the engine's time scale for the whole run
    static constexpr const char* BUILDING = "29_26";

protected:
    void _start() override;
    void _update(double delta) override;

private:
    void _go();  // the next step, its real-time timer back at 0
    void _collapse_start();
    void _collapse();
    void _shark_bump();
    double _rt = 0.0;  // real seconds in the step (game time over the time scale)
    engine::Vector3 _top{0.0f};
};

}  // namespace game
