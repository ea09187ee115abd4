#pragma once
// DiveRun ("--divetest="): the diving game from one end to the other. Every enterable building is
// stocked from its own loot table and its ceilings are solid; the survivor dives from deep water
// through a broken first-floor window, grabs a find, swims down the outside wall to the window
// below and in, grabs a deeper find, finds the way out, surfaces and gets the air back, then dives
// under a ceiling until the air runs out, and the new run comes with the loot restocked.
//
// InteriorViews ("--p4shots="): six camera views inside the flooded apartments with the diving
// survivor, each printed with the camera rig's values and saved as "in_N.png". No checks.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math_types.h"
#include "game/frame/kit_entry.h"
#include "game/runs/scenario_script.h"

namespace game {

struct DiveBuilding;

// The route of the dive, taken from one building's floors and broken windows.
struct DivePlan {
    engine::Vector3 wc{0.0f};  // the first-floor window's centre ...
    engine::Vector3 n{0.0f};   // ... and its outward normal on the ground plane
    engine::Vector3 l1{0.0f};  // the first-floor find
    engine::Vector3 wc0{0.0f}; // the ground-floor window on the same wall
    engine::Vector3 l0{0.0f};  // the ground-floor find
    float y1 = 0.0f;           // swimming heights at the two windows
    float y0 = 0.0f;
};

// The first-floor window nearest a first-floor find, the ground-floor window on its wall nearest it
// and the ground-floor find nearest that; none when the building lacks one of them.
std::optional<DivePlan> make_dive_plan(const DiveBuilding& b);

// Whether an item found on the ground floor counts as a deep one: a flare pistol, a battery or an
// item of the ground-floor dive table.
bool deep_find(std::string_view item);

// The number of items a new run starts with: the counts of the survivor's kit, added up.
int kit_items(std::span<const KitEntry> kit);

// What the new run after the drowning must show: day 1, the loot restocked, only the kit carried and
// full breath. Empty when it does, else what is wrong.
struct RestartState {
    int day = 0;
    int loot = 0;
    int loot_at_start = 0;
    int carried = 0;
    int kit = 0;  // kit_items of the survivor the new run starts with
    float breath = 0.0f;
};
std::string restart_faults(const RestartState& s);

class DiveRun : public ScenarioScript {
public:
    std::vector<engine::Vector3> route;
    size_t wi = 0;
    std::optional<DivePlan> plan;
    int loot_total = 0;
    int base = 0;
    double log_t = 0.0;

    // One frame of following the route; true once every waypoint is reached.
    bool _follow(float speed = 0.7f);
    // Counts the ceiling rays of every dive building that meet nothing: {open, all}.
    std::array<int, 2> ceiling_probe() const;

protected:
    void _start() override;
    void _update(double delta) override;

private:
    void _route(std::vector<engine::Vector3> points);
    void _dive_shot(const std::string& name);
    void _stock_check();
    bool _bag_has_deep() const;
    std::string _bag_text() const;
};

class InteriorViews : public ScenarioScript {
public:
    struct View {
        float yaw;        // radians
        float pitch_deg;  // degrees
        float height;     // m above the floor
    };
    static constexpr std::array<View, 6> VIEWS = {{
        {0.0f, -5.0f, 2.2f},
        {1.2f, 20.0f, 2.3f},
        {2.4f, -30.0f, 2.2f},
        {3.6f, 35.0f, 1.0f},
        {4.8f, -10.0f, 0.6f},
        {5.6f, 50.0f, 2.35f},
    }};
    int view = 0;

protected:
    void _start() override;
    void _update(double delta) override;
};

// The building the interior views look into: the last apartments, else the third dive building when
// there are more than two, else the single dive record; null when there is none.
const DiveBuilding* interior_view_building(const std::vector<DiveBuilding>& dives,
                                           const std::optional<DiveBuilding>& dive_info);

}  // namespace game
