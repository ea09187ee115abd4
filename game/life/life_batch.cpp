/*
 * Folds many small primitive meshes into larger ones per square ground cell, so pieces that share
 * a look share a node. merge takes pieces out of the tree and appends their vertices to groups
 * kept by destination; they appear again only when flush turns those groups into nodes, after
 * which join_cells can fuse the cells into one. _family decides which pieces may share a material
 * by moving their differences into vertex colours and uvs. fade_out swaps materials for copies
 * that carry fade distances. Pending groups, family materials and fade copies sit in tables shared
 * by the whole process.
 */
#include "game/life/life_batch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/os.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"

namespace game {

namespace {

// One future mesh. The first piece with a given key sets cell, material and shadow; later pieces
// with that key only append to the arrays, whose positions are relative to the cell centre.
struct Group {
    engine::Vector2i cell{0};
    std::shared_ptr<engine::Material> material;
    bool shadow = false;
    engine::SurfaceArrays arrays;
};

// What one destination has waiting between merge and flush. The cell size of the first merge holds
// until the flush, because cell numbers from two different grids could not be mixed in the same
// keys.
struct Pending {
    engine::NodeRef<engine::Node> dest;
    float cell_size = 60.0f;
    std::vector<std::string> order;  // group keys in the order first met
    std::unordered_map<std::string, Group> groups;
};

// The pending batches, one entry per destination (by its object id), and the shared family
// materials; both live for the process.
std::unordered_map<engine::ObjectId, Pending>& pending() {
    static std::unordered_map<engine::ObjectId, Pending> table;
    return table;
}
std::unordered_map<std::string, std::shared_ptr<engine::Material>>& shared() {
    // shared_family fills the keys "vcol", "foliage" and "cloth"; _family adds one "cloth_PATH" or
    // "tex_PATH" entry per texture.
    static std::unordered_map<std::string, std::shared_ptr<engine::Material>> table;
    return table;
}

// Null for a missing file leaves the family material without a shader; merging still works, since
// groups are formed by key text and not by shader.
std::shared_ptr<engine::Shader> life_shader(const char* path) {
    if (!engine::ResourceLoader::exists(path)) return nullptr;
    return engine::ResourceLoader::load_as<engine::Shader>(path);
}

std::string_view file_name(std::string_view path) {
    const size_t at = path.find_last_of('/');
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

// Reduces the shader's name, or its path when the name is empty, to the bare file name up to the
// first dot: "scripts/foliage_card.glsl" gives "foliage_card". A material without a shader gives
// an empty string, which matches no family.
std::string shader_name(const engine::ShaderMaterial& m) {
    if (!m.shader) return {};
    const std::string& n = m.shader->name.empty() ? m.shader->path : m.shader->name;
    std::string_view f = file_name(n);
    if (const size_t dot = f.find('.'); dot != std::string_view::npos) f = f.substr(0, dot);
    return std::string(f);
}

float param_float(const engine::ShaderMaterial& m, const char* name, float def) {
    const engine::ShaderValue& v = m.get_shader_parameter(name);
    if (const float* f = std::get_if<float>(&v)) return *f;
    // A parameter stored as a whole number is accepted too, so an int 1 reads as 1.0 and does not
    // fall back to the default.
    if (const int* i = std::get_if<int>(&v)) return float(*i);
    return def;
}

bool param_bool(const engine::ShaderMaterial& m, const char* name) {
    const engine::ShaderValue& v = m.get_shader_parameter(name);
    if (const bool* b = std::get_if<bool>(&v)) return *b;
    return false;
}

std::shared_ptr<engine::Texture> param_tex(const engine::ShaderMaterial& m, const char* name) {
    const engine::ShaderValue& v = m.get_shader_parameter(name);
    if (const auto* t = std::get_if<std::shared_ptr<engine::Texture>>(&v)) return *t;
    return nullptr;
}

// Accepts a colour stored as Color, Vector4 or Vector3, the last with alpha 1. An unset parameter
// or another type reads as opaque white.
engine::Color param_color(const engine::ShaderMaterial& m, const char* name) {
    const engine::ShaderValue& v = m.get_shader_parameter(name);
    if (const auto* c = std::get_if<engine::Color>(&v)) return *c;
    if (const auto* c = std::get_if<engine::Vector4>(&v)) return engine::Color((*c).x, (*c).y, (*c).z, (*c).w);
    if (const auto* c = std::get_if<engine::Vector3>(&v)) return engine::Color((*c).x, (*c).y, (*c).z, 1.0f);
    return engine::Color(1, 1, 1, 1);
}

// The text that identifies a texture in atlas lookups and group keys, so two texture objects with
// the same path count as one picture.
std::string tex_path(const std::shared_ptr<engine::Texture>& t) {
    if (!t) return {};
    return t->path.empty() ? t->name : t->path;
}

std::shared_ptr<engine::ShaderMaterial> shader_mat(const char* path) {
    auto m = std::make_shared<engine::ShaderMaterial>();
    m->shader = life_shader(path);
    return m;
}

// Builds a family's material on first request and hands out the same object afterwards; join_cells
// later compares materials by pointer, so this identity matters. A texture that is not on disk is
// simply left unset.
std::shared_ptr<engine::Material> shared_family(const std::string& key) {
    auto& table = shared();
    if (auto it = table.find(key); it != table.end()) return it->second;
    std::shared_ptr<engine::Material> made;
    if (key == "vcol") {
        auto m = shader_mat(LifeBatch::VCOL_SHADER);
        if (engine::ResourceLoader::exists(LifeBatch::GRIME_TEX)) {
            m->set_shader_parameter("grime", engine::ResourceLoader::load_as<engine::Texture>(LifeBatch::GRIME_TEX));
        }
        made = m;
    } else if (key == "foliage") {
        auto m = shader_mat(LifeBatch::FOLIAGE_SHADER);
        if (engine::ResourceLoader::exists(LifeBatch::ATLAS_TEX)) {
            m->set_shader_parameter("tex", engine::ResourceLoader::load_as<engine::Texture>(LifeBatch::ATLAS_TEX));
        }
        // Besides being a shader input, this flag makes _family leave the material alone if it is
        // met again, so colours and uvs already baked in are not baked a second time.
        m->set_shader_parameter("batched", true);
        made = m;
    } else if (key == "cloth") {
        auto m = shader_mat(LifeBatch::CLOTH_SHADER);
        m->set_shader_parameter("batched", true);
        made = m;
    }
    table[key] = made;
    return made;
}

engine::AABB local_box(const engine::Mesh& mesh) { return mesh.get_aabb(); }

// Finds the cell's node by name, such as "0_-1", or creates it at the cell centre. Looking it up
// first lets a later merge and flush into the same destination add to existing cells.
engine::Node3D* holder_of(engine::Node* dest, const engine::Vector2i& cell, float size) {
    char name[48];
    std::snprintf(name, sizeof name, "%d_%d", cell.x, cell.y);
    if (auto* found = dynamic_cast<engine::Node3D*>(dest->find_child(name, false))) return found;
    auto h = std::make_unique<engine::Node3D>(name);
    h->set_position(LifeBatch::cell_centre(cell, size));
    return dest->add_child(std::move(h));
}

}  // namespace

// Compares bare file names, so the folder does not matter. Null means the picture has no place in
// the atlas.
const AtlasRect* LifeBatch::atlas_rect(std::string_view file) {
    const std::string_view f = file_name(file);
    for (const AtlasRect& r : ATLAS) {
        if (r.file == f) return &r;
    }
    return nullptr;
}

// floor, not a plain cast, keeps cells equally wide across zero: with size 60, x = -1 gives cell
// -1, while truncation would put it in cell 0 together with x = 1.
engine::Vector2i LifeBatch::cell_of(const engine::Vector3& p, float cell_size) {
    return {int(std::floor(p.x / cell_size)), int(std::floor(p.z / cell_size))};
}

// The vector's y is the cell index along z. With size 60, cell (-1, 0) has its centre at (-30, 0,
// 30); the height is always 0, so heights in a batch stay as they were in the world.
engine::Vector3 LifeBatch::cell_centre(const engine::Vector2i& cell, float cell_size) {
    return {(float(cell.x) + 0.5f) * cell_size, 0.0f, (float(cell.y) + 0.5f) * cell_size};
}

// A repeatable value from x and z alone, so a card keeps its variation from run to run. Hashes up
// to 0.6 give 0, 0.8 gives 0.32, and from about 0.94 the result stays at 0.55.
float LifeBatch::card_variation(const engine::Vector3& p) {
    const double s = std::sin(double(p.x) * 12.9898 + double(p.z) * 78.233) * 43758.5453;
    const double hash = s - std::floor(s);  // the fractional part, never negative
    return float(std::clamp((hash - 0.6) * 1.6, 0.0, 0.55));
}

// Picks the group key, the shared material and what each vertex must carry to keep the piece's own
// look. The branches run from special to general, and a material that fits none keeps its own key
// and material.
LifeBatch::Family LifeBatch::_family(const std::shared_ptr<engine::Material>& material) {
    Family f;
    f.material = material;
    char own[32];
    // The fallback key is the material's own id, for example "m17", so pieces still batch when
    // they use the very same material object; a null material gives "m0".
    std::snprintf(own, sizeof own, "m%llu", material ? (unsigned long long)material->rid() : 0ull);
    f.key = own;
    if (!material) return f;
    if (auto* sm = dynamic_cast<engine::ShaderMaterial*>(material.get())) {
        const std::string shader = shader_name(*sm);
        const bool batched = param_bool(*sm, "batched");
        if (shader == "foliage_card" && !batched) {
            const std::shared_ptr<engine::Texture> tex = param_tex(*sm, "tex");
            // Only a card whose picture is in the atlas can join the foliage family, because its
            // uvs get squeezed into that picture's rectangle. Any other card keeps its own
            // material and untouched uvs.
            if (const AtlasRect* r = tex ? atlas_rect(tex_path(tex)) : nullptr) {
                f.key = "foliage";
                f.material = shared_family("foliage");
                f.mode = UvMode::Atlas;
                f.rect = *r;
                // Red carries pin and green carries sway times ten, so the default sway of 0.05 is
                // stored as 0.5. merge fills blue with the card's variation.
                f.color = engine::Color(param_float(*sm, "pin", 1.0f), param_float(*sm, "sway", 0.05f) * 10.0f, 0.0f, 1.0f);
            }
            return f;
        }
        if (shader == "cloth_sway" && !batched) {
            engine::Color c = param_color(*sm, "color");
            // Alpha is free to carry the sway amplitude, times four: the default 0.12 becomes
            // 0.48.
            c.a = param_float(*sm, "amp", 0.12f) * 4.0f;
            f.color = c;
            const std::shared_ptr<engine::Texture> tex = param_tex(*sm, "tex");
            if (!tex) {
                f.key = "cloth";
                f.material = shared_family("cloth");
            } else {
                // Textured cloth needs one material per picture, copied from the plain cloth one.
                // The key must go on starting with "cloth", since merge uses that prefix to leave
                // out colliders.
                f.key = "cloth_" + tex_path(tex);
                auto& table = shared();
                auto it = table.find(f.key);
                if (it == table.end()) {
                    auto copy = std::static_pointer_cast<engine::ShaderMaterial>(shared_family("cloth")->duplicate());
                    copy->set_shader_parameter("tex", tex);
                    copy->set_shader_parameter("has_tex", true);
                    it = table.emplace(f.key, copy).first;
                }
                f.material = it->second;
            }
            return f;
        }
        return f;  // any other shader material keeps its own group
    }
    if (auto* st = dynamic_cast<engine::StandardMaterial*>(material.get())) {
        const std::string albedo = tex_path(st->albedo_texture);
        const bool grime = albedo.size() >= 14 && albedo.ends_with("grime_diff.png");
        // Transparent surfaces keep their own material, because the vertex-colour family uses
        // alpha for roughness and has no room for opacity.
        if (st->is_transparent()) return f;
        // Triplanar mapping takes its coordinates from position and not from the mesh's uvs, so
        // tiling baked into uvs could not stand in for it.
        if (st->uv1_triplanar && st->albedo_texture && !grime) return f;
        // A material whose only picture is the grime counts as plain colour, since the shared
        // material brings the grime itself. Its colour goes into rgb and its roughness into alpha.
        if (!st->albedo_texture || grime) {
            f.key = "vcol";
            f.material = shared_family("vcol");
            f.color = st->albedo_color;
            f.color.a = st->roughness;
            return f;
        }
        f.key = "tex_" + albedo;
        auto& table = shared();
        auto it = table.find(f.key);
        if (it == table.end()) {
            auto copy = st->duplicate_standard();
            // The tiling moves into each vertex's uvs, so the shared copy must be neutral or it
            // would be applied twice. With scale 4 and offset 0.25, a uv of 0.5 is stored as 2.25.
            copy->uv1_scale = engine::Vector3(1.0f);
            copy->uv1_offset = engine::Vector3(0.0f);
            it = table.emplace(f.key, copy).first;
        }
        f.material = it->second;
        f.mode = UvMode::Tile;
        f.tile_scale = engine::Vector2(st->uv1_scale.x, st->uv1_scale.y);
        f.tile_offset = engine::Vector2(st->uv1_offset.x, st->uv1_offset.y);
        return f;
    }
    return f;
}

// Adds a box collider for one piece to its cell's static body under dest, creating the body when
// needed. Returns null when the piece is too small or thin to block anything. The body gets no
// transform of its own while the box is placed in world coordinates, so dest has to sit at the
// world origin, unrotated and unscaled.
engine::StaticBody3D* LifeBatch::_solid(engine::MeshInstance3D* mi, engine::Node* dest, float cell_size) {
    if (!mi || !mi->mesh || !dest) return nullptr;
    const engine::AABB local = local_box(*mi->mesh);
    const engine::Transform3D xf = mi->get_global_transform();
    const engine::AABB world = local.transformed(xf);
    const engine::Vector3 s = world.size;
    // Sizes are those of the world-aligned box. Skipped are pieces lower than 0.3, posts under
    // 0.12 both ways, and thin sheets: 0.05 by 1.0 is a sheet, while 0.1 by 1.0 gets a collider.
    if (s.y < 0.3f) return nullptr;
    if (s.x < 0.12f && s.z < 0.12f) return nullptr;
    if (std::min(s.x, s.z) < 0.08f && std::max(s.x, s.z) > 0.4f) return nullptr;

    // The cell comes from the box centre here but from the piece's origin in merge, so a piece
    // near a border can have its collider and its mesh in different cells.
    const engine::Vector2i cell = cell_of(world.get_center(), cell_size);
    char name[48];
    std::snprintf(name, sizeof name, "Col_%d_%d", cell.x, cell.y);
    auto* body = dynamic_cast<engine::StaticBody3D*>(dest->find_child(name, false));
    if (!body) body = dest->add_child(std::make_unique<engine::StaticBody3D>(name));
    // The lengths of the basis columns are the scale. It goes into the box size, and the shape's
    // own transform keeps only rotation and position; leaving it in both would scale the box
    // twice.
    const engine::Vector3 scale(glm::length(xf.basis[0]), glm::length(xf.basis[1]), glm::length(xf.basis[2]));
    const engine::Vector3 size = glm::max(local.size * scale, engine::Vector3(0.05f));
    auto shape = std::make_unique<engine::CollisionShape3D>(engine::ShapeDesc::box(size * 0.5f), "Box");
    engine::Transform3D at;
    // Box descriptions take half sizes, hence the 0.5 above. The origin is the transformed centre
    // of the local box, because a mesh need not be centred on its node.
    at.basis = engine::orthonormalize(xf.basis);
    at.origin = xf.xform(local.get_center());
    shape->set_transform(at);
    body->add_child(std::move(shape));
    return body;
}

// Moves the mesh pieces below source into dest's pending groups and frees their nodes. Geometry is
// baked in world space and later hung under cell nodes, so dest must have no transform of its own.
// A null node or a cell size that is not positive does nothing.
void LifeBatch::merge(engine::Node* source, engine::Node* dest, float cell_size, bool shadows) {
    if (!source || !dest || cell_size <= 0.0f) return;
    Pending& entry = pending()[dest->get_instance_id()];
    // Only the first merge after a flush sets the grid; a different cell_size in later calls is
    // ignored until the next flush.
    if (!entry.dest.get()) {
        entry.dest = dest;
        entry.cell_size = cell_size;
    }
    const float size = entry.cell_size;

    // Collected before any work, because the loop below adds, moves and removes nodes and would
    // disturb a running walk. Hidden pieces, meshes that are not primitives and pieces without an
    // override material stay where they are.
    std::vector<engine::MeshInstance3D*> taken;
    source->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
        if (!mi->material_override || !mi->mesh || !mi->mesh->is_primitive() || !mi->is_visible()) return;
        if (mi->mesh->get_surface_count() == 0) return;
        taken.push_back(mi);
    });

