/*
 * Places prop models in the world and gives them their wet look, collision boxes and contact
 * shadows. A placed prop is copied from a cached scene; the first copy of each name has its
 * materials soaked and merged with matching ones, and then, if variation is on, the copy's
 * weathered surfaces get shader materials built from those soaked sources. Placed props are
 * appended to a list on Main that the later passes for collision and shadows walk, so those passes
 * must run after the props are placed and in the tree. Materials, meshes and the records of what
 * is already done also live on Main, which lets repeated calls reuse them.
 */
#include "game/city/props.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/core/log.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/render/image_gen.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/city/collapse_holder.h"
#include "game/city/mesh_kit.h"
#include "game/city/town_data.h"
#include "game/frame/main_node.h"
#include "game/life/mm_cells.h"

namespace game {

// A palette may hold at most five entries, because _weather_material resizes the list to five
// after taking its count. The lookup takes the first name found inside the prop's name, so a more
// specific name must stand before one it contains.
const std::array<PropPalette, 5> PROP_PALETTES = {{
    {"monobloc", {{0, 1, 1, 0}, {0, 1, 0.97f, 1}, {0, 1, 0.95f, 2}, {0, 1, 0.92f, 3}, {0, 1, 0.9f, 4}}},
    {"plastic_crate", {{0, 1, 1, 0}, {2.2f, 1, 1, 0}, {-2.0f, 0.9f, 1, 0}, {0.9f, 0.8f, 0.95f, 0}}},
    {"barrel", {{0, 1, 1, 0}, {1.6f, 0.9f, 1, 0}, {3.1f, 0.85f, 0.95f, 0}, {0, 0.3f, 0.8f, 0}}},
    {"plastic_jerrycan", {{0, 1, 1, 0}, {0.8f, 1, 1, 0}, {2.6f, 0.9f, 1, 0}}},
    {"bucket", {{0, 1, 1, 0}, {1.2f, 0.9f, 1, 0}, {-1.4f, 0.9f, 1, 0}}},
}};

namespace {

// An empty part matches nothing; a plain find would report it at position 0 of any name.
bool contains(std::string_view name, std::string_view part) { return !part.empty() && name.find(part) != std::string_view::npos; }

// The root is tested on its own, so a model whose root is itself a mesh is handled too. A return
// inside fn ends the work for that one mesh and the walk goes on.
template <class F>
void each_mesh(engine::Node* root, F&& fn) {
    if (auto* mi = dynamic_cast<engine::MeshInstance3D*>(root)) fn(mi);
    root->for_each_descendant<engine::MeshInstance3D>(fn);
}

// Looks at direct children, which is where add_box_body hangs its body; a body nested deeper in
// the model is not noticed.
bool has_static_body_child(engine::Node* n) {
    for (engine::Node* c : n->get_children()) {
        if (dynamic_cast<engine::StaticBody3D*>(c)) return true;
    }
    return false;
}

// Size is the full extent while the shape takes half extents, so a size of (1, 2, 1) becomes (0.5,
// 1, 0.5). Both size and centre are in the node's local space, since the body hangs under the
// node.
void add_box_body(engine::Node3D* node, const engine::Vector3& size, const engine::Vector3& centre) {
    auto body = std::make_unique<engine::StaticBody3D>();
    auto shape = std::make_unique<engine::CollisionShape3D>(engine::ShapeDesc::box(size * 0.5f));
    shape->set_position(centre);
    body->add_child(std::move(shape));
    node->add_child(std::move(body));
}

// Opaque materials with an albedo texture. Sharing and variation both use this test, so a material
// that may be swapped for a weathering one is also one that may be merged.
bool weathered(const engine::StandardMaterial& mat) {
    return mat.albedo_texture && !mat.is_transparent() && mat.albedo_color.a >= 1.0f;
}

bool woody(std::string_view name) {
    return contains(name, "wood") || contains(name, "crate_0") || contains(name, "pallet") || contains(name, "plank");
}

// The prop models come with their own copies of the town's common materials (the same painted
// metal, plastic or wood in every file). Once a model is soaked, each of its weathered materials
// that looks exactly like one another model already brought (after soaking, with the same palette
// and grain) is swapped for that one, so every copy of a look is one source material and shares
// one weathering material per near or far use.
void share_looks(Main& m, const std::string& name, engine::Node* copy) {
    // The palette's index in the table, or -1 for none, goes into the key. Two identical materials
    // on props with different palettes therefore stay apart, which matters because
    // _weather_material caches by source material and not by name.
    const PropPalette* pal = palette_for(name);
    const int palette = pal ? int(pal - PROP_PALETTES.data()) : -1;
    each_mesh(copy, [&](engine::MeshInstance3D* mi) {
        if (!mi->mesh) return;
        for (int i = 0; i < mi->mesh->get_surface_count(); ++i) {
            auto mat = std::dynamic_pointer_cast<engine::StandardMaterial>(mi->mesh->surface_get_material(i));
            if (!mat || mat->next_pass || !weathered(*mat)) continue;
            char key[64];
            // With a palette from -1 to 4 the key takes at most 31 characters, so the buffer has
            // room to spare and no key is cut short into another.
            std::snprintf(key, sizeof key, "prop_look_%016llx_%d_%d", static_cast<unsigned long long>(material_look(*mat)), palette,
                          int(woody(name)));
            // The first material with a given look is stored and stays in use; later ones find it
            // and are replaced by it.
            auto [it, fresh] = m.mat_cache.try_emplace(key, mat);
            if (fresh) continue;
            auto shared = std::dynamic_pointer_cast<engine::StandardMaterial>(it->second);
            // The swap is made in the mesh itself, not as an override on this node. It runs for
            // the first copy of a name only, so later copies rely on sharing that mesh.
            if (shared && shared != mat) mi->mesh->surface_set_material(i, shared);
        }
    });
}

}  // namespace

// Built once and kept in mat_cache under a fixed key. That cache holds meshes as well as
// materials, hence the cast; an entry of another type is replaced by a new material.
std::shared_ptr<engine::StandardMaterial> contact_shadow_material(Main& m) {
    const char* key = "contact_shadow";
    if (auto it = m.mat_cache.find(key); it != m.mat_cache.end()) {
        if (auto mat = std::dynamic_pointer_cast<engine::StandardMaterial>(it->second)) return mat;
    }
    engine::Gradient g;
    // The darkness falls from 0.55 in the middle to 0.32 at 45% of the radius and to nothing at
    // the rim. With a radius of half the image the fade ends at the quad's edges, so no square
    // outline shows.
    g.add_stop(0.0f, {0, 0, 0, 0.55f});
    g.add_stop(0.45f, {0, 0, 0, 0.32f});
    g.add_stop(1.0f, {0, 0, 0, 0.0f});
    auto tex = engine::Texture::from_image(engine::make_radial_gradient(64, 64, g, {0.5f, 0.5f}, 0.5f));
    tex->repeat = false;
    auto mat = std::make_shared<engine::StandardMaterial>();
    mat->albedo_texture = tex;
    mat->shading_mode = engine::ShadingMode::Unshaded;
    mat->transparency = engine::Transparency::Alpha;
    // The shadow lies just over the ground, so it writes no depth and cannot hide what is drawn
    // after it.
    mat->depth_draw_mode = engine::DepthDrawMode::Disabled;
    mat->render_priority = -1;
    m.mat_cache[key] = mat;
    return mat;
}

// The quad measures 1 by 1, so the scale a user gives it is directly the shadow's width and depth.
std::shared_ptr<engine::Mesh> contact_shadow_quad(Main& m) {
    const char* key = "contact_shadow_quad";
    if (auto it = m.mat_cache.find(key); it != m.mat_cache.end()) {
        if (auto mesh = std::dynamic_pointer_cast<engine::Mesh>(it->second)) return mesh;
    }
    auto mesh = engine::PlaneMesh::make({.size = {1.0f, 1.0f}});
    m.mat_cache[key] = mesh;
    return mesh;
}


// The caller owns the node until it is added to a parent. The lift of 0.012 keeps the quad from
// flickering against the ground and assumes that the parent's origin is at the feet.
std::unique_ptr<engine::MeshInstance3D> character_shadow(Main& m, float size) {
    auto mi = std::make_unique<engine::MeshInstance3D>("ContactShadow");
    mi->mesh = contact_shadow_quad(m);
    mi->material_override = contact_shadow_material(m);
    mi->cast_shadow = engine::ShadowCasting::Off;
    mi->set_scale({size, 1.0f, size});
    mi->set_position({0.0f, 0.012f, 0.0f});
    return mi;
}

// The first rule with a matching part wins, so the order of SOAK_RULES decides for names that fit
// several; a name that fits none gets SOAK_DEFAULT.
const SoakRule& soak_rule(std::string_view name) {
    for (const SoakRule& r : SOAK_RULES) {
        for (std::string_view part : r.names) {
            if (contains(name, part)) return r;
        }
    }
    return SOAK_DEFAULT;
}

// Returns a pointer into PROP_PALETTES itself, not to a copy, because share_looks subtracts the
// start of the table from it to get the index. Null means that the prop has no palette.
const PropPalette* palette_for(std::string_view name) {
    for (const PropPalette& p : PROP_PALETTES) {
        if (contains(name, p.name)) return &p;
    }
    return nullptr;
}

// The returned pointer is not owning: the parent, or Main when parent is null, owns the prop.
// Position, yaw and scale are relative to that parent. A vis_end of 0 or less means no distance
// limit.
engine::Node3D* prop(Main& m, const std::string& name, const engine::Vector3& pos, float yaw, float scale, engine::Node* parent,
                     float vis_end) {
    auto cached = m.prop_cache.find(name);
    if (cached == m.prop_cache.end()) {
        // A name with a slash in it is taken as a complete path; others are looked up under
        // Main::PROPS.
        const std::string path = name.find('/') != std::string::npos ? name : std::string(Main::PROPS) + name;
        std::shared_ptr<engine::PackedScene> scene;
        if (engine::ResourceLoader::exists(path)) scene = engine::ResourceLoader::load_as<engine::PackedScene>(path);
        if (!scene) engine::log_warning("prop: no model for \"" + name + "\"; a grey box stands in");
        // A failed load is cached as null, so the warning comes once per name and later copies go
        // straight to the grey box.
        cached = m.prop_cache.emplace(name, scene).first;
    }
    std::unique_ptr<engine::Node> copy = cached->second ? cached->second->instantiate() : nullptr;
    std::unique_ptr<engine::Node3D> node;
    if (auto* as3d = dynamic_cast<engine::Node3D*>(copy.get())) {
        copy.release();
        node.reset(as3d);
    } else {
        node = std::make_unique<engine::Node3D>(name);
        auto* stand_in = node->add_child(std::make_unique<engine::MeshInstance3D>("Missing"));
        // A half-metre box raised by 0.25, so it stands on the prop's origin like a model with its
        // foot there.
        stand_in->mesh = engine::BoxMesh::make({engine::Vector3(0.5f)});
        stand_in->set_position({0.0f, 0.25f, 0.0f});
        stand_in->material_override = _flat(m, {0.5f, 0.5f, 0.5f});
    }
    node->set_meta("pname", name);
    // Soaking must come before _vary_prop, because the weathering material copies colour and
    // roughness from its source when it is made.
    if (m._wetted.insert(name).second) _wet_prop(m, name, node.get());
    node->set_position(pos);
    node->set_rotation({0.0f, yaw, 0.0f});
    node->set_scale(engine::Vector3(scale));
    engine::Node* host = parent ? parent : static_cast<engine::Node*>(&m);
    engine::Node3D* placed = host->add_child(std::move(node));
    m.all_props.push_back(placed);
    if (m.prop_var_level > 0) _vary_prop(m, name, placed, vis_end > 0.0f);
    if (vis_end > 0.0f) {
        each_mesh(placed, [&](engine::MeshInstance3D* mi) {
            mi->visibility_range.end = vis_end;
            mi->visibility_range.end_margin = 4.0f;
            // With variation on, the engine's own fade is switched off and the weathering material
            // made with far_fade set is used instead.
            mi->visibility_range.fade = m.prop_var_level > 0 ? engine::VisibilityFade::Disabled : engine::VisibilityFade::Self;
        });
        placed->add_to_group("far_props");
    }
    return placed;
}

// Darkens the source materials in place, so it works on what the copies share and is called once
// per name.
void _wet_prop(Main& m, const std::string& name, engine::Node* copy) {
    const SoakRule& rule = soak_rule(name);
    each_mesh(copy, [&](engine::MeshInstance3D* mi) {
        if (!mi->mesh) return;
        for (int i = 0; i < mi->mesh->get_surface_count(); ++i) {
            auto mat = std::dynamic_pointer_cast<engine::StandardMaterial>(mi->mesh->surface_get_material(i));
            // The set of material ids keeps a material used by several surfaces or models from
            // being soaked again: a factor of 0.8 applied twice would give 0.64. Alpha is not
            // scaled, so the opacity test in weathered still gives the same answer.
            if (!mat || !m._wet_materials.insert(mat->rid()).second) continue;
            mat->albedo_color.r *= rule.color;
            mat->albedo_color.g *= rule.color;
            mat->albedo_color.b *= rule.color;
            mat->roughness *= rule.rough;
        }
    });
    // Comes last because the key is made from the material's look after soaking, and the material
    // it may be swapped for has been soaked as well.
    share_looks(m, name, copy);
}

// One material per source and near or far use. Name is not in the key: the first prop to ask fixes
// the palette and value_lo, which holds together because share_looks merges only sources that
// agree on both. Returns null when the shader cannot be loaded, and that result is not cached.
std::shared_ptr<engine::ShaderMaterial> _weather_material(Main& m, const std::string& name,
                                                          const std::shared_ptr<engine::StandardMaterial>& src, bool far) {
    const auto key = std::make_pair(src->rid(), far);
    if (auto it = m._pw_mats.find(key); it != m._pw_mats.end()) return it->second;
    std::shared_ptr<engine::Shader> shader;
    if (engine::ResourceLoader::exists(PROP_WEATHER_SHADER)) shader = engine::ResourceLoader::load_as<engine::Shader>(PROP_WEATHER_SHADER);
    if (!shader) return nullptr;
    auto mat = std::make_shared<engine::ShaderMaterial>();
    mat->shader = shader;
    mat->set_shader_parameter("albedo_tex", src->albedo_texture);
    mat->set_shader_parameter("albedo_col", src->albedo_color);
    if (src->normal_texture) mat->set_shader_parameter("normal_tex", src->normal_texture);
    // Without a usable normal map the strength is 0, so normal_tex can stay unset. The two has_
    // flags do the same for the roughness and metal maps.
    mat->set_shader_parameter("normal_strength", src->normal_enabled && src->normal_texture ? src->normal_scale : 0.0f);
    if (src->roughness_texture) mat->set_shader_parameter("rough_tex", src->roughness_texture);
    mat->set_shader_parameter("has_rough_tex", src->roughness_texture != nullptr);
    mat->set_shader_parameter("rough_mul", src->roughness);
    if (src->metallic_texture) mat->set_shader_parameter("metal_tex", src->metallic_texture);
    mat->set_shader_parameter("has_metal_tex", src->metallic_texture != nullptr);
    mat->set_shader_parameter("metal_mul", src->metallic);
    mat->set_shader_parameter("spec", src->metallic_specular);
    // Read when the material is made; a later change of prop_var_level does not reach materials
    // already in the cache.
    mat->set_shader_parameter("level", m.prop_var_level);
    const PropPalette* pal = palette_for(name);
    std::vector<engine::Vector4> entries = pal ? pal->entries : std::vector<engine::Vector4>{};
    // The count is taken before padding. The barrel's four entries are sent as five with palette_n
    // 4, and a prop without a palette sends five fillers with palette_n 0.
    const int count = int(entries.size());
    entries.resize(5, engine::Vector4(0, 1, 1, 0));
    mat->set_shader_parameter("palette", entries);
    mat->set_shader_parameter("palette_n", count);
    mat->set_shader_parameter("value_lo", woody(name) ? 0.8f : 0.88f);
    mat->set_shader_parameter("far_fade", far);
    m._pw_mats[key] = mat;
    return mat;
}

void _vary_prop(Main& m, const std::string& name, engine::Node* node, bool far) {
    each_mesh(node, [&](engine::MeshInstance3D* mi) {
        if (!mi->mesh) return;
        for (int i = 0; i < mi->mesh->get_surface_count(); ++i) {
            auto src = std::dynamic_pointer_cast<engine::StandardMaterial>(mi->get_active_material(i));
            if (!src || !weathered(*src)) continue;
            auto mat = _weather_material(m, name, src, far);
            if (!mat) return;
            // An override on this instance leaves the source material in the mesh, so the next
            // copy finds the same source and with it the cached weathering material.
            mi->set_surface_override_material(i, mat);
            ++m._pw_count;
        }
    });
}

// Whether `mi` shows as far as `root` goes: its own flag and those of the nodes between them.
static bool shown_within(const engine::MeshInstance3D* mi, const engine::Node* root) {
    // The walk stops before root, so root's own flag does not count. A prop that is hidden as a
    // whole still has a box, which lets _contact_shadows prepare a shadow for it to be shown
    // later.
    for (const engine::Node* n = mi; n && n != root; n = n->get_parent()) {
        if (const auto* n3 = dynamic_cast<const engine::Node3D*>(n); n3 && !n3->is_visible()) return false;
    }
    return true;
}

// The box is in the node's local space, before the node's own scale: a 1 m mesh under a node
// scaled by 2 still measures 1. The node must not have a scale of zero, as its transform is
// inverted.
engine::AABB _visual_aabb(engine::Node3D* node) {
    engine::AABB box;
    bool any = false;
    const engine::Transform3D to_local = node->get_global_transform().affine_inverse();
    // A part the game hid (the clean casing of a unit that shows only its rusted one) is not there:
    // it neither widens the contact shadow nor the footprint.
    each_mesh(node, [&](engine::MeshInstance3D* mi) {
        if (!mi->mesh || mi->mesh->get_surface_count() == 0 || !shown_within(mi, node)) return;
        const engine::AABB b = mi->get_aabb().transformed(to_local * mi->get_global_transform());
        // The first box is taken as it is; merging it with the initial empty one could pull the
        // node's origin into the result.
        box = any ? box.merge(b) : b;
        any = true;
    });
    return box;
}

// Offset is the middle of the box's underside, not its centre: a height of 2 with no offset puts
// the centre at 1.
void _solid(Main& /*m*/, engine::Node3D* node, const engine::Vector3& size, const engine::Vector3& offset) {
    if (node) add_box_body(node, size, offset + engine::Vector3(0.0f, size.y * 0.5f, 0.0f));
}

void _solid_from_mesh(Main& /*m*/, engine::Node3D* node) {
    if (!node) return;
    const engine::AABB b = _visual_aabb(node);
    if (b.size.y < 0.15f) return;
    // The footprint is drawn in to 85%, so one can step a little closer than the outline suggests,
    // but not below 0.1: a side of 0.1 would shrink to 0.085 and is held at 0.1. Height is kept
    // whole.
    add_box_body(node, {std::max(0.85f * b.size.x, 0.1f), b.size.y, std::max(0.85f * b.size.z, 0.1f)}, b.get_center());
}

// Moves the prop to the nearest tried spot that is free. True means it was moved; false covers a
// spot that was already free, no free spot within farthest, and no prop or physics space. Call it
// before the prop has a body on the queried layer, as that body would count as an obstacle. Body
// is the node to measure, if it differs from prop.
bool _clear_of_fixtures(Main& m, engine::Node3D* prop, const GroundRect& roof, float farthest, engine::Node3D* body) {
    engine::PhysicsSpace* space = prop ? engine::PhysicsSpace::of(&m) : nullptr;
    if (!space) return false;
    if (!body) body = prop;
    const engine::AABB b = _visual_aabb(body);
    const engine::Vector3 at = prop->get_global_position();
    // The prop's turned footprint as a square round its foot, with the width of a fixture's curb
    // (6 cm) to spare; from 5 cm over the deck, so the deck itself does not count.
    const float scale = glm::length(body->get_global_transform().basis[0]);
    // The distance from the origin to the farthest corner, which covers any yaw. A footprint from
    // -0.3 to 0.3 by -0.4 to 0.4 at scale 1 gives 0.5, and 0.57 with the margin.
    const float reach = scale * std::hypot(std::max(std::abs(b.position.x), std::abs(b.end().x)),
                                           std::max(std::abs(b.position.z), std::abs(b.end().z))) + 0.07f;
    // For a prop 1.05 high at scale 1 the half height is 0.5 and the lift 0.55, so the test box
    // spans 0.05 to 1.05 above the foot. Very low props still get a box 0.1 high.
    const engine::Vector3 half(reach, std::max(0.05f, (scale * b.size.y - 0.05f) * 0.5f), reach);
    const float lift = 0.05f + half.y;
    // The world's own layer: the raft's blockers over the enterable buildings are no fixtures.
    engine::QueryFilter world_only;
    world_only.mask = 1;
    auto free_at = [&](const engine::Vector3& p) {
        // Room for a single hit is enough, since the question is only whether there are none.
        std::array<engine::OverlapHit, 1> hits{};
        const engine::Transform3D box(engine::Basis(1.0f), p + engine::Vector3(0.0f, lift, 0.0f));
        return space->world.overlap_shape(engine::ShapeDesc::box(half), box, world_only, hits) == 0;
    };
    // Bodies placed or moved since the last physics step must be in the space before it is asked.
    space->sync_transforms();
    if (free_at(at)) return false;
    constexpr int DIRS = 8;
    // Rings grow by 0.25 with eight spots each, so the smallest shift wins. A farthest of 1 gives
    // four rings, up to 32 spots; the small tolerance keeps the last ring from being lost to
    // rounding.
    for (int ring = 1; 0.25f * float(ring) <= farthest + 1e-4f; ++ring) {
        const float d = 0.25f * float(ring);
        for (int k = 0; k < DIRS; ++k) {
            const float a = float(k) * 2.0f * float(std::numbers::pi) / float(DIRS);
            const engine::Vector3 p = at + engine::Vector3(std::cos(a) * d, 0.0f, std::sin(a) * d);
            // The whole square must stay on the roof, not just the prop's origin. The rectangle is
            // in world coordinates, with x and z as its lower corner.
            if (p.x - reach < roof.x || p.x + reach > roof.x + roof.w || p.z - reach < roof.z || p.z + reach > roof.z + roof.d) continue;
            if (!free_at(p)) continue;
            prop->set_global_position(p);
            return true;
        }
    }
    return false;
}

// Goes through all placed props without asking whether they stand on a roof. Those that have a
// body are skipped, so a repeated call adds nothing to them. Returns the number of bodies made.
int _solidify_roof_props(Main& m) {
    int made = 0;
    for (const auto& ref : m.all_props) {
        engine::Node3D* p = ref.get();
        if (!p || !p->is_inside_tree() || has_static_body_child(p)) continue;
        const engine::AABB b = _visual_aabb(p);
        // Low or tiny things get no body: a footprint of 0.1 by 0.15 is 0.015 and falls below the
        // limit. The sizes are local, before the prop's scale.
        if (b.size.y < 0.25f || b.size.x * b.size.z < 0.02f) continue;
        add_box_body(p, {0.85f * b.size.x, b.size.y, 0.85f * b.size.z}, b.get_center());
        ++made;
    }
    return made;
}

// Each call handles the props added since the last one and returns how many shadows it made. Props
// skipped here are not looked at again, so they must be in the tree and carry their "kind" before
// the call.
int _contact_shadows(Main& m) {
    const size_t from = std::min(m._contact_done, m.all_props.size());
    m._contact_done = m.all_props.size();
    std::vector<engine::Transform3D> fixed;
    struct Movable {
        engine::Node3D* prop;
        engine::Transform3D xform;
    };
    std::vector<Movable> movable;
    for (size_t i = from; i < m.all_props.size(); ++i) {
        engine::Node3D* p = m.all_props[i].get();
        if (!p || !p->is_inside_tree()) continue;
        // A prop that registered as something to use carries its kind; only searchable props, the
        // stash and the boiler keep a shadow that follows them, and none inside a flooded building.
        const bool is_movable = p->has_meta("kind");
        if (is_movable) {
            const std::string kind = p->get_meta("kind").as_string("");
            if ((kind != "scavenge" && kind != "stash" && kind != "boiler") || p->get_meta("dive_ok").as_bool(false)) continue;
        }
        const engine::Transform3D& g = p->get_global_transform();
        if (glm::length(g.origin) > 120.0f) continue;
        const engine::AABB b = _visual_aabb(p);
        if (b.size.y < 0.15f || b.size.x * b.size.z < 0.01f) continue;
        // The quad is wider than the prop so that its soft rim shows around it: a side of 1 gives
        // 1.65. The local transform sits at the underside of the box, and multiplying by the
        // prop's transform adds its turn and scale.
        const engine::Basis scale(engine::Vector3(1.45f * b.size.x + 0.2f, 0, 0), engine::Vector3(0, 1, 0),
                                  engine::Vector3(0, 0, 1.45f * b.size.z + 0.2f));
        const engine::Transform3D local(scale, {b.get_center().x, b.position.y + 0.012f, b.get_center().z});
        const engine::Transform3D world = g * local;
        if (is_movable) {
            movable.push_back({p, world});
        } else {
            fixed.push_back(world);
        }
    }
    if (fixed.empty() && movable.empty()) return 0;
    auto mat = contact_shadow_material(m);
    auto quad = contact_shadow_quad(m);
    make_cells_by_building(m, &m, "ContactShadows", quad, fixed, 0.0f, 40.0f, 90.0f, engine::ShadowCasting::Off, mat);
    // The shadows that follow their props: one set for the town and one under each building that may
    // collapse, for the props standing on it.
    const auto sets = group_by_building(m, &m, movable, 0.0f, [](const Movable& mv) { return mv.xform.origin; });
    for (const auto& [holder, list] : sets) {
        if (list.empty()) continue;
        auto mm = std::make_shared<engine::MultiMesh>();
        mm->mesh = quad;
        mm->set_instance_count(int(list.size()));
        auto node = std::make_unique<engine::MultiMeshInstance3D>("ContactShadowsProps");
        node->multimesh = mm;
        node->material_override = mat;
        node->cast_shadow = engine::ShadowCasting::Off;
        engine::MultiMeshInstance3D* set = holder->add_child(std::move(node));
        for (size_t i = 0; i < list.size(); ++i) {
            engine::Transform3D t = list[i].xform;
            // A hidden prop keeps its slot, but with a zero basis the quad shrinks to a point and
            // cannot be seen. The record below stores the full transform, so _cshadow_set can
            // bring it back.
            if (!list[i].prop->is_visible_in_tree()) t.basis = engine::Basis(0.0f);
            mm->set_instance_transform(int(i), t);
            m._cshadow[list[i].prop->get_instance_id()] = {set, int(i), list[i].xform};
        }
    }
    return int(fixed.size() + movable.size());
}

// Shows or hides one prop's shadow by rewriting its slot in the set. Props without a record, and
// sets that are gone, are passed over. Switching it on restores the transform recorded when the
// shadow was built, not the prop's present place.
void _cshadow_set(Main& m, engine::Node3D* node, bool on) {
    if (!node) return;
    const auto it = m._cshadow.find(node->get_instance_id());
    if (it == m._cshadow.end()) return;
    engine::MultiMeshInstance3D* set = it->second.set.get();
    if (!set || !set->multimesh) return;
    engine::Transform3D t = it->second.xform;
    if (!on) t.basis = engine::Basis(0.0f);
    set->multimesh->set_instance_transform(it->second.index, t);
}

}  // namespace game
