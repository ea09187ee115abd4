#pragma once
// FloatingJunk: household junk afloat (tyres, crates, barrels, jerrycans, bin bags, chairs, tables,
// armchairs, boxes), gathered against roof corners and edges, scattered over open water and drifting
// along the main street. Every piece bobs, rolls and pitches on the water and its waves, turns
// slowly and is nudged aside by a swimmer. Scenery only: nothing here can be searched or taken.
// Pieces farther than NEAR from the camera keep their last place; each piece moves every other frame.
#include <array>
#include <string_view>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"

namespace game {

class Main;

class FloatingJunk : public engine::Node3D {
public:
    struct Kind {
        std::string_view prop;
        float draft;  // m below the surface
        bool lying;   // tipped on its side
        float scale;
        float weight;
    };
    static constexpr std::array<Kind, 13> KINDS = {{
        {"old_tyre", 0.06f, false, 1.0f, 3.0f},
        {"plastic_crate_01", 0.08f, false, 1.0f, 3.0f},
        {"barrel_03", 0.32f, true, 1.0f, 2.0f},
        {"metal_jerrycan", 0.1f, true, 1.0f, 2.0f},
        {"plastic_jerrycan", 0.07f, true, 1.0f, 2.0f},
        {"trashbag", 0.2f, true, 1.0f, 3.0f},
        {"plastic_bottle_gallon", 0.06f, true, 1.0f, 2.0f},
        {"wooden_crate_01", 0.18f, false, 0.9f, 1.5f},
        {"dining_chair_02", 0.22f, true, 1.0f, 1.2f},
        {"WoodenTable_01", 0.55f, false, 0.8f, 0.6f},
        {"CoffeeTable_01", 0.28f, false, 1.0f, 0.8f},
        {"ArmChair_01", 0.42f, false, 0.95f, 0.6f},
        {"cardboard_box_01", 0.2f, false, 1.0f, 1.5f},
    }};
    static constexpr float NEAR = 55.0f;      // only pieces this close to the camera move
    static constexpr float REACH = 1.1f;      // a swimmer pushes pieces this close
    static constexpr float ROOF_REACH = 75.0f;
    static constexpr float LADDER_CLEAR = 2.2f;
    static constexpr float FOOTPRINT_PAD = 0.35f;

    struct FloatingItem {
        engine::NodeRef<engine::Node3D> node;
        engine::Vector2 xz{0.0f};
        float draft = 0.0f;
        engine::Basis base{1.0f};  // rest orientation with the kind's scale
        float ph = 0.0f;
        float yaw = 0.0f;
        float ys = 0.0f;
        int low = -1;  // whether the LOW thinning was last applied; -1 not yet
    };

    FloatingJunk() : engine::Node3D("Junk") {}
    const char* get_class() const override { return "FloatingJunk"; }

    Main* main = nullptr;
    std::vector<FloatingItem> items;
    double _t = 0.0;
    uint64_t _frame = 0;

    // The kind of a draw u in [0, 1).
    static int pick_kind(double u);
    // Places every piece under this node and sets them all on the water once.
    void build(Main& m);
    void _process(double delta) override;
    // Moves the pieces; `all` at the build: every piece, near or far, none waiting its turn.
    void _update(double delta, bool all);
};

}  // namespace game
