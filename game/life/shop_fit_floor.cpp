// The geometry layer of the shop fit-out: room points to the world, boxes into one merged mesh
// per floor (a surface per material key), box colliders in one static body per floor, floor
// finishes cut around the stair opening, stock entries into instanced sets per shape, cell and
// detail level, and at the end of a floor its loot spots and searchable shelves.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/node_3d.h"
#include "game/city/mesh_kit.h"
#include "game/life/life_assets.h"
#include "game/life/shop_fitout.h"
#include "game/life/stock_meshes.h"
#include "game/scavenge/registry.h"

namespace game {

using engine::Vector2;
using engine::Vector3;

namespace {

constexpr Vector3 UP{0.0f, 1.0f, 0.0f};
constexpr float FINISH_LIFT = 0.032f;  // m above the floor
constexpr float MIN_PIECE = 0.05f;     // m, finish pieces this narrow are left out

// A function-local static, built on first use and shared by every fit-out. It is returned by
// reference so that _floor_finish can fill it and _reset_caches can empty it.
std::map<std::string, std::shared_ptr<engine::Material>>& finish_cache() {
    static std::map<std::string, std::shared_ptr<engine::Material>> c;
    return c;
}
std::shared_ptr<engine::Material>& stock_cache() {
    static std::shared_ptr<engine::Material> m;
    return m;
}

// Checks first, so that a missing texture gives null and callers leave the shader parameter unset.
std::shared_ptr<engine::Texture> texture_or_null(const char* path) {
    if (!engine::ResourceLoader::exists(path)) return nullptr;
    return engine::ResourceLoader::load_as<engine::Texture>(path);
}

// Takes off the fraction p of each channel and forces the colour opaque: 0.8 with p 0.25 becomes
// 0.6.
engine::Color darker(const engine::Color& c, float p) { return {c.r * (1.0f - p), c.g * (1.0f - p), c.b * (1.0f - p), 1.0f}; }

engine::Color shelf_color(const std::string& tp) {
    if (tp == "pharmacy") return {0.8f, 0.8f, 0.78f, 1.0f};
    if (tp == "hardware") return {0.34f, 0.36f, 0.38f, 1.0f};
    return {0.72f, 0.74f, 0.76f, 1.0f};
}

// One row of the material tables. The fixture shader receives all four values, while the _flat
// materials take the colour, rough and metal and ignore kind.
struct FixtureLook {
    engine::Color color;
    int kind;
    float rough, metal;
};

// The format must hold one %s followed by one %d, since the arguments are passed in that order.
// Results longer than 127 characters are cut off.
std::string fmt(const char* f, const std::string& s, int a) {
    char buf[128];
    std::snprintf(buf, sizeof buf, f, s.c_str(), a);
    return buf;
}

}  // namespace

// ---- Frames ----

engine::Basis ShopFitout::_room_basis() const { return engine::Basis(r_a, UP, r_c); }
// The two room axes may form a left-handed frame with up. Shapes and stock items check for this
// and turn one axis round, because a mirrored basis is not a rotation.
bool ShopFitout::_mirrored() const { return engine::is_mirrored(_room_basis()); }

// Turns a room point about the floor line z = pivot, which runs along the room's x. With a quarter
// turn and pivot 0, a point 2 m up at z 0 lands on the floor at z 2. An upright tip returns the
// point unchanged.
Vector3 ShopFitout::_tip(const Vector3& p, const Tip& t) const {
    if (t.angle == 0.0f) return p;
    const float c = std::cos(t.angle), s = std::sin(t.angle);
    const float dv = p.z - t.pivot;
    return {p.x, -dv * s + p.y * c, t.pivot + dv * c + p.y * s};
}

// Applies no tip. Code that wants the current lean must go through _room_to_world, which tips in
// room space first and only then moves to the world.
Vector3 ShopFitout::_P(const Vector3& p) const { return r_o + p.x * r_a + p.y * UP + p.z * r_c; }
Vector3 ShopFitout::_room_to_world(const Vector3& p) const { return _P(_tip(p, _xf)); }
// The result's y holds the world z, which is how _in_hole reads it. The current tip is not
// applied.
Vector2 ShopFitout::_xz(const Vector3& p) const {
    const Vector3 w = _P(p);
    return {w.x, w.z};
}
// Zero faces +z and a quarter turn faces +x, hence x before z in the arguments.
float ShopFitout::_yaw(const Vector3& dir) { return std::atan2(dir.x, dir.z); }

// Grows the opening by radius on each side, edges included, and keeps square corners, so a point
// off a corner can count as inside although it is farther away than radius.
bool ShopFitout::_in_hole(const Vector2& p, float radius) const {
    if (!hole) return false;
    return p.x >= hole->x - radius && p.x <= hole->x + hole->w + radius && p.y >= hole->z - radius && p.y <= hole->z + hole->d + radius;
}

engine::Basis ShopFitout::_shape_basis(float fall) const {
    // The fall is on the right, so it happens in the room's own axes before they are turned to the
    // world. It is the same rotation that _tip applies to points.
    engine::Basis b = _room_basis() * engine::basis_from_axis_angle({1.0f, 0.0f, 0.0f}, fall);
    // A box is its own mirror image: in a mirrored room its first axis turns round, leaving a rotation.
    if (engine::is_mirrored(b)) b[0] = -b[0];
    return b;
}

// ---- Floors ----

void ShopFitout::_begin_floor() {
    // The floor's working state is emptied together. If surfaces were cleared without key_order,
    // _add_box would list each key a second time and _end_floor would commit it twice.
    key_order.clear();
    surfaces.clear();
    stock.clear();
    spots.clear();
    search.clear();
    // Without this, a lean left over from the previous floor would tilt everything placed on this
    // one.
    _xf = Tip{};
    auto b = std::make_unique<engine::StaticBody3D>(fmt("ShopFit_%s_%d", tp, int(fy)));
    // The holder takes ownership of the node, and body is a plain pointer to it that _solid and
    // _solid_xf hang their shapes on.
    body = holder->add_child(std::move(b));
}

// Appends six faces of two triangles each to the surface for the key. A new key is also noted in
// key_order, which fixes the order in which _end_floor commits the surfaces.
void ShopFitout::_add_box(const Vector3& c, const Vector3& size, const std::string& key) {
    auto it = surfaces.find(key);
    if (it == surfaces.end()) {
        it = surfaces.emplace(key, engine::SurfaceTool{}).first;
        key_order.push_back(key);
    }
    engine::SurfaceTool& st = it->second;
    const Vector3 h = size * 0.5f;
    const Vector3 centre_w = _room_to_world(c);
    // Measured before tipping, so texture coordinates run down from the box's own top and a fallen
    // fixture keeps its pattern.
    const float top = c.y + h.y;
    // Each face: its axis (0 u, 1 y, 2 v), its side, and the two in-face axes.
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            const int i1 = axis == 0 ? 2 : 0, i2 = axis == 1 ? 2 : 1;
            Vector3 corners[4];
            const float sgn[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int k = 0; k < 4; ++k) {
                Vector3 o{0.0f};
                o[axis] = side * h[axis];
                o[i1] = sgn[k][0] * h[i1];
                o[i2] = sgn[k][1] * h[i2];
                corners[k] = c + o;
            }
            Vector3 w[4];
            for (int k = 0; k < 4; ++k) w[k] = _room_to_world(corners[k]);
            // The winding of the four corners depends on the side and on whether the room is
            // mirrored. Comparing the normal with the direction from the box's centre settles
            // both: if it points inward, it is negated and the triangles take the reversed order.
            Vector3 n = engine::safe_normalize(glm::cross(w[1] - w[0], w[2] - w[0]));
            const Vector3 face_c = (w[0] + w[2]) * 0.5f;
            const bool forward = glm::dot(n, face_c - centre_w) >= 0.0f;
            if (!forward) n = -n;
            const int order[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}};
            st.set_normal(n);
            for (int k : order[forward ? 0 : 1]) {
                const Vector3& p = corners[k];
                Vector2 uv;
                // Coordinates are room distances, not 0 to 1 per face. A box from x 1 to 3 gets u
                // from 1 to 3, so neighbouring boxes with the same key continue one pattern and
                // long boxes do not stretch it.
                if (axis == 2) uv = {p.x, top - p.y};
                else if (axis == 1) uv = {p.x, p.z};
                else uv = {p.z, top - p.y};
                st.set_uv(uv);
                st.add_vertex(w[k]);
            }
        }
    }
}

