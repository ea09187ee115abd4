#pragma once
// GuideRun ("--guidetest="): the first-run tips as a new player meets them. Testing mode keeps
// them off; a forced first run shows tip 1 with the plan card folded to its icon; each of the
// seven tips is ticked off by what the player does (walking and looking, finding something, the
// bag, the fire, waiting at the water tip, getting into the water, diving) and points at the right
// thing; finishing them saves the fact in the meta record and unfolds the card; Settings can
// replay them and the close square skips them for good.
#include "game/runs/scenario_script.h"

namespace game {

class FirstRunGuide;
struct MarkerTarget;

class GuideRun : public ScenarioScript {
public:
    FirstRunGuide* g = nullptr;

    // "(x, y, z)" for a world point, "(x, y) px" for a screen point, "none" for nothing.
    static std::string target_text(const MarkerTarget& t);

protected:
    void _start() override;
    void _update(double delta) override;

private:
    // Whether the guide shows tip `index` and is not in the pause after a ticked-off tip.
    bool _at_tip(int index) const;
    // A wait for tip `index` that ran out: the check fails with the guide's index.
    bool _timed_out(double limit, const char* check);
};

}  // namespace game
