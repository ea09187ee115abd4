#pragma once
// GamesServiceRun ("--pgtest="): the games service's logic on a machine without the platform's
// plugin. Which achievements a run's end grants, the queue that holds them while signed out, the
// two leaderboards, the cloud record and the restore offer as the main menu shows it, and the run
// clock in the dawn save. It backs up meta.json and settings.json at the start and writes back the
// ones that existed; the achievement queue keeps what the run left in it and the run save is
// deleted. Its one picture (the restore prompt) is saved without a line.
#include <string>

#include "engine/core/signal.h"
#include "game/runs/scenario_script.h"

namespace game {

class PlayGames;

class GamesServiceRun : public ScenarioScript {
public:
    // The shared start of every achievement id in the game's configuration.
    static constexpr const char* ACH_ID_PREFIX = "achievement_";

protected:
    void _start() override;
    void _update(double delta) override;

private:
    PlayGames* _pg = nullptr;
    std::string _meta_backup, _settings_backup;
    int _offers = 0;
    engine::Connection _listen;
    bool _frame_waited = false;
    void _finish();
};

}  // namespace game
