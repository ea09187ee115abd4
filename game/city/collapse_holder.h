#pragma once
// The buildings that may collapse carry what is drawn on them under their own node ("Bld_<key>"
// under "District"), which the collapse moves, so that their wall dressing, roof clutter, shadows
// and lamps go down with the walls instead of standing where the building was. The builders of
// that dressing ask here where a piece belongs.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/render/geometry_instance_3d.h"
#include "engine/scene/node_3d.h"

namespace engine {
class Material;
class Mesh;
class Node;
}  // namespace engine

namespace game {

class Main;

// The node of the building that may collapse whose footprint, grown by `grow` metres, holds the
// ground point of `p`; null elsewhere, or while the district or that node is missing.
engine::Node3D* collapse_holder(Main& m, const engine::Vector3& p, float grow);

// The items grouped by the node they hang under: `parent` first (the town's, possibly empty), then
// the node of each building that may collapse that an item stands on (`at(item)` within `grow` of
// its footprint), in the order first met; the items keep their order within a group.
template <class T, class At>
std::vector<std::pair<engine::Node*, std::vector<T>>> group_by_building(Main& m, engine::Node* parent, const std::vector<T>& items,
                                                                      float grow, const At& at) {
    std::vector<std::pair<engine::Node*, std::vector<T>>> groups{{parent, {}}};
    for (const T& item : items) {
        engine::Node* holder = collapse_holder(m, at(item), grow);
        if (!holder) holder = parent;
        auto it = std::find_if(groups.begin(), groups.end(), [holder](const auto& g) { return g.first == holder; });
        if (it == groups.end()) it = groups.insert(groups.end(), {holder, {}});
        it->second.push_back(item);
    }
    return groups;
}

// `make` of MMCells for an instance set spread over the town, with the instances whose origin
// stands on a building that may collapse (within `grow` of its footprint) made under that building's
// node, with the same name and cell size; the rest under `parent`. Returns the number of cells made.
int make_cells_by_building(Main& m, engine::Node* parent, const std::string& name, const std::shared_ptr<engine::Mesh>& mesh,
                           const std::vector<engine::Transform3D>& xforms, float grow, float cell_size, float vis_end,
                           engine::ShadowCasting shadow, const std::shared_ptr<engine::Material>& material = nullptr,
                           const std::vector<engine::Color>& colors = {}, const std::vector<engine::Vector4>& custom = {});

}  // namespace game
