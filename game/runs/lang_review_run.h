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
    // Frames a step waits at the least, besides its seconds: a shot keeps the frame drawn last, so
    // on a machine slow enough that one frame covers a step's wait it showed the screen as the
    // frame that opened it drew it (the story card black but for SKIP, panels not yet placed).
    static constexpr int STEP_FRAMES = 4;
    int frames = 0;
    int step_frames = 0;  // frames run in the current step

    // Whether the current step has run `seconds` of game time and STEP_FRAMES frames.
    bool waited(double seconds) const { return step_t >= seconds && step_frames >= STEP_FRAMES; }

    // Whether the main menu is up and drawn, the loading screen gone.
    bool menu_ready() const;

protected:
    void _start() override;
    int _frames_step = -1;
    void _update(double delta) override;
};

}  // namespace game
