/*
 * Turns a built node tree into a compressed byte stream and turns such a stream back into a
 * PackedScene of node records. Encoding first walks the tree to number the shared textures,
 * materials, meshes and multimeshes, then writes those tables ahead of the nodes, so a reference
 * is just an index into data already written. Decoding repeats the same sequence through a Reader
 * whose ok flag drops on the first fault and stays down, and a scene is returned only if it is
 * still up at the end. The stream carries no field names, so each write step must match its read
 * step in order and width, and a change to either side needs a new BAKE_FORMAT_VERSION.
 */
#include "engine/resource/scene_bake.h"

#include <cstring>
#include <map>
#include <type_traits>

#include <zlib.h>

#include "engine/core/user_files.h"
#include "engine/core/value_text.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/label_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine {

namespace {

constexpr char MAGIC[6] = {'B', 'F', 'B', 'A', 'K', 'E'};
constexpr uint32_t MAX_COUNT = 1u << 26;                // any table or array longer than this is damage
// Compared with the size in the header before the body buffer is allocated, so a damaged size
// field cannot ask for an enormous block.
constexpr uint64_t MAX_BODY_BYTES = uint64_t(1) << 30;  // unpacked size refused beyond this

// ---- Writing ----

class Writer {
public:
    std::vector<uint8_t> out;

