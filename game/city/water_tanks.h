#pragma once
// WaterTanks: the old rooftop water tanks on their iron stands, generated in code in two kinds
// (wooden staves, steel) and two detail levels, and placed as instances batched by 60 m cell.
// Scenery only: no collision of their own.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/rng.h"
#include "game/city/town_data.h"

namespace engine {
class Material;
class Mesh;
class Node;
class SurfaceTool;
}  // namespace engine

namespace game {

class Main;

class WaterTanks {
public:
    static constexpr float R = 1.25f;      // barrel radius
    static constexpr float BASE = 2.2f;    // stand height, the barrel's bottom
    static constexpr float H = 2.4f;       // barrel height
    static constexpr int SIDES_NEAR = 28;  // segments at detail level 0
    static constexpr int SIDES_MID = 12;   // segments at detail level 1
    static inline int SIDES = SIDES_NEAR;  // in use while a mesh is generated

    // Places every tank of `records` under `parent`.
    static void build(Main& m, const std::vector<TankRecord>& records, engine::Node* parent);
    // The placement of one tank: turned by `yaw`, scaled (s, clamp(s, 0.9, 1.1), s) with s = radius / R.
    static engine::Transform3D placement(const TankRecord& r, float yaw);
    // The cached mesh of a kind and detail level ("wood0", "steel1" ...), generated on first request.
    static std::shared_ptr<engine::Mesh> build_mesh(Main& m, bool steel, int lod = 0);

    // Mesh pieces: triangles with normal, vertex colour and texture coordinates.
    static void _ring(engine::SurfaceTool& st, float y0, float y1, float r0, float r1, const engine::Color& c0,
                      const engine::Color& c1, float repeats, float v0, float v1, bool staves = false,
                      engine::Rng* rng = nullptr);
    static void _disc(engine::SurfaceTool& st, float y, float r, const engine::Color& c, bool up);
    static void _box(engine::SurfaceTool& st, const engine::Vector3& centre, const engine::Vector3& size,
                     const engine::Color& c, const engine::Basis& turn = engine::Basis(1.0f));
    static void _beam(engine::SurfaceTool& st, const engine::Vector3& from, const engine::Vector3& to, float width,
                      const engine::Color& c);
    static std::shared_ptr<engine::Material> _mat(Main& m, const std::string& key);

    static inline std::map<std::string, std::shared_ptr<engine::Mesh>> _meshes;
};

}  // namespace game