// Uses _P and a fall of zero, so the collider stays upright whatever _xf holds. Leaning fixtures
// need _solid_xf. Shapes are described by half sizes, hence the 0.5.
void ShopFitout::_solid(const Vector3& c, const Vector3& size) {
    if (!body) return;
    auto shape = std::make_unique<engine::CollisionShape3D>(engine::ShapeDesc::box(size * 0.5f), "Box");
    shape->set_transform(engine::Transform3D(_shape_basis(0.0f), _P(c)));
    body->add_child(std::move(shape));
}

// The lean comes from the arguments and not from _xf, so the caller must pass the same angle and
// pivot as for the visible boxes, or the two drift apart.
void ShopFitout::_solid_xf(const Vector3& c, const Vector3& size, float fall, float pivot) {
    if (!body) return;
    auto shape = std::make_unique<engine::CollisionShape3D>(engine::ShapeDesc::box(size * 0.5f), "Fallen");
    shape->set_transform(engine::Transform3D(_shape_basis(fall), _P(_tip(c, Tip{fall, pivot}))));
    body->add_child(std::move(shape));
}

// Stored in world space with the tip in force at the time of the call, so a spot on a fallen shelf
// follows the shelf. _end_floor deals the loot onto these points.
void ShopFitout::_spot(const Vector3& room_pt) { spots.push_back(_room_to_world(room_pt)); }

