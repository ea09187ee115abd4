/*
 * Collects shapes into one surface tool per material, commits them to meshes on a tree of nodes,
 * and writes that tree as a glTF file with its pictures inside. Shapes pass through MeshBuilder
 * into finish(), which add_node calls, and to_file then hands the nodes to the GLB writer and its
 * bytes to embed_textures. Builder and model hold the material library by reference, so it must
 * outlive both. Material names are the link between the surfaces and the baked textures.
 */
#include "tools/propgen/model.h"

#include <cstring>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "engine/render/primitives.h"
#include "tools/common/gltf_writer.h"

namespace propgen {

// glm::rotate multiplies on the right, so a point is rolled about z first, then pitched about x,
// then yawed about y, and moved to the position last.
Transform3D place(Vector3 position, float yaw, float pitch, float roll) {
    glm::mat4 m(1.0f);
    m = glm::rotate(m, yaw, glm::vec3(0, 1, 0));
    m = glm::rotate(m, pitch, glm::vec3(1, 0, 0));
    m = glm::rotate(m, roll, glm::vec3(0, 0, 1));
    return {engine::Basis(m), position};
}

// Finds the part of this material or appends one, which fixes the surface order. The reference
// points into a vector that may move when the next new material arrives, so use it at once and do
// not keep it.
engine::SurfaceTool& MeshBuilder::_tool(const std::string& material) {
    for (Part& p : _parts)
        if (p.material == material) return p.tool;
    _parts.push_back({material, {}});
    return _parts.back().tool;
}

void MeshBuilder::add(const std::string& material, const SurfaceArrays& arrays, const Transform3D& xform) {
    _tool(material).append_arrays(arrays, xform);
}

// Takes the arrays by value, so shifting the coordinates leaves the caller's copy alone. The
// offset counts in whole pictures: 0.5 shifts by half the texture.
void MeshBuilder::_add_shape(const std::string& material, SurfaceArrays arrays, const Transform3D& xform) {
    for (engine::Vector2& uv : arrays.uvs) uv += uv_offset;
    add(material, arrays, xform);
}

void MeshBuilder::box(const std::string& material, Vector3 size, const Transform3D& xform, float bevel) {
    _add_shape(material, bevel_box(size, bevel, _lib.uv_scale(material)), xform);
}

void MeshBuilder::cylinder(const std::string& material, float r_bottom, float r_top, float height,
                           const Transform3D& xform, int segments) {
    // The profile starts and ends on the axis, and those two points close the ends. Radius 0.1 and
    // height 0.5 give (0, 0), (0.1, 0), (0.1, 0.5), (0, 0.5).
    lathe(material, {{0.0f, 0.0f}, {r_bottom, 0.0f}, {r_top, height}, {0.0f, height}}, xform, segments);
}

void MeshBuilder::lathe(const std::string& material, const std::vector<Vector2>& profile, const Transform3D& xform,
                        int segments) {
    _add_shape(material, propgen::lathe(profile, segments, _lib.uv_scale(material)), xform);
}

void MeshBuilder::loft(const std::string& material, const std::vector<LoftSection>& sections,
                       const Transform3D& xform, int corner_segments) {
    _add_shape(material, propgen::loft(sections, corner_segments, _lib.uv_scale(material)), xform);
}

void MeshBuilder::torus(const std::string& material, float radius, float tube, const Transform3D& xform, int rings,
                        int sides) {
    engine::TorusParams p;
    // The primitive wants the radii of the hole and the outer edge: radius 0.3 with tube 0.02
    // gives 0.28 and 0.32. The library's uv_scale is not used for this shape, only uv_offset.
    p.inner_radius = radius - tube;
    p.outer_radius = radius + tube;
    p.rings = rings;
    p.ring_segments = sides;
    _add_shape(material, engine::build_primitive(p), xform);
}

void MeshBuilder::sack(const std::string& material, Vector3 size, const Transform3D& xform, uint32_t seed,
                       float lumpiness) {
    _add_shape(material, propgen::sack(size, seed, lumpiness, _lib.uv_scale(material)), xform);
}

// Materials come from the library's cache, so meshes of one library share the same material
// objects.
std::shared_ptr<engine::Mesh> MeshBuilder::finish() const {
    auto mesh = std::make_shared<engine::Mesh>();
    for (const Part& p : _parts) mesh->add_surface(p.tool.commit_to_arrays(), _lib.get(p.material), p.material);
    return mesh;
}

// The mesh is made here, so shapes added to the builder afterwards do not reach this node. Add
// parents before their children: the returned index is what a child passes as `parent`, and
// to_file relies on that order.
int PropModel::add_node(const std::string& name, const MeshBuilder* builder, int parent, Vector3 translation) {
    PropNode n;
    n.name = name;
    n.parent = parent;
    n.translation = translation;
    if (builder && !builder->empty()) n.mesh = builder->finish();
    _nodes.push_back(std::move(n));
    return int(_nodes.size()) - 1;
}

void PropModel::bounds(Vector3& lo, Vector3& hi, const std::vector<int>& roots) const {
    // Starts inside out, so the first vertex sets both corners.
    lo = Vector3(1e9f), hi = Vector3(-1e9f);
    // Nodes carry a translation and no rotation, so adding offsets down the tree is enough.
    // Children are found by scanning the whole list for their parent index.
    std::function<void(int, Vector3)> visit = [&](int i, Vector3 offset) {
        const PropNode& n = _nodes[size_t(i)];
        const Vector3 at = offset + n.translation;
        if (n.mesh)
            for (int s = 0; s < n.mesh->get_surface_count(); ++s)
                for (const Vector3& p : n.mesh->surface(s).arrays.positions) lo = glm::min(lo, p + at), hi = glm::max(hi, p + at);
        for (size_t c = 0; c < _nodes.size(); ++c)
            if (_nodes[c].parent == i) visit(int(c), at);
    };
    for (size_t i = 0; i < _nodes.size(); ++i) {
        // Without roots the walk starts at the parentless nodes and reaches the others through
        // them. Naming both a node and its descendant visits some meshes twice, which does not
        // change a minimum or maximum.
        const bool wanted = roots.empty() ? _nodes[i].parent < 0
                                          : std::find(roots.begin(), roots.end(), int(i)) != roots.end();
        if (wanted) {
            Vector3 offset(0.0f);
            // Sums the ancestors only, since visit adds the node's own translation. A node at (0,
            // 1, 0) under a parent at (2, 0, 0) starts from (2, 0, 0) and lands at (2, 1, 0).
            for (int p = _nodes[i].parent; p >= 0; p = _nodes[size_t(p)].parent) offset += _nodes[size_t(p)].translation;
            visit(int(i), offset);
        }
    }
    // Still inside out means no vertex was met; the result is then a zero box at the origin.
    if (lo.x > hi.x) lo = hi = Vector3(0.0f);
}

std::vector<uint8_t> PropModel::to_file(bool gltf_text) {
    tools::GltfWriter w;
    std::vector<int> index(_nodes.size(), -1);
    for (size_t i = 0; i < _nodes.size(); ++i) {
        const PropNode& n = _nodes[i];
        tools::GltfNodeDesc d;
        d.name = n.name;
        d.translation = n.translation;
        // Translates the model's index to the writer's. The entry is filled only once the parent
        // has been written, hence parents first.
        d.parent = n.parent >= 0 ? index[size_t(n.parent)] : -1;
        if (n.mesh) d.mesh = w.add_mesh(*n.mesh, n.name);
        index[i] = w.add_node(d);
    }
    return embed_textures(w.to_glb(), _lib, gltf_text);
}

namespace {

// Reads little-endian byte by byte, as GLB stores its numbers, whatever the host's byte order or
// the pointer's alignment.
uint32_t _u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void _put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
}

// Each three bytes become four characters, and a short tail is filled up with '='. The single byte
// 0x4D gives "TQ==". The reserve rounds up the same way: 4 bytes need 8 characters.
std::string _base64(const std::vector<uint8_t>& in) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    for (size_t i = 0; i < in.size(); i += 3) {
        const uint32_t n = uint32_t(in[i]) << 16 | (i + 1 < in.size() ? uint32_t(in[i + 1]) << 8 : 0u) |
                           (i + 2 < in.size() ? uint32_t(in[i + 2]) : 0u);
        out += t[(n >> 18) & 63];
        out += t[(n >> 12) & 63];
        out += i + 1 < in.size() ? t[(n >> 6) & 63] : '=';
        out += i + 2 < in.size() ? t[n & 63] : '=';
    }
    return out;
}

}  // namespace

