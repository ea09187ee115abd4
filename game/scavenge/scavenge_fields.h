#pragma once
// ScavengeFields: the main node's fields that belong to scavenging and building: the interaction
// grid, the fishing cast and the fish taken per cell, the dropped items afloat and the lit torch. Main inherits
// them, so every part reaches them as the main node's own fields.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"

namespace game {

using GridCell = std::pair<int, int>;

struct ScavengeFields {
    static constexpr float IGRID_CELL = 8.0f;       // m, the interaction grid's cells
    static constexpr int64_t IGRID_STALE_MS = 1000; // the grid is rebuilt at most this often
    static constexpr float FISH_CELL = 8.0f;        // m, the fish stock's cells

    // ---- Interaction grid ----
    std::map<GridCell, std::vector<engine::NodeRef<engine::Node3D>>> _igrid;
    int64_t _igrid_n = -1;  // length of `interactables` at the last build

    // ---- Fishing ----
    struct FishingCast {
        bool active = false;
        engine::Vector3 bob{0.0f};   // the float on the water
        engine::Vector3 from{0.0f};  // where the survivor stood at the cast
        double t = 0.0;              // seconds in the present state
        double bite = 0.0;           // seconds until the bite
        engine::NodeRef<engine::Node3D> node;  // rod, line and float
        bool biting = false;         // state "bite" (else "wait")
    };
    FishingCast fishing;
    double fish_cool = 0.0;
    std::map<GridCell, int> fish_taken;

    // ---- Drops ----
    std::vector<engine::NodeRef<engine::Node3D>> floating_drops;

    // ---- Torch ----
    engine::NodeRef<engine::Node3D> torch_node;  // the hand attachment carrying the lit torch
};

}  // namespace game
