#pragma once
// MenuRun ("--menutest="): the front of the game as a new player meets it. The main menu with its
// music and rain, a volume saved in the settings, the credits, the first NEW RUN and its intro
// cards, the run saved when the dawn surge ends, CONTINUE restoring it, the sound under water, and
// death deleting the save. It keeps running while the game is paused, turns the automatic restart
// off, and leaves the meta record wiped and the settings with the intro unseen and music at 0.7.
#include "game/runs/scenario_script.h"

namespace game {

class GameAudio;

class MenuRun : public ScenarioScript {
protected:
    void _start() override;
    void _update(double delta) override;

private:
    GameAudio* _audio() const;
    void _set_up_run();
};

}  // namespace game
