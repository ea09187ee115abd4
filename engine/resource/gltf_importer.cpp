/*
 * Parses glTF bytes with tinygltf and turns the model into a PackedScene, a flat list of node
 * records in which a parent comes before its children. The load functions all end in parse_gltf(),
 * which sets the image and file callbacks, parses, and runs a Builder once. Builder::build() goes
 * through stages that lean on each other: parents, materials, meshes, skins, joint groups, the
 * node walk, skinned meshes, and clips last, as these need record paths and bone names. Accessor
 * data goes through read_accessor(), which checks indices and ranges before it reads.
 */
#include "engine/resource/gltf_importer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <span>
#include <type_traits>

#include "engine/resource/tinygltf_config.h"

#include "engine/core/math.h"
#include "engine/core/user_files.h"
#include "engine/render/image_decode.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace engine {

namespace fs = std::filesystem;
using tinygltf::Model;

namespace {

// Bounds the recursion of to_variant(): a value nested deeper than this reads as an empty Variant,
// and the levels above it are kept.
constexpr int EXTRAS_MAX_DEPTH = 64;
constexpr std::string_view COLLIDER_PREFIX = "Col_";
// 16,777,216 elements. read_accessor() refuses a larger count before it passes on a single value.
constexpr size_t MAX_ACCESSOR_ELEMENTS = size_t(1) << 24;

std::mutex g_hook_mutex;
std::function<void(Animation&)> g_clip_hook;

// Returns a copy made under the lock, so the hook runs with the lock released. It may call
// set_gltf_clip_hook() itself without a deadlock, and a hook replaced during an import does not
// change the one already fetched.
std::function<void(Animation&)> clip_hook() {
    std::lock_guard lk(g_hook_mutex);
    return g_clip_hook;
}

// ---- Values ----

Variant to_variant(const tinygltf::Value& v, int depth = 0) {
    if (depth > EXTRAS_MAX_DEPTH) return {};
    if (v.IsBool()) return Variant(v.Get<bool>());
    if (v.IsInt()) return Variant(int64_t(v.GetNumberAsInt()));
    if (v.IsReal()) return Variant(v.GetNumberAsDouble());
    if (v.IsString()) return Variant(v.Get<std::string>());
    if (v.IsArray()) {
        Array a;
        a.reserve(v.ArrayLen());
        for (size_t i = 0; i < v.ArrayLen(); ++i) a.push_back(to_variant(v.Get(int(i)), depth + 1));
        return Variant(std::move(a));
    }
    if (v.IsObject()) {
        Dictionary d;
        for (const std::string& k : v.Keys()) d.set(Variant(k), to_variant(v.Get(k), depth + 1));
        return Variant(std::move(d));
    }
    return {};
}

// ---- Accessors ----

// One component of type `ctype` at `p`, ints normalised when asked; false for an unknown type.
bool read_component(const unsigned char* p, int ctype, bool norm, double& v) {
    // Results go through double because it holds each float and each 32-bit integer exactly. The
    // wider types are copied out with memcpy since `p` need not be aligned for them.
    switch (ctype) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            std::memcpy(&f, p, 4);
            v = f;
            return true;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = norm ? *p / 255.0 : *p; return true;
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            const auto s = int8_t(*p);
            // Signed bytes reach one step further down than up: -128 / 127 is about -1.008, which
            // the max brings back to -1. The signed short below does the same with 32767.
            v = norm ? std::max(s / 127.0, -1.0) : s;
            return true;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t s;
            std::memcpy(&s, p, 2);
            v = norm ? s / 65535.0 : s;
            return true;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            int16_t s;
            std::memcpy(&s, p, 2);
            v = norm ? std::max(s / 32767.0, -1.0) : s;
            return true;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            uint32_t s;
            std::memcpy(&s, p, 4);
            v = s;
            return true;
        }
        // tinygltf also knows sizes for INT and DOUBLE components, but they have no case here, so
        // an accessor that uses them fails.
        default: return false;
    }
}

// True when [offset, offset + length) lies within `size` bytes (no sum can wrap around).
bool range_within(size_t offset, size_t length, size_t size) { return offset <= size && length <= size - offset; }

// The bytes of buffer view `view`, checked against its buffer; empty when the index or the range
// is bad.
std::span<const unsigned char> view_bytes(const Model& m, int view) {
    if (view < 0 || size_t(view) >= m.bufferViews.size()) return {};
    const tinygltf::BufferView& bv = m.bufferViews[size_t(view)];
    if (bv.buffer < 0 || size_t(bv.buffer) >= m.buffers.size()) return {};
    const std::vector<unsigned char>& data = m.buffers[size_t(bv.buffer)].data;
    if (!range_within(bv.byteOffset, bv.byteLength, data.size())) return {};
    return std::span<const unsigned char>(data).subspan(bv.byteOffset, bv.byteLength);
}

// Calls put(element, component, value) for `count` elements of `comps` components read from
// buffer view `view` at `offset` (the view's stride, or packed). False when the view lies outside
// its buffer or any element outside the view.
template <class Put>
bool read_view(const Model& m, int view, size_t offset, size_t count, int comps, int ctype, bool norm, Put&& put) {
    const int csize = tinygltf::GetComponentSizeInBytes(uint32_t(ctype));
    if (comps <= 0 || csize <= 0) return false;
    const std::span<const unsigned char> data = view_bytes(m, view);
    // An empty span stands for a bad view or one of length zero. Reading no elements from an
    // existing view index still succeeds; anything else fails.
    if (data.empty()) return count == 0 && view >= 0 && size_t(view) < m.bufferViews.size();
    const size_t elem = size_t(csize) * size_t(comps);
    // A stride of 0 means packed elements. Three floats take 12 bytes and then start 12 apart,
    // while in an interleaved view with a stride of 32 they start 32 apart.
    const size_t stride = m.bufferViews[size_t(view)].byteStride ? m.bufferViews[size_t(view)].byteStride : elem;
    if (count > 0) {
        // The last element starts stride * (count - 1) past the first (checked by division, so
        // the product cannot wrap).
        if (count - 1 > data.size() / stride) return false;
        // Three packed float triples in a 36-byte view: 12 * 2 + 12 = 36 fits at offset 0 and
        // fails at offset 4. The last element counts with its own size, not the stride, so an
        // interleaved view may end right after it.
        if (!range_within(offset, stride * (count - 1) + elem, data.size())) return false;
    }
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* e = data.data() + offset + stride * i;
        for (int c = 0; c < comps; ++c) {
            double v = 0.0;
            if (!read_component(e + size_t(c) * size_t(csize), ctype, norm, v)) return false;
            put(i, c, v);
        }
    }
    return true;
}

