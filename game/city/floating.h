#pragma once
// Things afloat. Three builders fill the flooded streets once per launch, each with its own seeded
// generator so the layout is the same at every launch: floating props (most of them grabbable from
// the water), rope-tied plank bundles and the litter along the roof edges and in drifting rafts (one
// instanced mesh the shader sets on the water). After every dawn surge the light props the water
// has just covered lift off and float, and five pieces wash up round the camp; on day 2 a supply
// crate drifts past for two minutes. A new run puts everything back.
//
// The floating props, bundles, floated props, washed-up pieces and the crate are floating pieces:
// nodes in the main node's `debris` with the tags `phase`, `sink`, `drift` and `home`, moved by the
// per-frame loop.
#include <array>
#include <optional>
#include <string_view>

#include "engine/core/math_types.h"

namespace engine {
class Node3D;
}  // namespace engine

namespace game {

class Main;

namespace floating {
inline constexpr int DEBRIS_COUNT = 46;
inline constexpr int DEBRIS_TRIES = 2000;
inline constexpr int BUNDLE_COUNT = 22;
inline constexpr int BUNDLE_TRIES = 3000;
inline constexpr int WASH_COUNT = 5;
inline constexpr int WASH_TRIES = 200;
inline constexpr double CRATE_LAUNCH = 0.33;  // day fraction of day 2
inline constexpr double CRATE_TIME = 120.0;   // seconds adrift before it is out of reach

struct Sink {
    std::string_view prop;
    float sink;
};
// The props that float, and how deep each rides below the surface.
inline constexpr std::array<Sink, 10> FLOATS = {{{"trashbag", 0.25f},
                                                 {"cardboard_box_01", 0.15f},
                                                 {"plastic_crate_01", 0.15f},
                                                 {"plastic_crate_02", 0.15f},
                                                 {"plastic_monobloc_chair_01", 0.1f},
                                                 {"wooden_crate_01", 0.2f},
                                                 {"wooden_crate_02", 0.25f},
                                                 {"plastic_bottle_gallon", 0.1f},
                                                 {"plastic_jerrycan", 0.15f},
                                                 {"planter_box_01", 0.2f}}};
std::optional<float> float_sink(std::string_view prop);

// What a surge washes up, each entry equally likely.
inline constexpr std::array<std::string_view, 6> WASH_UP = {"wooden_crate_02", "cardboard_box_01", "cardboard_box_01",
                                                            "plastic_bottle_gallon", "plastic_crate_02", "wooden_crate_01"};

// The floating props, the trash bag three times as often as the others.
inline constexpr std::array<std::string_view, 12> DEBRIS_KINDS = {
    "trashbag", "trashbag", "cardboard_box_01", "wooden_crate_01", "plastic_crate_01", "plastic_crate_02",
    "barrel_03", "old_tyre", "plastic_bottle_gallon", "plastic_jerrycan", "wooden_crate_02", "trashbag"};
float debris_sink(std::string_view prop);

// The kinds of litter: the unit box's size, colour, the value handed to the shader, draw weight.
struct LitterKind {
    engine::Vector3 size;
    engine::Color color;
    float value;
    float weight;
};
inline constexpr std::array<LitterKind, 6> LITTER = {{
    {{0.14f, 0.035f, 1.3f}, {0.26f, 0.20f, 0.14f, 1.0f}, 0.512f, 4.0f},   // long dark board
    {{0.05f, 0.05f, 0.7f}, {0.27f, 0.22f, 0.16f, 1.0f}, 0.515f, 4.0f},    // thin stick
    {{0.3f, 0.09f, 0.22f}, {0.64f, 0.62f, 0.55f, 1.0f}, 0.53f, 1.5f},     // pale block
    {{0.45f, 0.02f, 0.35f}, {0.06f, 0.07f, 0.07f, 1.0f}, 0.508f, 2.0f},   // near-black sheet
    {{0.12f, 0.12f, 0.28f}, {0.55f, 0.62f, 0.66f, 1.0f}, 0.52f, 1.5f},    // pale grey-blue block
    {{0.6f, 0.02f, 0.5f}, {0.24f, 0.30f, 0.12f, 1.0f}, 0.508f, 1.5f},     // dark green mat
}};
// The row of a weighted table for a draw u in [0, 1): u times the total weight, less each row's
// weight in turn until the remainder reaches 0 (the first row if it never does).
template <class Rows>
int weighted_row(const Rows& rows, double u) {
    double total = 0.0;
    for (const auto& row : rows) total += row.weight;
    double r = u * total;
    for (size_t i = 0; i < rows.size(); ++i) {
        r -= rows[i].weight;
        if (r <= 0.0) return int(i);
    }
    return 0;
}
inline int litter_kind(double u) { return weighted_row(LITTER, u); }
// A bundle's planks and the stack they make: plank `i` of `count` lies PLANK_STEP above the one
// before (its thickness and a millimetre), the stack centred on the bundle's point.
inline constexpr float PLANK_WIDTH = 0.15f;
inline constexpr float PLANK_THICK = 0.035f;
inline constexpr float PLANK_STEP = PLANK_THICK + 0.001f;
inline float bundle_plank_y(int count, int i) { return (float(i) - float(count - 1) / 2.0f) * PLANK_STEP; }
// Rope bands round a stack of `count` planks: m across (wide enough for a plank turned 0.05 rad at
// the band) and m high.
inline float bundle_stack(int count) { return float(count) * PLANK_STEP - 0.001f; }
inline engine::Vector2 bundle_band(int count) { return {0.23f, bundle_stack(count) + 0.02f}; }
}  // namespace floating

inline constexpr const char* FLOTSAM_SHADER = "scripts/flotsam.glsl";
// The waypoint name the map gives the supply crate.
inline constexpr const char* SUPPLY_TAG = "SUPPLY CRATE";

int _build_debris(Main& m);
int _build_plank_bundles(Main& m);
int _build_flotsam(Main& m);  // the number of litter pieces

// After a dawn surge: the interaction grid is rebuilt, flooded props float, new pieces wash up.
void _after_surge(Main& m, int day);
void _float_flooded_props(Main& m);
int _wash_up(Main& m, int day);
// The crate while it drifts and shows, else null.
engine::Node3D* supply_crate(Main& m);
void _update_supply_crate(Main& m, double delta);
// A restart: no crate this run yet, and a crate still adrift is taken away.
void _remove_supply_crate(Main& m);
// A new run: floated props back where they stood, washed-up pieces gone.
void _reset_floats(Main& m);

}  // namespace game
