#pragma once
// RiseRun ("--risetest="): a whole game at thirty times the day's speed with the survivor on the
// camp roof, checking the flood: the level after each dawn surge, the swell past the new level and
// its settling, the run-up mark, the camp roof dry on day 6 and flooded on day 7, the final surge,
// the end of the game after the last day and the new run after it. No steps: it records what it
// sees every frame and makes its checks once the game's run is over.
#include <map>
#include <string>

#include "game/runs/scenario_script.h"

namespace game {

class RiseRun : public ScenarioScript {
public:
    std::map<int, double> day_level;  // the level after each dawn surge; 1 holds the start
    std::map<std::string, double, std::less<>> levels;  // "slosh_max", "runup", "slosh_after", "camp4", "final"
    bool swam_day5 = false;  // seen swimming on the last day after its surge
    double done_t = -1.0;
    double log_t = 0.0;

protected:
    void _start() override;
    void _update(double delta) override;

private:
    void _shot_here(const char* key);
    void _final_checks();
};

}  // namespace game