// ---- Materials ----

std::shared_ptr<engine::Material> ShopFitout::_mat(const std::string& key) {
    // Each key is built once per fit-out and then shared by its floors.
    if (auto it = mats.find(key); it != mats.end()) return it->second;
    const engine::Color shelf = shelf_color(tp), br = brand(tp);
    // Only looks that are the same for every shop type can live in this static table. Those
    // derived from the shelf or brand colour are worked out per call below.
    static const std::map<std::string, FixtureLook> plain = {
        {"steel", {{0.5f, 0.52f, 0.53f, 1}, 0, 0.45f, 0.6f}}, {"kick", {{0.17f, 0.17f, 0.18f, 1}, 4, 0.5f, 0.4f}},
        {"top", {{0.82f, 0.8f, 0.76f, 1}, 5, 0.35f, 0.0f}},   {"white", {{0.88f, 0.88f, 0.86f, 1}, 0, 0.35f, 0.1f}},
        {"fitting", {{0.82f, 0.82f, 0.8f, 1}, 0, 0.5f, 0.2f}}, {"diffuser", {{0.7f, 0.72f, 0.72f, 1}, 6, 0.3f, 0.0f}},
        {"locker", {{0.4f, 0.46f, 0.5f, 1}, 0, 0.45f, 0.5f}},
    };
    // Stays empty for keys that are not drawn by the fixture shader, which sends them on to the
    // glass, wood and flat branches.
    std::optional<FixtureLook> look;
    if (key == "shelf") look = FixtureLook{shelf, 0, 0.42f, 0.35f};
    else if (key == "perf") look = FixtureLook{darker(shelf, 0.04f), 1, 0.45f, 0.35f};
    else if (key == "upright") look = FixtureLook{darker(shelf, 0.25f), 2, 0.4f, 0.5f};
    else if (key == "ticket") look = FixtureLook{br, 3, 0.2f, 0.0f};
    else if (key == "brand") look = FixtureLook{br, 6, 0.5f, 0.0f};
    else if (key == "sign") look = FixtureLook{darker(br, 0.1f), 6, 0.55f, 0.0f};
    else if (auto p = plain.find(key); p != plain.end()) look = p->second;

    std::shared_ptr<engine::Material> made;
    if (look) {
        auto m = std::make_shared<engine::ShaderMaterial>();
        m->shader = life_shader(FIXTURE_SHADER);
        m->set_shader_parameter("base_color", Vector3(look->color.r, look->color.g, look->color.b));
        m->set_shader_parameter("kind", float(look->kind));
        m->set_shader_parameter("rough", look->rough);
        m->set_shader_parameter("metal", look->metal);
        m->set_shader_parameter("tide_seed", tide_seed(tp));
        if (auto g = texture_or_null("assets/textures/grime_diff.png")) m->set_shader_parameter("grime", g);
        made = m;
    } else if (key == "glass" || key == "wrap") {
        auto m = std::make_shared<engine::StandardMaterial>();
        m->transparency = engine::Transparency::Alpha;
        if (key == "glass") {
            m->albedo_color = {0.12f, 0.16f, 0.18f, 0.35f};
            m->metallic_specular = 0.9f;
            m->roughness = 0.08f;
        } else {
            m->albedo_color = {0.85f, 0.88f, 0.9f, 0.22f};
            m->roughness = 0.15f;
        }
        m->metallic = 0.0f;
        made = m;
    } else if (!main) {
        // Without main the helpers below cannot be called, so the remaining keys get a default
        // material. It is cached like the others and is kept even if main is set later.
        made = std::make_shared<engine::StandardMaterial>();
    } else if (key == "wood") {
        made = held_wood(*main);
    } else if (key == "timber") {
        made = _tex_mat(*main, "brown_planks_03", 1.5f, {0.92f, 0.82f, 0.68f, 1.0f}, 0.8f);
    } else {
        static const std::map<std::string, FixtureLook> flat = {
            {"rack", {{0.16f, 0.3f, 0.52f, 1}, 0, 0.5f, 0.4f}},  {"beam", {{0.86f, 0.42f, 0.1f, 1}, 0, 0.5f, 0.3f}},
            {"peg", {{0.55f, 0.42f, 0.28f, 1}, 0, 0.8f, 0.0f}},   {"handle", {{0.75f, 0.2f, 0.12f, 1}, 0, 0.5f, 0.0f}},
            {"metal", {{0.55f, 0.56f, 0.58f, 1}, 0, 0.35f, 0.8f}}, {"card", {{0.25f, 0.45f, 0.7f, 1}, 0, 0.6f, 0.0f}},
        };
        const auto f = flat.find(key);
        // An unknown key falls back to a rough mid grey instead of failing.
        const FixtureLook l = f != flat.end() ? f->second : FixtureLook{{0.5f, 0.5f, 0.5f, 1}, 0, 0.85f, 0.0f};
        made = _flat(*main, l.color, l.rough, l.metal);
    }
    return mats[key] = made;
}

