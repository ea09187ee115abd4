#pragma once
// RescueRun ("--rescuetest="): the way out of the flood and the rescue score. The three towers and
// the landing zone (on the map only once the radio works), the escape plan's steps, the hidden
// radio and igniter, the flare parts on the dive buildings' deepest floors and the battery in the
// shops, crafting the radio and the flare, the igniter soaked by a swim and dried by a fire, the
// dry bag, the fishing rod's CAST, wait and HOOK!, the stranded survivors (asking, helped, each in
// a situation of their own, with live faces and gestures), the cat Biscuit, the end score with its
// grade, and a new run resetting it all. It takes no shots; the text after "=" is not used.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "game/runs/scenario_script.h"

namespace game {

class MapView;
struct StrandedRecord;

class RescueRun : public ScenarioScript {
public:
    RescueRun();
    ~RescueRun() override;

protected:
    void _update(double delta) override;

private:
    // Whether the run's own map view tags a landing zone.
    bool _lz_tag();
    void _plan_checks();
    void _fishing_and_survivors();
    void _situations();
    void _cat_and_score();
    void _swim();
    void _land(const engine::Vector3& at);
    StrandedRecord* _of_kind(const std::string& kind);
    std::unique_ptr<MapView> _map;
};

}  // namespace game
