#pragma once
// StockMeshes: the unit meshes all shop stock is drawn from: a carton, a sack, a can, a paint tin
// and a bottle, each at a near and a far detail level. Each fills a unit box (x and z from -0.5 to
// 0.5, y from 0 to 1, standing on its base at the origin) and is scaled per instance to the item's
// size. Every vertex carries its surface zone as vertex colour and as a code in the second texture
// coordinate, so that one material can print a label picture on the label zone and finish the rest
// plainly. One mesh per shape and detail level is made per process, on first request.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math_types.h"

namespace engine {
class Mesh;
class SurfaceTool;
}  // namespace engine

namespace game {

// The zone of a stock vertex; its code is red + 2 green + 4 blue of the zone colour.
enum class StockZone { BODY, LABEL, METAL, CAP };

class StockMeshes {
public:
    // The share of a label picture's width that a carton's narrow sides show.
    static constexpr float SIDE = 0.18f;

    // "box" (chamfered carton), "sack" (pillow box), "can", "tin"; any other name is the bottle.
    static std::shared_ptr<engine::Mesh> near(const std::string& shape);
    // "box" and "sack" as plain boxes, "bottle"; any other name is the 6-sided can.
    static std::shared_ptr<engine::Mesh> far(const std::string& shape);

    static engine::Color zone_color(StockZone z);
    static float zone_code(StockZone z);

    struct LathePoint {
        float r, y;
        StockZone zone;
    };
    static std::shared_ptr<engine::Mesh> _lathe(const std::vector<LathePoint>& profile, int sides);
    static std::shared_ptr<engine::Mesh> _chamfer_box(float chamfer, bool pillow);
    // One quad wound to face the side its normals point to.
    static void _quad(engine::SurfaceTool& st, const engine::Vector3 (&c)[4], const engine::Vector3 (&n)[4],
                      const engine::Vector2 (&uv)[4], StockZone zone);
};

}  // namespace game
