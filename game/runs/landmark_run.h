#pragma once
// LandmarkRun ("--landmarktest="): the four landmarks. They stand at the right heights against the
// water of days 1, 2 and 5; each offers SEARCH where its find lies (on foot, swimming or diving)
// and gives its reward and Supplies once; all four unlock the gold rewards and the compass; a new
// run puts every find back; claimed finds come back with a saved run; the Landmarks page shows
// four postcards. It starts and ends with the meta progression reset to its first launch, keeps
// running while the game is paused and saves its one picture without a line.
#include <deque>
#include <set>
#include <string>

#include "game/runs/scenario_script.h"

namespace engine {
class Node3D;
}

namespace game {

class Landmarks;

class LandmarkRun : public ScenarioScript {
public:
    // The highest point of the meshes under the landmark's site; -inf without one.
    float top_of(const std::string& id) const;
    // Puts the survivor by the find: on foot above the water, swimming near the surface, else diving.
    void go_to(engine::Node3D& find);
    // Every find of the four unclaimed and its glint shown: what a new run must leave. `detail`
    // names what is wrong ("moai claimed, tower without its glint").
    static bool all_finds_back(const Landmarks& lm, std::string* detail = nullptr);

protected:
    void _start() override;
    void _update(double delta) override;

private:
    Landmarks* _lm = nullptr;
    std::deque<std::string> _queue;
    std::set<std::string> _approached;
    int _supplies_at_start = 0;
    engine::Node3D* _find(const std::string& id) const;
};

}  // namespace game