// Calls put(element, component, value) for every component of accessor `index`: the dense data
// (zeros without a buffer view), then the sparse substitutions. False for a bad index or data
// outside its buffer.
template <class Put>
bool read_accessor(const Model& m, int index, int& comps, size_t& count, Put&& put) {
    // put() may already have run when this returns false, for instance when the dense data was
    // good and the sparse part is not. read_vecs() and read_flat() therefore gather into a
    // temporary and hand it over on success alone.
    if (index < 0 || size_t(index) >= m.accessors.size()) return false;
    const tinygltf::Accessor& a = m.accessors[size_t(index)];
    // Both results are set before the first put(), because the lambda in read_flat() works out its
    // slot from the component count it receives here.
    comps = tinygltf::GetNumComponentsInType(uint32_t(a.type));
    count = a.count;
    if (comps <= 0 || tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType)) <= 0) return false;
    if (count > MAX_ACCESSOR_ELEMENTS) return false;  // an accessor without data could ask for anything
    if (a.bufferView < 0) {
        for (size_t i = 0; i < count; ++i)
            for (int c = 0; c < comps; ++c) put(i, c, 0.0);
    } else if (!read_view(m, a.bufferView, a.byteOffset, count, comps, a.componentType, a.normalized, put)) {
        return false;
    }
    if (!a.sparse.isSparse || a.sparse.count <= 0) return true;
    if (size_t(a.sparse.count) > count) return false;  // more substitutions than elements
    std::vector<size_t> at(size_t(a.sparse.count));
    bool in_range = true;
    if (!read_view(m, a.sparse.indices.bufferView, size_t(std::max(0, a.sparse.indices.byteOffset)), at.size(), 1,
                   a.sparse.indices.componentType, false, [&](size_t i, int, double v) {
                       // Indices are whole numbers below the count (a float index type could hold anything).
                       in_range = in_range && v >= 0.0 && v < double(count);
                       // After one bad index the rest are stored as 0, so no value outside the
                       // range is converted to size_t.
                       at[i] = in_range ? size_t(v) : 0;
                   }))
        return false;
    // This has to come before the values are read: at[] holds 0 in place of a bad index, and the
    // substitution would overwrite element 0.
    if (!in_range) return false;
    // Substitutions reach put() a second time for the same element and replace what the dense pass
    // gave. With indices {2} and values {(5, 0, 0)}, element 2 becomes (5, 0, 0) and the others
    // keep their dense values.
    return read_view(m, a.sparse.values.bufferView, size_t(std::max(0, a.sparse.values.byteOffset)), at.size(), comps,
                     a.componentType, a.normalized, [&](size_t i, int c, double v) { put(at[i], c, v); });
}

// Accessor `index` as vectors of N floats (missing components 0, w of a 3-component colour 1).
template <int N>
bool read_vecs(const Model& m, int index, std::vector<glm::vec<N, float>>& out) {
    int comps = 0;
    size_t count = 0;
    std::vector<glm::vec<N, float>> tmp;
    const bool ok = read_accessor(m, index, comps, count, [&](size_t i, int c, double v) {
        if (tmp.size() <= i) tmp.resize(i + 1, glm::vec<N, float>(0.0f));
        // Components beyond N are dropped, so a four-component accessor read as vec3 loses its
        // last one.
        if (c < N) tmp[i][c] = float(v);
    });
    if (!ok) return false;
    tmp.resize(count, glm::vec<N, float>(0.0f));
    if constexpr (N == 4) {
        // This holds for whatever is read as vec4 from three components, not for colours alone.
        if (comps == 3)
            for (auto& t : tmp) t.w = 1.0f;
    }
    out = std::move(tmp);
    return true;
}

// A component as T: integer lists take whole values clamped to their range (a float accessor
// could hold anything, NaN reads 0); negative values read 0 into unsigned lists.
template <class T>
T component_as(double v) {
    if constexpr (std::is_integral_v<T>) {
        // Written as a negated comparison so that NaN, for which every comparison is false, ends
        // here too. Converting NaN or an out-of-range value to an integer type would be undefined.
        if (!(v >= double(std::numeric_limits<T>::lowest()))) return T(0);
        // 5e9 read into a uint32_t list becomes 4294967295. Values in between lose their fraction
        // in the cast below, so 2.9 reads as 2.
        if (v >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    }
    return T(v);
}

// Accessor `index` as a flat list of components (`comps` per element); negative values read 0
// into unsigned lists.
template <class T>
bool read_flat(const Model& m, int index, std::vector<T>& out, int& comps) {
    size_t count = 0;
    std::vector<T> tmp;
    int nc = 0;
    const bool ok = read_accessor(m, index, nc, count, [&](size_t i, int c, double v) {
        // Component 1 of element 2 in a three-component accessor goes to slot 2 * 3 + 1 = 7.
        const size_t k = i * size_t(nc) + size_t(c);
        if (tmp.size() <= k) tmp.resize(k + 1, T(0));
        tmp[k] = component_as<T>(v);
    });
    if (!ok) return false;
    tmp.resize(count * size_t(nc), T(0));
    comps = nc;
    out = std::move(tmp);
    return true;
}

bool read_floats(const Model& m, int index, std::vector<float>& out, int& comps) {
    return read_flat(m, index, out, comps);
}
bool read_uints(const Model& m, int index, std::vector<uint32_t>& out, int& comps) {
    return read_flat(m, index, out, comps);
}

// A node with a full 16-number matrix uses that and ignores translation, rotation and scale. A
// part whose list has the wrong length keeps its identity value.
Transform3D node_transform(const tinygltf::Node& n) {
    if (n.matrix.size() == 16) {
        glm::mat4 m(1.0f);
        // The numbers are stored column by column, as in glm, so numbers 12 to 14 are the
        // translation and end up in m[3].
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) m[c][r] = float(n.matrix[size_t(c * 4 + r)]);
        return Transform3D(Basis(m), Vector3(m[3]));
    }
    Vector3 t(0.0f), s(1.0f);
    Quaternion q(1.0f, 0.0f, 0.0f, 0.0f);
    if (n.translation.size() == 3)
        t = Vector3(float(n.translation[0]), float(n.translation[1]), float(n.translation[2]));
    if (n.rotation.size() == 4)
        q = glm::normalize(
            Quaternion(float(n.rotation[3]), float(n.rotation[0]), float(n.rotation[1]), float(n.rotation[2])));
    if (n.scale.size() == 3) s = Vector3(float(n.scale[0]), float(n.scale[1]), float(n.scale[2]));
    Basis b = glm::mat3_cast(q);
    // Scaling the columns gives rotation * scale: a point is scaled along the node's own axes
    // first and rotated after.
    b[0] *= s.x;
    b[1] *= s.y;
    b[2] *= s.z;
    return Transform3D(b, t);
}

// 'Arm/L:1' becomes 'Arm_L_1'. Two different names can come out equal this way; add_record() and
// visit() tell them apart afterwards by adding a number.
std::string clean_name(std::string name) {
    for (char& c : name) {
        if (c == '/' || c == ':') c = '_';
    }
    return name;
}

// ---- Colliders ----

// The boxes of a collider node's "boxes" tag ([[cx, cy, cz, sx, sy, sz], ...]) as box shape records,
// in order. An entry that is not six finite numbers with positive sizes is skipped.
std::vector<SceneNodeRecord> collider_boxes(const SceneNodeRecord& r) {
    std::vector<SceneNodeRecord> out;
    for (const auto& [key, value] : r.tags) {
        if (key != "boxes") continue;
        for (const Variant& e : value.as_array()) {
            const Array& a = e.as_array();
            if (a.size() != 6) continue;
            float v[6];
            bool ok = true;
            for (size_t i = 0; i < 6; ++i) {
                // `ok` stays false after the first bad entry, and the values from there on are set
                // to 0 without being converted.
                ok = ok && a[i].is_number() && std::isfinite(a[i].to_float());
                v[i] = ok ? float(a[i].to_float()) : 0.0f;
            }
            if (!ok || v[3] <= 0.0f || v[4] <= 0.0f || v[5] <= 0.0f) continue;
            SceneNodeRecord b;
            b.name = "CollisionShape3D";
            b.kind = SceneNodeKind::CollisionShape3D;
            b.transform.origin = Vector3(v[0], v[1], v[2]);
            // The tag gives full side lengths while the shape takes half of them: sizes 2, 1, 4
            // become (1, 0.5, 2). The centre set above is relative to the collider node, which
            // becomes the parent.
            b.shape = ShapeDesc::box(Vector3(v[3], v[4], v[5]) * 0.5f);
            out.push_back(std::move(b));
        }
    }
    return out;
}