// Splits the GLB into its JSON and binary chunks, appends the pictures to the binary and describes
// them in the JSON, then packs both again. New bytes go only at the end, so the offsets the writer
// stored for the geometry still hold.
std::vector<uint8_t> embed_textures(const std::vector<uint8_t>& glb, MaterialLibrary& lib, bool gltf_text) {
    if (glb.size() < 20 || std::memcmp(glb.data(), "glTF", 4) != 0) return {};
    // The 12-byte file header is followed by the JSON chunk's length at 12, its type at 16 and its
    // text from 20, which is why anything under 20 bytes was turned away.
    const uint32_t json_len = _u32(&glb[12]);
    if (20 + size_t(json_len) > glb.size()) return {};
    // With exceptions turned off, bad JSON comes back as a discarded value, tested next.
    nlohmann::json doc = nlohmann::json::parse(glb.begin() + 20, glb.begin() + 20 + json_len, nullptr, false);
    if (doc.is_discarded()) return {};
    std::vector<uint8_t> bin;
    const size_t bin_at = 20 + size_t(json_len);
    if (bin_at + 8 <= glb.size()) {
        const uint32_t bin_len = _u32(&glb[bin_at]);
        if (bin_at + 8 + bin_len <= glb.size()) bin.assign(glb.begin() + long(bin_at) + 8, glb.begin() + long(bin_at) + 8 + bin_len);
    }
    // Stores one picture and returns its texture index. Padding comes first so that the view
    // starts on a multiple of 4: a binary of 1001 bytes grows to 1004, and 1004 becomes the
    // byteOffset. The offset must be taken before the bytes are inserted. Pushing to a key that is
    // not there yet creates the array.
    auto add_image = [&](const std::vector<uint8_t>& bytes, const std::string& name) {
        while (bin.size() % 4) bin.push_back(0);
        nlohmann::json view = {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", bytes.size()}};
        bin.insert(bin.end(), bytes.begin(), bytes.end());
        doc["bufferViews"].push_back(view);
        doc["images"].push_back({{"bufferView", doc["bufferViews"].size() - 1}, {"mimeType", "image/jpeg"}, {"name", name}});
        doc["textures"].push_back({{"sampler", 0}, {"source", doc["images"].size() - 1}});
        return doc["textures"].size() - 1;
    };
    if (doc.contains("materials")) {
        // Linear filtering with mipmaps, repeating in both directions.
        doc["samplers"] = nlohmann::json::array({{{"magFilter", 9729}, {"minFilter", 9987}, {"wrapS", 10497}, {"wrapT", 10497}}});
        // add_image adds other keys to `doc` while `m` refers into it. That works because
        // nlohmann::json keeps objects in a std::map, whose elements stay put.
        for (auto& m : doc["materials"]) {
            const std::string name = m.value("name", "");
            // Materials outside the library stay untextured. Without this test textures() would
            // give them the first entry's pictures.
            if (!find_material_spec(name)) continue;
            const BakedTextures& t = lib.textures(name);
            m["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", add_image(t.albedo_jpg, name + "_albedo")}};
            m["normalTexture"] = {{"index", add_image(t.normal_jpg, name + "_normal")}};
            if (!t.roughness_jpg.empty()) {
                // The map holds the roughness itself (the factor multiplies it), metallic stays the factor.
                m["pbrMetallicRoughness"]["metallicRoughnessTexture"] = {{"index", add_image(t.roughness_jpg, name + "_roughness")}};
                m["pbrMetallicRoughness"]["roughnessFactor"] = 1.0;
            }
        }
    }
    while (bin.size() % 4) bin.push_back(0);
    // Written after the last padding, so the length matches the bytes that are stored. The
    // pictures' views all name buffer 0, so there is just this one buffer.
    if (!bin.empty()) doc["buffers"] = nlohmann::json::array({{{"byteLength", bin.size()}}});
    if (gltf_text) {
        if (!bin.empty()) doc["buffers"][0]["uri"] = "data:application/octet-stream;base64," + _base64(bin);
        const std::string s = doc.dump(1);
        return std::vector<uint8_t>(s.begin(), s.end());
    }
    // Chunk lengths must be multiples of 4. JSON is filled up with spaces, which a parser ignores,
    // and the binary was filled with zeros above.
    std::string json = doc.dump();
    while (json.size() % 4) json += ' ';
    std::vector<uint8_t> out;
    // File header, JSON chunk header and text, then the binary chunk if there is one. 100 bytes of
    // JSON and 40 of binary give 12 + 8 + 100 + 8 + 40 = 168.
    const size_t total = 12 + 8 + json.size() + (bin.empty() ? 0 : 8 + bin.size());
    out.insert(out.end(), {'g', 'l', 'T', 'F'});
    _put_u32(out, 2);
    _put_u32(out, uint32_t(total));
    _put_u32(out, uint32_t(json.size()));
    out.insert(out.end(), {'J', 'S', 'O', 'N'});
    out.insert(out.end(), json.begin(), json.end());
    if (!bin.empty()) {
        _put_u32(out, uint32_t(bin.size()));
        out.insert(out.end(), {'B', 'I', 'N', 0});
        out.insert(out.end(), bin.begin(), bin.end());
    }
    return out;
}

}  // namespace propgen