    for (engine::MeshInstance3D* mi : taken) {
        const engine::Transform3D xf = mi->get_global_transform();
        const engine::Vector3 p = xf.origin;
        const engine::Vector2i cell = cell_of(p, size);
        const Family fam = _family(mi->material_override);
        // Must run while the piece is still in the tree, since it reads the global transform.
        // Cards from the atlas and cloth get no collider.
        if (fam.key != "foliage" && !fam.key.starts_with("cloth")) _solid(mi, dest, size);

        const bool shadow = shadows && mi->cast_shadow != engine::ShadowCasting::Off;
        char key[200];
        // Everything that must match within one mesh goes into the key, for example
        // "0_-1|vcol|true". flush cuts the family out again between the first and last bar.
        std::snprintf(key, sizeof key, "%d_%d|%s|%s", cell.x, cell.y, fam.key.c_str(), shadow ? "true" : "false");
        auto [it, fresh] = entry.groups.try_emplace(key);
        Group& g = it->second;
        if (fresh) {
            entry.order.push_back(key);
            g.cell = cell;
            g.material = fam.material;
            g.shadow = shadow;
        }

        engine::Transform3D to_cell = xf;
        to_cell.origin -= cell_centre(cell, size);
        // Normals need their own matrix: under uneven scale the plain basis would tilt them away
        // from the surface.
        const engine::Basis nm = engine::normal_matrix(to_cell.basis);
        const bool mirrored = engine::is_mirrored(to_cell.basis);
        const float variation = fam.mode == UvMode::Atlas ? card_variation(p) : 0.0f;

        engine::SurfaceArrays& out = g.arrays;
        for (int s = 0; s < mi->mesh->get_surface_count(); ++s) {
            const engine::SurfaceArrays& src = mi->mesh->surface_get_arrays(s);
            // Indices in the source surface start at 0, so each is raised by the number of
            // vertices already in the group.
            const uint32_t first = uint32_t(out.positions.size());
            const size_t n = src.positions.size();
            for (size_t v = 0; v < n; ++v) {
                out.positions.push_back(to_cell.xform(src.positions[v]));
                // Missing normals become straight up and missing uvs become zero, so all vertex
                // arrays keep the same length as the positions.
                const engine::Vector3 nrm = v < src.normals.size() ? src.normals[v] : engine::Vector3(0, 1, 0);
                out.normals.push_back(engine::safe_normalize(nm * nrm));
                const engine::Vector2 uv = v < src.uvs.size() ? src.uvs[v] : engine::Vector2(0.0f);
                // The second uv set keeps the original coordinates, which atlas or tile mapping
                // would otherwise lose.
                out.uv2s.push_back(uv);
                switch (fam.mode) {
                    case UvMode::Atlas:
                        // Maps the card's 0 to 1 range onto its rectangle in atlas pixels: with x
                        // = 256 and w = 128, a uv of 0.5 lands on pixel 320, which is then divided
                        // by the atlas size.
                        out.uvs.push_back(engine::Vector2((float(fam.rect.x) + uv.x * float(fam.rect.w)) / float(ATLAS_SIZE),
                                                          (float(fam.rect.y) + uv.y * float(fam.rect.h)) / float(ATLAS_SIZE)));
                        out.colors.push_back(engine::Color(fam.color.r, fam.color.g, variation, 1.0f));
                        break;
                    case UvMode::Tile:
                        out.uvs.push_back(engine::Vector2(uv.x * fam.tile_scale.x + fam.tile_offset.x,
                                                          uv.y * fam.tile_scale.y + fam.tile_offset.y));
                        out.colors.push_back(engine::Color(1, 1, 1, 1));
                        break;
                    case UvMode::None:
                        out.uvs.push_back(uv);
                        out.colors.push_back(fam.color);
                        break;
                }
            }
            // Triangles keep facing outwards through a mirrored transform.
            const size_t corners = src.corner_count();
            for (size_t c = 0; c + 2 < corners; c += 3) {
                const uint32_t a = first + src.corner(c), b = first + src.corner(c + 1), d = first + src.corner(c + 2);
                if (mirrored) out.indices.insert(out.indices.end(), {a, d, b});
                else out.indices.insert(out.indices.end(), {a, b, d});
            }
        }

        // A collider the piece carried stays with the source, where it stood.
        for (engine::Node* c : mi->get_children()) {
            // Without this move the collider would be freed together with its mesh node further
            // down.
            if (dynamic_cast<engine::CollisionObject3D*>(c)) c->reparent(source, true);
        }
    }
    // Pieces can be nested, so removing one may free another that is also in the list. The
    // references then give null, where raw pointers would dangle.
    std::vector<engine::NodeRef<engine::MeshInstance3D>> gone(taken.begin(), taken.end());
    for (auto& ref : gone) {
        engine::MeshInstance3D* mi = ref.get();
        if (mi && mi->get_parent()) mi->get_parent()->remove_child(mi);  // freed here
    }
}