// ---- The importer ----

class Builder {
public:
    // Holds a reference to the model, which must outlive the Builder. build() appends to members
    // that are never reset and hands out _scene itself, so a Builder serves for one call.
    Builder(const Model& m, std::string path) : _m(m), _path(std::move(path)) {}

    std::shared_ptr<PackedScene> build(const std::string& root_name, std::string& error);

private:
    const Model& _m;
    std::string _path;
    std::shared_ptr<PackedScene> _scene = std::make_shared<PackedScene>();
    // By glTF texture index; null until texture() has converted that one. Materials that name the
    // same texture share the object.
    std::vector<std::shared_ptr<Texture>> _textures;
    // One entry per glTF material in the same order, so a primitive's material number indexes it
    // directly.
    std::vector<std::shared_ptr<StandardMaterial>> _materials;
    // glTF's vertex colours multiply the base colour: primitives with COLOR_0 draw with a copy of
    // their material that uses them (made once per material), the others with the material itself.
    std::map<size_t, std::shared_ptr<StandardMaterial>> _colored;
    std::shared_ptr<StandardMaterial> _colored_material(size_t index) {
        // `index` must be a slot of _materials, which build_meshes() checks before it calls. The
        // lookup adds a null entry on the first request, and the block below fills it.
        auto& c = _colored[index];
        if (!c) {
            c = std::make_shared<StandardMaterial>(*_materials[index]);
            c->vertex_color_use_as_albedo = true;
        }
        return c;
    }
    struct MeshData {
        std::shared_ptr<Mesh> mesh;
    };
    // One entry per glTF mesh, even when none of its primitives could be used, so that node.mesh
    // remains a valid index into it.
    std::vector<MeshData> _meshes;
    std::vector<std::shared_ptr<Skin>> _skins;
    std::vector<int> _parent;                          // glTF node -> glTF parent (-1)
    // Joints have no record of their own: each maps to its skeleton's record, so several nodes can
    // share one value. _bone then tells which bone is meant.
    std::vector<int> _record;                          // glTF node -> record (-1)
    std::vector<int> _bone;                            // glTF joint node -> bone index in its skeleton
    // The group number is the index of one joint node of the group, picked by group_joints(); it
    // carries no order.
    std::vector<int> _group;                           // glTF joint node -> skeleton group (-1: not a joint)
    std::map<int, int> _group_skeleton;                // group -> skeleton record
    std::map<std::pair<int, int>, int> _attachments;   // (skeleton record, bone) -> record
    std::map<int, std::set<std::string>> _used_names;  // record -> its children's names
    std::vector<int> _deferred_skinned;                // glTF nodes with a skin, placed after the walk
    // Ends the walk at a node reached twice, through a cycle of children or a root listed again.
    std::set<int> _visited;

    int add_record(SceneNodeRecord r, int parent);
    std::shared_ptr<Texture> texture(int index);
    void build_materials();
    void build_meshes();
    void build_skins();
    void group_joints();
    void visit(int node, int parent_record);
    void place_node(int node, int parent_record, bool skinned);
    void build_clips();
};

// Appends a record and returns its index, which stays valid as the list grows. References into
// _scene->nodes do not: the push_back below can move the records. Names are made unique among the
// children of one parent, so three children called Arm become Arm, Arm2 and Arm3.
int Builder::add_record(SceneNodeRecord r, int parent) {
    std::string base = r.name;
    if (parent >= 0) {
        std::set<std::string>& used = _used_names[parent];
        // The number is added to the original name each time; otherwise the third Arm would end up
        // as Arm23.
        for (int n = 2; used.count(r.name); ++n) r.name = base + std::to_string(n);
        used.insert(r.name);
    }
    r.parent = parent;
    _scene->nodes.push_back(std::move(r));
    return int(_scene->nodes.size()) - 1;
}

// Converts a glTF texture to 8-bit RGBA on first use and returns the stored object afterwards. A
// bad index, a missing source or unusable pixel data gives null, which the materials take as
// having no texture.
std::shared_ptr<Texture> Builder::texture(int index) {
    if (index < 0 || size_t(index) >= _m.textures.size()) return nullptr;
    if (_textures[size_t(index)]) return _textures[size_t(index)];
    const tinygltf::Texture& t = _m.textures[size_t(index)];
    if (t.source < 0 || size_t(t.source) >= _m.images.size()) return nullptr;
    const tinygltf::Image& img = _m.images[size_t(t.source)];
    const int comp = img.component;
    if (img.width <= 0 || img.height <= 0 || comp < 1 || comp > 4 || (img.bits != 8 && img.bits != 16)) return nullptr;
    const size_t px = size_t(img.width) * size_t(img.height);
    const size_t bytes_per = size_t(img.bits / 8);
    // A 4 x 4 RGB image with 16 bits needs 16 * 3 * 2 = 96 bytes. The loop below indexes the data
    // without further checks and relies on this.
    if (img.image.size() < px * size_t(comp) * bytes_per) return nullptr;
    Image out(img.width, img.height, ImageFormat::RGBA8);
    std::vector<uint8_t>& d = out.data_mut();
    for (size_t i = 0; i < px; ++i) {
        // Channels that the image lacks keep these values, so an RGB image comes out opaque.
        uint8_t c[4] = {0, 0, 0, 255};
        for (int k = 0; k < comp; ++k) {
            const size_t at = (i * size_t(comp) + size_t(k)) * bytes_per;
            c[k] = bytes_per == 2 ? img.image[at + 1] : img.image[at];  // 16-bit little endian: high byte
        }
        // With two channels the second is alpha, so it must be saved before grey is spread over
        // it: (90, 40) becomes (90, 90, 90, 40).
        if (comp == 1 || comp == 2) {  // grey (+ alpha)
            const uint8_t a = comp == 2 ? c[1] : 255;
            c[1] = c[2] = c[0];
            c[3] = a;
        }
        std::memcpy(&d[i * 4], c, 4);
    }
    auto tex = Texture::from_image(std::move(out));
    tex->name = img.name;
    tex->path = _path;
    if (t.sampler >= 0 && size_t(t.sampler) < _m.samplers.size()) {
        const tinygltf::Sampler& s = _m.samplers[size_t(t.sampler)];
        // One flag stands for both directions, and wrapS decides it. Without a sampler the three
        // settings keep the defaults of Texture.
        tex->repeat = s.wrapS == TINYGLTF_TEXTURE_WRAP_REPEAT;
        tex->filter = s.magFilter != TINYGLTF_TEXTURE_FILTER_NEAREST;
        // The two filters without a mipmap mode switch mipmaps off. An unset filter, -1 in
        // tinygltf, leaves them on, just as an unset magFilter counts as linear above.
        tex->mipmaps = s.minFilter != TINYGLTF_TEXTURE_FILTER_NEAREST && s.minFilter != TINYGLTF_TEXTURE_FILTER_LINEAR;
    }
    _textures[size_t(index)] = tex;
    return tex;
}

