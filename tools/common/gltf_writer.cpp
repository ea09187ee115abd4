/*
 * Builds a glTF model in memory one call at a time and serialises it as a GLB. Geometry and
 * pictures pass through add_view into the single buffer, and the index each call returns is what
 * later calls refer to. A mesh is therefore added before the node that shows it, and a parent node
 * before its children. add_mesh pulls in materials, which in turn embed their pictures, each
 * cached by address in Impl. The scene itself exists only in the copy that to_glb makes, so the
 * writer can go on adding after an export.
 */
#include "tools/common/gltf_writer.h"

#include <cstring>
#include <map>
#include <sstream>

#include "engine/render/texture.h"
#include "tools/common/png_writer.h"
#include "engine/resource/tinygltf_config.h"

namespace tools {

namespace {

// Recurses through arrays and objects, so nesting depth is kept. An input such as {"layer": 1}
// becomes an Object with one int Value under the key "layer".
tinygltf::Value _to_value(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::boolean: return tinygltf::Value(j.get<bool>());
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return tinygltf::Value(int(j.get<int64_t>()));
        case nlohmann::json::value_t::number_float: return tinygltf::Value(j.get<double>());
        case nlohmann::json::value_t::string: return tinygltf::Value(j.get<std::string>());
        case nlohmann::json::value_t::array: {
            tinygltf::Value::Array a;
            a.reserve(j.size());
            for (const auto& e : j) a.push_back(_to_value(e));
            return tinygltf::Value(std::move(a));
        }
        case nlohmann::json::value_t::object: {
            tinygltf::Value::Object o;
            for (auto it = j.begin(); it != j.end(); ++it) o[it.key()] = _to_value(it.value());
            return tinygltf::Value(std::move(o));
        }
        // Null elements inside extras end here as an empty Value; add_node filters out extras that
        // are null as a whole.
        default: return tinygltf::Value();
    }
}

}  // namespace

// Everything behind the header's forward declaration, so users of the writer need not include
// tinygltf. The two maps compare addresses, not contents: equal materials held in two objects give
// two glTF materials. An index of -1 means "not created yet", and roots keeps the parentless nodes
// in the order they were added.
struct GltfWriter::Impl {
    tinygltf::Model model;
    std::map<const engine::Material*, int> materials;
    std::map<const engine::Image*, int> textures;  // embedded pictures, shared by image
    int default_material = -1;
    int repeat_sampler = -1;
    std::vector<int> roots;
};

// Buffer 0 has to exist from the start, because add_view appends to it without checking.
GltfWriter::GltfWriter() : _impl(std::make_unique<Impl>()) {
    _impl->model.asset.version = "2.0";
    _impl->model.asset.generator = "brinefall tools";
    _impl->model.buffers.emplace_back();
}

// Defined here because unique_ptr needs the complete Impl to destroy it, and the header only
// declares that type.
GltfWriter::~GltfWriter() = default;

// Padding goes in before the new data, so every view starts on a multiple of 4 as float and 32-bit
// index accessors require. With 10 bytes already stored, two zeros are added and the view starts
// at offset 12. byteLength covers the caller's bytes only, without padding.
int GltfWriter::add_view(const void* data, size_t bytes, int target) {
    auto& m = _impl->model;
    auto& buf = m.buffers[0].data;
    while (buf.size() % 4) buf.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = buf.size();
    view.byteLength = bytes;
    view.target = target;
    const auto* p = static_cast<const uint8_t*>(data);
    buf.insert(buf.end(), p, p + bytes);
    m.bufferViews.push_back(view);
    return int(m.bufferViews.size()) - 1;
}

int GltfWriter::add_accessor(int view, int component, int type, size_t count, std::vector<double> min,
                             std::vector<double> max) {
    auto& m = _impl->model;
    tinygltf::Accessor a;
    a.bufferView = view;
    a.componentType = component;
    a.type = type;
    a.count = count;
    a.minValues = std::move(min);
    a.maxValues = std::move(max);
    m.accessors.push_back(a);
    return int(m.accessors.size()) - 1;
}

// Packs the vectors tightly as three floats each. Bounds are needed for POSITION, where glTF
// demands min and max; without them lo and hi stay empty and the accessor carries none.
int GltfWriter::add_vec3s(const std::vector<engine::Vector3>& values, bool bounds, int target) {
    std::vector<double> lo, hi;
    if (bounds && values.empty()) {
        lo.assign(3, 0.0), hi.assign(3, 0.0);
    } else if (bounds) {
        // Starts inverted so that the first vector replaces both ends. For (1, 5, 0) and (3, 2, 0)
        // the result is lo (1, 2, 0) and hi (3, 5, 0), each axis on its own.
        lo.assign(3, 1e30), hi.assign(3, -1e30);
        for (const engine::Vector3& v : values)
            for (int k = 0; k < 3; ++k)
                lo[size_t(k)] = std::min(lo[size_t(k)], double(v[k])), hi[size_t(k)] = std::max(hi[size_t(k)], double(v[k]));
    }
    const int view = add_view(values.data(), values.size() * sizeof(engine::Vector3), target);
    return add_accessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, values.size(), std::move(lo),
                        std::move(hi));
}

