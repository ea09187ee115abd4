#pragma once
// FireEscapes: iron fire escapes on one wall of the residential blocks: a landing at every floor,
// zig-zag flights between them and from the street, and a ladder from the top landing onto the
// roof. Scenery only (no collision), three shared meshes drawn as instances per 40 m cell. The
// landings' placements go to the holder's tag `landings` (a list of [origin, x, y, z] axes), which
// the spray marks keep clear of. A building that may collapse carries its ironwork under its own
// "Bld_<key>" node, so it goes down with the walls.
#include <memory>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/rng.h"
#include "engine/core/variant.h"

namespace engine {
class Mesh;
class Node;
class SurfaceTool;
}  // namespace engine

namespace game {

class Main;
struct FacadeList;

class FireEscapes {
public:
    static constexpr float D = 1.15f;  // landing depth out from the wall
    static constexpr float W = 4.6f;   // landing width along the wall
    static constexpr engine::Color IRON{0.1f, 0.095f, 0.09f};
    static constexpr engine::Color RUST{0.27f, 0.16f, 0.1f};

    // Returns the number of landings made.
    static int build(Main& m, engine::Node* parent);
    static int build_from(Main& m, const FacadeList& facades, const std::vector<engine::Vector3>& ladder_feet,
                          engine::Node* parent);

    static std::shared_ptr<engine::Mesh> _landing_mesh();
    static std::shared_ptr<engine::Mesh> _flight_mesh(float rise);
    static std::shared_ptr<engine::Mesh> _roof_ladder_mesh(float h);
    static void _beam(engine::SurfaceTool& st, const engine::Vector3& a, const engine::Vector3& b, engine::Vector2 w,
                      const engine::Color& c);
    static engine::Color _tint(engine::Rng& rng);
};

// The placements in a `landings` or `spray` tag as transforms, and back.
engine::Array transforms_to_tag(const std::vector<engine::Transform3D>& xforms);
std::vector<engine::Transform3D> transforms_from_tag(const engine::Variant& tag);

// The wall feet of the ladders the main node has built (none until the ladders are placed).
std::vector<engine::Vector3> ladder_feet(const Main& m);

}  // namespace game