std::shared_ptr<engine::Material> ShopFitout::_stock_material() {
    // A reference to the shared slot, so the assignment at the end fills the cache. The stock sets
    // of all fit-outs then use one material.
    std::shared_ptr<engine::Material>& m = stock_cache();
    if (m) return m;
    auto sm = std::make_shared<engine::ShaderMaterial>();
    sm->shader = life_shader(STOCK_SHADER);
    if (auto atlas = texture_or_null(STOCK_ATLAS)) sm->set_shader_parameter("atlas", atlas);
    m = sm;
    return m;
}

// Drops only the two static caches, and the next request builds them anew. The mats of a fit-out
// and nodes already holding a material are not affected.
void ShopFitout::_reset_caches() {
    finish_cache().clear();
    stock_cache().reset();
}

// ---- Floor finish ----

void ShopFitout::_floor_finish(bool tiled) {
    if (level < 2) return;
    const std::string key = tp + (tiled ? "_tiles" : "_plain");
    // Looking up a new key inserts a null entry, and the reference lets the block below fill it in
    // place. Floors of one type and finish, such as pharmacy_tiles, share the material.
    std::shared_ptr<engine::Material>& mat = finish_cache()[key];
    if (!mat) {
        auto m = std::make_shared<engine::ShaderMaterial>();
        m->shader = life_shader(FLOOR_SHADER);
        m->set_shader_parameter("tiles", tiled);
        if (auto t = texture_or_null("assets/textures/concrete_diff.jpg")) m->set_shader_parameter("concrete_tex", t);
        if (auto t = texture_or_null("assets/textures/grime_diff.png")) m->set_shader_parameter("grime_tex", t);
        if (tp == "shop") {
            m->set_shader_parameter("tile_a", Vector3(0.8f, 0.8f, 0.78f));
            m->set_shader_parameter("tile_b", Vector3(0.36f, 0.4f, 0.46f));
        } else if (tp == "pharmacy") {
            m->set_shader_parameter("tile_a", Vector3(0.86f, 0.87f, 0.85f));
            m->set_shader_parameter("tile_b", Vector3(0.8f, 0.82f, 0.8f));
            m->set_shader_parameter("tile_size", 0.4f);
        }
        mat = m;
    }
    const auto plane = [&](float sx, float sz, const engine::Transform3D& xf) {
        engine::PlaneParams p;
        p.size = {sx, sz};
        auto node = std::make_unique<engine::MeshInstance3D>(fmt("ShopFloor_%s_%d", tp, floor_index));
        node->mesh = engine::PlaneMesh::make(p);
        node->material_override = mat;
        node->cast_shadow = engine::ShadowCasting::Off;
        node->visibility_range.end = MESH_VISIBLE;
        node->set_transform(xf);
        holder->add_child(std::move(node));
    };
    // The room's rectangle on the ground.
    const Vector3 a = _P({0.0f, 0.0f, 0.0f}), b = _P({r_len, 0.0f, r_w});
    // The room's axes may run towards negative x or z, so the two opposite corners have to be
    // sorted before they can serve as bounds.
    const float rx0 = std::min(a.x, b.x), rx1 = std::max(a.x, b.x), rz0 = std::min(a.z, b.z), rz1 = std::max(a.z, b.z);
    bool cut = false;
    float hx0 = 0, hx1 = 0, hz0 = 0, hz1 = 0;
    if (hole) {
        // The cut is 0.6 m smaller than the opening on each side, so the finish runs that far into
        // its rectangle. An opening from x 2 with width 4 is cut from 2.6 to 5.4.
        hx0 = hole->x + 0.6f, hx1 = hole->x + hole->w - 0.6f, hz0 = hole->z + 0.6f, hz1 = hole->z + hole->d - 0.6f;
        cut = hx0 < rx1 && hx1 > rx0 && hz0 < rz1 && hz1 > rz0;
    }
    if (!cut) {
        // The third axis comes from a cross product and not from r_c, which keeps the basis
        // right-handed and the plane facing up in a mirrored room.
        plane(r_len, r_w,
              engine::Transform3D(engine::Basis(r_a, UP, glm::cross(r_a, UP)), _P({r_len / 2.0f, FINISH_LIFT, r_w / 2.0f})));
        return;
    }
    // Limits the two middle strips to the room when the opening reaches past its walls.
    const float ix0 = std::max(hx0, rx0), ix1 = std::min(hx1, rx1);
    // The four pieces surround the cut without overlapping. A room 10 by 8 m with a cut from x 4
    // to 6 and z 3 to 5 gives two side pieces of 4 by 8 m and two strips of 2 by 3 m, which is 80
    // less 4 square metres.
    const std::array<std::array<float, 4>, 4> pieces = {{
        {rx0, hx0, rz0, rz1},  // the opening's low-x side
        {hx1, rx1, rz0, rz1},  // its high-x side
        {ix0, ix1, rz0, hz0},  // within its x extent, the low-z side
        {ix0, ix1, hz1, rz1},  // and the high-z side
    }};
    for (const auto& pc : pieces) {
        const float x0 = std::max(pc[0], rx0), x1 = std::min(pc[1], rx1), z0 = std::max(pc[2], rz0), z1 = std::min(pc[3], rz1);
        // Where the opening passes the room's edge, a piece has zero or negative width, and this
        // test drops it along with the slivers.
        if (x1 - x0 <= MIN_PIECE || z1 - z0 <= MIN_PIECE) continue;
        plane(x1 - x0, z1 - z0, engine::Transform3D(engine::Basis(1.0f), {(x0 + x1) / 2.0f, fy + FINISH_LIFT, (z0 + z1) / 2.0f}));
    }
}

