#pragma once
// LangReviewRun ("--langreview="): pictures of the main screens in the language the settings select
// (or the GAMELANG switch), so a translation can be checked for fit: the main menu, the settings
// panel, a story card, the HUD, the map, the escape plan, the boon pick, the bag, the craft wheel
// and a run summary ("LANGSHOT " + name each). Testing mode stays
// off: it starts from the menu the game comes up in, and keeps running while screens pause it.
#include "game/runs/scenario_script.h"

namespace game {

class LangReviewRun : public ScenarioScript {
public:
    static constexpr int MENU_FRAMES = 600;  // frames to wait for the main menu
    int frames = 0;

    // Whether the main menu is up and drawn, the loading screen gone.
    bool menu_ready() const;

protected:
    void _start() override;
    void _update(double delta) override;
};

}  // namespace game
