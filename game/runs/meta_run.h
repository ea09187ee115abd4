#pragma once
// MetaRun ("--metatest="): the progression around a run. The boon pick at nightfall and the
// effects of eleven boons, Supplies banked on a death and on an escape, the run summary, a new run
// clearing the boons, unlocking and playing a second survivor, and the meta record on disk. It
// keeps running under the boon pick (which pauses the game), turns the automatic restart off, and
// wipes the meta record at its start and its end.
#include "game/runs/scenario_script.h"

namespace game {

class MetaRun : public ScenarioScript {
protected:
    void _start() override;
    void _update(double delta) override;

private:
    void _boon_effects();
    bool _offer_and_take(const char* id);
};

}  // namespace game