// ---- Stock ----

void ShopFitout::_item(const StockRow& row, const Vector3& room_pt, const Vector3& angles, bool floating) {
    StockInstanceData d;
    d.r = float(row.atlas);
    if (row.atlas == 12) {
        static constexpr float HUES[] = {0.0f, 1.2f, 2.4f, -1.5f, 3.0f};
        // Drawn only for atlas row 12, so other rows leave the generator untouched. The 5 must
        // match the number of hues, or the index could run off the table.
        d.g = HUES[rng.pick(5)];
    }
    d.b = floating ? 1.0f : 0.0f;
    d.a = fy + CEIL;
    const engine::Basis rot = engine::basis_from_euler_yxz(angles);
    // Only the angle is needed here, because _room_to_world below already moves the item's origin
    // about the pivot.
    const engine::Basis tip = engine::basis_from_axis_angle({1.0f, 0.0f, 0.0f}, _xf.angle);
    // In a mirrored room the width is turned round, so that no item is drawn mirrored.
    const float sx = _mirrored() ? -row.size.x : row.size.x;
    const engine::Basis scale(Vector3(sx, 0, 0), Vector3(0, row.size.y, 0), Vector3(0, 0, row.size.z));
    // Read from the right: the item is scaled, turned by its own angles, leaned with its fixture
    // and last turned into the room. Scaling must come first to stretch it along its own axes.
    const engine::Transform3D xf(_room_basis() * tip * rot * scale, _room_to_world(room_pt));
    auto it = std::find_if(stock.begin(), stock.end(), [&row](const auto& e) { return e.first == row.shape; });
    if (it == stock.end()) {
        stock.emplace_back(row.shape, std::vector<StockEntry>{});
        // Adding an element may move the vector's storage, which makes the old iterator invalid,
        // so it is taken again.
        it = stock.end() - 1;
    }
    it->second.push_back({xf, d});
}