// Builds one mesh node per pending group. Call it after the last merge for dest; a destination
// with nothing pending is left untouched.
void LifeBatch::flush(engine::Node* dest) {
    if (!dest) return;
    auto& table = pending();
    auto it = table.find(dest->get_instance_id());
    if (it == table.end()) return;
    // The entry leaves the table before any node is built, so a second flush finds nothing and the
    // next merge starts afresh with its own cell size.
    Pending entry = std::move(it->second);
    table.erase(it);

    if (engine::OS::env_flag("LIFESTATS")) {
        std::map<std::string, int> fams;
        // Counts groups, not pieces: "0_0|vcol|true" adds one to "vcol". The sorted map keeps the
        // printed order steady.
        for (const std::string& k : entry.order) {
            const size_t a = k.find('|'), b = k.rfind('|');
            ++fams[k.substr(a + 1, b - a - 1)];
        }
        std::string line = "BATCH " + dest->get_name() + " {";
        bool first = true;
        for (const auto& [k, n] : fams) {
            line += (first ? "" : ", ") + k + ": " + std::to_string(n);
            first = false;
        }
        std::printf("%s}\n", line.c_str());
    }

    // Walks the recorded order and not the hash map, so nodes are created in the order their
    // groups were first met.
    for (const std::string& k : entry.order) {
        Group& g = entry.groups[k];
        if (g.arrays.positions.empty()) continue;
        engine::Node3D* holder = holder_of(dest, g.cell, entry.cell_size);
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->add_surface(std::move(g.arrays));
        auto node = std::make_unique<engine::MeshInstance3D>("Batch");
        node->mesh = mesh;
        node->material_override = g.material;
        node->cast_shadow = g.shadow ? engine::ShadowCasting::On : engine::ShadowCasting::Off;
        // join_cells recognises batches by this mark and leaves other meshes alone.
        node->set_meta("merged", true);
        holder->add_child(std::move(node));
    }
}