// Three numbers get alpha 1; a list of any length other than 3 or 4 gives the default.
Color color_of(const std::vector<double>& v, Color def) {
    if (v.size() == 4) return Color(float(v[0]), float(v[1]), float(v[2]), float(v[3]));
    if (v.size() == 3) return Color(float(v[0]), float(v[1]), float(v[2]), 1.0f);
    return def;
}

void Builder::build_materials() {
    // Must come before the first texture() call, which indexes _textures by the glTF number
    // without growing it.
    _textures.resize(_m.textures.size());
    for (const tinygltf::Material& gm : _m.materials) {
        auto mat = std::make_shared<StandardMaterial>();
        mat->name = gm.name;
        mat->path = _path;
        const tinygltf::PbrMetallicRoughness& pbr = gm.pbrMetallicRoughness;
        mat->albedo_color = color_of(pbr.baseColorFactor, Color(1, 1, 1, 1));
        mat->albedo_texture = texture(pbr.baseColorTexture.index);
        mat->metallic = float(pbr.metallicFactor);
        mat->roughness = float(pbr.roughnessFactor);
        // glTF packs both values into one image, roughness in green and metallic in blue, so the
        // same texture is set twice with different channels.
        if (auto mr = texture(pbr.metallicRoughnessTexture.index)) {
            mat->roughness_texture = mr;
            mat->roughness_texture_channel = TextureChannel::Green;
            mat->metallic_texture = mr;
            mat->metallic_texture_channel = TextureChannel::Blue;
        }
        if (auto n = texture(gm.normalTexture.index)) {
            mat->normal_enabled = true;
            mat->normal_texture = n;
            mat->normal_scale = float(gm.normalTexture.scale);
        }
        const Color e = color_of(gm.emissiveFactor, Color(0, 0, 0, 1));
        mat->emission_texture = texture(gm.emissiveTexture.index);
        // A texture is enough to switch emission on; the factor is still copied as the emission
        // colour, even when it is black.
        if (e.r > 0.0f || e.g > 0.0f || e.b > 0.0f || mat->emission_texture) {
            mat->emission_enabled = true;
            mat->emission = e;
        }
        // Any other mode, OPAQUE included, leaves the transparency at the material's default.
        if (gm.alphaMode == "BLEND") {
            mat->transparency = Transparency::Alpha;
        } else if (gm.alphaMode == "MASK") {
            mat->transparency = Transparency::AlphaScissor;
            mat->alpha_scissor_threshold = float(gm.alphaCutoff);
        }
        if (gm.doubleSided) mat->cull_mode = CullMode::Disabled;
        if (gm.extensions.count("KHR_materials_unlit")) mat->shading_mode = ShadingMode::Unshaded;
        _materials.push_back(std::move(mat));
    }
}

// Triangle strips and fans as plain lists.
std::vector<uint32_t> to_triangle_list(const std::vector<uint32_t>& idx, int mode) {
    // The strip 0 1 2 3 4 becomes (0,1,2), (2,1,3), (2,3,4). Each odd step swaps its first two
    // corners, since the winding of a strip alternates and those triangles would otherwise face
    // the other way. The fan 0 1 2 3 becomes (0,1,2), (0,2,3).
    std::vector<uint32_t> out;
    for (size_t i = 2; i < idx.size(); ++i) {
        if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
            if (i % 2 == 0)
                out.insert(out.end(), {idx[i - 2], idx[i - 1], idx[i]});
            else
                out.insert(out.end(), {idx[i - 1], idx[i - 2], idx[i]});
        } else {
            out.insert(out.end(), {idx[0], idx[i - 1], idx[i]});
        }
    }
    return out;
}

void Builder::build_meshes() {
    for (const tinygltf::Mesh& gmesh : _m.meshes) {
        MeshData md;
        md.mesh = std::make_shared<Mesh>();
        md.mesh->name = gmesh.name;
        md.mesh->path = _path;
        size_t target_count = 0;
        // Blend shapes belong to the mesh, while the targets are listed per primitive. They are
        // declared before any surface is added, as many as the primitive with the most targets
        // has; one with fewer sets deltas for its own and leaves the others empty.
        for (const auto& prim : gmesh.primitives) target_count = std::max(target_count, prim.targets.size());
        if (target_count > 0) {
            // tinygltf's Get asserts on a non-object, so extras of another kind are checked first.
            static const tinygltf::Value none;
            const tinygltf::Value& names =
                gmesh.extras.IsObject() && gmesh.extras.Has("targetNames") ? gmesh.extras.Get("targetNames") : none;
            for (size_t k = 0; k < target_count; ++k) {
                // Names are optional, and each is checked for being a string. Without one, target
                // 1 is called shape_1.
                std::string name = names.IsArray() && k < names.ArrayLen() && names.Get(int(k)).IsString()
                                       ? names.Get(int(k)).Get<std::string>()
                                       : "shape_" + std::to_string(k);
                md.mesh->add_blend_shape(std::move(name));
            }
        }
        for (const auto& prim : gmesh.primitives) {
            // Strips and fans stay Triangles because their indices are rewritten as a plain list
            // further down. Mode -1 is tinygltf's unset value and is read as triangles too.
            PrimitiveType type = PrimitiveType::Triangles;
            if (prim.mode == TINYGLTF_MODE_LINE)
                type = PrimitiveType::Lines;
            else if (prim.mode == TINYGLTF_MODE_POINTS)
                type = PrimitiveType::Points;
            else if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
                     prim.mode != TINYGLTF_MODE_TRIANGLE_FAN && prim.mode != -1)
                continue;  // line loops and strips are not drawn
            auto attr = [&](const char* name) {
                auto it = prim.attributes.find(name);
                return it == prim.attributes.end() ? -1 : it->second;
            };
            SurfaceArrays a;
            // A primitive without readable positions is skipped, so a mesh can have fewer surfaces
            // than primitives and their numbers may differ.
            if (!read_vecs<3>(_m, attr("POSITION"), a.positions) || a.positions.empty()) continue;
            const size_t n = a.positions.size();
            auto fit = [n](auto& v) {
                if (v.size() != n) v.clear();  // a mismatched attribute is dropped, the surface kept
            };
            if (attr("NORMAL") >= 0 && read_vecs<3>(_m, attr("NORMAL"), a.normals)) fit(a.normals);
            if (attr("TANGENT") >= 0 && read_vecs<4>(_m, attr("TANGENT"), a.tangents)) fit(a.tangents);
            if (attr("TEXCOORD_0") >= 0 && read_vecs<2>(_m, attr("TEXCOORD_0"), a.uvs)) fit(a.uvs);
            if (attr("TEXCOORD_1") >= 0 && read_vecs<2>(_m, attr("TEXCOORD_1"), a.uv2s)) fit(a.uv2s);
            std::vector<Vector4> colors;
            // Colours whose count does not match are left out altogether. That matters beyond the
            // colours themselves: a.colors being empty or not picks the material variant below.
            if (attr("COLOR_0") >= 0 && read_vecs<4>(_m, attr("COLOR_0"), colors) && colors.size() == n) {
                a.colors.reserve(n);
                for (const Vector4& c : colors) a.colors.emplace_back(c.x, c.y, c.z, c.w);
            }
            std::vector<uint32_t> joints;
            int jc = 0;
            // Skinning is taken as a whole or not at all: four joints per vertex, and weights that
            // can be read and match the vertex count. If one condition fails, the surface is kept
            // without bones.
            if (attr("JOINTS_0") >= 0 && read_uints(_m, attr("JOINTS_0"), joints, jc) && jc == 4 &&
                joints.size() == n * 4 && read_vecs<4>(_m, attr("WEIGHTS_0"), a.weights) && a.weights.size() == n) {
                a.bones.resize(n);
                for (size_t v = 0; v < n; ++v) {
                    // Bone slots are 16 bits wide, so a larger joint number is held at 65535 and
                    // does not wrap round to some low bone.
                    for (int k = 0; k < 4; ++k)
                        a.bones[v][size_t(k)] = uint16_t(std::min<uint32_t>(joints[v * 4 + size_t(k)], 65535u));
                    const float sum = a.weights[v].x + a.weights[v].y + a.weights[v].z + a.weights[v].w;
                    // Weights are scaled to a sum of 1: (2, 1, 1, 0) becomes (0.5, 0.25, 0.25, 0).
                    // If the sum is 0, negative or NaN, the vertex follows its first joint alone,
                    // which avoids dividing by zero.
                    a.weights[v] = sum > 0.0f ? a.weights[v] / sum : Vector4(1, 0, 0, 0);
                }
            } else {
                // The condition may have read the weights before its last test failed, and weights
                // without bones must not stay in the surface.
                a.weights.clear();
            }
            int ic = 0;
            // With unreadable indices the whole primitive is dropped; the positions taken in plain
            // order would form other triangles.
            if (prim.indices >= 0 && !read_uints(_m, prim.indices, a.indices, ic)) continue;
            if (prim.mode == TINYGLTF_MODE_TRIANGLE_STRIP || prim.mode == TINYGLTF_MODE_TRIANGLE_FAN) {
                // A strip or fan without indices runs through the vertices in order, so 0 to n - 1
                // is written out first to give to_triangle_list() something to work on.
                if (a.indices.empty()) {
                    a.indices.resize(n);
                    std::iota(a.indices.begin(), a.indices.end(), 0u);
                }
                a.indices = to_triangle_list(a.indices, prim.mode);
            }
            std::vector<BlendShapeDeltas> shapes(prim.targets.size());
            for (size_t k = 0; k < prim.targets.size(); ++k) {
                const auto& t = prim.targets[k];
                // Targets hold offsets from the base values. Tangent offsets have three
                // components, as the handedness in w is not blended. An attribute of the wrong
                // length is emptied, and the target keeps its others.
                if (auto it = t.find("POSITION"); it != t.end() && read_vecs<3>(_m, it->second, shapes[k].positions))
                    fit(shapes[k].positions);
                if (auto it = t.find("NORMAL"); it != t.end() && read_vecs<3>(_m, it->second, shapes[k].normals))
                    fit(shapes[k].normals);
                if (auto it = t.find("TANGENT"); it != t.end() && read_vecs<3>(_m, it->second, shapes[k].tangents))
                    fit(shapes[k].tangents);
            }
            std::shared_ptr<Material> mat;
            if (prim.material >= 0 && size_t(prim.material) < _materials.size())
                mat = a.colors.empty() ? _materials[size_t(prim.material)] : _colored_material(size_t(prim.material));
            // `a` is moved away here, so the look at its colours for the material has to come
            // first. The returned number, not the primitive's, is the one the shapes are set on; a
            // refused surface returns a negative one and its shapes are dropped.
            const int s = md.mesh->add_surface(std::move(a), mat, {}, type);
            for (size_t k = 0; s >= 0 && k < shapes.size(); ++k)
                md.mesh->surface_set_blend_shape(s, int(k), std::move(shapes[k]));
        }
        _meshes.push_back(std::move(md));
    }
}

