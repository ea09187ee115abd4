#pragma once
// HudShotRun ("--hudshots="): five pictures of the interface in play, then the program quits. The
// touch buttons with the survivor by the camp roof's edge, the bag with food selected, the bag with
// a tool selected, the craft wheel and the map over the paused game. Every shot prints
// "HUDSHOT " + name whether or not a picture is saved (none headless or with an empty folder); a
// save that fails prints "SHOT FAILED " + name as well. No closing line.
#include <string_view>
#include <vector>

#include "game/frame/bag_slot.h"

#include "game/runs/scenario_script.h"

namespace game {

class HudShotRun : public ScenarioScript {
public:
    static constexpr int LAST_STEP = 5;
    // The shot each step takes once its wait is over (step 0 takes none).
    static constexpr std::string_view SHOT_NAMES[] = {"01_buttons", "02_bag_eat", "03_bag_tool", "04_craft", "05_map"};
    static constexpr double WAITS[] = {0.8, 1.2, 0.5, 0.5, 0.6, 0.8};

    // The last bag slot holding `id`, or -1.
    static int last_slot_of(const std::vector<BagSlot>& bag, std::string_view id);

protected:
    void _start() override;
    void _update(double delta) override;

private:
    void _take(std::string_view name);
    void _select_last(std::string_view id);
};

}  // namespace game
