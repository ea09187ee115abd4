#pragma once
// UrbanDetails: spray-painted marks beside upper-floor windows (instances of one quad with the
// game/city/spray_decal.glsl shader, batched by 50 m cell) and sagging overhead cables strung across
// the streets between neighbouring roofs (one mesh). Both seeded, neither with collision. Tags on the
// holder for the capture runs: `spray` (the marks' placements as [origin, x, y, z]) and `cables`
// ([end A, end B] of every wire).
#include <utility>
#include <vector>

#include "engine/core/math_types.h"

namespace engine {
class Node;
class SurfaceTool;
}  // namespace engine

namespace game {

class Main;
struct FacadeList;
struct NearRoof;
struct RoofRow;

inline constexpr const char* SPRAY_SHADER = "scripts/spray_decal.glsl";
inline constexpr const char* SPRAY_ATLAS = "assets/fx/urban/spray_atlas.png";

class UrbanDetails {
public:
    static constexpr engine::Color ORANGE{0.95f, 0.42f, 0.08f};
    static constexpr engine::Color RED{0.72f, 0.1f, 0.07f};
    static constexpr engine::Color WHITE{0.88f, 0.87f, 0.82f};
    static constexpr engine::Color BLACK{0.08f, 0.08f, 0.08f};

    // (marks placed, wires strung).
    static std::pair<int, int> build(Main& m, engine::Node* parent);
    static int _markings(Main& m, engine::Node* parent);
    static int _markings_from(Main& m, const FacadeList& facades, const std::vector<engine::Vector3>& keep_clear,
                              engine::Node* parent);
    static int _cables(Main& m, engine::Node* parent);

    static void _tube(engine::SurfaceTool& st, const std::vector<engine::Vector3>& points, float radius);
    static void _bracket(engine::SurfaceTool& st, const engine::Vector3& point, const engine::Vector3& n);
};

}  // namespace game
