#pragma once
// BonusRun ("--monetest="): the three rewarded bonuses and the screens round them. The revive offer
// after a death (one a run, with its countdown), doubling the Supplies on the summary (once a run),
// the reroll of the boon cards (once a night); then the bag, the waypoint and dropping an item. It
// keeps running under the boon pick, turns the automatic restart off and wipes the meta record at
// its start.
#include <string>
#include <vector>

#include "game/runs/scenario_script.h"

namespace game {

class BonusRun : public ScenarioScript {
protected:
    void _start() override;
    void _update(double delta) override;

private:
    void _drop_and_pick_up();
    std::vector<std::string> _b0;  // the boon choices before the reroll
};

}  // namespace game
