#pragma once
// MMCells: instance sets batched by ground cell. Until rooftop life lands with its own batching this
// header carries the one routine the town's builders need.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/scene/node.h"

namespace game {

class MMCells {
public:
    // Groups the transforms by the ground cell (floor(x / cell), floor(z / cell)) of their origins,
    // cells in order of first appearance, and adds under `parent` one instanced-mesh node per cell
    // named "<name>_<cx>_<cz>", holding its instances in list order with their colours and custom
    // data when those lists are given. A visibility end above 0 comes with an 8 m margin and self
    // fade. Returns the number of cells made (0 for an empty list).
    static int make(engine::Node* parent, const std::string& name, std::shared_ptr<engine::Mesh> mesh,
                    const std::vector<engine::Transform3D>& xforms, float cell_size, float vis_end = 0.0f,
                    engine::ShadowCasting shadow = engine::ShadowCasting::On,
                    std::shared_ptr<engine::Material> material = nullptr, const std::vector<engine::Color>& colors = {},
                    const std::vector<engine::Vector4>& custom = {}, uint32_t layers = 1) {
        if (!parent || xforms.empty() || cell_size <= 0.0f) return 0;
        struct Cell {
            int cx, cz;
            std::vector<size_t> items;
        };
        std::vector<Cell> cells;
        for (size_t i = 0; i < xforms.size(); ++i) {
            const int cx = int(std::floor(xforms[i].origin.x / cell_size));
            const int cz = int(std::floor(xforms[i].origin.z / cell_size));
            Cell* at = nullptr;
            for (Cell& c : cells) {
                if (c.cx == cx && c.cz == cz) at = &c;
            }
            if (!at) at = &cells.emplace_back(Cell{cx, cz, {}});
            at->items.push_back(i);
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
};

}  // namespace game
