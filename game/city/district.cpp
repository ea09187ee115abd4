#include "game/city/district.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/os.h"
#include "engine/core/record.h"
#include "engine/core/user_files.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/mesh.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/shader.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/city/environment_builder.h"
#include "game/city/water_tanks.h"
#include "game/frame/main_node.h"
#include "game/frame/run_save.h"
#include "game/threats/world_events.h"

namespace game {

namespace {

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The district model under the main node as "District"; null when the model is missing.
engine::Node* instance_district(Main& m) {
    auto scene = engine::ResourceLoader::exists(DISTRICT_MODEL)
                     ? engine::ResourceLoader::load_as<engine::PackedScene>(DISTRICT_MODEL)
                     : nullptr;
    std::unique_ptr<engine::Node> root = scene ? scene->instantiate() : nullptr;
    if (!root) {
        engine::log_error("town: the district model is missing; the town stands without its buildings");
        return nullptr;
    }
    // The file's scene root wraps the model's own root node "District".
    if (root->get_child_count() == 1 && root->get_child(0)->get_name() == "District") {
        std::unique_ptr<engine::Node> inner = root->remove_child(root->get_child(0));
        root = std::move(inner);
    }
    root->set_name("District");
    return m.add_child(std::move(root));
}

// The enterable buildings' walls and slabs come as nodes carrying their boxes; each becomes one
// static body with a box shape per valid entry, in order.
void make_dive_colliders(engine::Node* district) {
    if (!district) return;
    for (engine::Node* n : district->find_children_by_prefix("DiveCol_", false)) {
        if (dynamic_cast<engine::CollisionObject3D*>(n)) continue;
        auto body = std::make_unique<engine::StaticBody3D>(n->get_name() + "_Body");
        body->set_collision_layer(uint32_t(std::clamp<int64_t>(engine::var_int(n->get_meta("layer"), 1), 1, 32)));
        const engine::Variant boxes = n->get_meta("boxes");
        for (const engine::Variant& b : engine::var_array(boxes)) {
            const engine::Array& a = engine::var_array(b);
            if (a.size() < 6) continue;
            bool good = true;
            for (size_t i = 0; i < 6 && good; ++i) good = a[i].is_number();
            if (!good) continue;
            const engine::Vector3 c(engine::elem_float(a, 0, 0.0), engine::elem_float(a, 1, 0.0), engine::elem_float(a, 2, 0.0));
            const engine::Vector3 s(engine::elem_float(a, 3, 0.0), engine::elem_float(a, 4, 0.0), engine::elem_float(a, 5, 0.0));
            if (s.x <= 0.0f || s.y <= 0.0f || s.z <= 0.0f) continue;
            auto shape = std::make_unique<engine::CollisionShape3D>(engine::ShapeDesc::box(s * 0.5f));
            shape->set_position(c);
            body->add_child(std::move(shape));
        }
        n->add_child(std::move(body));
    }
}

engine::StaticBody3D* box_body(Main& m, const char* name) {
    auto body = std::make_unique<engine::StaticBody3D>(name);
    return m.add_child(std::move(body));
}

void add_box_shape(engine::StaticBody3D* body, const engine::Vector3& centre, const engine::Vector3& size) {
    auto shape = std::make_unique<engine::CollisionShape3D>(engine::ShapeDesc::box(size * 0.5f));
    shape->set_position(centre);
    body->add_child(std::move(shape));
}

// From 2 m below the street up to the roof surface.
void add_footprint_box(engine::StaticBody3D* body, const GroundRect& r, float h) {
    add_box_shape(body, {r.x + r.w * 0.5f, h * 0.5f - 1.0f, r.z + r.d * 0.5f}, {r.w, h + 2.0f, r.d});
}

}  // namespace

bool _load_district(Main& m) {
    engine::Node* district = instance_district(m);
    const std::optional<std::string> text = engine::read_file(engine::ResourceLoader::globalize_path(Main::NEAR_ROOFS));
    if (!text) return m.fail_build(std::string(Main::NEAR_ROOFS) + " is missing");
    TownData data = parse_town_data(*text);
    if (!data.ok) return m.fail_build(std::string(Main::NEAR_ROOFS) + " " + data.error);
    if (data.skipped > 0) {
        engine::log_warning("town data: " + std::to_string(data.skipped) + " malformed entries of " + Main::NEAR_ROOFS +
                            " left out");
    }
    m.town_version = RunSave::town_version_of(*text);
    make_dive_colliders(district);
    apply_town_data(m, std::move(data));
    if (!engine::OS::env_flag("NOPROXY")) _shadow_proxies(m, district);
    _merge_district(m, district);
    _build_far_collision(m);
    give_water_dive_rects(m);
    return true;
}

void apply_town_data(Main& m, TownData data) {
    m.rects = std::move(data.rects);
    m.near_roofs = std::move(data.near_roofs);
    m.set_meta("all_roofs", engine::Variant(std::move(data.all_roofs)));
    m.dive_info = std::move(data.dive_info);
    m.dives = std::move(data.dives);
}

void _build_water_tanks(Main& m) {
    if (!engine::ResourceLoader::exists(FACADES_FILE)) return;
    const FacadeList list = load_facades();
    auto holder = std::make_unique<engine::Node3D>("WaterTanks");
    engine::Node3D* node = m.add_child(std::move(holder));
    if (list.ok) WaterTanks::build(m, tank_records(list), node);
}

bool _inside_building(const Main& m, const engine::Vector2& p, float pad) { return inside_any_footprint(m.rects, p.x, p.y, pad); }

void _proxy_box(std::vector<engine::Vector3>& out, const engine::Vector3& centre, const engine::Vector3& size) {
    const engine::Vector3 h = size * 0.5f;
    auto corner = [&](int i) {
        return centre + engine::Vector3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    };
    // Each face as (a, b, c, d) counter-clockwise seen from outside.
    static constexpr int FACES[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    for (int wind = 0; wind < 2; ++wind) {
        for (const auto& f : FACES) {
            const engine::Vector3 a = corner(f[0]), b = corner(f[1]), c = corner(f[2]), d = corner(f[3]);
            if (wind == 0) {
                out.insert(out.end(), {a, b, c, a, c, d});
            } else {
                out.insert(out.end(), {a, c, b, a, d, c});
            }
        }
    }
}

void _proxy_for(std::vector<engine::Vector3>& out, const GroundRect& r, float h) {
    _proxy_box(out, {r.x + r.w * 0.5f, (h - 2.05f) * 0.5f, r.z + r.d * 0.5f}, {r.w, h + 1.95f, r.d});
    const float py = h + 0.55f;
    _proxy_box(out, {r.x + r.w * 0.5f, py, r.z + 0.15f}, {r.w, 1.2f, 0.3f});
    _proxy_box(out, {r.x + r.w * 0.5f, py, r.z + r.d - 0.15f}, {r.w, 1.2f, 0.3f});
    _proxy_box(out, {r.x + 0.15f, py, r.z + r.d * 0.5f}, {0.3f, 1.2f, r.d});
    _proxy_box(out, {r.x + r.w - 0.15f, py, r.z + r.d * 0.5f}, {0.3f, 1.2f, r.d});
}

int _shadow_proxies(Main& m, engine::Node* district) {
    if (!district) return 0;
    std::map<std::string, const NearRoof*> by_key;
    for (const NearRoof& r : m.near_roofs) by_key.emplace(roof_key(r.rect), &r);
    std::vector<engine::Vector3> points;
    int proxies = 0;
    auto add_roof = [&](const std::string& key) {
        auto it = by_key.find(key);
        if (it == by_key.end()) return false;
        _proxy_for(points, it->second->rect, it->second->h);
        ++proxies;
        return true;
    };
    district->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
        const std::string& name = mi->get_name();
        if (starts_with(name, "Chunk1_")) {
            mi->cast_shadow = engine::ShadowCasting::Off;
        } else if (starts_with(name, "BldGroup_")) {
            mi->cast_shadow = engine::ShadowCasting::Off;
            const engine::Variant keys = mi->get_meta("keys");
            for (const engine::Variant& k : engine::var_array(keys)) {
                if (k.is_string()) add_roof(k.as_string_ref());
            }
        } else if (starts_with(name, "Bld_")) {
            // A building that may collapse casts its own shadow, which goes down with it; a proxy
            // would leave the standing building's shadow behind on the water.
            if (by_key.count(name.substr(4)) && !WorldEvents::is_candidate(name.substr(4))) {
                mi->cast_shadow = engine::ShadowCasting::Off;
                add_roof(name.substr(4));
            }
        } else if (starts_with(name, "DiveBlock_")) {
            mi->cast_shadow = engine::ShadowCasting::Off;
            const engine::AABB box = mi->get_world_aabb();
            const GroundRect r{box.position.x + 0.3f, box.position.z + 0.3f, box.size.x - 0.6f, box.size.z - 0.6f};
            _proxy_for(points, r, box.end().y - 1.2f);
            ++proxies;
        }
    });
    if (proxies == 0) return 0;
    engine::SurfaceArrays arrays;
    arrays.positions = std::move(points);
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(std::move(arrays));
    auto node = std::make_unique<engine::MeshInstance3D>("ShadowProxies");
    node->mesh = mesh;
    node->cast_shadow = engine::ShadowCasting::ShadowsOnly;
    m.add_child(std::move(node));
    return proxies;
}

