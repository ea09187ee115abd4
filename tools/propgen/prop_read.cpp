/*
 * Parses glTF bytes with tinygltf and boils them down to plain lists of materials, meshes and
 * nodes that checks can query. read_prop_file chooses text or binary by the file name and passes
 * the bytes on to read_prop_bytes. Bounds and node searches then work on those lists alone,
 * without the parser's model. A failed read returns early with an error text, and `ok` is set to
 * true only at the very end.
 */
#include "tools/propgen/prop_read.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/resource/tinygltf_config.h"

namespace propgen {

namespace {

// Keeps the encoded picture as it is: the checks only need to know it is there.
bool _keep_image(tinygltf::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes,
                 int size, void*) {
    // `image` holds the encoded file bytes, not pixels, and the 1 by 1 size is mere filler. The
    // byte count and JPEG test below depend on this.
    image->image.assign(bytes, bytes + size);
    image->width = image->height = 1;
    image->component = 4;
    return true;
}

}  // namespace

ReadModel read_prop_bytes(const std::vector<uint8_t>& bytes, bool gltf_text) {
    ReadModel out;
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(_keep_image, nullptr);
    tinygltf::Model m;
    std::string err, warn;
    const bool ok = gltf_text ? loader.LoadASCIIFromString(&m, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                                           unsigned(bytes.size()), "")
                              : loader.LoadBinaryFromMemory(&m, &err, &warn, bytes.data(), unsigned(bytes.size()), "");
    if (!ok) {
        // Makes sure that a failed read has a text even when the parser gave none.
        out.error = err.empty() ? "not a glTF file" : err;
        return out;
    }
    for (const auto& mat : m.materials) {
        ReadMaterial r;
        r.name = mat.name;
        r.alpha_mode = mat.alphaMode.empty() ? "OPAQUE" : mat.alphaMode;
        const int a = mat.pbrMetallicRoughness.baseColorTexture.index;
        // An absent texture has index -1. An index past the end of the list also counts as no
        // texture.
        r.has_albedo_texture = a >= 0 && size_t(a) < m.textures.size();
        r.has_normal_texture = mat.normalTexture.index >= 0 && size_t(mat.normalTexture.index) < m.textures.size();
        const int mr = mat.pbrMetallicRoughness.metallicRoughnessTexture.index;
        r.has_roughness_texture = mr >= 0 && size_t(mr) < m.textures.size();
        r.roughness = float(mat.pbrMetallicRoughness.roughnessFactor);
        if (r.has_albedo_texture) {
            const int src = m.textures[size_t(a)].source;
            if (src >= 0 && size_t(src) < m.images.size()) {
                const auto& img = m.images[size_t(src)].image;
                r.albedo_bytes = img.size();
                // A JPEG starts with the bytes FF D8; the size test comes first so that short data
                // is not read past its end.
                r.albedo_is_jpeg = img.size() > 3 && img[0] == 0xFF && img[1] == 0xD8;
            }
        }
        out.materials.push_back(r);
    }
    for (const auto& mesh : m.meshes) {
        ReadMesh r;
        r.name = mesh.name;
        r.lo = engine::Vector3(1e9f), r.hi = engine::Vector3(-1e9f);
        for (const auto& prim : mesh.primitives) {
            // Noted before the position check, so the list has one entry per primitive, including
            // those skipped for lack of positions.
            r.materials.push_back(prim.material);
            auto pos = prim.attributes.find("POSITION");
            if (pos == prim.attributes.end()) continue;
            const auto& acc = m.accessors[size_t(pos->second)];
            const auto& view = m.bufferViews[size_t(acc.bufferView)];
            const auto& buf = m.buffers[size_t(view.buffer)].data;
            // A stride of 0 means tightly packed, and three floats take 12 bytes. With view offset
            // 200, accessor offset 12 and no stride, vertex 2 is read at 200 + 12 + 24 = 236.
            const size_t stride = view.byteStride ? view.byteStride : 12;
            for (size_t i = 0; i < acc.count; ++i) {
                float p[3];
                std::memcpy(p, &buf[view.byteOffset + acc.byteOffset + i * stride], 12);
                const engine::Vector3 v(p[0], p[1], p[2]);
                r.lo = glm::min(r.lo, v), r.hi = glm::max(r.hi, v);
            }
            // Counts three indices per triangle, so 36 indices give 12. A primitive without
            // indices adds nothing.
            if (prim.indices >= 0) r.triangles += m.accessors[size_t(prim.indices)].count / 3;
        }
        out.meshes.push_back(r);
    }
    // glTF lists children, while ReadNode keeps its parent. All nodes are created up front because
    // a child may stand before its parent in the file.
    out.nodes.resize(m.nodes.size());
    for (size_t i = 0; i < m.nodes.size(); ++i) {
        const auto& n = m.nodes[i];
        out.nodes[i].name = n.name;
        out.nodes[i].mesh = n.mesh;
        if (n.translation.size() == 3)
            out.nodes[i].translation = {float(n.translation[0]), float(n.translation[1]), float(n.translation[2])};
        for (int c : n.children)
            if (c >= 0 && size_t(c) < m.nodes.size()) out.nodes[size_t(c)].parent = int(i);
    }
    out.ok = true;
    return out;
}

ReadModel read_prop_file(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ReadModel r;
        r.error = "cannot open " + file;
        return r;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The comparison is case-sensitive, and any other ending is read as binary GLB.
    const bool text = file.size() > 5 && file.compare(file.size() - 5, 5, ".gltf") == 0;
    return read_prop_bytes(bytes, text);
}

// Moves each mesh's stored box by the summed translations; rotation and scale are not taken into
// account. When no mesh is met it returns false and leaves the corners inside out, so test the
// result before using them.
bool ReadModel::bounds(engine::Vector3& lo, engine::Vector3& hi, const std::vector<int>& pick) const {
    lo = engine::Vector3(1e9f), hi = engine::Vector3(-1e9f);
    bool any = false;
    std::function<void(int, engine::Vector3)> visit = [&](int i, engine::Vector3 offset) {
        const ReadNode& n = nodes[size_t(i)];
        const engine::Vector3 at = offset + n.translation;
        if (n.mesh >= 0 && size_t(n.mesh) < meshes.size()) {
            lo = glm::min(lo, meshes[size_t(n.mesh)].lo + at), hi = glm::max(hi, meshes[size_t(n.mesh)].hi + at);
            any = true;
        }
        for (size_t c = 0; c < nodes.size(); ++c)
            if (nodes[c].parent == i) visit(int(c), at);
    };
    for (size_t i = 0; i < nodes.size(); ++i) {
        const bool wanted = pick.empty() ? nodes[i].parent < 0 : std::find(pick.begin(), pick.end(), int(i)) != pick.end();
        if (!wanted) continue;
        engine::Vector3 offset(0.0f);
        // Starts from the ancestors' sum, as visit adds the picked node's own translation.
        for (int p = nodes[i].parent; p >= 0; p = nodes[size_t(p)].parent) offset += nodes[size_t(p)].translation;
        visit(int(i), offset);
    }
    return any;
}

// The first match wins when names repeat; -1 means there is none.
int ReadModel::find_node(const std::string& name) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return int(i);
    return -1;
}

}  // namespace propgen
