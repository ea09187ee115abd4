#pragma once
// MMCells: repeated dressing that shares one mesh (fire escapes, contact shadows, spray marks, water
// tanks, wall units) drawn as instanced sets, one per square map cell, so that each cell is culled
// and faded out by distance on its own rather than the whole town as one object.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/render/geometry_instance_3d.h"

namespace engine {
class Material;
class Mesh;
class Node;
}  // namespace engine

namespace game {

class MMCells {
public:
    // Groups the transforms by the ground cell (floor(x / cell), floor(z / cell)) of their origins,
    // cells in order of first appearance, and adds under `parent` one instanced-mesh node per cell
    // named "<name>_<cx>_<cz>", left at the parent's origin and holding its instances in list order,
    // with their colours and custom data (taken at the transform's own index) when those lists are
    // given. The material overrides the mesh's own; a visibility end above 0 comes with an 8 m end
    // margin and self fade. Returns the number of cells made (0 for an empty list).
    static int make(engine::Node* parent, const std::string& name, std::shared_ptr<engine::Mesh> mesh,
                    const std::vector<engine::Transform3D>& xforms, float cell_size, float vis_end = 0.0f,
                    engine::ShadowCasting shadow = engine::ShadowCasting::On,
                    std::shared_ptr<engine::Material> material = nullptr, const std::vector<engine::Color>& colors = {},
                    const std::vector<engine::Vector4>& custom = {}, uint32_t layers = 1);
};

}  // namespace game