namespace {

// One cell's surface under construction: the merged arrays and, per source surface, where each of
// its vertices went (-1: not yet copied into this cell).
struct CellSurface {
    std::shared_ptr<engine::Material> material;
    engine::SurfaceArrays arrays;
    bool normals = false, tangents = false, colors = false, uvs = false, uv2s = false;
    std::vector<int32_t> remap;
};

float to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// A standard material that only gives a colour, a roughness and a metalness (no picture, no
// transparency, emission, rim, fade or other mode) draws the same as the shared plain shader fed
// those values per vertex.
bool is_plain(const engine::Material* material) {
    const auto* m = dynamic_cast<const engine::StandardMaterial*>(material);
    if (!m || !m->get_textures().empty() || m->next_pass || m->render_priority != 0) return false;
    const engine::StandardMaterial base;
    return !m->vertex_color_is_srgb && m->albedo_color.a >= 1.0f && !m->normal_enabled && !m->rim_enabled &&
           !m->emission_enabled && m->metallic_specular == base.metallic_specular &&
           m->transparency == engine::Transparency::Disabled && m->shading_mode == engine::ShadingMode::PerPixel &&
           m->cull_mode == engine::CullMode::Back && m->depth_draw_mode == base.depth_draw_mode && !m->no_depth_test &&
           !m->disable_fog && !m->disable_receive_shadows && m->billboard_mode == engine::BillboardMode::Disabled &&
           m->distance_fade_mode == engine::DistanceFadeMode::Disabled && !m->uv1_triplanar;
}

// The one material of the plain parts, made on first need; null when the shader is missing.
std::shared_ptr<engine::Material> plain_material() {
    static std::shared_ptr<engine::ShaderMaterial> made;
    if (!made && engine::ResourceLoader::exists(DISTRICT_PLAIN_SHADER)) {
        made = std::make_shared<engine::ShaderMaterial>();
        made->shader = engine::ResourceLoader::load_as<engine::Shader>(DISTRICT_PLAIN_SHADER);
    }
    return made;
}

void copy_vertex(CellSurface& out, const engine::SurfaceArrays& a, uint32_t v, const engine::Transform3D& xf,
                 const engine::Basis& nxf, const engine::StandardMaterial* plain) {
    engine::SurfaceArrays& o = out.arrays;
    o.positions.push_back(xf.xform(a.positions[v]));
    if (out.normals) o.normals.push_back(v < a.normals.size() ? engine::safe_normalize(nxf * a.normals[v]) : engine::Vector3(0, 1, 0));
    if (out.tangents) {
        const engine::Vector4 t = v < a.tangents.size() ? a.tangents[v] : engine::Vector4(1, 0, 0, 1);
        const engine::Vector3 d = engine::safe_normalize(xf.basis * engine::Vector3(t));
        o.tangents.push_back(engine::Vector4(d, t.w));
    }
    if (plain) {
        // The part's own colour (given in sRGB, shaded in linear light, as the renderer takes a
        // material's colour), times its vertex colour where the material reads it.
        const engine::Color& base = plain->albedo_color;
        engine::Color c(to_linear(base.r), to_linear(base.g), to_linear(base.b), 1.0f);
        if (plain->vertex_color_use_as_albedo && v < a.colors.size()) {
            c.r *= a.colors[v].r;
            c.g *= a.colors[v].g;
            c.b *= a.colors[v].b;
        }
        o.colors.push_back(c);
        o.uvs.push_back(engine::Vector2(0.0f));
        o.uv2s.push_back(engine::Vector2(plain->roughness, plain->metallic));
        return;
    }
    if (out.colors) o.colors.push_back(v < a.colors.size() ? a.colors[v] : engine::Color(1, 1, 1, 1));
    if (out.uvs) o.uvs.push_back(v < a.uvs.size() ? a.uvs[v] : engine::Vector2(0.0f));
    if (out.uv2s) o.uv2s.push_back(v < a.uv2s.size() ? a.uv2s[v] : engine::Vector2(0.0f));
}

}  // namespace

