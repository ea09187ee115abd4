/*
 * Assembles a tinygltf model in memory and turns it into .glb bytes or a file. The building
 * methods append to the public model and, except for scene(), return the index of what they added,
 * which callers pass on: accessors go into primitives, materials into meshes, nodes into parents
 * and scenes. Accessor and image data collects in one private byte array, with a buffer view
 * recording each range. That array reaches buffer 0 only when glb() or write() runs, so one of
 * them must come last.
 */
#pragma once
// Builds small glTF files for the tests with tinygltf's writer (nothing is downloaded or copied).
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/resource/tinygltf_config.h"

namespace engine::test {

// Test-only; the writer is compiled into the engine for the importer's tests and benchmarks.

class GltfFixture {
public:
    // Open to callers, who can add parts that no method here covers. The data of buffer 0 is the
    // exception: glb() and write() replace it.
    tinygltf::Model model;

    // Buffer 0 has to exist from the start, because every view made here names it and the output
    // methods index it. The glTF format requires the asset version.
    GltfFixture() {
        model.buffers.emplace_back();
        model.asset.version = "2.0";
    }

    // An accessor over `values` (floats) of `type` (TINYGLTF_TYPE_VEC3 ...).
    int floats(const std::vector<float>& values, int type) {
        // The reference is used before anything else is appended; another accessor could move the
        // vector's storage and leave it dangling.
        tinygltf::Accessor& a = _accessor(values, TINYGLTF_COMPONENT_TYPE_FLOAT, type);
        // The first and last values stand in for the minimum and maximum, so scalars must be in
        // ascending order: {0, 0.5, 1} gives the bounds 0 and 1.
        if (type == TINYGLTF_TYPE_SCALAR && !values.empty()) {  // key times need bounds
            a.minValues = {values.front()};
            a.maxValues = {values.back()};
        }
        // glTF requires bounds on POSITION accessors. These are deliberately loose rather than
        // measured, and normals and morph offsets get them too, so a test can't read a mesh's real
        // extent from them.
        if (type == TINYGLTF_TYPE_VEC3 && !values.empty()) {
            a.minValues = {-1e9, -1e9, -1e9};
            a.maxValues = {1e9, 1e9, 1e9};
        }
        return int(model.accessors.size()) - 1;
    }
    int ushorts(const std::vector<uint16_t>& values, int type) {
        _accessor(values, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, type);
        return int(model.accessors.size()) - 1;
    }
    // A sparse accessor of `count` zero elements where element indices[i] is values[i...] instead.
    int sparse_floats(size_t count, int type, const std::vector<uint16_t>& indices, const std::vector<float>& values) {
        // With bufferView at -1 the accessor has no base data, which glTF reads as zeros. For
        // count 4, VEC3 and indices {2}, three floats in values replace element 2 and the other
        // three stay zero. Nothing checks that values holds one full element per index, or that
        // the indices rise as glTF demands.
        tinygltf::Accessor a;
        a.bufferView = -1;
        a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        a.type = type;
        a.count = count;
        a.sparse.isSparse = true;
        a.sparse.count = int(indices.size());
        a.sparse.indices.bufferView = _view(indices.data(), indices.size() * 2);
        a.sparse.indices.byteOffset = 0;
        a.sparse.indices.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
        // A single 16-bit index fills 2 bytes, so _view adds 2 bytes of padding before these
        // floats begin.
        a.sparse.values.bufferView = _view(values.data(), values.size() * 4);
        a.sparse.values.byteOffset = 0;
        model.accessors.push_back(a);
        return int(model.accessors.size()) - 1;
    }
    int uints(const std::vector<uint32_t>& values) {
        _accessor(values, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR);
        return int(model.accessors.size()) - 1;
    }
    // Every triangle surface of an engine mesh as a primitive (positions, normals, UVs, indices).
    int mesh(const std::string& name, const Mesh& src, int material) {
        // Each surface becomes one primitive with accessors of its own. Empty normals, UVs or
        // indices are left out, and a primitive without indices is drawn as a plain vertex list.
        // The given material is used for all surfaces; those set on the source mesh are not read.
        tinygltf::Mesh m;
        m.name = name;
        for (int s = 0; s < src.get_surface_count(); ++s) {
            const SurfaceArrays& a = src.surface_get_arrays(s);
            tinygltf::Primitive p;
            p.attributes["POSITION"] = floats(_flat(a.positions), TINYGLTF_TYPE_VEC3);
            if (!a.normals.empty()) p.attributes["NORMAL"] = floats(_flat(a.normals), TINYGLTF_TYPE_VEC3);
            if (!a.uvs.empty()) p.attributes["TEXCOORD_0"] = floats(_flat(a.uvs), TINYGLTF_TYPE_VEC2);
            if (!a.indices.empty()) p.indices = uints(a.indices);
            p.material = material;
            p.mode = TINYGLTF_MODE_TRIANGLES;
            m.primitives.push_back(p);
        }
        model.meshes.push_back(m);
        return int(model.meshes.size()) - 1;
    }
    int material(const std::string& name, std::vector<double> color) {
        // color holds the four RGBA factors that glTF expects; its length is not checked.
        tinygltf::Material m;
        m.name = name;
        m.pbrMetallicRoughness.baseColorFactor = std::move(color);
        model.materials.push_back(m);
        return int(model.materials.size()) - 1;
    }
    // One triangle in the xy plane; optional skin attributes and one morph target moving +z.
    int triangle(const std::string& name, int material, bool skinned = false, bool morph = false) {
        tinygltf::Primitive p;
        p.attributes["POSITION"] = floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, TINYGLTF_TYPE_VEC3);
        p.attributes["NORMAL"] = floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, TINYGLTF_TYPE_VEC3);
        p.indices = ushorts({0, 1, 2}, TINYGLTF_TYPE_SCALAR);
        p.material = material;
        p.mode = TINYGLTF_MODE_TRIANGLES;
        if (skinned) {
            // Each group of four belongs to one corner: the first corner follows joint 0 and the
            // other two joint 1, all with full weight. A skin used with this mesh therefore needs
            // at least two joints.
            p.attributes["JOINTS_0"] = ushorts({0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, TINYGLTF_TYPE_VEC4);
            p.attributes["WEIGHTS_0"] = floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, TINYGLTF_TYPE_VEC4);
        }
        tinygltf::Mesh m;
        m.name = name;
        if (morph) {
            // Morph targets store offsets, not positions: at weight 1 the corner (1, 0, 0) ends up
            // at (1, 0, 1).
            p.targets.push_back({{"POSITION", floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, TINYGLTF_TYPE_VEC3)}});
            // glTF has no field for morph target names; by common convention they sit in the
            // mesh's extras under targetNames, in target order.
            tinygltf::Value::Array names{tinygltf::Value(std::string("smile"))};
            tinygltf::Value::Object extras{{"targetNames", tinygltf::Value(names)}};
            m.extras = tinygltf::Value(extras);
            // One weight per target; 0 leaves the triangle in its base shape.
            m.weights = {0.0};
        }
        m.primitives.push_back(p);
        model.meshes.push_back(m);
        return int(model.meshes.size()) - 1;
    }
    int node(const std::string& name, std::vector<int> children = {}, std::vector<double> translation = {}) {
        // Children are given by index, so it is easiest to add them before their parent. An empty
        // translation is left out of the output; otherwise it needs three values.
        tinygltf::Node n;
        n.name = name;
        n.children = std::move(children);
        n.translation = std::move(translation);
        model.nodes.push_back(n);
        return int(model.nodes.size()) - 1;
    }
    void scene(std::vector<int> roots) {
        tinygltf::Scene s;
        s.nodes = std::move(roots);
        model.scenes.push_back(s);
        // The default stays the first scene, however many are added.
        model.defaultScene = 0;
    }
    // An image held in a buffer view of its own (`bytes`: a PNG or JPEG file), a texture of it,
    // and a material drawing it; returns the material.
    int textured_material(const std::string& name, const std::vector<unsigned char>& bytes, const char* mime) {
        tinygltf::Image img;
        img.name = name;
        img.mimeType = mime;
        img.bufferView = _view(bytes.data(), bytes.size());
        model.images.push_back(img);
        tinygltf::Texture t;
        t.source = int(model.images.size()) - 1;
        model.textures.push_back(t);
        // White factors leave the texture's colours unchanged, as glTF multiplies the two.
        const int m = material(name, {1.0, 1.0, 1.0, 1.0});
        model.materials[size_t(m)].pbrMetallicRoughness.baseColorTexture.index = int(model.textures.size()) - 1;
        return m;
    }
    // The model as .glb bytes.
    std::vector<uint8_t> glb() {
        // The bytes are copied, not moved, so the fixture can be extended and written again.
        model.buffers[0].data = _bytes;
        std::ostringstream out;
        tinygltf::TinyGLTF w;
        w.WriteGltfSceneToStream(&model, out, false, true);
        const std::string s = out.str();
        return {s.begin(), s.end()};
    }
    // Only the exact extension .glb selects the binary form; any other name gives indented JSON
    // with the buffer embedded, so the result is one file either way. Returns what the writer
    // reports.
    bool write(const std::filesystem::path& file) {
        model.buffers[0].data = _bytes;
        tinygltf::TinyGLTF w;
        const bool binary = file.extension() == ".glb";
        return w.WriteGltfSceneToFile(&model, file.string(), true, true, !binary, binary);
    }

