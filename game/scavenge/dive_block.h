#pragma once
// The flooded buildings that can be dived into: their floors furnished once with the world, and the
// loot scattered on those floors at every run, with three guarantees that keep the escape possible
// (a box of flare cartridges and the flare pistol on a ground floor, a battery in a shop). Shops get
// a fitted interior from a baked scene when an up-to-date bake exists (`FitoutBake`).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/rng.h"
#include "engine/render/aabb.h"
#include "game/life/shop_fitout.h"

namespace engine {
class Node;
class Node3D;
}  // namespace engine

namespace game {

class Main;
struct DiveBuilding;

// One baked shop fit-out: "assets/city/fitout_<type>_<level>" in the engine's scene bake, its root
// "Fitout_<type>" tagged with `bake_version` and `spots` (per floor, the world points where loot
// can lie on shelves and counters); searchable nodes carry `reg` = [kind, registration data].
struct FitoutBake {
    static constexpr int BAKE_VERSION = ShopFitout::BAKE_VERSION;  // what the live fit-out builds
    static std::string path(const std::string& type, int level);

    // The fit-out of a bake file, or none (missing, damaged, or of another version: `error` says
    // which). The spots come out per floor.
    struct Loaded {
        std::unique_ptr<engine::Node> root;
        std::vector<std::vector<engine::Vector3>> spots;
    };
    static std::optional<Loaded> load(const std::string& path, std::string* error = nullptr);
    // Bakes a fitted holder to `file` (the run-time tags uid, kind and searched are left out and put
    // back afterwards); false with the reason when it cannot be written.
    static bool save(engine::Node3D& holder, const std::vector<std::vector<engine::Vector3>>& spots,
                     const std::string& file, std::string* error = nullptr);
};

// One step of the world build: signs, interiors, the glint material, the first loot.
int _build_dive_block(Main& m);
// Fits one shop from its bake, or furnishes it live.
void _fit_shop(Main& m, DiveBuilding& b);
// Clears every loot node and scatters a new set (a new generator each time).
void _spawn_loot(Main& m);
void _spawn_building_loot(Main& m, const DiveBuilding& b, engine::Rng& rng);
// The drawn model of an item without a prop of its own.
engine::Node3D* _item_model(Main& m, const std::string& item, engine::Node* parent);
// A camera-facing warm square named "Glint" of `size` m at a local point of `node`.
engine::Node3D* _add_glint(Main& m, engine::Node3D* node, float size, const engine::Vector3& point);
// The uniform scale that makes a pickup's largest extent 0.5 m (1 for a model of 0.01 m or less).
float loot_model_scale(float largest);

}  // namespace game