void Builder::build_skins() {
    for (const tinygltf::Skin& gs : _m.skins) {
        auto skin = std::make_shared<Skin>();
        std::vector<float> ibm;
        int comps = 0;
        const bool has_ibm =
            gs.inverseBindMatrices >= 0 && read_floats(_m, gs.inverseBindMatrices, ibm, comps) && comps == 16;
        // Every joint gets an entry, even one with a bad node index or no matrix. The bone numbers
        // stored in the vertices count along this list, so leaving one out would shift those after
        // it.
        for (size_t j = 0; j < gs.joints.size(); ++j) {
            glm::mat4 m(1.0f);
            // Joint j needs numbers j * 16 to j * 16 + 15. Where the accessor is too short, or
            // there is none, the joint keeps the identity.
            if (has_ibm && (j + 1) * 16 <= ibm.size()) {
                for (int c = 0; c < 4; ++c)
                    for (int r = 0; r < 4; ++r) m[c][r] = ibm[j * 16 + size_t(c * 4 + r)];
            }
            skin->inverse_binds.push_back(m);
            skin->joint_names.emplace_back();  // filled once bones are named
        }
        _skins.push_back(std::move(skin));
    }
}

// Sorts joints into groups that each become one skeleton, by union-find over the node indices. Two
// joints end up together when one is the other's parent or when a skin uses both, directly or
// through a chain of such links. It reads _parent, so build() must have filled that first.
void Builder::group_joints() {
    const size_t n = _m.nodes.size();
    _group.assign(n, -1);
    _bone.assign(n, -1);
    std::vector<int> uf(n);
    // At the start each node is the root of a set of its own.
    std::iota(uf.begin(), uf.end(), 0);
    // Follows the links up to the set's root and shortens the path on the way, so later lookups
    // take fewer steps.
    auto find = [&](int x) {
        while (uf[size_t(x)] != x) x = uf[size_t(x)] = uf[size_t(uf[size_t(x)])];
        return x;
    };
    std::vector<bool> joint(n, false);
    for (const tinygltf::Skin& s : _m.skins) {
        for (int j : s.joints)
            if (j >= 0 && size_t(j) < n) joint[size_t(j)] = true;
    }
    // A joint joins its parent joint; the joints of one skin join each other.
    for (size_t j = 0; j < n; ++j) {
        // If skin A uses only a hip and skin B only the leg below it, this link puts both into one
        // skeleton although the skins share no joint.
        if (joint[j] && _parent[j] >= 0 && joint[size_t(_parent[j])]) uf[size_t(find(int(j)))] = find(_parent[j]);
    }
    for (const tinygltf::Skin& s : _m.skins) {
        // The first valid joint serves as the anchor: for joints 4, 7 and 9 the sets of 7 and 9
        // are joined to that of 4.
        int first = -1;
        for (int j : s.joints) {
            if (j < 0 || size_t(j) >= n) continue;
            if (first < 0)
                first = j;
            else
                uf[size_t(find(j))] = find(first);
        }
    }
    // Done after all the unions, because a root found earlier could still have been joined to
    // another set.
    for (size_t j = 0; j < n; ++j)
        if (joint[j]) _group[j] = find(int(j));
}