private:
    // Contents of buffer 0 so far. It only grows, which keeps the offsets in earlier views valid.
    std::vector<unsigned char> _bytes;

    // A new accessor over `values` in a view of its own; the reference lives until the next one.
    template <class T>
    tinygltf::Accessor& _accessor(const std::vector<T>& values, int component_type, int type) {
        tinygltf::Accessor a;
        a.bufferView = _view(values.data(), values.size() * sizeof(T));
        a.componentType = component_type;
        a.type = type;
        // Counts elements, not numbers: nine floats as VEC3 make 3. A remainder is dropped by the
        // division.
        a.count = values.size() / size_t(tinygltf::GetNumComponentsInType(uint32_t(type)));
        model.accessors.push_back(a);
        return model.accessors.back();
    }

    // Lays vectors out as consecutive floats, so two 3-component vectors give six. V needs a
    // static length() and operator[].
    template <class V>
    static std::vector<float> _flat(const std::vector<V>& v) {
        std::vector<float> out;
        out.reserve(v.size() * V::length());
        for (const V& e : v)
            for (int i = 0; i < V::length(); ++i) out.push_back(e[i]);
        return out;
    }

    // Pads to a multiple of 4 first, since glTF wants data aligned to its component size, at most
    // 4 bytes here. After three 16-bit indices (6 bytes) the next view starts at 8. The offset
    // must be read after the padding and before the insert.
    int _view(const void* data, size_t size) {
        while (_bytes.size() % 4) _bytes.push_back(0);
        tinygltf::BufferView v;
        v.buffer = 0;
        v.byteOffset = _bytes.size();
        v.byteLength = size;
        const auto* p = static_cast<const unsigned char*>(data);
        _bytes.insert(_bytes.end(), p, p + size);
        model.bufferViews.push_back(v);
        return int(model.bufferViews.size()) - 1;
    }
};

}  // namespace engine::test
