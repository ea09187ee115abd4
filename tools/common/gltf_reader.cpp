/*
 * Parses a binary glTF held in memory and copies its material names, triangle data, node tree and
 * root nodes into a plain GltfDocument. Vertex positions and indices come through _read(), which
 * follows accessor, view and buffer and checks the range before copying. A failure returns at once
 * with `error` set, and `ok` turns true only at the very end, so a failed document may still hold
 * the materials and meshes read before it.
 */
#include "tools/common/gltf_reader.h"

#include <cstring>

#include "engine/resource/tinygltf_config.h"

namespace tools {

namespace {

// Arrays and objects are rebuilt recursively; a type without a case here, such as binary data,
// becomes null.
nlohmann::json _to_json(const tinygltf::Value& v) {
    switch (v.Type()) {
        case tinygltf::BOOL_TYPE: return v.Get<bool>();
        case tinygltf::INT_TYPE: return v.Get<int>();
        case tinygltf::REAL_TYPE: return v.Get<double>();
        case tinygltf::STRING_TYPE: return v.Get<std::string>();
        case tinygltf::ARRAY_TYPE: {
            nlohmann::json a = nlohmann::json::array();
            for (size_t i = 0; i < v.ArrayLen(); ++i) a.push_back(_to_json(v.Get(int(i))));
            return a;
        }
        case tinygltf::OBJECT_TYPE: {
            nlohmann::json o = nlohmann::json::object();
            for (const auto& key : v.Keys()) o[key] = _to_json(v.Get(key));
            return o;
        }
        default: return nullptr;
    }
}

// Copies an accessor's elements of `comps` floats (or one index each) out of the buffer; false when
// the accessor does not fit its buffer.
template <class T>
bool _read(const tinygltf::Model& m, int accessor, int comps, std::vector<T>& out) {
    if (accessor < 0 || accessor >= int(m.accessors.size())) return false;
    const auto& a = m.accessors[size_t(accessor)];
    // An accessor without a buffer view has -1 here and counts as unreadable.
    if (a.bufferView < 0 || a.bufferView >= int(m.bufferViews.size())) return false;
    const auto& view = m.bufferViews[size_t(a.bufferView)];
    if (view.buffer < 0 || view.buffer >= int(m.buffers.size())) return false;
    const auto& buf = m.buffers[size_t(view.buffer)].data;
    const int csize = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    if (csize <= 0) return false;
    const size_t elem = size_t(csize) * size_t(comps);
    // A stride of 0 means the elements are packed back to back.
    const size_t stride = view.byteStride ? view.byteStride : elem;
    const size_t start = view.byteOffset + a.byteOffset;
    // The last element needs only its own bytes, not a full stride: three 12-byte positions at
    // stride 24 take 2 * 24 + 12 = 60. Testing count first keeps count - 1 from wrapping on an
    // empty accessor.
    if (a.count && start + stride * (a.count - 1) + elem > buf.size()) return false;
    out.resize(a.count);
    for (size_t i = 0; i < a.count; ++i) {
        const uint8_t* p = buf.data() + start + stride * i;
        if constexpr (std::is_same_v<T, uint32_t>) {
            // Copied with memcpy because the offset may not be aligned for T. Narrower indices are
            // widened to 32 bits.
            if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) std::memcpy(&out[i], p, 4);
            else if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
                uint16_t s;
                std::memcpy(&s, p, 2);
                out[i] = s;
            } else out[i] = *p;
        } else {
            // Integer components are refused, not converted.
            if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) return false;
            std::memcpy(&out[i], p, sizeof(T));
        }
    }
    return true;
}

}  // namespace

GltfDocument read_glb(const std::vector<uint8_t>& bytes) {
    GltfDocument doc;
    tinygltf::Model m;
    tinygltf::TinyGLTF loader;
    std::string err, warn;
    if (!loader.LoadBinaryFromMemory(&m, &err, &warn, bytes.data(), unsigned(bytes.size()))) {
        doc.error = err.empty() ? "not a GLB file" : err;
        return doc;
    }
    // Kept in file order, so a primitive's material number indexes this list.
    for (const auto& mat : m.materials) doc.materials.push_back(mat.name);
    for (const auto& mesh : m.meshes) {
        GltfReadMesh rm;
        rm.name = mesh.name;
        for (const auto& p : mesh.primitives) {
            GltfReadPrimitive rp;
            rp.material = p.material;
            auto pos = p.attributes.find("POSITION");
            if (pos == p.attributes.end() || !_read(m, pos->second, 3, rp.positions)) {
                doc.error = "mesh " + mesh.name + ": unreadable positions";
                return doc;
            }
            if (p.indices >= 0) {
                if (!_read(m, p.indices, 1, rp.indices)) {
                    doc.error = "mesh " + mesh.name + ": unreadable indices";
                    return doc;
                }
            } else {
                // A primitive without indices gets 0, 1, 2 and so on, so users of the document can
                // handle both kinds alike.
                for (uint32_t i = 0; i < uint32_t(rp.positions.size()); ++i) rp.indices.push_back(i);
            }
            for (uint32_t i : rp.indices)
                if (i >= rp.positions.size()) {
                    // Checked against this primitive's own positions, so the indices of a finished
                    // document can be used on them directly.
                    doc.error = "mesh " + mesh.name + ": index out of range";
                    return doc;
                }
            rm.primitives.push_back(std::move(rp));
        }
        doc.meshes.push_back(std::move(rm));
    }
    // Sized before the loop because a child may come earlier or later in the list than its parent,
    // and its entry must already exist when `parent` is written.
    doc.nodes.resize(m.nodes.size());
    for (size_t i = 0; i < m.nodes.size(); ++i) {
        const auto& n = m.nodes[i];
        auto& r = doc.nodes[i];
        r.name = n.name;
        r.mesh = n.mesh;
        // Only the translation is carried over; a node without one keeps the default.
        if (n.translation.size() == 3)
            r.translation = {float(n.translation[0]), float(n.translation[1]), float(n.translation[2])};
        if (n.extras.Type() != tinygltf::NULL_TYPE) r.extras = _to_json(n.extras);
        r.children = n.children;
        for (int c : n.children)
            if (c >= 0 && c < int(m.nodes.size())) doc.nodes[size_t(c)].parent = int(i);
    }
    // With no default scene named, the first is used. A file without scenes leaves the roots empty
    // and still succeeds.
    const int scene = m.defaultScene >= 0 ? m.defaultScene : 0;
    if (scene < int(m.scenes.size())) doc.roots = m.scenes[size_t(scene)].nodes;
    doc.ok = true;
    return doc;
}

}  // namespace tools