tinygltf::Model& GltfWriter::model() { return _impl->model; }

// A picture in the buffer as PNG, as a texture with a repeating, mip-mapped sampler.
int GltfWriter::_embed(const engine::Image& image) {
    auto& m = _impl->model;
    // The same Image object gives the same texture index, so two materials with one picture store
    // its PNG once.
    if (auto it = _impl->textures.find(&image); it != _impl->textures.end()) return it->second;
    // One sampler serves all embedded pictures and is created with the first, so a model without
    // pictures has none from here.
    if (_impl->repeat_sampler < 0) {
        tinygltf::Sampler sampler;
        sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
        sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
        sampler.wrapS = sampler.wrapT = TINYGLTF_TEXTURE_WRAP_REPEAT;
        m.samplers.push_back(sampler);
        _impl->repeat_sampler = int(m.samplers.size()) - 1;
    }
    const std::vector<uint8_t> png = image.encode_png();
    tinygltf::Image img;
    img.mimeType = "image/png";
    // The target stays 0, since the view holds a PNG and not vertex or index data.
    img.bufferView = add_view(png.data(), png.size());
    m.images.push_back(img);
    tinygltf::Texture tex;
    tex.sampler = _impl->repeat_sampler;
    tex.source = int(m.images.size()) - 1;
    m.textures.push_back(tex);
    return _impl->textures[&image] = int(m.textures.size()) - 1;
}

// Null shares one lazily made grey material, and other pointers are looked up before anything is
// built. A repeated call returns the first index, so changes made to a material after its first
// use do not reach the model.
int GltfWriter::add_material(const std::shared_ptr<engine::Material>& material) {
    auto& m = _impl->model;
    if (!material) {
        if (_impl->default_material < 0) {
            tinygltf::Material g;
            g.name = "default";
            g.pbrMetallicRoughness.baseColorFactor = {0.6, 0.6, 0.6, 1.0};
            // Set explicitly because glTF takes a missing metallic factor as 1, fully metallic.
            g.pbrMetallicRoughness.metallicFactor = 0.0;
            m.materials.push_back(g);
            _impl->default_material = int(m.materials.size()) - 1;
        }
        return _impl->default_material;
    }
    auto found = _impl->materials.find(material.get());
    if (found != _impl->materials.end()) return found->second;
    tinygltf::Material g;
    g.name = material->name;
    // Other kinds of material carry over only their name and keep tinygltf's defaults.
    if (material->kind() == engine::MaterialKind::Standard) {
        const auto& s = static_cast<const engine::StandardMaterial&>(*material);
        const engine::Color& c = s.albedo_color;
        g.pbrMetallicRoughness.baseColorFactor = {c.r, c.g, c.b, c.a};
        g.pbrMetallicRoughness.metallicFactor = s.metallic;
        g.pbrMetallicRoughness.roughnessFactor = s.roughness;
        g.doubleSided = s.cull_mode == engine::CullMode::Disabled;
        if (s.albedo_texture && s.albedo_texture->image && !s.albedo_texture->image->is_empty())
            g.pbrMetallicRoughness.baseColorTexture.index = _embed(*s.albedo_texture->image);
        if (s.emission_enabled) {
            // glTF's core material has no separate energy value, so it is multiplied into the
            // colour: red 0.5 at energy 2 is written as 1.0.
            const float e = s.emission_energy_multiplier;
            g.emissiveFactor = {s.emission.r * e, s.emission.g * e, s.emission.b * e};
        }
        // Only scissor transparency has a cutoff and maps to MASK. Any other enabled mode becomes
        // BLEND, and Disabled keeps the default, OPAQUE.
        if (s.transparency == engine::Transparency::AlphaScissor) {
            g.alphaMode = "MASK";
            g.alphaCutoff = s.alpha_scissor_threshold;
        } else if (s.transparency != engine::Transparency::Disabled) {
            g.alphaMode = "BLEND";
        }
    }
    m.materials.push_back(g);
    const int index = int(m.materials.size()) - 1;
    _impl->materials[material.get()] = index;
    return index;
}