namespace {

// What the folding makes: per key (cell and shadow setting) its surfaces in the order their
// material was met, and the keys in the order first met.
using CellKey = std::tuple<int, int, engine::ShadowCasting>;
struct Folded {
    std::map<CellKey, std::vector<CellSurface>> cells;
    std::vector<CellKey> order;
};

// Adds every triangle of the mesh, moved by `xf`, to the surface of its material (the plain
// parts' shared one for plain materials) under the key `key_of` gives its centre.
template <class KeyOf>
void fold(Folded& f, engine::MeshInstance3D* mi, const engine::Transform3D& xf, const KeyOf& key_of) {
    const engine::Basis nxf = glm::transpose(glm::inverse(xf.basis));
    for (int s = 0; s < mi->mesh->get_surface_count(); ++s) {
        const engine::Surface& surf = mi->mesh->surface(s);
        const engine::SurfaceArrays& a = surf.arrays;
        if (surf.skip || surf.primitive != engine::PrimitiveType::Triangles || a.positions.empty()) continue;
        const std::shared_ptr<engine::Material> own = mi->get_active_material(s);
        const std::shared_ptr<engine::Material> shared_plain = is_plain(own.get()) ? plain_material() : nullptr;
        const auto* plain = shared_plain ? static_cast<const engine::StandardMaterial*>(own.get()) : nullptr;
        const std::shared_ptr<engine::Material>& mat = shared_plain ? shared_plain : own;
        const size_t corners = a.corner_count() - a.corner_count() % 3;
        for (size_t t = 0; t < corners; t += 3) {
            const uint32_t i0 = a.corner(t), i1 = a.corner(t + 1), i2 = a.corner(t + 2);
            const CellKey key = key_of(xf.xform((a.positions[i0] + a.positions[i1] + a.positions[i2]) / 3.0f));
            auto [it, fresh] = f.cells.try_emplace(key);
            if (fresh) f.order.push_back(key);
            CellSurface* out = nullptr;
            for (CellSurface& e : it->second)
                if (e.material == mat) out = &e;
            if (!out) {
                out = &it->second.emplace_back();
                out->material = mat;
            }
            // A new source surface for this cell surface: its vertices are not copied yet.
            if (out->remap.empty()) out->remap.assign(a.positions.size(), -1);
            out->normals = out->normals || !a.normals.empty();
            out->tangents = out->tangents || !a.tangents.empty();
            out->colors = out->colors || !a.colors.empty() || plain;
            out->uvs = out->uvs || !a.uvs.empty() || plain;
            out->uv2s = out->uv2s || !a.uv2s.empty() || plain;
            for (uint32_t v : {i0, i1, i2}) {
                if (out->remap[v] < 0) {
                    out->remap[v] = int32_t(out->arrays.positions.size());
                    copy_vertex(*out, a, v, xf, nxf, plain);
                }
                out->arrays.indices.push_back(uint32_t(out->remap[v]));
            }
        }
        // The next source surface starts with fresh maps.
        for (auto& [key, list] : f.cells)
            for (CellSurface& e : list) e.remap.clear();
    }
}

std::shared_ptr<engine::Mesh> mesh_of(std::vector<CellSurface>& list) {
    auto mesh = std::make_shared<engine::Mesh>();
    for (CellSurface& e : list) mesh->add_surface(std::move(e.arrays), e.material);
    return mesh;
}

}  // namespace