// Places a node and what lies below it, in one of three ways: a skinned mesh is put off, a plain
// node gets a record of its own, and a joint becomes a bone of its group's skeleton.
void Builder::visit(int node, int parent_record) {
    if (node < 0 || size_t(node) >= _m.nodes.size() || _visited.count(node)) return;
    _visited.insert(node);
    const tinygltf::Node& gn = _m.nodes[size_t(node)];
    // The skeleton may lie in a part of the tree that the walk has not reached yet, so the node
    // waits with its children until build() handles it.
    if (gn.skin >= 0 && gn.mesh >= 0 && size_t(gn.skin) < _skins.size() && _group[size_t(node)] < 0) {
        _deferred_skinned.push_back(node);
        return;
    }
    if (_group[size_t(node)] < 0) {
        place_node(node, parent_record, false);
        // place_node() has set _record for this node, which is where the children find their
        // parent.
        for (int c : gn.children) visit(c, _record[size_t(node)]);
        return;
    }
    // A joint: a bone of its group's skeleton, made where the group's first joint was met.
    const int g = _group[size_t(node)];
    auto it = _group_skeleton.find(g);
    // The skeleton goes under the record in which its first joint was met; joints of the group met
    // later add their bones to it, wherever they sit.
    if (it == _group_skeleton.end()) {
        SceneNodeRecord r;
        r.name = "Skeleton3D";
        r.kind = SceneNodeKind::Skeleton3D;
        it = _group_skeleton.emplace(g, add_record(std::move(r), parent_record)).first;
    }
    const int skel = it->second;
    // This reference is valid until the next add_record(), which can move the records. The loop
    // over the children calls it, so `sr` is not used from there on.
    SceneNodeRecord& sr = _scene->nodes[size_t(skel)];
    const int parent_joint = _parent[size_t(node)];
    // The walk goes from parent to child, so a parent joint already has its bone. A joint whose
    // parent is no joint gets -1 and starts a chain of its own.
    const int parent_bone = parent_joint >= 0 && _group[size_t(parent_joint)] == g ? _bone[size_t(parent_joint)] : -1;
    std::string base = clean_name(gn.name.empty() ? "Bone" : gn.name);
    std::string name = base;
    auto taken = [&](const std::string& s) {
        return std::any_of(sr.bones.begin(), sr.bones.end(), [&](const SceneBoneRecord& b) { return b.name == s; });
    };
    // Bone names are unique within one skeleton, because attachments, skins and clip tracks refer
    // to bones by name. Three unnamed joints become Bone, Bone2 and Bone3.
    for (int k = 2; taken(name); ++k) name = base + std::to_string(k);
    sr.bones.push_back({name, parent_bone, node_transform(gn)});
    const int bone = int(sr.bones.size()) - 1;
    _bone[size_t(node)] = bone;
    // Clips rely on this pair: a channel on a joint finds the skeleton's path through _record and
    // the bone's name through _bone.
    _record[size_t(node)] = skel;
    for (int c : gn.children) {
        if (c >= 0 && size_t(c) < _m.nodes.size() && _group[size_t(c)] < 0 && !_visited.count(c) &&
            !(_m.nodes[size_t(c)].skin >= 0 && _m.nodes[size_t(c)].mesh >= 0)) {
            // A plain node under a bone hangs from an attachment that follows the bone.
            auto key = std::make_pair(skel, bone);
            auto at = _attachments.find(key);
            // Plain children of the same bone share one attachment, made when the first of them is
            // met.
            if (at == _attachments.end()) {
                SceneNodeRecord ar;
                ar.name = name + "_attachment";
                ar.kind = SceneNodeKind::BoneAttachment3D;
                ar.bone = name;
                at = _attachments.emplace(key, add_record(std::move(ar), skel)).first;
            }
            visit(c, at->second);
        } else {
            // A joint child adds itself to the skeleton that exists by now, whatever parent is
            // passed, and a mesh with a known skin is put off.
            visit(c, parent_record);
        }
    }
}

void Builder::place_node(int node, int parent_record, bool skinned) {
    const tinygltf::Node& gn = _m.nodes[size_t(node)];
    SceneNodeRecord r;
    r.kind = SceneNodeKind::Node3D;
    // The joints alone place a skinned mesh, and glTF has its node's transform ignored, so the
    // record keeps the identity under the skeleton.
    if (!skinned) r.transform = node_transform(gn);
    if (gn.mesh >= 0 && size_t(gn.mesh) < _meshes.size()) {
        const MeshData& md = _meshes[size_t(gn.mesh)];
        r.mesh = md.mesh;
        r.kind = SceneNodeKind::MeshInstance3D;
    }
    std::string fallback = r.kind == SceneNodeKind::Node3D ? "Node3D" : "MeshInstance3D";
    // The node's own name comes first, then the mesh's, then that of the kind. clean_name() goes
    // over whichever is taken.
    r.name = clean_name(gn.name.empty() ? (r.mesh && !r.mesh->name.empty() ? r.mesh->name : fallback) : gn.name);
    if (gn.extras.IsObject()) {
        // An object's keys become one tag each, which is how a collider's "boxes" arrives. Extras
        // of another kind are kept whole under the single tag "extras".
        for (const std::string& k : gn.extras.Keys()) r.tags.emplace_back(k, to_variant(gn.extras.Get(k)));
    } else if (gn.extras.Type() != tinygltf::NULL_TYPE) {
        r.tags.emplace_back("extras", to_variant(gn.extras));
    }
    std::vector<SceneNodeRecord> boxes;
    // Reads the tags, so it must follow the extras above and come before `r` is moved. A prefixed
    // node that has a mesh, or no usable box, keeps its kind.
    if (r.name.starts_with(COLLIDER_PREFIX) && r.kind == SceneNodeKind::Node3D) boxes = collider_boxes(r);
    if (!boxes.empty()) r.kind = SceneNodeKind::StaticBody3D;
    const int rec = add_record(std::move(r), parent_record);
    _record[size_t(node)] = rec;
    // The body must be added first, since the shapes need its index as their parent. They share
    // one name and are numbered: CollisionShape3D, CollisionShape3D2 and so on.
    for (SceneNodeRecord& b : boxes) add_record(std::move(b), rec);
}

