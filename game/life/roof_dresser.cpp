// The roof dresser's tools: points on the roof, the spiral search for free ground with its physics
// probe, scavenge hooks, cached materials and the mesh primitives the pieces are made of.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "engine/core/math.h"
#include "engine/core/variant.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/node_3d.h"
#include "game/city/mesh_kit.h"
#include "game/city/props.h"
#include "game/frame/main_node.h"
#include "game/life/life_assets.h"
#include "game/life/roof_frame.h"
#include "game/life/roof_life.h"
#include "game/scavenge/registry.h"

namespace game {

namespace {

using namespace roof;
using engine::Vector2;
using engine::Vector3;

// The material cache of every dresser, for the process.
std::unordered_map<std::string, std::shared_ptr<engine::Material>>& mats() {
    static std::unordered_map<std::string, std::shared_ptr<engine::Material>> table;
    return table;
}

// Primitive meshes are shared by their parameters: the batching reads their arrays.
std::unordered_map<std::string, std::shared_ptr<engine::Mesh>>& meshes() {
    // The pointers are handed out shared, so changing one of these meshes would change each piece
    // of the same size.
    static std::unordered_map<std::string, std::shared_ptr<engine::Mesh>> table;
    return table;
}

std::string col(const engine::Color& c) { return life_num(c.r) + "," + life_num(c.g) + "," + life_num(c.b) + "," + life_num(c.a); }


std::shared_ptr<engine::Mesh> box_mesh(const Vector3& size) {
    const std::string key = "box" + life_num(size.x) + "," + life_num(size.y) + "," + life_num(size.z);
    auto& t = meshes();
    if (auto it = t.find(key); it != t.end()) return it->second;
    return t[key] = engine::BoxMesh::make({size});
}

}  // namespace

// ---- Placement ----

Vector3 RoofLife::P(float fx, float fz, float dy) const { return {rect.x + rect.w * fx, y + dy, rect.z + rect.d * fz}; }

// Tests a footprint in three steps: inside the roof by the margin, clear of the rectangles in
// taken, then clear of bodies in the physics world. half.y is the half depth along z.
bool RoofLife::is_free(const Vector3& c, const Vector2& half, float margin) const {
    const float x0 = c.x - half.x, x1 = c.x + half.x, z0 = c.z - half.y, z1 = c.z + half.y;
    if (x0 < rect.x + margin || x1 > rect.x + rect.w - margin) return false;
    if (z0 < rect.z + margin || z1 > rect.z + rect.d - margin) return false;
    for (const Taken& t : taken) {
        if (x0 < t.x1 && x1 > t.x0 && z0 < t.z1 && z1 > t.z0) return false;  // touching is not overlapping
    }
    if (main) {
        if (engine::PhysicsSpace* space = engine::PhysicsSpace::of(main)) {
            engine::Transform3D at;
            // The probe box is 5 m tall and centred 2.75 m above y, so it spans y + 0.25 to y +
            // 5.25. The gap below keeps the deck and thin layers on it from counting as hits.
            at.origin = Vector3(c.x, y + 2.75f, c.z);
            std::array<engine::OverlapHit, 1> hit;
            if (space->world.overlap_shape(engine::ShapeDesc::box(Vector3(half.x, 2.5f, half.y)), at, {}, hit) > 0) {
                return false;
            }
        }
    }
    return true;
}

// Searches outward from the wanted point in rings 0.45 m apart and claims the first free spot.
// Ring 0 is one try at the point itself, ring 1 has 8 tries at 0.45 m, and ring 29, the last, 232
// tries at 13.05 m. If no try fits it gives NOWHERE and claims nothing, so test the result with
// found before using it.
Vector3 RoofLife::place(float fx, float fz, const Vector2& half, float clearance) {
    const Vector3 want = P(fx, fz);
    const Vector2 padded = half + Vector2(clearance);
    for (int ring = 0; ring < 30; ++ring) {
        const int steps = std::max(1, 8 * ring);
        for (int k = 0; k < steps; ++k) {
            const float a = 2.0f * float(engine::PI) * float(k) / float(steps);
            const Vector3 c = want + Vector3(std::cos(a), 0.0f, std::sin(a)) * (0.45f * float(ring));
            if (is_free(c, padded)) {
                // Claims the bare footprint, not the padded one. The clearance is added again by
                // the next search, so two pieces placed with 0.15 stand at least 0.15 m apart
                // rather than 0.3.
                taken.push_back({c.x - half.x, c.z - half.y, c.x + half.x, c.z + half.y});
                return c;
            }
        }
    }
    return NOWHERE;
}

// Places and claims first, then makes the prop; when no ground was free it returns null and adds
// nothing. dy lifts the model only after the search, so it has no effect on the spot chosen.
engine::Node3D* RoofLife::put(const std::string& model, float fx, float fz, const Vector2& half, float yaw, float scale,
                              float dy) {
    const Vector3 at = place(fx, fz, half, 0.15f);
    if (!found(at)) return nullptr;
    return prop(model, at + Vector3(0.0f, dy, 0.0f), yaw, scale);
}

// Adds an empty node and registers it as a scavenge point. It hangs from main and not from the
// roof's holder, so it stays out of the merge of the holder's parts.
engine::Node3D* RoofLife::hook(const Vector3& pos, const std::string& key) {
    if (!main) return nullptr;
    auto node = std::make_unique<engine::Node3D>("Life_" + key);
    node->set_position(pos);
    engine::Node3D* placed = main->add_child(std::move(node));
    engine::Dictionary data;
    data.set("prop", key);
    data.set("range", 1.9);
    data.set("hy", 0.5);
    _register(*main, placed, "scavenge", data);
    ++hooks;
    return placed;
}

void RoofLife::_focus(engine::Node3D* part, const Vector3& at) {
    if (part && !part->has_meta("focus")) part->set_meta("focus", at);
}

// ---- Materials ----

std::shared_ptr<engine::Material> RoofLife::_card_mat(const std::string& file, float pin, float sway,
                                                      const engine::Color& tint) {
    // Each value that goes into the material is in the key; a new parameter left out of it would
    // make different cards share one material.
    const std::string key = file + "_" + life_num(pin) + "_" + life_num(sway) + "_" + col(tint);
    auto& t = mats();
    if (auto it = t.find(key); it != t.end()) return it->second;
    auto m = std::make_shared<engine::ShaderMaterial>();
    m->shader = life_shader("foliage_card");
    m->set_shader_parameter("tex", life_texture(RoofLife::FX, file));
    m->set_shader_parameter("pin", pin);
    m->set_shader_parameter("sway", sway);
    m->set_shader_parameter("tint", tint);
    return t[key] = m;
}

// An empty file gives plain coloured cloth: tex and has_tex are then left unset. The file name is
// still in the key, so plain and textured cloth of one colour stay separate.
std::shared_ptr<engine::Material> RoofLife::_cloth_mat(const engine::Color& c, const std::string& file, float amp) {
    const std::string key = "cloth_" + col(c) + "_" + file + "_" + life_num(amp);
    auto& t = mats();
    if (auto it = t.find(key); it != t.end()) return it->second;
    auto m = std::make_shared<engine::ShaderMaterial>();
    m->shader = life_shader("cloth_sway");
    m->set_shader_parameter("color", c);
    m->set_shader_parameter("amp", amp);
    if (!file.empty()) {
        m->set_shader_parameter("tex", life_texture(RoofLife::FX, file));
        m->set_shader_parameter("has_tex", true);
    }
    return t[key] = m;
}

std::shared_ptr<engine::Material> RoofLife::_shader_mat(const std::string& shader) {
    const std::string key = "scripts/" + shader + ".glsl";
    auto& t = mats();
    if (auto it = t.find(key); it != t.end()) return it->second;
    auto m = std::make_shared<engine::ShaderMaterial>();
    m->shader = life_shader(shader);
    return t[key] = m;
}

std::shared_ptr<engine::Material> RoofLife::_wood() { return tex("brown_planks_03", 0.6f, {0.72f, 0.6f, 0.5f, 1}, 0.6f); }
std::shared_ptr<engine::Material> RoofLife::_soil() { return tex("brown_mud_leaves_01", 1.3f, {0.62f, 0.56f, 0.5f, 1}, 0.6f); }

std::shared_ptr<engine::Material> RoofLife::_glass() {
    auto& t = mats();
    if (auto it = t.find("glass"); it != t.end()) return it->second;
    auto m = std::make_shared<engine::StandardMaterial>();
    m->albedo_color = engine::Color(0.75f, 0.82f, 0.85f, 0.16f);
    m->transparency = engine::Transparency::Alpha;
    m->roughness = 0.08f;
    m->metallic_specular = 0.8f;
    m->cull_mode = engine::CullMode::Disabled;
    return t["glass"] = m;
}

// This and the two forwarders after it dereference main, so they need a dresser with main set, as
// build does before a theme runs.
std::shared_ptr<engine::Material> RoofLife::flat(const engine::Color& c, float rough, float metal) {
    return _flat(*main, c, rough, metal);
}
std::shared_ptr<engine::Material> RoofLife::tex(const std::string& name, float scale, const engine::Color& tint, float rough) {
    return _tex_mat(*main, name, scale, tint, rough);
}
std::shared_ptr<engine::Material> RoofLife::tarp(const engine::Color& c) { return _tarp(*main, c); }

// ---- Primitives ----

engine::Node3D* RoofLife::prop(const std::string& model, const Vector3& pos, float yaw, float scale, float vis_end) {
    return game::prop(*main, model, pos, yaw, scale, root, vis_end);
}

// The pieces made below end here: each one becomes a child of root, so whichever part root points
// to when a piece is made decides whether it lands in Big or Detail, and with that its draw
// distance.
engine::MeshInstance3D* RoofLife::mesh(std::shared_ptr<engine::Mesh> m, const engine::Transform3D& xf,
                                       std::shared_ptr<engine::Material> mat, bool shadow) {
    auto node = std::make_unique<engine::MeshInstance3D>("Piece");
    node->mesh = std::move(m);
    node->material_override = std::move(mat);
    node->set_transform(xf);
    if (!shadow) node->cast_shadow = engine::ShadowCasting::Off;
    return root->add_child(std::move(node));
}

engine::MeshInstance3D* RoofLife::box(const Vector3& size, const Vector3& pos, std::shared_ptr<engine::Material> mat,
                                      bool collide, const engine::Basis& basis) {
    engine::MeshInstance3D* b = mesh(box_mesh(size), engine::Transform3D{basis, pos}, std::move(mat));
    if (collide) {
        // Placed before it enters the world, so later probes on this roof see it where it stands.
        auto body = std::make_unique<engine::StaticBody3D>("Solid");
        // The shape takes half sizes, hence the 0.5; as a child of the piece the body follows its
        // position and basis.
        body->add_child(std::make_unique<engine::CollisionShape3D>(engine::ShapeDesc::box(size * 0.5f)));
        b->add_child(std::move(body));
    }
    return b;
}

// Lays a slab with its underside at bottom and records its footprint, so that ground_under can
// later tell what height lies at a point. With bottom 12.0 and a thickness of 0.04 the box is
// centred at 12.02 and its top is 12.04.
engine::MeshInstance3D* RoofLife::layer(const Vector3& size, const Vector3& centre, float bottom,
                                        std::shared_ptr<engine::Material> mat) {
    const Vector3 pos(centre.x, bottom + size.y * 0.5f, centre.z);
    layers.push_back({pos.x - size.x * 0.5f, pos.z - size.z * 0.5f, pos.x + size.x * 0.5f, pos.z + size.z * 0.5f, bottom,
                      bottom + size.y});
    return box(size, pos, std::move(mat));
}

// Finds the surface height under a square of the given half width. The highest top wins, and
// straddles tells that the square hangs over the edge of at least one layer. Say a layer covers x
// 0 to 4 on deck 10 with its top at 10.04: at x = 3.9 with half 0.2 the square reaches 4.1, so top
// is 10.04 and straddles is true; at x = 3, well inside in z, it is false.
RoofLife::Ground RoofLife::ground_under(float x, float z, float half, float deck) {
    Ground g{deck, false};
    for (const Layer& l : layers) {
        // Only layers lying on this deck: a roof's rectangle may run under a higher neighbour's.
        if (std::abs(l.y0 - deck) > 0.05f) continue;
        const bool meets = x + half > l.x0 && x - half < l.x1 && z + half > l.z0 && z - half < l.z1;
        if (!meets) continue;
        const bool covers = x - half >= l.x0 && x + half <= l.x1 && z - half >= l.z0 && z + half <= l.z1;
        g.top = std::max(g.top, l.top);
        if (!covers) g.straddles = true;
    }
    return g;
}

engine::MeshInstance3D* RoofLife::cyl(float r_top, float r_bottom, float height, int sides, const Vector3& pos,
                                      std::shared_ptr<engine::Material> mat, const engine::Basis& basis, bool cap_bottom) {
    const std::string key = "cyl" + life_num(r_top) + "," + life_num(r_bottom) + "," + life_num(height) + "," + std::to_string(sides) +
                            (cap_bottom ? "" : "o");
    auto& t = meshes();
    auto it = t.find(key);
    if (it == t.end()) {
        engine::CylinderParams p;
        p.top_radius = r_top;
        p.bottom_radius = r_bottom;
        p.height = height;
        p.radial_segments = sides;
        p.cap_bottom = cap_bottom;
        it = t.emplace(key, engine::CylinderMesh::make(p)).first;
    }
    return mesh(it->second, engine::Transform3D{basis, pos}, std::move(mat));
}

// Stretches a box along z between two points and centres it on their midpoint. Returns null for
// points less than 0.1 mm apart, where the direction would come from a division by almost zero.
engine::MeshInstance3D* RoofLife::beam(const Vector3& a, const Vector3& b, float thickness, std::shared_ptr<engine::Material> mat) {
    const Vector3 d = b - a;
    const float len = glm::length(d);
    if (len < 1e-4f) return nullptr;
    const Vector3 dir = d / len;
    // A nearly vertical beam takes x as its up axis, since world up would be almost parallel to
    // its direction and leave the basis ill-defined.
    const Vector3 up = std::abs(dir.y) >= 0.99f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    return mesh(box_mesh(Vector3(thickness, thickness, len)),
                engine::Transform3D{engine::looking_along(dir, up, true), (a + b) * 0.5f}, std::move(mat));
}

engine::MeshInstance3D* RoofLife::quad_v(const Vector2& size, const Vector3& pos, const Vector3& normal,
                                         std::shared_ptr<engine::Material> mat) {
    const std::string key = "quad" + life_num(size.x) + "," + life_num(size.y);
    auto& t = meshes();
    auto it = t.find(key);
    if (it == t.end()) {
        engine::PlaneParams p;
        p.size = size;
        p.orientation = engine::PlaneOrientation::FaceZ;
        it = t.emplace(key, engine::PlaneMesh::make(p)).first;
    }
    return mesh(it->second, engine::Transform3D{engine::looking_along(normal, Vector3(0, 1, 0), true), pos}, std::move(mat));
}

// pos is the edge the card is held by: with pin above 0.5 the mesh is shifted up half its height
// and stands on pos, otherwise it hangs down from it. pin itself stays out of the mesh key, as
// only the u or d matters to the shape.
engine::MeshInstance3D* RoofLife::card(const std::string& file, const Vector3& pos, float width, float height, float yaw,
                                       float pin, float sway, const engine::Color& tint) {
    const bool stands = pin > 0.5f;
    const std::string key = std::string("card") + life_num(width) + "," + life_num(height) + (stands ? "u" : "d");
    auto& t = meshes();
    auto it = t.find(key);
    if (it == t.end()) {
        engine::PlaneParams p;
        p.size = Vector2(width, height);
        p.subdivide_depth = 3;
        p.orientation = engine::PlaneOrientation::FaceZ;
        p.center_offset = Vector3(0.0f, stands ? height * 0.5f : -height * 0.5f, 0.0f);
        it = t.emplace(key, engine::PlaneMesh::make(p)).first;
    }
    return mesh(it->second, engine::Transform3D{yaw_basis(yaw), pos}, _card_mat(file, pin, sway, tint));
}

// Two upright cards at a right angle, so that from the side at least one of them is not seen
// edge-on.
void RoofLife::crossed(const std::string& file, const Vector3& pos, float width, float height, float sway,
                       const engine::Color& tint) {
    const float yaw = rand(0.0f, float(engine::PI));
    card(file, pos, width, height, yaw, 1.0f, sway, tint);
    card(file, pos, width, height, yaw + float(engine::PI) * 0.5f, 1.0f, sway, tint);
}

void RoofLife::tuft(const Vector3& pos, float height) {
    const float start = rand(0.0f, 2.0f * float(engine::PI));
    for (int i = 0; i < 4; ++i) {
        const float yaw = start + float(i) * float(engine::PI) * 0.25f;
        engine::MeshInstance3D* c = card("tuft_card.png", pos, height * 1.1f, height, yaw, 1.0f, 0.05f);
        const float tip = rand(-0.45f, 0.45f);
        // The tip is applied in the card's own frame before the yaw, so the card leans about its
        // lower edge, which sits on pos. The angle stays within 0.45 radians, about 26 degrees,
        // either way.
        c->set_basis(yaw_basis(yaw) * engine::basis_from_axis_angle(Vector3(1, 0, 0), tip));
    }
}

engine::MeshInstance3D* RoofLife::flat_card(const std::string& file, const Vector3& pos, const Vector2& size, float yaw) {
    const std::string key = "flat" + life_num(size.x) + "," + life_num(size.y);
    auto& t = meshes();
    auto it = t.find(key);
    if (it == t.end()) {
        engine::PlaneParams p;
        p.size = size;
        p.orientation = engine::PlaneOrientation::FaceY;
        it = t.emplace(key, engine::PlaneMesh::make(p)).first;
    }
    return mesh(it->second, engine::Transform3D{yaw_basis(yaw), pos}, _card_mat(file, 0.5f, 0.0f));
}

// The origin of top is the middle of the upper edge, since the mesh is shifted down by half its
// height; the cloth hangs from there along the transform's own y and casts no shadow.
engine::MeshInstance3D* RoofLife::cloth_quad(const Vector2& size, int subdiv, const engine::Transform3D& top,
                                             std::shared_ptr<engine::Material> mat) {
    const std::string key = "cloth" + life_num(size.x) + "," + life_num(size.y) + "," + std::to_string(subdiv);
    auto& t = meshes();
    auto it = t.find(key);
    if (it == t.end()) {
        engine::PlaneParams p;
        p.size = size;
        p.subdivide_width = subdiv;
        p.subdivide_depth = subdiv;
        p.orientation = engine::PlaneOrientation::FaceZ;
        p.center_offset = Vector3(0.0f, -size.y * 0.5f, 0.0f);
        it = t.emplace(key, engine::PlaneMesh::make(p)).first;
    }
    return mesh(it->second, top, std::move(mat), false);
}

// ---- One roof ----

engine::Node3D* RoofLife::build(Main& m, const GroundRect& r, float height, const std::string& theme_name, int seed,
                                const std::vector<Vector3>& avoid) {
    // The dresser lives only for this call; the nodes stay because the tree owns them. The order
    // matters: holder, parts and claimed squares must exist before the theme runs, and the focus
    // can be read only after it. A theme name that matches none leaves empty parts, still tagged
    // and listed in roofs.
    RoofLife d;
    d.main = &m;
    d.rect = r;
    d.h = height;
    d.y = height + 0.1f;
    d.rng.seed(uint64_t(int64_t(seed)));
    d.theme = theme_name;
    d.holder = m.add_child(std::make_unique<engine::Node3D>("RoofLife_" + theme_name));
    d.big_root = d.holder->add_child(std::make_unique<engine::Node3D>("Big"));
    d.detail_root = d.holder->add_child(std::make_unique<engine::Node3D>("Detail"));
    d.root = d.detail_root;
    for (const Vector3& p : avoid) d.taken.push_back({p.x - 0.45f, p.z - 0.45f, p.x + 0.45f, p.z + 0.45f});

    if (theme_name == "garden") d._garden();
    else if (theme_name == "terrace") d._terrace();
    else if (theme_name == "life") d._life();
    else if (theme_name == "green") d._green();
    else if (theme_name == "lite") d._lite();
    else if (theme_name == "party") d._party();

    // Detail's mark goes before Big's, and a roof with neither gets its centre at roof height, so
    // the holder's focus is set in each case.
    engine::Variant focus = d.detail_root->get_meta("focus");
    if (focus.is_nil()) focus = d.big_root->get_meta("focus");
    if (focus.is_nil()) focus = Vector3(r.x + r.w * 0.5f, height, r.z + r.d * 0.5f);
    d.holder->set_meta("focus", focus);
    engine::Array rect_tag;
    for (float v : {r.x, r.z, r.w, r.d}) rect_tag.push_back(double(v));
    d.holder->set_meta("rect", rect_tag);
    d.holder->set_meta("theme", theme_name);
    d.holder->set_meta("h", double(height));
    roofs.push_back({d.big_root, d.detail_root, height});
    _main = &m;
    return d.holder;
}

}  // namespace game
