#pragma once
// The district model: building meshes and the collision of the near roofs and the enterable
// buildings, as one GLB scene under the root "District" (the node contract is in README.md).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/mesh.h"

#include "tools/towngen/town.h"

namespace towngen {

// A rectangle on a plane (u along, v up for walls; x, z for slabs).
struct Rect2 {
    double u0, v0, u1, v1;
};

// `base` less every hole (clipped to base), as disjoint rectangles in bands of v.
std::vector<Rect2> subtract_holes(const Rect2& base, const std::vector<Rect2>& holes);

// The Col_ boxes of a near roof in order: body (for an enterable building the roof slab alone),
// parapet N, S, W, E, then its fixtures.
std::vector<Box> roof_collision(const NearRoof& roof, bool enterable);
// The wall, floor-slab and ceiling boxes of an enterable building (its DiveCol_ body).
std::vector<Box> dive_collision(const DiveBuilding& b);

// Which near buildings each BldGroup_ draws; every other near building that is not enterable is
// drawn by its own Bld_ mesh.
std::vector<std::vector<int>> building_groups(const Town& town);

// One direct child of the root: a mesh node (mesh set) or a collision body (mesh null), with the
// node extras it carries.
struct DistrictPart {
    std::string name;
    std::shared_ptr<engine::Mesh> mesh;
    nlohmann::json extras;
};

// The root's children in file order; the meshes are in world coordinates.
std::vector<DistrictPart> district_parts(const Town& town);
std::vector<uint8_t> district_glb(const Town& town);

}  // namespace towngen
