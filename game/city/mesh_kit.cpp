/*
 * Builds the town's simple pieces as nodes under a given parent and later fuses them to cut the
 * number of meshes drawn. The material and cloth functions share one pattern: form a text key from
 * the inputs, look it up in the main node's `mat_cache`, and build and store only on a miss. The
 * shape functions put such a mesh or a primitive into a node, hand the node to its parent and
 * return a plain pointer to it. merge_static runs after the pieces are in place, groups their
 * surfaces by material look, and replaces the source meshes, so pointers to those must not be used
 * afterwards.
 */
#include "game/city/mesh_kit.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <vector>

#include "engine/audio/audio_player_3d.h"
#include "engine/core/math.h"
#include "engine/core/os.h"
#include "engine/core/rng.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/surface_tool.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "game/city/small_mesh_culling.h"
#include "game/frame/main_node.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"

namespace game {

namespace {

// Cache keys round to four decimals, so 0.80001 and 0.80002 both read 0.8000 and share one entry,
// while 0.10 and 0.11 stay apart.
std::string fmt_color(const engine::Color& c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.4f,%.4f,%.4f,%.4f", c.r, c.g, c.b, c.a);
    return buf;
}

std::string fmt_num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

// Gives null on a miss and also when the key holds an object of another type; the callers then
// build their own and overwrite the entry. Materials and meshes live in the same map, so each kind
// of key needs its own prefix or name.
template <class T>
std::shared_ptr<T> cached(Main& m, const std::string& key) {
    auto it = m.mat_cache.find(key);
    return it == m.mat_cache.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
}

// Opaque colours get the grime texture in the object's own space; translucent ones stay bare.
void grime_over(engine::StandardMaterial& mat, const engine::Color& c, float scale) {
    mat.albedo_color = c;
    // Returning here leaves the textures and triplanar settings at their defaults. _tarp tests the
    // same 0.99 limit, so the two must change together.
    if (c.a < 0.99f) {
        mat.transparency = engine::Transparency::Alpha;
        return;
    }
    mat.albedo_texture = town_texture("grime_diff.png");
    mat.normal_texture = town_texture("grime_nor.png");
    // A missing texture comes back as null, and normal mapping then stays off rather than pointing
    // at nothing.
    mat.normal_enabled = mat.normal_texture != nullptr;
    mat.normal_scale = 0.5f;
    mat.uv1_triplanar = true;
    mat.uv1_world_triplanar = false;
    mat.uv1_scale = engine::Vector3(scale);
}

engine::Node* parent_or_main(Main& m, engine::Node* parent) { return parent ? parent : static_cast<engine::Node*>(&m); }

// A grid of (cols + 1) x (rows + 1) vertices from `at(ix, iz)`, two triangles a cell, smooth normals.
template <class F>
std::shared_ptr<engine::Mesh> grid_mesh(int cols, int rows, F&& at) {
    engine::SurfaceTool st;
    for (int iz = 0; iz <= rows; ++iz) {
        for (int ix = 0; ix <= cols; ++ix) {
            st.set_uv({float(ix) / float(cols), float(iz) / float(rows)});
            st.add_vertex(at(ix, iz));
        }
    }
    // Vertices are stored row by row, so the one at (ix, iz) has index iz * row + ix. With 12
    // columns a row holds 13 vertices, and the cell at ix 1, iz 2 has corners a 27, b 28, c 40 and
    // d 41.
    const uint32_t row = uint32_t(cols + 1);
    for (int iz = 0; iz < rows; ++iz) {
        for (int ix = 0; ix < cols; ++ix) {
            const uint32_t a = uint32_t(iz) * row + uint32_t(ix), b = a + 1, c = a + row, d = c + 1;
            // Counter-clockwise seen from +y: the grid faces up.
            st.add_triangle(a, d, b);
            st.add_triangle(a, c, d);
        }
    }
    // Tangents are derived from the normals and the texture coordinates, so the normals have to be
    // there first.
    st.generate_normals();
    st.generate_tangents();
    return st.commit();
}

}  // namespace

std::shared_ptr<engine::Texture> town_texture(const std::string& name) {
    const std::string path = name.find('/') == std::string::npos ? std::string(Main::TEX) + name : name;
    if (!engine::ResourceLoader::exists(path)) return nullptr;
    return engine::ResourceLoader::load_as<engine::Texture>(path);
}

std::shared_ptr<engine::StandardMaterial> _flat(Main& m, const engine::Color& c, float rough, float metal) {
    // Each input that shapes the material is in the key. A new parameter left out of it would hand
    // callers a material made for other values.
    const std::string key = "flat_" + fmt_color(c) + "_" + fmt_num(rough) + "_" + fmt_num(metal);
    if (auto hit = cached<engine::StandardMaterial>(m, key)) return hit;
    auto mat = std::make_shared<engine::StandardMaterial>();
    grime_over(*mat, c, 1.3f);
    mat->roughness = rough;
    mat->metallic = metal;
    // The cache and the callers share this one object, so changing a returned material changes
    // each piece that uses it.
    m.mat_cache[key] = mat;
    return mat;
}

std::shared_ptr<engine::StandardMaterial> _tex_mat(Main& m, const std::string& name, float scale, const engine::Color& tint,
                                                   float rough) {
    const std::string key = name + "_" + fmt_num(scale) + "_" + fmt_color(tint);
    if (auto hit = cached<engine::StandardMaterial>(m, key)) return hit;
    auto mat = std::make_shared<engine::StandardMaterial>();
    mat->albedo_color = tint;
    mat->albedo_texture = town_texture(name + "_diff.jpg");
    mat->normal_texture = town_texture(name + "_nor.jpg");
    mat->normal_enabled = mat->normal_texture != nullptr;
    mat->roughness = rough;
    mat->uv1_triplanar = true;
    // World projection lets the pattern run on across neighbouring pieces and keeps its size
    // whatever the size of the piece.
    mat->uv1_world_triplanar = true;
    mat->uv1_scale = engine::Vector3(scale);
    m.mat_cache[key] = mat;
    return mat;
}

std::shared_ptr<engine::StandardMaterial> _tarp(Main& m, const engine::Color& c) {
    const std::string key = "tarp_" + fmt_color(c);
    if (auto hit = cached<engine::StandardMaterial>(m, key)) return hit;
    auto mat = std::make_shared<engine::StandardMaterial>();
    grime_over(*mat, c, 2.2f);
    mat->roughness = 0.5f;
    // A sheet is a single layer, so both of its sides have to be drawn for it to be seen from
    // below.
    mat->cull_mode = engine::CullMode::Disabled;
    // Has to follow grime_over, which sets the grime normal map that this replaces. The grime
    // colour texture stays, and a translucent tarp gets neither.
    if (c.a >= 0.99f) {
        mat->normal_texture = town_texture("assets/characters/nurse/jacket_normal.png");
        mat->normal_enabled = mat->normal_texture != nullptr;
        mat->normal_scale = 1.5f;
    }
    m.mat_cache[key] = mat;
    return mat;
}

std::shared_ptr<engine::StandardMaterial> held_wood(Main& m) {
    // The key is fixed because nothing about this material varies, so all callers share one
    // object.
    if (auto hit = cached<engine::StandardMaterial>(m, "held_wood")) return hit;
    auto mat = std::make_shared<engine::StandardMaterial>();
    mat->albedo_color = {0.62f, 0.52f, 0.44f, 1.0f};
    mat->albedo_texture = town_texture("brown_planks_03_diff.jpg");
    mat->normal_texture = town_texture("brown_planks_03_nor.jpg");
    mat->normal_enabled = mat->normal_texture != nullptr;
    mat->roughness = 0.78f;
    mat->uv1_triplanar = true;
    mat->uv1_scale = engine::Vector3(2.5f);
    m.mat_cache["held_wood"] = mat;
    return mat;
}

std::shared_ptr<engine::Mesh> draped_sheet(Main& m, const engine::Vector2& size, float sag, int seed) {
    // The remainder of a negative number is negative in C++, so 4 is added before the second
    // modulo: seed -1 gives -1, then 3, and seed 5 gives 1.
    const int variant = ((seed % 4) + 4) % 4;
    const std::string key = "sheet_" + fmt_num(size.x) + "," + fmt_num(size.y) + "_" + fmt_num(sag) + "_" + std::to_string(variant);
    if (auto hit = cached<engine::Mesh>(m, key)) return hit;
    // The generator is seeded from the variant alone, so a variant has the same creases whatever
    // was built before it. Using the full seed here would make the result depend on which seed
    // filled the cache first.
    engine::Rng rng(uint64_t(5150 + variant));
    const double two_pi = 2.0 * std::numbers::pi;
    const float p0 = float(rng.randf_range(0.0, two_pi)), p1 = float(rng.randf_range(0.0, two_pi)),
                p2 = float(rng.randf_range(0.0, two_pi));
    const float pi = std::numbers::pi_v<float>;
    auto mesh = grid_mesh(12, 8, [&](int ix, int iz) {
        const float u = float(ix) / 12.0f, v = float(iz) / 8.0f;
        const float x = (u - 0.5f) * size.x, z = (v - 0.5f) * size.y;
        // Zero at v 0 and 1, which pins the two z edges at height 0, and 1 in the centre. The x
        // edges sag too, by 0.35 of the depth halfway along: with a sag of 0.2 the centre hangs at
        // -0.2 and the middle of an x edge at -0.07, before creases.
        const float bag = std::sin(pi * v) * (0.35f + 0.65f * std::sin(pi * u));
        // The waves run on x and z rather than u and v, so creases keep their spacing on a larger
        // sheet. Together they reach at most 0.025 up or down, and the sine factor in the return
        // fades them out at the pinned edges.
        const float crease = 0.012f * std::sin(4.1f * x + 2.3f * z + p0) + 0.009f * std::sin(-2.7f * x + 5.3f * z + p1) +
                             0.004f * std::sin(11.0f * x + p2);
        return engine::Vector3(x, -sag * bag + crease * std::sin(pi * v), z);
    });
    m.mat_cache[key] = mesh;
    return mesh;
}

engine::MeshInstance3D* soft_bag(Main& m, const engine::Vector3& size, const engine::Vector3& pos,
                                 std::shared_ptr<engine::Material> material, engine::Node* parent) {
    // Only the size shapes the mesh, so bags of one size share it while position and material stay
    // with each node.
    const std::string key = "bag_" + fmt_num(size.x) + "," + fmt_num(size.y) + "," + fmt_num(size.z);
    auto mesh = cached<engine::Mesh>(m, key);
    if (!mesh) {
        mesh = grid_mesh(8, 16, [&](int ix, int iz) {
            const float u = float(ix) / 8.0f, v = float(iz) / 16.0f;
            // A rounded box profile: flat over the middle and falling to zero at both sides. At u
            // 0.25 it is still sqrt(1 - 0.0625), about 0.97. The max with 0 keeps a rounding error
            // at the rim from reaching the square root as a negative number, which would give NaN.
            const float ex = std::sqrt(std::max(1.0f - std::pow(std::abs(2.0f * u - 1.0f), 4.0f), 0.0f));
            const float ez = std::sqrt(std::max(1.0f - std::pow(std::abs(2.0f * v - 1.0f), 6.0f), 0.0f));
            // Seven waves along the length, each 7% up and down. The 16 rows sample them only a
            // little over twice per wave, so a grid of fewer than 14 rows would show a different,
            // slower pattern.
            const float baffle = 1.0f + 0.07f * std::cos(14.0f * std::numbers::pi_v<float> * v);
            float h = size.y * ex * ez * baffle;
            const float k = 3.0f * (u - 0.5f);
            // Presses a shallow trough along the middle, 12% deep at u 0.5 and about 1% at the
            // sides. The two smoothsteps fade it in between v 0.1 and 0.4 and out between 0.75 and
            // 0.95, so the ends stay full.
            h *= 1.0f - 0.12f * std::exp(-(k * k)) * engine::smoothstep(0.1f, 0.4f, v) * (1.0f - engine::smoothstep(0.75f, 0.95f, v));
            return engine::Vector3((u - 0.5f) * size.x * (0.96f + 0.04f * ez), h, (v - 0.5f) * size.z);
        });
        m.mat_cache[key] = mesh;
    }
    auto node = std::make_unique<engine::MeshInstance3D>("SoftBag");
    node->mesh = mesh;
    node->material_override = std::move(material);
    // The mesh has its base at height 0, so `pos` is the middle of the bag's height. A bag 0.22
    // high placed at 0.125 rests its base at 0.015.
    node->set_position(pos - engine::Vector3(0.0f, size.y * 0.5f, 0.0f));
    return parent_or_main(m, parent)->add_child(std::move(node));
}

namespace {

// The host takes ownership of the body and `at` is in the host's frame, so the collider moves with
// the host.
engine::StaticBody3D* add_body(engine::Node* host, engine::ShapeDesc shape, const engine::Vector3& at) {
    auto body = std::make_unique<engine::StaticBody3D>();
    body->set_position(at);
    body->add_child(std::make_unique<engine::CollisionShape3D>(std::move(shape)));
    return host->add_child(std::move(body));
}

}  // namespace

engine::AudioPlayer3D* _tarp_rain(Main& m, engine::Node* host, const engine::Vector3* point) {
    if (!host) return nullptr;
    // A host outside the scene tree cannot lead to the services, so the main node is asked
    // instead. If that finds no audio service either, nothing is added to the host.
    GameAudio* audio = service<GameAudio>(host->is_inside_tree() ? host : static_cast<engine::Node*>(&m));
    if (!audio) return nullptr;
    engine::Node* at = host;
    if (point) {
        auto spot = std::make_unique<engine::Node3D>("TarpRain");
        spot->set_position(*point);
        at = host->add_child(std::move(spot));
    }
    // The figures are the volume in decibels, the unit size and the maximum distance.
    engine::AudioPlayer3D* player = audio->emitter(at, "tarp_rain", -9.0, 2.5, 14.0);
    if (!player) return nullptr;
    if (player->is_inside_tree()) {
        player->play();
    } else {
        player->autoplay = true;  // starts when the host enters the scene
    }
    m._tarps.push_back(player);
    return player;
}

engine::MeshInstance3D* box(Main& m, const engine::Vector3& size, const engine::Vector3& pos,
                            std::shared_ptr<engine::Material> material, bool collide, engine::Node* parent, bool shadow) {
    auto node = std::make_unique<engine::MeshInstance3D>("Box");
    node->mesh = engine::BoxMesh::make({size});
    node->material_override = std::move(material);
    node->set_position(pos);
    if (!shadow) node->cast_shadow = engine::ShadowCasting::Off;
    engine::MeshInstance3D* placed = parent_or_main(m, parent)->add_child(std::move(node));
    // The box shape takes half extents: a size of 2 by 1 by 4 becomes 1, 0.5, 2. The body hangs
    // under the mesh at its origin, which is where merge_static looks for it when the mesh is
    // fused.
    if (collide) add_body(placed, engine::ShapeDesc::box(size * 0.5f), engine::Vector3(0.0f));
    return placed;
}

engine::MeshInstance3D* cyl(Main& m, float radius, float height, const engine::Vector3& pos,
                            std::shared_ptr<engine::Material> material, bool collide, engine::Node* parent, int sides) {
    engine::CylinderParams p;
    p.top_radius = p.bottom_radius = radius;
    p.height = height;
    p.radial_segments = sides;
    auto node = std::make_unique<engine::MeshInstance3D>("Cyl");
    node->mesh = engine::CylinderMesh::make(p);
    node->material_override = std::move(material);
    node->set_position(pos);
    engine::MeshInstance3D* placed = parent_or_main(m, parent)->add_child(std::move(node));
    // The collider stays truly round whatever `sides` is, and takes the full height, not half of
    // it.
    if (collide) add_body(placed, engine::ShapeDesc::cylinder(radius, height), engine::Vector3(0.0f));
    return placed;
}

engine::StaticBody3D* _solid_box(Main& m, const engine::Vector3& pos, const engine::Vector3& size, engine::Node* parent) {
    return add_body(parent_or_main(m, parent), engine::ShapeDesc::box(size * 0.5f), pos);
}

namespace {

// Looks are compared by a 64-bit fingerprint of everything a material draws with: its textures'
// pixels and sampling, its colours, factors and modes.
struct Fingerprint {
    uint64_t h = 1469598103934665603ull;
    // Each step mixes the new value into the running hash, so the order counts. Two fingerprints
    // can be compared only when their fields were added in the same sequence.
    void add(uint64_t v) { h = (h ^ v) * 1099511628211ull; }
    // Floats go in by their bits, so 0.0 and -0.0 count as different although they compare equal.
    void add(float v) { add(uint64_t(std::bit_cast<uint32_t>(v))); }
    void add(const engine::Color& c) {
        add(c.r);
        add(c.g);
        add(c.b);
        add(c.a);
    }
    void add(const engine::Vector3& v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    void add(const std::shared_ptr<engine::Texture>& tex) {
        // No texture adds 0 and a texture without an image adds 1, which keeps the two apart.
        if (!tex || !tex->image) {
            add(uint64_t(tex ? 1 : 0));
            return;
        }
        const engine::Image& img = *tex->image;
        add(uint64_t(img.get_width()) << 32 | uint64_t(img.get_height()));
        add(uint64_t(img.get_format()) | uint64_t(tex->mipmaps) << 8 | uint64_t(tex->repeat) << 9 |
            uint64_t(tex->filter) << 10 | uint64_t(tex->force_linear) << 11);
        const std::vector<uint8_t>& data = img.get_data();
        size_t i = 0;
        // Whole words are copied with memcpy because the bytes need not be aligned for a 64-bit
        // read, and the rest follows one by one. With 20 bytes that is two words and then four
        // single bytes.
        for (; i + 8 <= data.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, data.data() + i, 8);
            add(w);
        }
        for (; i < data.size(); ++i) add(uint64_t(data[i]));
    }
};

}  // namespace

// Textures count by their pixels, not their address, so two models' own copies of one picture
// agree; the price is reading each image in full. A new material field that affects drawing has to
// be added here, or merge_static would join materials that differ in it. `next_pass` is not
// covered, so callers check it first.
uint64_t material_look(const engine::StandardMaterial& mat) {
    Fingerprint f;
    f.add(mat.feature_key());
    for (const auto* tex : {&mat.albedo_texture, &mat.normal_texture, &mat.roughness_texture, &mat.metallic_texture,
                            &mat.orm_texture, &mat.emission_texture})
        f.add(*tex);
    f.add(mat.albedo_color);
    f.add(mat.emission);
    f.add(mat.uv1_scale);
    f.add(mat.uv1_offset);
    for (float v : {mat.normal_scale, mat.roughness, mat.metallic, mat.metallic_specular, mat.rim, mat.rim_tint,
                    mat.emission_energy_multiplier, mat.uv1_triplanar_sharpness, mat.alpha_scissor_threshold,
                    mat.distance_fade_min_distance, mat.distance_fade_max_distance})
        f.add(v);
    for (int v : {int(mat.vertex_color_use_as_albedo), int(mat.vertex_color_is_srgb), int(mat.normal_enabled),
                  int(mat.roughness_texture_channel), int(mat.metallic_texture_channel), int(mat.rim_enabled),
                  int(mat.emission_enabled), int(mat.uv1_triplanar), int(mat.uv1_world_triplanar), int(mat.transparency),
                  int(mat.blend_mode), int(mat.shading_mode), int(mat.cull_mode), int(mat.depth_draw_mode),
                  int(mat.no_depth_test), int(mat.disable_fog), int(mat.disable_receive_shadows), int(mat.billboard_mode),
                  int(mat.billboard_keep_scale), int(mat.distance_fade_mode), mat.render_priority})
        f.add(uint64_t(uint32_t(v)));
    return f.h;
}

bool same_look(const engine::Material& a, const engine::Material& b) {
    if (&a == &b) return true;
    // A next pass is not compared at all: two materials that carry one are alike only when they
    // are the same object.
    if (a.next_pass || b.next_pass) return false;
    const auto* sa = dynamic_cast<const engine::StandardMaterial*>(&a);
    const auto* sb = dynamic_cast<const engine::StandardMaterial*>(&b);
    if (sa && sb) return material_look(*sa) == material_look(*sb);
    const auto* ha = dynamic_cast<const engine::ShaderMaterial*>(&a);
    const auto* hb = dynamic_cast<const engine::ShaderMaterial*>(&b);
    // Shaders are compared by address, and two shader materials without a shader do not count as
    // alike. A standard material never matches a shader material, since one of the casts gives
    // null.
    return ha && hb && ha->shader && ha->shader == hb->shader && ha->render_priority == hb->render_priority &&
           ha->get_parameters() == hb->get_parameters();
}

namespace {

// Whether a node between `mi` and the merge root holds its pieces apart: `no_merge` on the mesh's
// own parent (not on the root itself, which may merge what it holds), or, for a fused model, any
// node on the way up.
bool held_apart(const engine::MeshInstance3D* mi, const engine::Node* root) {
    const engine::Node* up = mi->get_parent();
    return up && up != root && up->get_meta("no_merge", false).as_bool();
}

// The node tagged `fuse` that `mi` belongs to, below `root`; null when none.
const engine::Node* fused_model(const engine::MeshInstance3D* mi, const engine::Node* root) {
    // Climbing from the mesh, the nearest tagged node wins when tagged models are nested. The root
    // is left out, so its own tag has no effect.
    for (const engine::Node* n = mi->get_parent(); n && n != root; n = n->get_parent()) {
        if (n->get_meta("fuse", false).as_bool()) return n;
    }
    return nullptr;
}

// A model's mesh can join a merge when nothing about it is the node's own: no skin, blend shapes,
// per-node shader values, overlay or other layers, and every node up to the model shown. (Its draw
// range and shadow setting go into the merge's groups.)
bool fusable(const engine::MeshInstance3D* mi, const engine::Node* model) {
    if (!mi->bone_matrices.empty() || mi->mesh->has_blend_shapes() || !mi->get_instance_shader_parameters().empty() ||
        mi->material_overlay || mi->layers != 1u)
        return false;
    // Walks from the mesh up to the model, the model included, and stops there. A hidden node
    // above the model is not noticed here.
    for (const engine::Node* n = mi; n; n = n == model ? nullptr : n->get_parent()) {
        if (const auto* n3 = dynamic_cast<const engine::Node3D*>(n); n3 && !n3->is_visible()) return false;
    }
    return true;
}

}  // namespace

// Works in four passes: fill the groups, move the colliders, remove the sources, add the merged
// nodes. The walk over the tree only collects, so the tree does not change while it is being
// visited.
int merge_static(Main& /*m*/, engine::Node* parent, bool include_array, float vis_end, bool extra, bool models) {
    if (!parent || engine::OS::env_flag("NOMERGE")) return 0;
    auto* parent3d = dynamic_cast<engine::Node3D*>(parent);
    // Merged vertices are stored in the parent's frame, so the parent can still be moved
    // afterwards. A parent without a transform gives the identity, and the vertices then stay in
    // world coordinates.
    const engine::Transform3D to_parent =
        parent3d ? parent3d->get_global_transform().affine_inverse() : engine::Transform3D();

    // One merged mesh in the making. The first four fields decide what may join, and `st` gathers
    // the triangles until the commit at the end.
    struct Group {
        std::shared_ptr<engine::Material> material;
        engine::ShadowCasting shadow;
        engine::VisibilityRange range;  // a fused model's own, set by the small-mesh pass
        double range_k;                 // its small-mesh range factor, < 0 for none
        engine::SurfaceTool st;
    };
    std::vector<Group> groups;
    std::vector<engine::NodeRef<engine::MeshInstance3D>> merged;
    // Materials that look alike (one shader, the same parameters and textures) share a group, so the
    // same wood of two models is one surface. Only the merged node takes the group's first material:
    // the sources go, and no live node is handed another's material.
    // A standard material's look is worked out once per merge (it reads the textures' pixels).
    std::map<const engine::Material*, uint64_t> looks;
    auto look = [&looks](const engine::Material& mat) {
        auto [it, fresh] = looks.try_emplace(&mat, 0);
        const auto* sm = dynamic_cast<const engine::StandardMaterial*>(&mat);
        // Zero marks a material without a fingerprint, such as a shader material or one with a
        // next pass. Setting the lowest bit keeps a real fingerprint from being mistaken for that:
        // 6 is stored as 7.
        if (fresh && sm && !sm->next_pass) it->second = material_look(*sm) | 1u;  // never 0
        return it->second;
    };
    auto alike = [&look](const engine::Material& a, const engine::Material& b) {
        if (&a == &b) return true;
        const uint64_t ka = look(a), kb = look(b);
        // If either side has a fingerprint the two numbers decide, so a standard material (not 0)
        // never joins a shader material (0). Only when both are 0 does same_look compare them in
        // full.
        return ka || kb ? ka == kb : same_look(a, b);
    };
    auto add = [&](const engine::MeshInstance3D* mi, int surface, const std::shared_ptr<engine::Material>& mat, bool fused) {
        // Primitives always get the default range and a factor of -1, so a draw range set on one
        // is not carried over. A fused mesh without a range or small-mesh tag gets the same values
        // and can share a group with them.
        const engine::VisibilityRange range = fused ? mi->visibility_range : engine::VisibilityRange{};
        const double k = fused && mi->is_in_group(SMALL_MESH_GROUP) ? mi->get_meta(RANGE_K, 1.0).as_float(1.0) : -1.0;
        const auto same_range = [&range](const engine::VisibilityRange& r) {
            return r.begin == range.begin && r.begin_margin == range.begin_margin && r.end == range.end &&
                   r.end_margin == range.end_margin && r.fade == range.fade;
        };
        Group* g = nullptr;
        for (Group& e : groups) {
            if (e.shadow == mi->cast_shadow && e.range_k == k && same_range(e.range) && alike(*e.material, *mat)) g = &e;
        }
        // Growing the vector may move the groups, so `g` is used only within this call and looked
        // up again for the next surface.
        if (!g) g = &groups.emplace_back(Group{mat, mi->cast_shadow, range, k, {}});
        // Goes through world space into the parent's frame: with the parent at x 10, a piece at
        // world x 13 lands at x 3.
        g->st.append_from(*mi->mesh, surface, to_parent * mi->get_global_transform());
    };
    parent->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
        if (!mi->is_visible() || !mi->mesh || mi->mesh->get_surface_count() == 0 || held_apart(mi, parent)) return;
        if (const engine::Node* model = fused_model(mi, parent)) {
            if (!models || !fusable(mi, model)) return;
            // The materials of all surfaces are checked before any is added. Adding as it goes
            // would leave a mesh half merged, and still standing, when a later surface fails.
            std::vector<std::shared_ptr<engine::Material>> mats;
            for (int i = 0; i < mi->mesh->get_surface_count(); ++i) {
                const engine::Surface& surf = mi->mesh->surface(i);
                std::shared_ptr<engine::Material> mat = mi->get_active_material(i);
                if (surf.skip || surf.primitive != engine::PrimitiveType::Triangles || !mat) return;
                mats.push_back(std::move(mat));
            }
            for (int i = 0; i < int(mats.size()); ++i) add(mi, i, mats[size_t(i)], true);
            merged.push_back(mi);
            return;
        }
        // A primitive joins by its override alone; a material set on the mesh itself does not
        // count on this path.
        if (!mi->material_override) return;
        const engine::PrimitiveKind kind = mi->mesh->primitive_kind();
        bool qualifies = false;
        switch (kind) {
            case engine::PrimitiveKind::Box:
            case engine::PrimitiveKind::Cylinder:
            case engine::PrimitiveKind::Plane:
            case engine::PrimitiveKind::Torus: qualifies = true; break;
            case engine::PrimitiveKind::Sphere:
            case engine::PrimitiveKind::Prism: qualifies = extra; break;
            case engine::PrimitiveKind::None: qualifies = include_array; break;
        }
        if (!qualifies) return;
        add(mi, 0, mi->material_override, false);
        merged.push_back(mi);
    });
    // Colliders first (a merged node may hang under another), then the meshes go.
    for (auto& ref : merged) {
        engine::MeshInstance3D* mi = ref.get();
        if (!mi) continue;
        for (engine::Node* c : mi->get_children()) {
            // The `true` keeps the collider's place in the world as its parent changes. Only
            // collision objects directly under the mesh are moved; anything else under it leaves
            // the tree with it.
            if (dynamic_cast<engine::CollisionObject3D*>(c)) c->reparent(parent, true);
        }
    }
    for (auto& ref : merged) {
        engine::MeshInstance3D* mi = ref.get();
        // Taking out one mesh can take along another that hangs below it, so each reference is
        // checked again before use.
        if (mi && mi->get_parent()) mi->get_parent()->remove_child(mi);
    }
    for (Group& g : groups) {
        auto node = std::make_unique<engine::MeshInstance3D>("Merged");
        node->mesh = g.st.commit();
        node->material_override = g.material;
        node->cast_shadow = g.shadow;
        node->set_meta("merged", true);
        // A range brought by a fused model wins over `vis_end`: a group limited to 30 stays at 30
        // even when 60 is asked for. With `vis_end` 0 and no range of its own, the node keeps the
        // default.
        if (g.range.is_limited()) {
            node->visibility_range = g.range;
        } else if (vis_end > 0.0f) {
            node->visibility_range.end = vis_end;
        }
        // Zero is a valid factor, so only the negative marker means none. The factor and the group
        // membership are set together, as they were read from the sources.
        if (g.range_k >= 0.0) {
            node->set_meta(RANGE_K, g.range_k);
            node->add_to_group(SMALL_MESH_GROUP);
        }
        parent->add_child(std::move(node));
    }
    return int(groups.size());
}

}  // namespace game