void Builder::build_clips() {
    std::vector<std::shared_ptr<Animation>> clips;
    // Fetched once, so the clips of one file all go through the same hook.
    const std::function<void(Animation&)> hook = clip_hook();
    for (size_t ai = 0; ai < _m.animations.size(); ++ai) {
        const tinygltf::Animation& ga = _m.animations[ai];
        auto clip = std::make_shared<Animation>();
        clip->name = ga.name.empty() ? "anim_" + std::to_string(ai) : ga.name;
        for (const tinygltf::AnimationChannel& ch : ga.channels) {
            if (ch.sampler < 0 || size_t(ch.sampler) >= ga.samplers.size()) continue;
            const int node = ch.target_node;
            // A node outside the chosen scene never got a record, so there is nothing for the
            // channel to move.
            if (node < 0 || size_t(node) >= _m.nodes.size() || _record[size_t(node)] < 0) continue;
            const tinygltf::AnimationSampler& s = ga.samplers[size_t(ch.sampler)];
            std::vector<float> times, values;
            int tc = 0, vc = 0;
            // Key times must be single numbers. A channel with unusable times or values is left
            // out and the rest of the clip is kept.
            if (!read_floats(_m, s.input, times, tc) || tc != 1 || times.empty()) continue;
            if (!read_floats(_m, s.output, values, vc)) continue;
            const bool cubic = s.interpolation == "CUBICSPLINE";
            const bool step = s.interpolation == "STEP";
            const size_t keys = times.size();
            // Values per key: one element (three for cubic splines: in-tangent, value, out-tangent).
            auto value_at = [&](size_t key, size_t element, size_t per_key) -> const float* {
                // A cubic key takes three blocks and the value is the middle one, so the tangents
                // are skipped. Cubic translation, key 2: (2 * 3 + 1) * 1 * 3 = 21, so numbers 21
                // to 23 are read. Linear weights of two shapes, key 3, second shape: 3 * 2 + 1 =
                // 7.
                const size_t at = ((cubic ? key * 3 + 1 : key) * per_key + element) * size_t(vc);
                // Null when the values run out before the times do.
                return at + size_t(vc) <= values.size() ? &values[at] : nullptr;
            };
            const bool is_bone = _group[size_t(node)] >= 0;
            const std::string path = _scene->record_path(_record[size_t(node)]);
            if (ch.target_path == "weights") {
                const SceneNodeRecord& rec = _scene->nodes[size_t(_record[size_t(node)])];
                if (!rec.mesh || !rec.mesh->has_blend_shapes() || vc != 1) continue;
                const size_t per_key = size_t(rec.mesh->get_blend_shape_count());
                // glTF animates the weights of a mesh together; here each shape gets its own
                // track, named after the shape.
                for (size_t k = 0; k < per_key; ++k) {
                    AnimationTrack& t =
                        clip->add_track(TrackType::BlendShape, path, rec.mesh->get_blend_shape_name(int(k)));
                    t.step = step;
                    for (size_t key = 0; key < keys; ++key) {
                        const float* v = value_at(key, k, per_key);
                        // Stopping here, before the time is stored, keeps times and values equally
                        // long; the track ends at its last complete key.
                        if (!v) break;
                        t.times.push_back(times[key]);
                        t.values.emplace_back(v[0], 0.0f, 0.0f, 0.0f);
                    }
                }
                continue;
            }
            TrackType type;
            // The component count must suit the target, because the copy below reads three or four
            // numbers per key. Another pairing or an unknown target is skipped.
            if (ch.target_path == "translation" && vc == 3)
                type = TrackType::Position;
            else if (ch.target_path == "rotation" && vc == 4)
                type = TrackType::Rotation;
            else if (ch.target_path == "scale" && vc == 3)
                type = TrackType::Scale;
            else
                continue;
            const std::string bone =
                is_bone ? _scene->nodes[size_t(_record[size_t(node)])].bones[size_t(_bone[size_t(node)])].name
                        : std::string();
            AnimationTrack& t = clip->add_track(type, path, bone);
            t.step = step;
            for (size_t key = 0; key < keys; ++key) {
                const float* v = value_at(key, 0, 1);
                if (!v) break;
                t.times.push_back(times[key]);
                // A rotation keeps the file's order x, y, z, w; the other two types leave the
                // fourth number at 0.
                t.values.emplace_back(v[0], v[1], v[2], vc == 4 ? v[3] : 0.0f);
            }
        }
        // The clip lasts as long as its longest track, judged by the last key of each one.
        for (const AnimationTrack& t : clip->tracks)
            if (!t.times.empty()) clip->length = std::max(clip->length, t.times.back());
        // Runs when tracks and length are in place and before the clip is put into the scene, so
        // the hook sees a finished clip and may change it.
        if (hook) hook(*clip);
        clips.push_back(std::move(clip));
    }
    if (clips.empty()) return;
    SceneNodeRecord r;
    r.name = "AnimationPlayer";
    r.kind = SceneNodeKind::AnimationPlayer;
    r.clips = std::move(clips);
    // Record 0 is the scene's root, added before the walk. A file without animations gets no
    // player.
    add_record(std::move(r), 0);
}

std::shared_ptr<PackedScene> Builder::build(const std::string& root_name, std::string& error) {
    const size_t n = _m.nodes.size();
    // Filled before anything else: the joint groups and the walk both look up parents here.
    _parent.assign(n, -1);
    _record.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
        for (int c : _m.nodes[i].children) {
            if (c < 0 || size_t(c) >= n || c == int(i)) continue;
            // Records form a tree, so a second parent fails the whole import. The check also
            // catches a child listed twice by the same parent.
            if (_parent[size_t(c)] >= 0) {
                error = "node " + std::to_string(c) + " has two parents";
                return nullptr;
            }
            _parent[size_t(c)] = int(i);
        }
    }
    // Meshes pick their materials as they are built, so the materials come first. The walk needs
    // the meshes, the skins and the joint groups ready.
    build_materials();
    build_meshes();
    build_skins();
    group_joints();

    SceneNodeRecord root;
    root.name = clean_name(root_name.empty() ? "Scene" : root_name);
    root.kind = SceneNodeKind::Node3D;
    // This makes record 0, which the scene's tags, the root nodes and the animation player all
    // refer to by number.
    add_record(std::move(root), -1);
    std::vector<int> roots;
    // The file's default scene, or else its first. With no scenes, or a default out of range, the
    // nodes without a parent serve as roots.
    const int scene = _m.defaultScene >= 0 ? _m.defaultScene : (_m.scenes.empty() ? -1 : 0);
    if (scene >= 0 && size_t(scene) < _m.scenes.size()) {
        roots = _m.scenes[size_t(scene)].nodes;
        const tinygltf::Value& extras = _m.scenes[size_t(scene)].extras;
        if (extras.IsObject())
            for (const std::string& k : extras.Keys()) _scene->nodes[0].tags.emplace_back(k, to_variant(extras.Get(k)));
    } else {
        for (size_t i = 0; i < n; ++i)
            if (_parent[i] < 0) roots.push_back(int(i));
    }
    for (int r : roots) visit(r, 0);
    for (int node : _deferred_skinned) {
        const tinygltf::Node& gn = _m.nodes[size_t(node)];
        const tinygltf::Skin& gs = _m.skins[size_t(gn.skin)];
        int skel = -1;
        // group_joints() put the joints of a skin into one group, so the first joint whose group
        // has a skeleton settles it for the whole skin.
        for (int j : gs.joints) {
            if (j >= 0 && size_t(j) < n && _group[size_t(j)] >= 0 && _group_skeleton.count(_group[size_t(j)])) {
                skel = _group_skeleton[_group[size_t(j)]];
                break;
            }
        }
        if (skel < 0) {  // joints outside the scene: an unskinned mesh where the node was
            const int p = _parent[size_t(node)] >= 0 && _record[size_t(_parent[size_t(node)])] >= 0
                              ? _record[size_t(_parent[size_t(node)])]
                              : 0;
            place_node(node, p, false);
        } else {
            place_node(node, skel, true);
            // Taken after place_node(), which adds records and could have moved an earlier
            // reference.
            SceneNodeRecord& rec = _scene->nodes[size_t(_record[size_t(node)])];
            rec.skeleton = skel;
            rec.skin = _skins[size_t(gn.skin)];
        }
        for (int c : gn.children) visit(c, _record[size_t(node)]);
    }
    // Joint names are the bone names the skeleton gave them.
    for (size_t s = 0; s < _m.skins.size(); ++s) {
        const tinygltf::Skin& gs = _m.skins[s];
        for (size_t j = 0; j < gs.joints.size(); ++j) {
            const int node = gs.joints[j];
            // A joint that never became a bone keeps an empty name, so the list stays in step with
            // inverse_binds.
            if (node < 0 || size_t(node) >= n || _bone[size_t(node)] < 0 || _record[size_t(node)] < 0) continue;
            _skins[s]->joint_names[j] =
                _scene->nodes[size_t(_record[size_t(node)])].bones[size_t(_bone[size_t(node)])].name;
        }
    }
    build_clips();
    _scene->path = _path;
    return _scene;
}

