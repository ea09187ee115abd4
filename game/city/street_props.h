#pragma once
// The flooded main street below the survivor: two rows of bare drowned trees (one instanced mesh of
// one seeded tree shape), covered cars, iron lamp posts, dead traffic lights at the crossing, the
// evacuation gantry sign and an abandoned box truck. Built once from fixed tables and a seeded
// generator, so the street is the same at every launch; it goes under as the water rises.
#include <memory>
#include <vector>

#include "engine/core/math_types.h"

namespace engine {
class Mesh;
class Node;
class Node3D;
class Rng;
class SurfaceTool;
}  // namespace engine

namespace game {

class Main;

namespace street {
inline constexpr const char* CAR = "assets/props/street/covered_car/covered_car.gltf";
inline constexpr float TREE_PAD = 3.5f;     // trees keep this far from every footprint
inline constexpr float TREE_KEEP = 0.75f;   // the chance a clear tree spot is kept
inline constexpr float LAMP_FROM = -52.0f, LAMP_STEP = 17.0f, LAMP_TO = 50.0f;
inline constexpr float CROSSING_FROM = 9.0f, CROSSING_TO = 29.0f;
}  // namespace street

// Builds "StreetProps" (cars, lamp posts, "StreetExtras") under the main node.
engine::Node3D* _build_street_props(Main& m);
// Builds "DrownedTrees" under the main node; null (nothing made) when no tree spot is kept.
engine::Node3D* _build_drowned_trees(Main& m);
// One lamp post at `at` under `parent`, its arm reaching toward +x for side 1, -x for side -1.
engine::Node3D* _lamp_post(Main& m, const engine::Vector3& at, int side, engine::Node* parent);
void _build_street_extras(Main& m, engine::Node* holder);
// The tree mesh builders: one branch (and its side branches) and one tapered open tube.
void _tree_branch(engine::SurfaceTool& st, engine::Rng& rng, const engine::Vector3& start, const engine::Vector3& dir,
                  float length, float radius, int depth);
void _cyl_seg(engine::SurfaceTool& st, const engine::Vector3& a, const engine::Vector3& b, float ra, float rb, int sides);
// The lamp posts' (z, x, side) in build order.
struct LampSpot {
    float z, x;
    int side;
};
std::vector<LampSpot> lamp_spots();

}  // namespace game
