#pragma once
// The district: the town data read onto the main node, the district model instanced under it as
// "District", and the cheap stand-ins beyond the detailed roofs: one shadow-only mesh of boxes for
// the near and enterable buildings ("ShadowProxies"), one body of boxes for every far footprint
// ("FarCollision") and boxes that stop only the raft at the enterable buildings ("RaftBlockers").
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "game/city/town_data.h"
#include "game/content/town_rules.h"

namespace engine {
class Node;
class SurfaceTool;
}  // namespace engine

namespace game {

class Main;

inline constexpr const char* DISTRICT_MODEL = "assets/city/district";
inline constexpr const char* FACADES_FILE = "assets/city/facades.json";
inline constexpr uint32_t RAFT_LAYER = 2;

// Reads the town data and raises the district; false (with the reason logged) when the near roofs
// file is missing or cannot serve the town, which stops the build.
bool _load_district(Main& m);
// Hands town data already read to the main node (the part of _load_district after the model).
void apply_town_data(Main& m, TownData data);
void _build_water_tanks(Main& m);
bool _inside_building(const Main& m, const engine::Vector2& p, float pad = float(town::POINT_PAD));

// ---- Stand-ins ----
// Positions of one box written as its twelve triangles twice, wound outward and inward.
void _proxy_box(std::vector<engine::Vector3>& out, const engine::Vector3& centre, const engine::Vector3& size);
// The body and parapet ring of one building.
void _proxy_for(std::vector<engine::Vector3>& out, const GroundRect& rect, float h);
// Sets the district's meshes to cast no shadow and builds "ShadowProxies" (a building that may
// collapse keeps its own shadow, which goes down with it); returns the boxes made.
int _shadow_proxies(Main& m, engine::Node* district);
void _build_far_collision(Main& m);

// ---- Drawing ----
// The district's building meshes folded into one mesh per square map cell of `cell` metres (the
// grid centred on the origin), one surface per material and shadow setting, so a view over the
// town costs a draw call per material and cell instead of one per material and building. Each
// triangle goes to the cell of its centre. Plain-coloured parts (a standard material with a colour,
// roughness and metalness alone) share one surface drawn by DISTRICT_PLAIN_SHADER, their values in
// the vertices. The meshes a collapse moves on their own (the candidates' "Bld_" meshes) keep their
// nodes and only fold their plain parts together; hidden meshes and meshes with a visibility range
// of their own are left as they are. The folded nodes are freed; the cells hang under the district
// as "Cell_<x>_<z>"; the near-building groups ("BldGroup_") fold into them like the rest, and a
// cell that took any is named "BldGroup_<x>_<z>" instead, its `keys` listing the RoofKeys of every
// group folded in. Returns the meshes folded into cells (0 with `NOMERGE`).
// The town's model is about 1.2 km across and its parts beyond the camp's neighbourhood are low far
// facades and roofs (some 14 k triangles): drawing them with the rest costs less than a call per
// material for each outer cell, so the whole model is one cell.
inline constexpr float DISTRICT_CELL = 1600.0f;
inline constexpr const char* DISTRICT_PLAIN_SHADER = "scripts/district_plain.glsl";
int _merge_district(Main& m, engine::Node* district, float cell = DISTRICT_CELL);

}  // namespace game