// tinygltf hands every image's bytes here. The range of an image's buffer view is checked
// against its buffer first (the library passes it on unchecked), then the bytes are decoded like
// any PNG or JPEG file, to 8-bit RGBA (grey repeated into colour, alpha 255 where there is none).
bool load_gltf_image(tinygltf::Image* image, const int index, std::string* err, std::string*, int req_width,
                     int req_height, const unsigned char* bytes, int size, void* user) {
    const auto fail = [&](const std::string& why) {
        if (err) *err += "image[" + std::to_string(index) + "] \"" + image->name + "\": " + why + "\n";
        return false;
    };
    std::span<const uint8_t> data;
    // `user` is the model being parsed, as parse_gltf() registered it. The view is looked up in it
    // again, and the bytes passed in are not used in this case.
    if (image->bufferView >= 0) {
        data = view_bytes(*static_cast<const Model*>(user), image->bufferView);
        if (data.empty()) return fail("buffer view outside its buffer");
    } else if (bytes && size > 0) {
        data = {bytes, size_t(size)};
    }
    std::string why;
    const std::optional<Image> decoded = decode_png_or_jpeg(data, &why);
    if (!decoded) return fail(why);
    // A requested size of 0 or less means that none was given, and any decoded size is accepted.
    if ((req_width > 0 && req_width != decoded->get_width()) || (req_height > 0 && req_height != decoded->get_height()))
        return fail("size differs from the one given");
    const int channels = image_format_channels(decoded->get_format());
    const std::vector<uint8_t>& in = decoded->get_data();
    const size_t px = size_t(decoded->get_width()) * size_t(decoded->get_height());
    image->image.resize(px * 4);
    for (size_t i = 0; i < px; ++i) {
        const uint8_t* p = &in[i * size_t(channels)];
        uint8_t* o = &image->image[i * 4];
        const bool grey = channels <= 2;
        o[0] = p[0];
        o[1] = grey ? p[0] : p[1];
        o[2] = grey ? p[0] : p[2];
        // A grey and alpha pixel (90, 40) becomes (90, 90, 90, 40), and an RGB pixel gets 255.
        o[3] = channels == 2 ? p[1] : channels == 4 ? p[3] : 255;
    }
    image->width = decoded->get_width();
    image->height = decoded->get_height();
    // texture() goes by these fields when it reads the pixels, so they must describe the RGBA data
    // just written, whatever the file held.
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    return true;
}

// A file system that holds no files: a glTF read from memory reaches nothing outside it.
bool no_file_exists(const std::string&, void*) { return false; }
std::string same_path(const std::string& p, void*) { return p; }
bool no_file_read(std::vector<unsigned char>*, std::string* err, const std::string& p, void*) {
    if (err) *err += "no outside files for a glTF read from memory: " + p + "\n";
    return false;
}
// Writing is refused in both modes, as this callback is registered for files on disk too.
bool no_file_write(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }

// A glTF file's outside buffers and images are read only from inside `user` (a fs::path: the asset
// folder when the file lies in it, else the file's own folder), so "../" or an absolute uri reaches
// nothing else. Paths are taken as given: no "~" or variables are expanded.
bool file_exists_inside(const std::string& p, void* user) {
    std::error_code ec;
    // The error_code form returns false where the other would throw, for instance on a path that
    // cannot be accessed.
    return path_inside(p, *static_cast<const fs::path*>(user)) && fs::is_regular_file(p, ec);
}
bool read_file_inside(std::vector<unsigned char>* out, std::string* err, const std::string& p, void* user) {
    // Tests the path itself, so the limit does not depend on file_exists_inside() having been
    // called before.
    if (!path_inside(p, *static_cast<const fs::path*>(user))) {
        if (err) *err += "outside the asset folder: " + p + "\n";
        return false;
    }
    const std::optional<std::string> bytes = read_file(p);
    if (!bytes) {
        if (err) *err += "cannot read " + p + "\n";
        return false;
    }
    out->assign(bytes->begin(), bytes->end());
    return true;
}

std::shared_ptr<PackedScene> parse_gltf(std::span<const uint8_t> bytes, bool binary, const std::string& base_dir,
                                        bool outside_files, const std::string& root_name, const std::string& path,
                                        std::string* error) {
    // tinygltf takes the length as an unsigned int, and the cast further down would cut a larger
    // one short.
    if (bytes.size() > size_t(std::numeric_limits<unsigned int>::max())) {
        if (error) *error = path + ": file too large";
        return nullptr;
    }
    tinygltf::TinyGLTF reader;
    Model model;
    // The loader keeps the address of the model that is about to be filled, which
    // load_gltf_image() needs to find an image's buffer view.
    reader.SetImageLoader(load_gltf_image, &model);
    const fs::path own = base_dir.empty() ? fs::path(".") : fs::path(base_dir);
    fs::path root = ResourceLoader::get_asset_dir();
    // "x" is just a name inside the file's folder, used to ask whether that folder lies within the
    // asset folder; no such file has to exist.
    if (!path_inside(own / "x", root)) root = own;  // the file is not in the asset folder
    if (outside_files) {
        // The callbacks hold the address of `root`, so it has to live until parsing is over, as
        // this local does.
        reader.SetFsCallbacks({file_exists_inside, same_path, read_file_inside, no_file_write, &root});
    } else {
        reader.SetFsCallbacks({no_file_exists, same_path, no_file_read, no_file_write, nullptr});
    }
    std::string err, warn;
    const auto len = static_cast<unsigned int>(bytes.size());
    const bool ok = binary ? reader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), len, base_dir)
                           : reader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                                        len, base_dir);
    if (!ok) {
        // The parser's message can be empty when the bytes are no glTF at all, so a fixed text
        // takes its place.
        if (error) *error = path + ": " + (err.empty() ? std::string("not a glTF file") : err);
        return nullptr;
    }
    std::string why;
    // The Builder refers to `model`, and both last until this function returns.
    Builder b(model, path);
    std::shared_ptr<PackedScene> scene = b.build(root_name, why);
    if (!scene && error) *error = path + ": " + why;
    return scene;
}

}  // namespace

// Holds for imports that reach their clips after this call. An empty function switches the hook
// off.
void set_gltf_clip_hook(std::function<void(Animation&)> hook) {
    std::lock_guard lk(g_hook_mutex);
    g_clip_hook = std::move(hook);
}

// Reads from `file`; `path` is the name that goes into the resources and the error messages. The
// extension alone chooses between binary and text, in any letter case. For tree.glb the root node
// is called tree, and outside buffers are looked up from the file's folder.
std::shared_ptr<PackedScene> load_gltf_scene(const fs::path& file, const std::string& path, std::string* error) {
    std::string ext = file.extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::optional<std::string> bytes = read_file(file);
    if (!bytes) {
        if (error) *error = path + ": cannot read " + file.string();
        return nullptr;
    }
    return parse_gltf({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, ext == ".glb",
                      file.parent_path().string(), true, file.stem().string(), path, error);
}

// There is no folder to start from, so a uri that names another file fails to load. The root node
// takes its name from `path`.
std::shared_ptr<PackedScene> load_gltf_scene_from_memory(std::span<const uint8_t> bytes, bool binary,
                                                         const std::string& path, std::string* error) {
    return parse_gltf(bytes, binary, {}, false, fs::path(path).stem().string(), path, error);
}

// Any failure, an unreadable file included, is returned as FileCorrupt with the message from the
// loader.
ImportResult import_gltf(const fs::path& file, const std::string& path) {
    std::string error;
    std::shared_ptr<PackedScene> scene = load_gltf_scene(file, path, &error);
    if (!scene) return {{}, LoadError::FileCorrupt, error};
    return {scene, LoadError::Ok, {}};
}

}  // namespace engine
