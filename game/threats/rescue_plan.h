#pragma once
// RescuePlan: the run's way out laid out in the world. Three tall towers with painted landing pads,
// one of which is this run's landing zone; six rooftop crates, one holding the broken radio and one
// the dry igniter; swimming soaks the igniter (unless the bag holds a dry bag) and a fire dries it;
// the coastguard's radio message names the landing zone; and the eight steps of the plan card.
// The towers are the same every launch for the same town; the crates' roofs, spots and yaws and
// each run's landing zone and live crates come from the plan's own generator.
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/rng.h"
#include "engine/scene/node.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"
#include "game/city/town_data.h"
#include "game/frame/save_component.h"

namespace game {

class Main;

struct TowerRecord {
    GroundRect rect;
    float h = 0.0f;
    bool helipad = false;
    engine::Vector3 center{0.0f};  // the pad's centre: the rectangle's centre at h + 0.12
    std::string name;
    bool empty() const { return name.empty(); }
};

// One row of the plan: done, title and how-to, translated.
struct PlanStep {
    bool done = false;
    std::string title;
    std::string how;
};

class RescuePlan : public engine::Node, public SaveComponent {
public:
    static constexpr float TOWER_MIN_H = 20.0f;  // least roof height of a tower without a helipad
    static constexpr double DRY_TIME = 12.0;     // s by a fire to dry the igniter
    static constexpr int CRATES = 6;             // rooftop crates walked at most
    static constexpr float WARM_REACH = 3.5f;    // m from a lit structure
    static const char* const TOWER_NAMES[3];

    RescuePlan() { set_name("RescuePlan"); }
    const char* get_class() const override { return "RescuePlan"; }

    Main* main = nullptr;
    engine::Rng rng;
    std::vector<TowerRecord> towers;
    int lz_i = 0;
    bool radio_on = false;
    std::vector<engine::NodeRef<engine::Node3D>> radio_spots;
    std::vector<engine::NodeRef<engine::Node3D>> igniter_spots;
    double dry_t = 0.0;
    std::vector<engine::NodeRef<engine::Node3D>> pads;

    // The build's "Flooding the streets": finds the towers and paints a pad on each.
    void setup_towers(Main* m);
    // The build's "Looking for survivors": places the crates, then makes the roof props solid.
    void setup_spots();
    // Whether the rectangle is one of the plan's towers.
    static bool is_tower(const Main& m, const GroundRect& r);
    // A free standing spot on a roof (60 tries), or a point at infinity. The spot stands on what
    // the roof's dressing laid over the deck there; a spot whose square of half side `reach` would
    // hang over the edge of such a layer is refused, and the reach is kept clear of colliders and
    // ladder tops (reach < 0: half the spot box).
    engine::Vector3 _free_spot(const GroundRect& r, float h, float reach = -1.0f);
    // The small model of a rescue part under a new child of `parent`, which it returns.
    static engine::Node3D* part_model(const std::string& id, engine::Node* parent, Main& m);
    // A new run: the landing zone and the live crates.
    void reset();
    TowerRecord lz() const;
    // The radio has been crafted: the coastguard names the landing zone.
    void radio_built();
    std::vector<PlanStep> steps() const;
    PlanStep next_step() const;

    engine::Variant save_state() const override;
    void restore(const engine::Variant& part) override;

    // The igniter soaks while swimming or diving and dries by a lit fire.
    void _process(double delta) override;

private:
    void _hand_lz_to_threats();
    // Makes crate `live` of `crates` hold its part and the others filler; -1: none live.
    void _set_live(std::vector<engine::NodeRef<engine::Node3D>>& crates, int live, const char* part, const char* f1,
                   const char* f2, double c1, double c2);
    static int _live_index(const std::vector<engine::NodeRef<engine::Node3D>>& crates, const char* part);
};

}  // namespace game
