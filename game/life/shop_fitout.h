#pragma once
// ShopFitout: furnishes the flooded pharmacy, corner shop and hardware store at start-up. Every
// floor is laid out as two rooms along the building's long axis, each room given a role by floor
// (sales floor and back room, stockrooms, office and staff room) and fitted with shelving runs
// stocked from the type's stock table, counters, fridges, racking, pegboard, pallets, strip lights
// and signs. Per floor it yields one merged fixture mesh (a surface per material key), instanced
// stock sets per shape, 4 m cell and detail level, one static body of box colliders, floor
// finishes, and the loot spots the floor's loot is moved onto. At interior level 3 the flood has
// been through: a toppled run with its stock spilled, floating stock, emptier shelves and
// searchable shelves.
//
//     ShopFitout::fit(main, building, main.interior_level, holder);
//
// The build depends only on the building record, its type and the level (its generator is seeded
// from the type name), so two builds give the same nodes and a baked fit-out equals a live one;
// only the order in which loot positions take the spots comes from the process-wide generator.
// The holder sits at the world origin without rotation or scale: every vertex is a world position.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/rng.h"
#include "engine/render/surface_tool.h"
#include "game/city/town_data.h"

namespace engine {
class Material;
class Node3D;
class StaticBody3D;
}  // namespace engine

namespace game {

class Main;

// One product: its unit mesh, its label in the stock atlas and its size (width along the shelf,
// height, depth).
struct StockRow {
    const char* shape;
    int atlas;
    engine::Vector3 size;
};

// The per-instance numbers of a stock set: label atlas index, hue shift, floating flag (1 floats)
// and the ceiling height of the item's floor in the world.
struct StockInstanceData {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    engine::Vector4 vec() const { return {r, g, b, a}; }
};

class ShopFitout {
public:
    static constexpr float CEIL = 2.75f;  // m, ceiling height above every floor
    static constexpr const char* SHOP = "assets/props/shop/";
    // Raised whenever what `fit` builds changes, so older bakes are rebuilt.
    static constexpr int BAKE_VERSION = 6;
    static constexpr float COUNTER_TOP = 1.02f;  // m, the upper face of a counter's top
    static constexpr float FOOT = 0.005f;        // m, a thing standing on a fixture sinks this far into it
    static constexpr float STOCK_CELL = 4.0f;   // m
    static constexpr float NEAR_END = 9.0f;     // m, near stock gives way to the far meshes
    static constexpr float FAR_END = 20.0f;     // m, no stock beyond
    static constexpr float MESH_VISIBLE = 30.0f;
    static constexpr const char* FIXTURE_SHADER = "fixture";
    static constexpr const char* FLOOR_SHADER = "shop_floor";
    static constexpr const char* STOCK_SHADER = "stock";
    static constexpr const char* STOCK_ATLAS = "assets/textures/stock_atlas.png";

    // Fits out one shop building under `parent` (a fresh holder "Fitout_<type>"). Types other than
    // pharmacy, shop and hardware, and footprints too small to hold two rooms, are skipped with a
    // log line. Writes the `spots` tag on the parent and, from level 2, the loot positions of
    // each floor; at level 3 registers the searchable shelves.
    static void fit(Main& m, DiveBuilding& b, int level, engine::Node3D* parent);

    static const std::vector<StockRow>& stock_table(const std::string& type);
    static const std::vector<StockRow>& bulk_table();
    static const StockRow& sack_row();
    static const std::array<const char*, 4>& signs(const std::string& type);
    static const char* back_sign(const std::string& type);
    static engine::Color brand(const std::string& type);
    // The fixed seed of a type's fit-out, and the tide seed of its fixture material (0 to 0.99).
    static uint32_t seed_of(const std::string& type);
    static float tide_seed(const std::string& type);

    // A random row of `rows`; null for an empty list.
    const StockRow* _pick(const std::vector<StockRow>& rows);

    // ---- Build state ----
    Main* main = nullptr;
    int level = 3;
    std::string tp;
    engine::Rng rng;
    engine::Node3D* holder = nullptr;
    // The room frame.
    engine::Vector3 r_o{0.0f}, r_a{1.0f, 0.0f, 0.0f}, r_c{0.0f, 0.0f, 1.0f};
    float r_len = 0.0f, r_w = 0.0f;
    float fy = 0.0f;
    std::optional<GroundRect> hole;  // the stair opening grown by 0.6 m
    std::array<float, 2> doors{0.0f, 0.0f};
    int floor_index = 0;

