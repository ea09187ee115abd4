/*
 * Sorts a flat list of transforms into square ground cells and turns each cell into one
 * instanced-mesh node under the parent. It works in two passes: the first only collects input
 * indices per cell, the second sizes a MultiMesh to that count and copies transform, colour and
 * custom data through those indices. The mesh and material are shared by the nodes, while each
 * node has its own MultiMesh.
 */
#include "game/life/mm_cells.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/scene/node.h"

namespace game {

int MMCells::make(engine::Node* parent, const std::string& name, std::shared_ptr<engine::Mesh> mesh,
                  const std::vector<engine::Transform3D>& xforms, float cell_size, float vis_end,
                  engine::ShadowCasting shadow, std::shared_ptr<engine::Material> material,
                  const std::vector<engine::Color>& colors, const std::vector<engine::Vector4>& custom, uint32_t layers) {
    // Written as a negated test so that a NaN cell size is refused along with zero and negative
    // ones.
    if (!parent || xforms.empty() || !(cell_size > 0.0f)) return 0;
    struct Cell {
        int cx, cz;
        std::vector<size_t> items;
    };
    std::vector<Cell> cells;
    std::map<std::pair<int, int>, size_t> index;  // cell -> its place in `cells`
    for (size_t i = 0; i < xforms.size(); ++i) {
        // Floor, not a plain cast: at a 40 m cell, x = -0.1 gives -1, where truncation would give
        // 0 and make the cells around zero twice as wide.
        const int cx = int(std::floor(xforms[i].origin.x / cell_size));
        const int cz = int(std::floor(xforms[i].origin.z / cell_size));
        auto [it, fresh] = index.try_emplace({cx, cz}, cells.size());
        if (fresh) cells.push_back(Cell{cx, cz, {}});
        cells[it->second].items.push_back(i);
    }
    const bool with_colors = !colors.empty(), with_custom = !custom.empty();
    for (const Cell& c : cells) {
        auto mm = std::make_shared<engine::MultiMesh>();
        mm->mesh = mesh;
        mm->use_colors = with_colors;
        mm->use_custom_data = with_custom;
        mm->set_instance_count(int(c.items.size()));
        for (size_t k = 0; k < c.items.size(); ++k) {
            const size_t i = c.items[k];
            mm->set_instance_transform(int(k), xforms[i]);
            // A list shorter than the transforms is allowed: the instances past its end get white
            // here and zeros below.
            if (with_colors) mm->set_instance_color(int(k), i < colors.size() ? colors[i] : engine::Color(1, 1, 1, 1));
            if (with_custom) mm->set_instance_custom_data(int(k), i < custom.size() ? custom[i] : engine::Vector4(0.0f));
        }
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s_%d_%d", name.c_str(), c.cx, c.cz);
        auto node = std::make_unique<engine::MultiMeshInstance3D>(buf);
        node->multimesh = mm;
        node->material_override = material;
        node->cast_shadow = shadow;
        node->layers = layers;
        if (vis_end > 0.0f) {
            node->visibility_range.end = vis_end;
            node->visibility_range.end_margin = 8.0f;
            node->visibility_range.fade = engine::VisibilityFade::Self;
        }
        parent->add_child(std::move(node));
    }
    return int(cells.size());
}

}  // namespace game
