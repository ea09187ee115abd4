#pragma once
// MapTapRun ("--maptest="): the map by synthetic taps. A tap on the map sets a waypoint, a tap on a
// tag names the waypoint after it, and a tap on the X closes the map and lets the game run again.
// It prints which control would catch each tap. It keeps running while the open map pauses the game.
#include "engine/core/math_types.h"
#include "game/runs/scenario_script.h"

namespace game {

class MapTapRun : public ScenarioScript {
public:
    engine::Vector2 tap_at{0.0f};

    // A point of the map's own space in window pixels.
    engine::Vector2 _win(engine::Vector2 local) const;
    // A tap at a window point: a touch press and release with TOUCH set, else a left mouse button
    // press and release.
    void _tap(engine::Vector2 window_px);
    void _input(const engine::InputEvent& e) override;

protected:
    void _start() override;
    void _update(double delta) override;

private:
    void _diagnose();
};

}  // namespace game