int GltfWriter::add_mesh(const engine::Mesh& mesh, const std::string& name) {
    tinygltf::Mesh g;
    g.name = name;
    for (int s = 0; s < mesh.get_surface_count(); ++s) {
        const engine::Surface& surf = mesh.surface(s);
        const engine::SurfaceArrays& a = surf.arrays;
        // Skipping comes before any view is added, so a mesh that ends up returning -1 has left
        // the model unchanged.
        if (surf.primitive != engine::PrimitiveType::Triangles || a.positions.empty()) continue;
        tinygltf::Primitive p;
        p.mode = TINYGLTF_MODE_TRIANGLES;
        const size_t n = a.positions.size();
        p.attributes["POSITION"] = add_vec3s(a.positions, true, TINYGLTF_TARGET_ARRAY_BUFFER);
        // Attributes of one primitive must have equal counts in glTF, so an array that is empty or
        // of another length than the positions is left out. The same test guards UVs and colours.
        if (a.normals.size() == n) p.attributes["NORMAL"] = add_vec3s(a.normals, false, TINYGLTF_TARGET_ARRAY_BUFFER);
        int view;
        if (a.uvs.size() == n) {
            view = add_view(a.uvs.data(), n * sizeof(engine::Vector2), TINYGLTF_TARGET_ARRAY_BUFFER);
            p.attributes["TEXCOORD_0"] = add_accessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, n);
        }
        if (a.colors.size() == n) {
            view = add_view(a.colors.data(), n * sizeof(engine::Color), TINYGLTF_TARGET_ARRAY_BUFFER);
            p.attributes["COLOR_0"] = add_accessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, n);
        }
        std::vector<uint32_t> indices = a.indices;
        // Surfaces without indices get 0 to n-1, which keeps the vertex order: six positions
        // become two triangles, 0 1 2 and 3 4 5.
        if (indices.empty())
            for (uint32_t i = 0; i < uint32_t(n); ++i) indices.push_back(i);
        view = add_view(indices.data(), indices.size() * sizeof(uint32_t), TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        p.indices = add_accessor(view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, indices.size());
        p.material = add_material(surf.material);
        g.primitives.push_back(std::move(p));
    }
    // The -1 can go straight into GltfNodeDesc::mesh, where it means an empty node.
    if (g.primitives.empty()) return -1;
    _impl->model.meshes.push_back(std::move(g));
    return int(_impl->model.meshes.size()) - 1;
}

int GltfWriter::add_node(const GltfNodeDesc& desc) {
    auto& m = _impl->model;
    tinygltf::Node n;
    n.name = desc.name;
    n.mesh = desc.mesh;
    // Transform parts at their identity value are omitted; glTF readers assume the same defaults.
    if (desc.translation != engine::Vector3(0.0f))
        n.translation = {desc.translation.x, desc.translation.y, desc.translation.z};
    // glTF stores x, y, z, w, with w last, while the engine's constructor takes w first.
    if (desc.rotation != engine::Quaternion(1.0f, 0.0f, 0.0f, 0.0f))
        n.rotation = {desc.rotation.x, desc.rotation.y, desc.rotation.z, desc.rotation.w};
    if (desc.scale != engine::Vector3(1.0f)) n.scale = {desc.scale.x, desc.scale.y, desc.scale.z};
    if (!desc.extras.is_null()) n.extras = _to_value(desc.extras);
    m.nodes.push_back(std::move(n));
    const int index = int(m.nodes.size()) - 1;
    // A parent must already have been added. An index of -1, the node's own or a later one makes
    // the node a root, so the children lists built here cannot form a cycle.
    if (desc.parent >= 0 && desc.parent < index) m.nodes[size_t(desc.parent)].children.push_back(index);
    else _impl->roots.push_back(index);
    return index;
}

int GltfWriter::node_count() const { return int(_impl->model.nodes.size()); }
int GltfWriter::mesh_count() const { return int(_impl->model.meshes.size()); }

std::vector<uint8_t> GltfWriter::to_glb() const {
    // Works on a copy, so this stays const and repeated calls do not pile up scenes.
    tinygltf::Model model = _impl->model;
    tinygltf::Scene scene;
    scene.name = "Scene";
    scene.nodes = _impl->roots;
    model.scenes = {scene};
    model.defaultScene = 0;
    // glTF does not allow a buffer of zero length, so a model made of empty nodes is written
    // without one.
    if (model.buffers[0].data.empty()) model.buffers.clear();
    std::ostringstream out;
    tinygltf::TinyGLTF gltf;
    // The two flags turn pretty printing off and binary output on.
    gltf.WriteGltfSceneToStream(&model, out, false, true);
    const std::string s = out.str();
    return std::vector<uint8_t>(s.begin(), s.end());
}

bool GltfWriter::save_glb(const std::string& path, std::string* error) const {
    return write_file_bytes(path, to_glb(), error);
}

}  // namespace tools
