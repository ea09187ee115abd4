/*
 * Finds which collapsible building a point stands on, and uses that to split an instance set so
 * that each part hangs under the building carrying it. Points on no such building go to the given
 * parent.
 */
#include "game/city/collapse_holder.h"

#include <map>

#include "engine/scene/node_3d.h"
#include "game/frame/main_node.h"
#include "game/life/mm_cells.h"
#include "game/threats/world_events.h"

namespace game {

engine::Node3D* collapse_holder(Main& m, const engine::Vector3& p, float grow) {
    engine::Node* district = m.find_child("District", false);
    if (!district) return nullptr;
    for (const NearRoof& r : m.near_roofs) {
        // Edges count as inside: a roof from x = 10 with width 4 and `grow` 0.5 accepts 9.5 to
        // 14.5. Height is not tested.
        if (p.x < r.rect.x - grow || p.x > r.rect.x + r.rect.w + grow || p.z < r.rect.z - grow || p.z > r.rect.z + r.rect.d + grow)
            continue;
        const std::string key = roof_key(r.rect);
        if (!WorldEvents::is_candidate(key)) continue;
        // A missing node does not end the search, so a later overlapping footprint can still
        // match.
        if (auto* node = dynamic_cast<engine::Node3D*>(district->find_child("Bld_" + key, false))) return node;
    }
    return nullptr;
}

int make_cells_by_building(Main& m, engine::Node* parent, const std::string& name, const std::shared_ptr<engine::Mesh>& mesh,
                           const std::vector<engine::Transform3D>& xforms, float grow, float cell_size, float vis_end,
                           engine::ShadowCasting shadow, const std::shared_ptr<engine::Material>& material,
                           const std::vector<engine::Color>& colors, const std::vector<engine::Vector4>& custom) {
    // Indices are grouped instead of transforms, so that one index also finds the matching colour
    // and custom value.
    std::vector<size_t> order(xforms.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    int made = 0;
    for (const auto& [holder, list] : group_by_building(m, parent, order, grow, [&](size_t i) { return xforms[i].origin; })) {
        std::vector<engine::Transform3D> xs;
        std::vector<engine::Color> cs;
        std::vector<engine::Vector4> us;
        for (size_t i : list) {
            xs.push_back(xforms[i]);
            // Either list may be empty or short. Indices ascend within a group, so the values
            // present still line up with its first transforms.
            if (i < colors.size()) cs.push_back(colors[i]);
            if (i < custom.size()) us.push_back(custom[i]);
        }
        made += MMCells::make(holder, name, mesh, xs, cell_size, vis_end, shadow, material, cs, us);
    }
    return made;
}

}  // namespace game