// Fuses the flushed batches of all cells into the first cell's node, one per material and shadow
// setting, and returns how many there are. Run it after flush, as pending groups are not seen.
// Colliders stay split by cell.
int LifeBatch::join_cells(engine::Node* dest) {
    if (!dest) return 0;
    std::vector<engine::Node3D*> holders;
    for (engine::Node* c : dest->get_children()) {
        // Collision bodies are 3D nodes too, so they must be ruled out before the cast below takes
        // them for cell holders.
        if (dynamic_cast<engine::CollisionObject3D*>(c)) continue;
        if (auto* h = dynamic_cast<engine::Node3D*>(c)) holders.push_back(h);
    }
    if (holders.empty()) return 0;
    engine::Node3D* first = holders.front();
    const engine::Vector3 origin = first->get_position();
    struct Joined {
        std::shared_ptr<engine::Material> material;
        engine::ShadowCasting shadow = engine::ShadowCasting::Off;
        engine::SurfaceArrays arrays;
    };
    std::vector<Joined> joined;  // in the order first met
    for (engine::Node3D* h : holders) {
        // Batch vertices are relative to their own cell, so they shift by the difference between
        // holders: with the first at x = 30 and this one at x = 90, each vertex moves by +60.
        const engine::Vector3 shift = h->get_position() - origin;
        // Listed first because the loop below removes children from this holder. A merged batch
        // has exactly one surface, which is why only surface 0 is read.
        std::vector<engine::MeshInstance3D*> batches;
        for (engine::Node* c : h->get_children()) {
            auto* mi = dynamic_cast<engine::MeshInstance3D*>(c);
            if (mi && mi->mesh && mi->has_meta("merged") && mi->mesh->get_surface_count() == 1) batches.push_back(mi);
        }
        for (engine::MeshInstance3D* mi : batches) {
            // Materials match by pointer. This works because _family gives all pieces of a family
            // the same object.
            auto it = std::find_if(joined.begin(), joined.end(), [mi](const Joined& j) {
                return j.material == mi->material_override && j.shadow == mi->cast_shadow;
            });
            if (it == joined.end()) it = joined.insert(joined.end(), Joined{mi->material_override, mi->cast_shadow, {}});
            engine::SurfaceArrays& out = it->arrays;
            const engine::SurfaceArrays& src = mi->mesh->surface_get_arrays(0);
            const uint32_t base = uint32_t(out.positions.size());
            for (const engine::Vector3& p : src.positions) out.positions.push_back(p + shift);
            out.normals.insert(out.normals.end(), src.normals.begin(), src.normals.end());
            out.uvs.insert(out.uvs.end(), src.uvs.begin(), src.uvs.end());
            out.uv2s.insert(out.uv2s.end(), src.uv2s.begin(), src.uv2s.end());
            out.colors.insert(out.colors.end(), src.colors.begin(), src.colors.end());
            for (size_t c = 0; c < src.corner_count(); ++c) out.indices.push_back(base + src.corner(c));
            // Comes last in the loop, since src refers to arrays owned by this node's mesh.
            h->remove_child(mi);  // freed here
        }
    }
    // Starts at 1 because the first holder receives the joined meshes, even if it is empty now.
    // Holders that still have other children stay.
    for (size_t i = 1; i < holders.size(); ++i)
        if (holders[i]->get_child_count() == 0) dest->remove_child(holders[i]);
    for (Joined& j : joined) {
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->add_surface(std::move(j.arrays));
        auto node = std::make_unique<engine::MeshInstance3D>("Batch");
        node->mesh = mesh;
        node->material_override = j.material;
        node->cast_shadow = j.shadow;
        node->set_meta("merged", true);
        first->add_child(std::move(node));
    }
    return int(joined.size());
}