    // The tipping of a toppled run: a turn of `angle` about the room's u axis through (y 0, v pivot).
    struct Tip {
        float angle = 0.0f;
        float pivot = 0.0f;
    };
    Tip _xf;

    // Per-floor accumulators.
    std::vector<std::string> key_order;
    std::map<std::string, engine::SurfaceTool> surfaces;
    engine::StaticBody3D* body = nullptr;
    struct StockEntry {
        engine::Transform3D xf;
        StockInstanceData data;
    };
    std::vector<std::pair<std::string, std::vector<StockEntry>>> stock;
    std::vector<engine::Vector3> spots;
    std::vector<engine::Vector3> search;
    std::map<std::string, std::shared_ptr<engine::Material>> mats;  // per building
    bool toppled = false;  // this sales room has had its run fall

    // ---- Building (rooms and layouts) ----
    void _build(DiveBuilding& b);
    void _set_room(const DiveBuilding& b, int room, bool long_x);
    void _scatter(const DiveFloor& floor, int room);
    void _sales();
    void _dispensary();
    void _chilled();
    void _yard();
    void _stockroom();
    void _office();
    void _staffroom();
    // The three segments of the centre line between the passages.
    std::array<std::array<float, 2>, 3> _centre_segments() const;

    // ---- Shelving ----
    void _run(float u0, float u1, float v, float depth, float h, bool dbl, float fall = 0.0f,
              const std::string& key = "shelf", bool bulk = false);
    void _unit(float a, float b, float v, float depth, float h, bool dbl, int mode = 0, const std::string& key = "shelf",
               bool bulk = false, std::array<bool, 2> ends = {false, false});
    void _fill(float a, float b, float y, float front, float dir, float usable, float clear, float gap, bool bulk);
    static std::vector<float> shelf_levels(float h);

    // ---- Fixtures and signs ----
    void _counter(float u, float p, float q);
    void _counter_along(float u0, float u1, float v);
    void _counter_body(const engine::Vector3& c, float len, float depth);
    void _fridge(float u);
    void _freezer(float fu);
    void _racking(float u0, float u1, float v);
    void _pegboard(float u0, float u1);
    void _pallet(float u, float v);
    void _strip_lights(float u0, float u1, float v);
    void _hang_sign(const std::string& text, float u, float v);
    void _wall_sign(const std::string& text, float u);
    void _label(const std::string& text, const engine::Vector3& pos, const engine::Vector3& facing, float pixel);
    engine::Node3D* _prop(const std::string& name, const engine::Vector3& room_pt, float yaw, float scale = 1.0f);
    float _along() const;  // the yaw that turns +z onto r_a

    // ---- Flood damage ----
    static float fall_angle(float gap, float shelf_h);
    void _spill(float u0, float u1, float v, float fall);
    void _floating(int n, bool cartons);

    // ---- Geometry ----
    void _begin_floor();
    void _end_floor(DiveFloor& floor);
    void _add_box(const engine::Vector3& c, const engine::Vector3& size, const std::string& key);
    void _solid(const engine::Vector3& c, const engine::Vector3& size);
    void _solid_xf(const engine::Vector3& c, const engine::Vector3& size, float fall, float pivot);
    void _floor_finish(bool tiled);
    void _item(const StockRow& row, const engine::Vector3& room_pt, const engine::Vector3& angles, bool floating = false);
    void _spot(const engine::Vector3& room_pt);
    std::shared_ptr<engine::Material> _mat(const std::string& key);
    static std::shared_ptr<engine::Material> _stock_material();
    engine::Vector3 _room_to_world(const engine::Vector3& p) const;
    engine::Vector3 _P(const engine::Vector3& p) const;
    engine::Vector2 _xz(const engine::Vector3& p) const;
    static float _yaw(const engine::Vector3& dir);
    bool _in_hole(const engine::Vector2& p, float radius) const;
    bool _mirrored() const;
    // The room basis (r_a, up, r_c) as columns.
    engine::Basis _room_basis() const;
    // A box's basis: the room's axes turned by `fall` about u, made a rotation.
    engine::Basis _shape_basis(float fall) const;
    engine::Vector3 _tip(const engine::Vector3& p, const Tip& t) const;

    // The process-wide caches (finish materials, stock material) are dropped (tests).
    static void _reset_caches();
};

}  // namespace game