int _merge_district(Main& /*m*/, engine::Node* district, float cell) {
    if (!district || engine::OS::env_flag("NOMERGE") || cell <= 0.0f) return 0;
    auto* root3d = dynamic_cast<engine::Node3D*>(district);
    const engine::Transform3D to_root = root3d ? root3d->get_global_transform().affine_inverse() : engine::Transform3D();
    std::vector<engine::MeshInstance3D*> sources, whole;
    district->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
        if (!mi->mesh || !mi->is_visible() || mi->visibility_range.is_limited() || mi->material_override) return;
        const std::string& name = mi->get_name();
        (starts_with(name, "Bld_") && WorldEvents::is_candidate(name.substr(4)) ? whole : sources).push_back(mi);
    });
    // A building the collapse moves keeps its node; only its plain parts come together.
    for (engine::MeshInstance3D* mi : whole) {
        Folded f;
        fold(f, mi, engine::Transform3D(), [mi](const engine::Vector3&) { return CellKey{0, 0, mi->cast_shadow}; });
        if (!f.order.empty()) mi->mesh = mesh_of(f.cells[f.order.front()]);
    }
    if (sources.empty()) return 0;
    // The grid is centred on the origin, where the detailed roofs stand, so the camp's neighbourhood
    // does not fall into four cells. The near-building groups fold into the cells like the rest; a
    // cell that took any is named after them and carries their record: the RoofKeys of every group
    // folded in (`keys`).
    Folded f;
    std::map<CellKey, engine::Array> group_keys;
    for (engine::MeshInstance3D* mi : sources) {
        const bool group = starts_with(mi->get_name(), "BldGroup_");
        const engine::Variant own_keys = group ? mi->get_meta("keys") : engine::Variant();
        fold(f, mi, to_root * mi->get_global_transform(), [&, mi, group](const engine::Vector3& c) {
            const CellKey key{int(std::floor(c.x / cell + 0.5f)), int(std::floor(c.z / cell + 0.5f)), mi->cast_shadow};
            if (group) {
                engine::Array& keys = group_keys[key];
                for (const engine::Variant& k : engine::var_array(own_keys))
                    if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
            }
            return key;
        });
    }
    for (engine::MeshInstance3D* mi : sources) mi->get_parent()->remove_child(mi);
    for (const CellKey& key : f.order) {
        const auto [x, z, shadow] = key;
        const auto keys = group_keys.find(key);
        const bool group = keys != group_keys.end();
        // Meshes that cast their own shadow (none once the proxies stand in) get cells of their own.
        std::string name = (group ? "BldGroup_" : "Cell_") + std::to_string(x) + "_" + std::to_string(z);
        if (shadow != engine::ShadowCasting::Off) name += "_shadow";
        auto node = std::make_unique<engine::MeshInstance3D>(name);
        node->cast_shadow = shadow;
        node->mesh = mesh_of(f.cells[key]);
        if (group) node->set_meta("keys", keys->second);
        district->add_child(std::move(node));
    }
    return int(sources.size());
}

void _build_far_collision(Main& m) {
    std::set<std::string> near;
    for (const NearRoof& r : m.near_roofs) near.insert(rounded_corner_key(r.rect.x, r.rect.z));
    engine::StaticBody3D* far = box_body(m, "FarCollision");
    for (const RoofRow& row : m.rects) {
        if (near.count(rounded_corner_key(row.rect.x, row.rect.z))) continue;
        add_footprint_box(far, row.rect, row.h);
    }
    engine::StaticBody3D* raft = box_body(m, "RaftBlockers");
    raft->set_collision_layer(RAFT_LAYER);
    raft->set_collision_mask(0);
    for (const DiveBuilding& d : m.dives) add_footprint_box(raft, d.rect, d.h);
}

}  // namespace game