// Turns what _add_box, _item and _spot collected into nodes, so it has to run after the floor's
// last such call and before _begin_floor clears the lists.
void ShopFitout::_end_floor(DiveFloor& floor) {
    // The merged fixture mesh.
    if (!key_order.empty()) {
        auto mesh = std::make_shared<engine::Mesh>();
        // Surfaces are committed in order of first use. Indexing merges equal vertices, and the
        // tangents rely on the normals and coordinates that _add_box stored.
        for (const std::string& key : key_order) {
            engine::SurfaceTool& st = surfaces[key];
            st.index();
            st.generate_tangents();
            st.commit(mesh, _mat(key), key);
        }
        auto node = std::make_unique<engine::MeshInstance3D>(fmt("ShopFitMesh_%s_%d", tp, floor_index));
        node->mesh = mesh;
        node->visibility_range.end = MESH_VISIBLE;
        holder->add_child(std::move(node));
    }
    // The stock sets: per shape, by 4 m cell, a near and a far set holding the same instances.
    const std::shared_ptr<engine::Material> smat = _stock_material();
    for (const auto& [shape, entries] : stock) {
        // The cells hold pointers into entries, which stay valid because stock is not changed
        // while the sets are built.
        std::vector<std::pair<engine::Vector2i, std::vector<const StockEntry*>>> cells;
        for (const StockEntry& e : entries) {
            // Rounding down matters left of zero: x -1 in a 4 m cell gives -1, whereas plain
            // truncation would give 0 and join the cells on both sides of the origin into one of
            // double width.
            const engine::Vector2i cell{int(std::floor(e.xf.origin.x / STOCK_CELL)), int(std::floor(e.xf.origin.z / STOCK_CELL))};
            auto c = std::find_if(cells.begin(), cells.end(), [&cell](const auto& x) { return x.first == cell; });
            if (c == cells.end()) {
                cells.emplace_back(cell, std::vector<const StockEntry*>{});
                c = cells.end() - 1;
            }
            c->second.push_back(&e);
        }
        for (const auto& [cell, list] : cells) {
            // Starts inside out, so the first item sets both corners.
            Vector3 lo{1e9f}, hi{-1e9f};
            bool floats = false;
            for (const StockEntry* e : list) {
                lo = glm::min(lo, e->xf.origin);
                hi = glm::max(hi, e->xf.origin);
                floats = floats || e->data.b > 0.5f;
            }
            // The bounds cover item origins only, so they are widened by 0.4 m to take in the
            // items' bodies.
            lo -= Vector3(0.4f);
            hi += Vector3(0.4f);
            if (floats) hi.y += CEIL;  // floating stock is lifted in the shader, up to its ceiling
            for (int detail = 0; detail < 2; ++detail) {
                auto mm = std::make_shared<engine::MultiMesh>();
                mm->mesh = detail == 0 ? StockMeshes::near(shape) : StockMeshes::far(shape);
                mm->use_custom_data = true;
                mm->set_instance_count(int(list.size()));
                for (size_t i = 0; i < list.size(); ++i) {
                    mm->set_instance_transform(int(i), list[i]->xf);
                    mm->set_instance_custom_data(int(i), list[i]->data.vec());
                }
                // The box is given by hand because floating items move in the shader, where their
                // stored transforms do not show it. With tighter bounds they could be culled while
                // still in view.
                mm->set_custom_aabb(engine::AABB(lo, hi - lo));
                char name[160];
                std::snprintf(name, sizeof name, "ShopStock_%s_%d_%s_%d_%d_%d", tp.c_str(), floor_index, shape.c_str(), cell.x, cell.y,
                              detail);
                auto node = std::make_unique<engine::MultiMeshInstance3D>(name);
                node->multimesh = mm;
                node->material_override = smat;
                node->cast_shadow = engine::ShadowCasting::Off;
                if (detail == 0) {
                    node->visibility_range.end = NEAR_END;
                    node->visibility_range.end_margin = 0.5f;
                } else {
                    // The far set begins where the near set ends, so each cell swaps its detail as
                    // a whole and vanishes beyond FAR_END.
                    node->visibility_range.begin = NEAR_END;
                    node->visibility_range.begin_margin = 0.5f;
                    node->visibility_range.end = FAR_END;
                }
                holder->add_child(std::move(node));
            }
        }
    }
    // The loot of the floor onto its spots, in an order that differs from launch to launch.
    if (level >= 2 && !spots.empty()) {
        std::vector<Vector3> order = spots;
        engine::Rng& g = engine::global_rng();
        // A shuffle from the back: slot i - 1 swaps with one of the first i slots, itself
        // included, which gives each order the same chance.
        for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[g.pick(i)]);
        // With more loot than spots the order repeats: five pieces on three spots use 0, 1, 2, 0,
        // 1. The check for empty spots above keeps the remainder from dividing by zero.
        for (size_t i = 0; i < floor.loot.size(); ++i) floor.loot[i] = order[i % order.size()];
    }
    // The searchable shelves.
    for (size_t i = 0; i < search.size(); ++i) {
        // fmt takes a single number, so the shelf's index is appended to keep the names on a floor
        // apart.
        auto marker = std::make_unique<engine::Node3D>(fmt("ShelfSearch_%s_%d", tp, floor_index) + "_" + std::to_string(i));
        marker->set_position(search[i]);
        engine::Node3D* n = holder->add_child(std::move(marker));
        engine::Dictionary data;
        data.set("prop", "shelf_" + tp);
        data.set("range", 1.6);
        data.set("hy", 0.0);
        data.set("dive_ok", true);
        engine::Array reg;
        reg.push_back("scavenge");
        reg.push_back(data);
        // The record is stored on the marker in either case, while registering it right away needs
        // main.
        n->set_meta("reg", reg);
        if (main) _register(*main, n, "scavenge", data);
    }
}

}  // namespace game