    // The object's own memory goes out byte for byte, so the member order, padding and byte order
    // of T are part of the file format. Adding a member to a type written this way changes the
    // format.
    template <class T>
    void pod(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), p, p + sizeof(T));
    }
    void u32(uint32_t v) { pod(v); }
    void i32(int32_t v) { pod(v); }
    void f32(float v) { pod(v); }
    void u8(uint8_t v) { pod(v); }
    void str(const std::string& s) {
        u32(uint32_t(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    // The prefix counts elements, not bytes: three uint32_t indices give the number 3 and then 12
    // bytes, 16 in all. An empty array is only its zero count, and data() of an empty vector is
    // not touched.
    template <class T>
    void array(const std::vector<T>& v) {
        u32(uint32_t(v.size()));
        if (v.empty()) return;
        const auto* p = reinterpret_cast<const uint8_t*>(v.data());
        out.insert(out.end(), p, p + v.size() * sizeof(T));
    }
    void transform(const Transform3D& t) {
        for (int c = 0; c < 3; ++c) pod(t.basis[c]);
        pod(t.origin);
    }
};

// ---- Reading: every read is checked; the first fault stops the whole file ----

class Reader {
public:
    explicit Reader(std::span<const uint8_t> b) : _b(b) {}
    // Only ever goes from true to false. After that each read hands back an empty or default value
    // without moving on, so callers may read several fields in a row and test once.
    bool ok = true;

    // Copies with memcpy because a value can start at any byte offset, where a direct cast could
    // be misaligned. Too few bytes left clears ok and returns the value-initialised T.
    template <class T>
    T pod() {
        T v{};
        if (!ok || _b.size() - _at < sizeof(T)) {
            ok = false;
            return v;
        }
        std::memcpy(&v, _b.data() + _at, sizeof(T));
        _at += sizeof(T);
        return v;
    }
    uint32_t u32() { return pod<uint32_t>(); }
    int32_t i32() { return pod<int32_t>(); }
    float f32() { return pod<float>(); }
    uint8_t u8() { return pod<uint8_t>(); }
    // Gives 0 after any fault, so a loop or vector sized by the result does no work. Use it in
    // place of u32() wherever the number is a length.
    uint32_t count() {
        const uint32_t n = u32();
        if (n > MAX_COUNT) ok = false;
        return ok ? n : 0;
    }
    std::string str() {
        const uint32_t n = count();
        if (!ok || _b.size() - _at < n) {
            ok = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(_b.data() + _at), n);
        _at += n;
        return s;
    }
    // The bytes left are divided by the element size instead of multiplying the count, so no
    // product can overflow, and the test comes before the allocation. With 10 bytes left and
    // uint32_t elements, 10 / 4 = 2, so a count of 3 is refused.
    template <class T>
    std::vector<T> array() {
        const uint32_t n = count();
        if (!ok || (_b.size() - _at) / sizeof(T) < n) {
            ok = false;
            return {};
        }
        std::vector<T> v(n);
        if (n) std::memcpy(v.data(), _b.data() + _at, n * sizeof(T));
        _at += n * sizeof(T);
        return v;
    }
    Transform3D transform() {
        Transform3D t;
        for (int c = 0; c < 3; ++c) t.basis[c] = pod<Vector3>();
        t.origin = pod<Vector3>();
        return t;
    }
    bool at_end() const { return _at == _b.size(); }
    // Sets the position outright instead of advancing it, so it belongs first on a fresh Reader.
    // It leaves ok alone and reports a mismatch only through its result.
    bool take_magic() {
        if (_b.size() < sizeof(MAGIC) || std::memcmp(_b.data(), MAGIC, sizeof(MAGIC)) != 0) return false;
        _at = sizeof(MAGIC);
        return true;
    }

private:
    std::span<const uint8_t> _b;
    // Never exceeds _b.size(); the unsigned subtractions in the reads depend on that, since they
    // would wrap to a huge number otherwise.
    size_t _at = 0;
};

// Shared objects numbered in the order first met.
template <class T>
struct Table {
    // Holding shared_ptrs keeps the objects alive while index uses their raw addresses as keys.
    std::vector<std::shared_ptr<T>> items;
    std::map<const T*, int> index;
    // Objects are told apart by address, so two equal but separate textures get two entries.
    // Adding the same pointer again returns its first number, and null gives -1, the value that
    // stands for "none" throughout the file.
    int add(const std::shared_ptr<T>& p) {
        if (!p) return -1;
        auto it = index.find(p.get());
        if (it != index.end()) return it->second;
        items.push_back(p);
        return index[p.get()] = int(items.size()) - 1;
    }
};

// Turns a stored index back into a shared object. With three entries, 0 to 2 select one, -1 means
// none, and 3 or -2 marks the file as damaged.
template <class T>
std::shared_ptr<T> pick(const std::vector<std::shared_ptr<T>>& v, int32_t i, Reader& r) {
    if (i == -1) return nullptr;
    if (i < 0 || size_t(i) >= v.size()) {
        r.ok = false;
        return nullptr;
    }
    return v[size_t(i)];
}

// The numeric values are stored in the file, so the order is fixed for a given format version.
// read_material passes Texture as the highest valid value, so a kind added after it must replace
// it there.
enum class ParamKind : uint8_t { Bool, Int, Float, Vec2, Vec3, Vec4, Color, Texture };

struct Collected {
    Table<Texture> textures;
    Table<Material> materials;
    Table<Mesh> meshes;
    Table<MultiMesh> multimeshes;

    // Registers the next pass before the material itself, so a next pass has the lower index. If A
    // is followed by B, B becomes 0 and A becomes 1. read_material relies on this, as it can only
    // refer to materials already read.
    void material(const std::shared_ptr<Material>& m) {
        if (!m || materials.index.count(m.get())) return;
        if (m->next_pass) material(m->next_pass);
        for (const auto& t : m->get_textures()) textures.add(t);
        materials.add(m);
    }
    // Surface materials are registered along with the mesh because write_mesh looks each of them
    // up with at(), which throws for an unregistered one.
    void mesh(const std::shared_ptr<Mesh>& m) {
        if (!m || meshes.index.count(m.get())) return;
        for (int s = 0; s < m->get_surface_count(); ++s) material(m->surface_get_material(s));
        meshes.add(m);
    }
};

void write_texture(Writer& w, const Texture& t) {
    w.str(t.name);
    // Four switches share one byte, from bit 0 up: mipmaps, repeat, filter, force_linear. Mipmaps
    // and filter alone give 1 | 4 = 5, which read_texture takes apart with the same masks.
    w.u8(uint8_t(t.mipmaps) | uint8_t(t.repeat) << 1 | uint8_t(t.filter) << 2 | uint8_t(t.force_linear) << 3);
    const Image empty;
    // A texture without an image is written as a default Image, so the size, format and data
    // fields are present in every record.
    const Image& img = t.image ? *t.image : empty;
    w.i32(img.get_width());
    w.i32(img.get_height());
    w.u8(uint8_t(img.get_format()));
    w.array(img.get_data());
}

std::shared_ptr<Texture> read_texture(Reader& r) {
    auto t = std::make_shared<Texture>();
    t->name = r.str();
    const uint8_t flags = r.u8();
    t->mipmaps = flags & 1, t->repeat = flags & 2, t->filter = flags & 4, t->force_linear = flags & 8;
    const int32_t w = r.i32(), h = r.i32();
    const uint8_t fmt = r.u8();
    std::vector<uint8_t> data = r.array<uint8_t>();
    // RGBAF serves as the highest valid format, so a format added after it in ImageFormat must
    // take its place here. The test has to come before the cast and the size calculation below.
    if (fmt > uint8_t(ImageFormat::RGBAF) || w < 0 || h < 0) r.ok = false;
    if (!r.ok) return t;
    // If either side is zero the texture keeps a null image, and this is not treated as damage.
    if (w > 0 && h > 0) {
        const auto f = ImageFormat(fmt);
        // The pixel data must fill the image exactly: 4 by 2 pixels at 4 bytes each need 32 bytes,
        // and 31 or 33 are refused. This ties the three separately stored values together before
        // an Image is built from them.
        if (data.size() != size_t(w) * size_t(h) * size_t(image_format_pixel_size(f))) {
            r.ok = false;
            return t;
        }
        t->image = std::make_shared<Image>(w, h, f, std::move(data));
    }
    return t;
}

// The kind byte decides which branch read_material takes, while this side chooses by dynamic_cast.
// The two must agree, or the reader would interpret one material's fields as the other's.
void write_material(Writer& w, const Material& m, Collected& c) {
    w.u8(uint8_t(m.kind()));
    w.str(m.name);
    w.i32(m.render_priority);
    w.i32(m.next_pass ? c.materials.index.at(m.next_pass.get()) : -1);
    // at() throws if the texture was never collected, so get_textures() has to report every
    // texture that is written through this lambda.
    auto tex = [&](const std::shared_ptr<Texture>& t) { w.i32(t ? c.textures.index.at(t.get()) : -1); };
    if (const auto* s = dynamic_cast<const StandardMaterial*>(&m)) {
        w.pod(s->albedo_color);
        tex(s->albedo_texture);
        w.u8(s->vertex_color_use_as_albedo);
        w.u8(s->vertex_color_is_srgb);
        w.u8(s->normal_enabled);
        w.f32(s->normal_scale);
        tex(s->normal_texture);
        w.f32(s->roughness);
        tex(s->roughness_texture);
        w.u8(uint8_t(s->roughness_texture_channel));
        w.f32(s->metallic);
        tex(s->metallic_texture);
        w.u8(uint8_t(s->metallic_texture_channel));
        tex(s->orm_texture);
        w.f32(s->metallic_specular);
        w.u8(s->rim_enabled);
        w.f32(s->rim);
        w.f32(s->rim_tint);
        w.u8(s->emission_enabled);
        w.pod(s->emission);
        w.f32(s->emission_energy_multiplier);
        tex(s->emission_texture);
        w.pod(s->uv1_scale);
        w.pod(s->uv1_offset);
        w.u8(s->uv1_triplanar);
        w.u8(s->uv1_world_triplanar);
        w.f32(s->uv1_triplanar_sharpness);
        w.u8(uint8_t(s->transparency));
        w.f32(s->alpha_scissor_threshold);
        w.u8(uint8_t(s->blend_mode));
        w.u8(uint8_t(s->shading_mode));
        w.u8(uint8_t(s->cull_mode));
        w.u8(uint8_t(s->depth_draw_mode));
        w.u8(s->no_depth_test);
        w.u8(s->disable_fog);
        w.u8(s->disable_receive_shadows);
        w.u8(uint8_t(s->billboard_mode));
        w.u8(s->billboard_keep_scale);
        w.u8(uint8_t(s->distance_fade_mode));
        w.f32(s->distance_fade_min_distance);
        w.f32(s->distance_fade_max_distance);
        return;
    }
    // Whatever is not a StandardMaterial is taken to be a ShaderMaterial without a check, so a
    // third material class would need its own branch before this line.
    const auto& sm = static_cast<const ShaderMaterial&>(m);
    w.str(sm.shader ? sm.shader->name : std::string());
    // Empty code is how a missing shader is marked. On reading, a material whose code is empty
    // gets no shader, whatever name was stored with it.
    w.str(sm.shader ? sm.shader->get_code() : std::string());
    // Plain parameters only; arrays and matrices are set by code at run time.
    std::vector<std::pair<std::string, const ShaderValue*>> params;
    // The parameters are gathered first because their number has to precede them in the stream. A
    // texture parameter holding null is left out too, so after loading it is absent, not null.
    for (const auto& [name, v] : sm.get_parameters()) {
        if (std::holds_alternative<bool>(v) || std::holds_alternative<int>(v) || std::holds_alternative<float>(v) ||
            std::holds_alternative<Vector2>(v) || std::holds_alternative<Vector3>(v) ||
            std::holds_alternative<Vector4>(v) || std::holds_alternative<Color>(v) ||
            (std::holds_alternative<std::shared_ptr<Texture>>(v) && std::get<std::shared_ptr<Texture>>(v)))
            params.emplace_back(name, &v);
    }
    w.u32(uint32_t(params.size()));
    // Each entry is a name, a kind byte and a value whose width depends on the kind. The last
    // branch takes the value as a texture without asking, which holds because the filter above let
    // no other type through.
    for (const auto& [name, v] : params) {
        w.str(name);
        if (auto* b = std::get_if<bool>(v))
            w.u8(uint8_t(ParamKind::Bool)), w.u8(*b);
        else if (auto* i = std::get_if<int>(v))
            w.u8(uint8_t(ParamKind::Int)), w.i32(*i);
        else if (auto* f = std::get_if<float>(v))
            w.u8(uint8_t(ParamKind::Float)), w.f32(*f);
        else if (auto* v2 = std::get_if<Vector2>(v))
            w.u8(uint8_t(ParamKind::Vec2)), w.pod(*v2);
        else if (auto* v3 = std::get_if<Vector3>(v))
            w.u8(uint8_t(ParamKind::Vec3)), w.pod(*v3);
        else if (auto* v4 = std::get_if<Vector4>(v))
            w.u8(uint8_t(ParamKind::Vec4)), w.pod(*v4);
        else if (auto* col = std::get_if<Color>(v))
            w.u8(uint8_t(ParamKind::Color)), w.pod(*col);
        else
            w.u8(uint8_t(ParamKind::Texture)), tex(std::get<std::shared_ptr<Texture>>(*v));
    }
}

// Expects enumerators that run from 0 to last without gaps. For ParamKind, Texture is 7, so a
// stored 8 clears ok. The value is still cast and returned, so callers must not act on it before
// testing ok.
template <class E>
E read_enum(Reader& r, E last) {
    const uint8_t v = r.u8();
    if (v > uint8_t(last)) r.ok = false;
    return E(v);
}

// Returns an object even after a fault, never null, so the caller can set its path without a test.
// The half-filled result is dropped when decode_scene_bake finds ok cleared.
std::shared_ptr<Material> read_material(Reader& r, const std::vector<std::shared_ptr<Texture>>& textures,
                                        const std::vector<std::shared_ptr<Material>>& earlier) {
    const auto kind = read_enum(r, MaterialKind::Shader);
    const std::string name = r.str();
    const int32_t priority = r.i32();
    // The list holds only the materials finished so far: while material 2 is being read, -1, 0 and
    // 1 are accepted. A material can therefore never point to itself or to a later one, and no
    // loop of passes can form.
    std::shared_ptr<Material> next = pick(earlier, r.i32(), r);
    auto tex = [&] { return pick(textures, r.i32(), r); };
    std::shared_ptr<Material> out;
    if (kind == MaterialKind::Standard) {
        auto s = std::make_shared<StandardMaterial>();
        s->albedo_color = r.pod<Color>();
        s->albedo_texture = tex();
        s->vertex_color_use_as_albedo = r.u8();
        s->vertex_color_is_srgb = r.u8();
        s->normal_enabled = r.u8();
        s->normal_scale = r.f32();
        s->normal_texture = tex();
        s->roughness = r.f32();
        s->roughness_texture = tex();
        s->roughness_texture_channel = read_enum(r, TextureChannel::Grayscale);
        s->metallic = r.f32();
        s->metallic_texture = tex();
        s->metallic_texture_channel = read_enum(r, TextureChannel::Grayscale);
        s->orm_texture = tex();
        s->metallic_specular = r.f32();
        s->rim_enabled = r.u8();
        s->rim = r.f32();
        s->rim_tint = r.f32();
        s->emission_enabled = r.u8();
        s->emission = r.pod<Color>();
        s->emission_energy_multiplier = r.f32();
        s->emission_texture = tex();
        s->uv1_scale = r.pod<Vector3>();
        s->uv1_offset = r.pod<Vector3>();
        s->uv1_triplanar = r.u8();
        s->uv1_world_triplanar = r.u8();
        s->uv1_triplanar_sharpness = r.f32();
        s->transparency = read_enum(r, Transparency::AlphaDepthPrePass);
        s->alpha_scissor_threshold = r.f32();
        s->blend_mode = read_enum(r, BlendMode::Mul);
        s->shading_mode = read_enum(r, ShadingMode::PerPixel);
        s->cull_mode = read_enum(r, CullMode::Disabled);
        s->depth_draw_mode = read_enum(r, DepthDrawMode::Disabled);
        s->no_depth_test = r.u8();
        s->disable_fog = r.u8();
        s->disable_receive_shadows = r.u8();
        s->billboard_mode = read_enum(r, BillboardMode::Particles);
        s->billboard_keep_scale = r.u8();
        s->distance_fade_mode = read_enum(r, DistanceFadeMode::ObjectDither);
        s->distance_fade_min_distance = r.f32();
        s->distance_fade_max_distance = r.f32();
        out = s;
    } else {
        auto sm = std::make_shared<ShaderMaterial>();
        std::string shader_name = r.str();
        std::string code = r.str();
        if (!code.empty()) sm->shader = std::make_shared<Shader>(std::move(code), std::move(shader_name));
        const uint32_t n = r.count();
        for (uint32_t i = 0; i < n && r.ok; ++i) {
            std::string pname = r.str();
            // A bad kind matches no case, so nothing is set and the loop ends on ok. The bool()
            // and int() casts matter because they pick the same value type that write_material
            // found.
            switch (read_enum(r, ParamKind::Texture)) {
                case ParamKind::Bool: sm->set_shader_parameter(pname, bool(r.u8())); break;
                case ParamKind::Int: sm->set_shader_parameter(pname, int(r.i32())); break;
                case ParamKind::Float: sm->set_shader_parameter(pname, r.f32()); break;
                case ParamKind::Vec2: sm->set_shader_parameter(pname, r.pod<Vector2>()); break;
                case ParamKind::Vec3: sm->set_shader_parameter(pname, r.pod<Vector3>()); break;
                case ParamKind::Vec4: sm->set_shader_parameter(pname, r.pod<Vector4>()); break;
                case ParamKind::Color: sm->set_shader_parameter(pname, r.pod<Color>()); break;
                case ParamKind::Texture: sm->set_shader_parameter(pname, tex()); break;
            }
        }
        out = sm;
    }
    out->name = name;
    out->render_priority = priority;
    out->next_pass = next;
    return out;
}

// Blend shape names are stored once for the mesh, while their deltas follow each surface. The nine
// surface arrays are written in a fixed order, with empty ones as a zero count, so no flags are
// needed to say which are present.
void write_mesh(Writer& w, const Mesh& m, Collected& c) {
    w.str(m.name);
    w.u32(uint32_t(m.get_blend_shape_count()));
    for (int k = 0; k < m.get_blend_shape_count(); ++k) w.str(m.get_blend_shape_name(k));
    w.u32(uint32_t(m.get_surface_count()));
    for (int i = 0; i < m.get_surface_count(); ++i) {
        const Surface& s = m.surface(i);
        w.str(s.name);
        w.u8(uint8_t(s.primitive));
        w.u8(s.skip);
        w.i32(s.material ? c.materials.index.at(s.material.get()) : -1);
        const SurfaceArrays& a = s.arrays;
        w.array(a.positions);
        w.array(a.normals);
        w.array(a.tangents);
        w.array(a.colors);
        w.array(a.uvs);
        w.array(a.uv2s);
        w.array(a.bones);
        w.array(a.weights);
        w.array(a.indices);
        w.u32(uint32_t(s.blend_shapes.size()));
        for (const BlendShapeDeltas& d : s.blend_shapes) {
            w.array(d.positions);
            w.array(d.normals);
            w.array(d.tangents);
        }
    }
}

std::shared_ptr<Mesh> read_mesh(Reader& r, const std::vector<std::shared_ptr<Material>>& materials,
                                const std::string& path) {
    auto m = std::make_shared<Mesh>();
    m->name = r.str();
    m->path = path;
    const uint32_t shapes = r.count();
    // The names are added before any surface, since the surfaces' delta sets refer to them by
    // position.
    for (uint32_t k = 0; k < shapes && r.ok; ++k) m->add_blend_shape(r.str());
    const uint32_t n = r.count();
    for (uint32_t i = 0; i < n && r.ok; ++i) {
        std::string name = r.str();
        const auto prim = read_enum(r, PrimitiveType::Points);
        const bool skip = r.u8();
        std::shared_ptr<Material> mat = pick(materials, r.i32(), r);
        SurfaceArrays a;
        a.positions = r.array<Vector3>();
        a.normals = r.array<Vector3>();
        a.tangents = r.array<Vector4>();
        a.colors = r.array<Color>();
        a.uvs = r.array<Vector2>();
        a.uv2s = r.array<Vector2>();
        a.bones = r.array<std::array<uint16_t, 4>>();
        a.weights = r.array<Vector4>();
        a.indices = r.array<uint32_t>();
        std::vector<BlendShapeDeltas> deltas(r.count());
        for (BlendShapeDeltas& d : deltas) {
            d.positions = r.array<Vector3>();
            d.normals = r.array<Vector3>();
            d.tangents = r.array<Vector3>();
        }
        // The surface's bytes have all been read by now, so add_surface is never given arrays cut
        // short by a fault in the stream.
        if (!r.ok) break;
        const int s = m->add_surface(std::move(a), mat, std::move(name), prim);
        // A surface may carry fewer delta sets than the mesh has shapes, but not more: with 3
        // names, 0 to 3 sets pass. A negative index from add_surface also condemns the whole file.
        if (s < 0 || deltas.size() > shapes) {
            r.ok = false;
            break;
        }
        if (skip) m->surface_set_skip(s, true);
        for (size_t k = 0; k < deltas.size(); ++k) {
            if (!m->surface_set_blend_shape(s, int(k), std::move(deltas[k]))) r.ok = false;
        }
    }
    return m;
}

// These numbers are what the file stores. decode_scene_bake translates them one by one to
// SceneNodeKind, so that enum can be reordered without changing the format, but this one cannot.
enum class BakeKind : uint8_t {
    Node,
    Node3D,
    MeshInstance3D,
    MultiMeshInstance3D,
    StaticBody3D,
    AnimatableBody3D,
    CollisionShape3D,
    Label3D
};

// A label's font file as the bake keeps it: "assets/..." for a file of the asset folder, so the
// bake reads the same on another machine.
std::string font_file(const std::string& path) {
    const std::filesystem::path p(path);
    if (!p.is_absolute()) return path;
    // Works on the path text alone, without reading the disk, so symbolic links are not followed.
    const std::filesystem::path rel = p.lexically_normal().lexically_relative(ResourceLoader::get_asset_dir().lexically_normal());
    // With assets in /data/assets, /data/assets/fonts/a.ttf becomes "assets/fonts/a.ttf".
    // /data/other/b.ttf comes out as "../other/b.ttf", lies outside the folder and keeps its full
    // path. The result is empty when no relative path exists, such as between two drives.
    if (rel.empty() || *rel.begin() == "..") return path;
    return "assets/" + rel.generic_string();
}

// Every shape writes all the fields whatever its kind, so read_shape needs no branches.
void write_shape(Writer& w, const ShapeDesc& s) {
    w.u8(uint8_t(s.kind));
    w.pod(s.half_extents);
    w.f32(s.radius);
    w.f32(s.height);
    w.array(s.points);
    w.u8(s.backface_collision);
}

ShapeDesc read_shape(Reader& r) {
    ShapeDesc s;
    s.kind = read_enum(r, ShapeKind::TRIMESH);
    s.half_extents = r.pod<Vector3>();
    s.radius = r.f32();
    s.height = r.f32();
    s.points = r.array<Vector3>();
    s.backface_collision = r.u8() != 0;
    return s;
}

}  // namespace

std::vector<uint8_t> encode_scene_bake(Node& root) {
    // The position in this list is the node's index in the file. The root is first, and the
    // traversal must reach a parent before its children, because the parent lookup further down
    // uses at() and would throw.
    std::vector<Node*> nodes{&root};
    root.for_each_descendant<Node>([&](Node* n) { nodes.push_back(n); });
    Collected c;
    for (Node* n : nodes) {
        if (auto* g = dynamic_cast<GeometryInstance3D*>(n)) c.material(g->material_override);
        if (auto* mi = dynamic_cast<MeshInstance3D*>(n)) c.mesh(mi->mesh);
        if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(n); mm && mm->multimesh) {
            c.mesh(mm->multimesh->mesh);
            c.multimeshes.add(mm->multimesh);
        }
    }
    Writer w;
    w.out.reserve(4096);
    // The tables go from the least to the most dependent: materials name textures, meshes name
    // materials, multimeshes name meshes and nodes name the last three. The reader can then
    // resolve each index at once, in a single pass.
    w.u32(uint32_t(c.textures.items.size()));
    for (const auto& t : c.textures.items) write_texture(w, *t);
    w.u32(uint32_t(c.materials.items.size()));
    for (const auto& m : c.materials.items) write_material(w, *m, c);
    w.u32(uint32_t(c.meshes.items.size()));
    for (const auto& m : c.meshes.items) write_mesh(w, *m, c);
    w.u32(uint32_t(c.multimeshes.items.size()));
    for (const auto& mm : c.multimeshes.items) {
        w.i32(mm->mesh ? c.meshes.index.at(mm->mesh.get()) : -1);
        w.array(mm->transforms());
        w.array(mm->colors());
        w.array(mm->custom_data());
        w.i32(mm->get_visible_instance_count());
        w.u8(mm->use_colors);
        w.u8(mm->use_custom_data);
        w.u8(mm->has_custom_aabb());
        // A default box is written when there is no custom one, since the reader takes both
        // vectors regardless of the flag.
        const AABB box = mm->has_custom_aabb() ? mm->get_aabb() : AABB();
        w.pod(box.position);
        w.pod(box.size);
    }
    std::map<const Node*, int> index;
    w.u32(uint32_t(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i) {
        Node* n = nodes[i];
        index[n] = int(i);
        auto* n3 = dynamic_cast<Node3D*>(n);
        auto* mi = dynamic_cast<MeshInstance3D*>(n);
        auto* mm = dynamic_cast<MultiMeshInstance3D*>(n);
        auto* body = dynamic_cast<CollisionObject3D*>(n);
        auto* shape = dynamic_cast<CollisionShape3D*>(n);
        auto* label = dynamic_cast<Label3D*>(n);
        BakeKind kind = n3 ? BakeKind::Node3D : BakeKind::Node;
        // The first match wins, and nodes that match nothing stay Node3D or Node. A body of any
        // type other than STATIC is stored as AnimatableBody3D.
        if (label)
            kind = BakeKind::Label3D;
        else if (mi)
            kind = BakeKind::MeshInstance3D;
        else if (mm)
            kind = BakeKind::MultiMeshInstance3D;
        else if (shape)
            kind = BakeKind::CollisionShape3D;
        else if (body)
            kind = body->get_body_type() == BodyType::STATIC ? BakeKind::StaticBody3D : BakeKind::AnimatableBody3D;
        w.u8(uint8_t(kind));
        w.str(n->get_name());
        // The root gets -1 even when it has a parent in the running tree, so any subtree can be
        // baked on its own.
        w.i32(i == 0 ? -1 : index.at(n->get_parent()));
        // Nodes outside Node3D still write a default transform, visible and layer 1, which keeps
        // this part of the record the same for every kind.
        w.transform(n3 ? n3->get_transform() : Transform3D());
        w.u8(n3 ? n3->is_visible() : 1);
        auto* g = dynamic_cast<GeometryInstance3D*>(n);
        w.u32(g ? g->layers : 1u);
        w.i32(g && g->material_override ? c.materials.index.at(g->material_override.get()) : -1);
        w.i32(mi && mi->mesh ? c.meshes.index.at(mi->mesh.get()) : -1);
        w.i32(mm && mm->multimesh ? c.multimeshes.index.at(mm->multimesh.get()) : -1);
        // Must select the same nodes as the kind test in decode_scene_bake. Another
        // GeometryInstance3D class is stored as Node3D, so it keeps its layers and material
        // override but not its shadow and range settings.
        if (g && (mi || mm || label)) {
            w.u8(uint8_t(g->cast_shadow));
            const VisibilityRange& v = g->visibility_range;
            w.f32(v.begin);
            w.f32(v.begin_margin);
            w.f32(v.end);
            w.f32(v.end_margin);
            w.u8(uint8_t(v.fade));
        }
        if (label) {
            w.str(label->text);
            w.str(label->font ? font_file(label->font->path) : std::string());
            w.i32(label->font_size);
            w.f32(label->pixel_size);
            w.pod(label->modulate);
            w.u8(label->shaded);
            w.u8(label->double_sided);
            w.u8(uint8_t(label->billboard));
            w.f32(label->line_spacing);
            w.str(label->fallback_text);
        }
        if (body) {
            w.u32(body->get_collision_layer());
            w.u32(body->get_collision_mask());
        }
        if (shape) {
            write_shape(w, shape->get_shape());
            w.u8(shape->is_disabled());
        }
        // Written for every node, even as an empty dictionary, because the reader rejects a node
        // whose tag text does not parse as one.
        Dictionary tags;
        for (const std::string& k : n->meta_keys()) {
            if (k != SCENE_SOURCE_TAG) tags.set(Variant(k), n->get_meta(k));
        }
        w.str(write_value_text(Variant(std::move(tags))));
    }
    // Header, then the body as one zlib stream.
    Writer out;
    out.out.assign(MAGIC, MAGIC + sizeof(MAGIC));
    out.u32(BAKE_FORMAT_VERSION);
    out.pod(uint64_t(w.out.size()));
    // compressBound gives the worst-case size, so the buffer is made that large first. compress2
    // then replaces packed with the bytes it used, and the second resize cuts off the rest.
    uLongf packed = compressBound(uLong(w.out.size()));
    const size_t head = out.out.size();
    out.out.resize(head + packed);
    if (compress2(out.out.data() + head, &packed, w.out.data(), uLong(w.out.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.out.resize(head + packed);
    // A member of a local object is not moved implicitly on return, so without std::move the whole
    // buffer would be copied.
    return std::move(out.out);
}

bool save_scene_bake(Node& root, const std::filesystem::path& file, std::string* error) {
    const std::vector<uint8_t> bytes = encode_scene_bake(root);
    if (write_file_atomic(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        return true;
    if (error) *error = "cannot write " + file.string();
    return false;
}

// Returns null on any failure and, if error is given, sets it to the path and a reason. Bytes are
// copied out of the input while reading, so the span only has to live for the duration of the
// call.
std::shared_ptr<PackedScene> decode_scene_bake(std::span<const uint8_t> bytes, const std::string& path,
                                               std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<PackedScene> {
        if (error) *error = path + ": " + why;
        return nullptr;
    };
    Reader head(bytes);
    if (!head.take_magic()) return fail("not a scene bake");
    const uint32_t version = head.u32();
    // The version is tested before the rest of the header is used, because the meaning of
    // everything after it depends on the version.
    if (!head.ok || version != BAKE_FORMAT_VERSION)
        return fail("bake format " + std::to_string(version) + ", expected " + std::to_string(BAKE_FORMAT_VERSION));
    const uint64_t raw_size = head.pod<uint64_t>();
    if (!head.ok || raw_size > MAX_BODY_BYTES) return fail("damaged bake header");
    // 6 + 4 + 8 = 18 bytes, which must equal the header written by encode_scene_bake. The
    // successful reads above prove that many bytes exist, so the subtraction below cannot wrap.
    const size_t head_size = sizeof(MAGIC) + 4 + 8;
    std::vector<uint8_t> body(static_cast<size_t>(raw_size));
    uLongf got = uLongf(raw_size);
    uLong used = uLong(bytes.size() - head_size);
    // uncompress2 sets got to the bytes produced and used to the bytes consumed. Comparing both
    // catches a stream that unpacks to less than the header promised and extra bytes after the end
    // of the stream.
    if (uncompress2(body.data(), &got, bytes.data() + head_size, &used) != Z_OK || got != raw_size ||
        used != bytes.size() - head_size)
        return fail("damaged bake");
    Reader r(body);

    std::vector<std::shared_ptr<Texture>> textures(r.count());
    // A fault leaves the remaining slots null, but nothing uses them: every later count() then
    // returns 0 and the function ends in fail.
    for (auto& t : textures) {
        if (!r.ok) break;
        t = read_texture(r);
        t->path = path;
    }
    std::vector<std::shared_ptr<Material>> materials;
    const uint32_t nmat = r.count();
    for (uint32_t i = 0; i < nmat && r.ok; ++i) {
        materials.push_back(read_material(r, textures, materials));
        materials.back()->path = path;
    }
    std::vector<std::shared_ptr<Mesh>> meshes;
    const uint32_t nmesh = r.count();
    for (uint32_t i = 0; i < nmesh && r.ok; ++i) meshes.push_back(read_mesh(r, materials, path));
    std::vector<std::shared_ptr<MultiMesh>> multimeshes;
    const uint32_t nmm = r.count();
    for (uint32_t i = 0; i < nmm && r.ok; ++i) {
        auto mm = std::make_shared<MultiMesh>();
        mm->path = path;
        mm->mesh = pick(meshes, r.i32(), r);
        const auto xf = r.array<Transform3D>();
        const auto colors = r.array<Color>();
        const auto custom = r.array<Vector4>();
        const int32_t visible = r.i32();
        mm->use_colors = r.u8() != 0;
        mm->use_custom_data = r.u8() != 0;
        const bool has_box = r.u8() != 0;
        const Vector3 box_at = r.pod<Vector3>(), box_size = r.pod<Vector3>();
        // Colours and custom data are each either absent or one per instance. For 10 transforms, 0
        // or 10 colours pass and 9 do not. The loop below depends on this when it indexes them by
        // k.
        if (!r.ok || (!colors.empty() && colors.size() != xf.size()) ||
            (!custom.empty() && custom.size() != xf.size())) {
            r.ok = false;
            break;
        }
        // The count comes first because the setters below address instances by index.
        mm->set_instance_count(int(xf.size()));
        for (size_t k = 0; k < xf.size(); ++k) {
            mm->set_instance_transform(int(k), xf[k]);
            if (!colors.empty()) mm->set_instance_color(int(k), colors[k]);
            if (!custom.empty()) mm->set_instance_custom_data(int(k), custom[k]);
        }
        mm->set_visible_instance_count(visible);
        if (has_box) mm->set_custom_aabb(AABB(box_at, box_size));
        multimeshes.push_back(std::move(mm));
    }
    auto scene = std::make_shared<PackedScene>();
    scene->path = path;
    const uint32_t nnodes = r.count();
    for (uint32_t i = 0; i < nnodes && r.ok; ++i) {
        SceneNodeRecord rec;
        const auto kind = read_enum(r, BakeKind::Label3D);
        rec.name = r.str();
        rec.parent = r.i32();
        rec.transform = r.transform();
        rec.visible = r.u8() != 0;
        rec.layers = r.u32();
        rec.material_override = pick(materials, r.i32(), r);
        rec.mesh = pick(meshes, r.i32(), r);
        rec.multimesh = pick(multimeshes, r.i32(), r);
        // These three optional blocks follow the stored kind and have to stay in the writer's
        // order: shadow and range, label, body, then shape.
        if (kind == BakeKind::MeshInstance3D || kind == BakeKind::MultiMeshInstance3D || kind == BakeKind::Label3D) {
            rec.cast_shadow = read_enum(r, ShadowCasting::ShadowsOnly);
            rec.visibility_range.begin = r.f32();
            rec.visibility_range.begin_margin = r.f32();
            rec.visibility_range.end = r.f32();
            rec.visibility_range.end_margin = r.f32();
            rec.visibility_range.fade = read_enum(r, VisibilityFade::Self);
        }
        if (kind == BakeKind::Label3D) {
            SceneLabelRecord& l = rec.label;
            l.text = r.str();
            l.font_file = r.str();
            l.font_size = r.i32();
            l.pixel_size = r.f32();
            l.modulate = r.pod<Color>();
            l.shaded = r.u8() != 0;
            l.double_sided = r.u8() != 0;
            l.billboard = read_enum(r, BillboardMode::FixedY);
            l.line_spacing = r.f32();
            l.fallback_text = r.str();
        }
        if (kind == BakeKind::StaticBody3D || kind == BakeKind::AnimatableBody3D) {
            rec.collision_layer = r.u32();
            rec.collision_mask = r.u32();
        }
        if (kind == BakeKind::CollisionShape3D) {
            rec.shape = read_shape(r);
            rec.shape_disabled = r.u8() != 0;
        }
        const std::optional<Variant> tags = parse_value_text(r.str());
        // Only node 0 may have parent -1, and any other must name an earlier node: node 5 may name
        // 0 to 4. That rules out second roots and loops, and lets the tree be rebuilt in one
        // forward pass.
        if (!r.ok || !tags || !tags->is_dictionary() || (i == 0) != (rec.parent == -1) ||
            (i > 0 && (rec.parent < 0 || uint32_t(rec.parent) >= i))) {
            r.ok = false;
            break;
        }
        for (const auto& [k, v] : tags->as_dictionary()) rec.tags.emplace_back(k.as_string(), v);
        // The check of r.ok above has already excluded unknown kinds. A kind added to BakeKind
        // needs a case here, or its record would keep whatever kind it started with.
        switch (kind) {
            case BakeKind::Node: rec.kind = SceneNodeKind::Node; break;
            case BakeKind::Node3D: rec.kind = SceneNodeKind::Node3D; break;
            case BakeKind::MeshInstance3D: rec.kind = SceneNodeKind::MeshInstance3D; break;
            case BakeKind::MultiMeshInstance3D: rec.kind = SceneNodeKind::MultiMeshInstance3D; break;
            case BakeKind::StaticBody3D: rec.kind = SceneNodeKind::StaticBody3D; break;
            case BakeKind::AnimatableBody3D: rec.kind = SceneNodeKind::AnimatableBody3D; break;
            case BakeKind::CollisionShape3D: rec.kind = SceneNodeKind::CollisionShape3D; break;
            case BakeKind::Label3D: rec.kind = SceneNodeKind::Label3D; break;
        }
        scene->nodes.push_back(std::move(rec));
    }
    if (!r.ok) return fail("damaged bake");
    // Reading too little raises no fault by itself, so this is what notices a body longer than its
    // tables, for example when writer and reader disagree about a field at the end.
    if (!r.at_end()) return fail("trailing bytes after the bake");
    // A node count of 0 parses without a fault, so it needs a test of its own; a scene that is
    // returned has at least its root.
    if (scene->nodes.empty()) return fail("a bake without nodes");
    return scene;
}

// A file that cannot be read is reported as FileNotFound. Any decoding failure, a different format
// version included, becomes FileCorrupt, and the text from decode_scene_bake tells them apart.
ImportResult import_bake(const std::filesystem::path& file, const std::string& path) {
    std::optional<std::string> bytes = read_file(file);
    if (!bytes) return {{}, LoadError::FileNotFound, "cannot read " + file.string()};
    std::string error;
    auto scene = decode_scene_bake({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, path, &error);
    if (!scene) return {{}, LoadError::FileCorrupt, error};
    return {scene, LoadError::Ok, {}};
}

}  // namespace engine