// Counts destinations with an unflushed entry, not groups or pieces.
size_t LifeBatch::pending_count() { return pending().size(); }

namespace {

// The faded copies of the batch shaders' materials, by (source material, tag); the copies live for
// the process like the shared family materials.
std::map<std::pair<uint64_t, std::string>, std::shared_ptr<engine::ShaderMaterial>>& fade_copies() {
    static std::map<std::pair<uint64_t, std::string>, std::shared_ptr<engine::ShaderMaterial>> table;
    return table;
}

// Lists the shaders to which _fade_copy gives fade distances; a material with any other shader
// passes through unchanged.
bool fades_itself(const engine::ShaderMaterial& m) {
    const std::string name = shader_name(m);
    return name == "life_vcol" || name == "foliage_card" || name == "cloth_sway";
}

}  // namespace

// Returns the copy of a material for this tag, with the fade distances set on it. The original
// stays as it is, so other users of the shared family material do not start to fade.
std::shared_ptr<engine::Material> LifeBatch::_fade_copy(const std::shared_ptr<engine::Material>& material, float end,
                                                        const std::string& tag) {
    auto sm = std::dynamic_pointer_cast<engine::ShaderMaterial>(material);
    if (!sm || !fades_itself(*sm)) return material;
    // A copy made here stands for its source, so fading twice never copies a copy.
    uint64_t source = sm->rid();
    // Looks up whether the material is itself a copy and, if so, uses the source id from its key.
    // Fading again with the same tag then finds the same slot.
    for (const auto& [key, copy] : fade_copies()) {
        if (copy == sm) {
            source = key.first;
            break;
        }
    }
    auto& slot = fade_copies()[{source, tag}];
    if (!slot) slot = std::static_pointer_cast<engine::ShaderMaterial>(sm->duplicate());
    // With end = 60 the fade runs from 48 to 59. The values are rewritten on each call, so
    // everything under one source and tag follows the latest end.
    slot->set_shader_parameter("fade_full", end - 12.0f);
    slot->set_shader_parameter("fade_gone", end - 1.0f);
    return slot;
}

// Gives everything below root its fading materials. Objects that need different distances need
// different tags, since a tag shares one copy per source material.
void LifeBatch::fade_out(engine::Node* root, float end, const std::string& tag) {
    if (!root) return;
    root->for_each_descendant<engine::GeometryInstance3D>([&](engine::GeometryInstance3D* g) {
        // An override covers the whole object, so its surfaces need no look. Otherwise the copies
        // are set per surface on this instance, which leaves a mesh shared with other nodes
        // unchanged.
        if (g->material_override) {
            g->material_override = _fade_copy(g->material_override, end, tag);
            return;
        }
        auto* mi = dynamic_cast<engine::MeshInstance3D*>(g);
        if (!mi || !mi->mesh) return;
        for (int i = 0; i < mi->mesh->get_surface_count(); ++i) {
            if (auto active = mi->get_active_material(i)) mi->set_surface_override_material(i, _fade_copy(active, end, tag));
        }
    });
}

// Drops geometry not yet flushed along with the cached materials. Nodes already built keep theirs
// through their own shared pointers.
void LifeBatch::_reset_for_tests() {
    pending().clear();
    shared().clear();
    fade_copies().clear();
}

}  // namespace game
