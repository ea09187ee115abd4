#pragma once
// ScavengeFields: the main node's fields that belong to scavenging and building: the interaction
// grid, the fishing cast and the fish taken per cell, the dropped items afloat, the lit torch, the
// plank bridges, the dive buildings' interiors and the district's reflections. Main inherits
// them, so every part reaches them as the main node's own fields.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"

namespace engine {
class Material;
class StandardMaterial;
}  // namespace engine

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

    // ---- Plank bridges ----
    std::vector<engine::NodeRef<engine::Node3D>> bridges;  // every bridge's marker; gone ones are skipped
    engine::NodeRef<engine::Node3D> bridge_preview;
    bool bridge_mode = false;
    std::string bridge_mode_key;

    // ---- Dive buildings ----
    engine::NodeRef<engine::Node3D> furniture_holder;  // "DiveInterior", parent of every interior
    int interior_level = 3;                             // INTERIOR replaces it
    std::shared_ptr<engine::StandardMaterial> glint_mat;
    std::set<std::string> _hinted;  // building types whose banner was shown this launch

    // ---- Reflections and ground shading ----
    engine::NodeRef<engine::Node3D> refl_probe;
    std::shared_ptr<engine::Material> _ao_material;
};

}  // namespace game
