// The OpenGL ES 3.0 forward renderer: uploads meshes, textures and instance buffers lazily (keyed
// by resource id, re-sent when the version changes), compiles the engine prelude around each
// material, draws the sun's two shadow cascades, the opaque pass and the sorted transparent pass.
#include "engine/render/gl_device.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh.h"
#include "engine/render/render_list.h"
#include "engine/render/shader.h"
#include "engine/render/shader_globals.h"
#include "engine/render/shader_source.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

constexpr int SHADOW_CASCADE_SIZE = 1024;  // each cascade's square in the shadow atlas
constexpr GLuint GLOBALS_BINDING = 0;
constexpr GLuint BONES_BINDING = 1;
constexpr int MAX_BONES = 256;
constexpr int FIRST_USER_TEXTURE_UNIT = 8;
constexpr int SHADOW_TEXTURE_UNIT = 7;
constexpr uint64_t GC_AFTER_FRAMES = 600;
constexpr size_t INSTANCE_STRIDE = 80;  // three transform rows, colour, custom: 20 floats

enum Attr : GLuint {
    A_POSITION = 0,
    A_NORMAL,
    A_TANGENT,
    A_COLOR,
    A_UV,
    A_UV2,
    A_BONES,
    A_WEIGHTS,
    A_INST_ROW0,
    A_INST_ROW1,
    A_INST_ROW2,
    A_INST_COLOR,
    A_INST_CUSTOM,
};

struct GlSurface {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    bool indexed = false;
    bool skinned = false;
    GLenum mode = GL_TRIANGLES;
    size_t bytes = 0;
    size_t vertex_bytes = 0;
};

struct GlMesh {
    uint32_t version = 0;
    std::vector<GlSurface> surfaces;
    uint64_t last_used = 0;
};

struct GlMorph {
    GlSurface surface;
    uint64_t mesh_rid = 0;
    uint32_t mesh_version = 0;
    uint64_t weights_hash = 0;
    uint64_t last_used = 0;
};

struct Offscreen {
    GLuint fbo = 0, color = 0, depth = 0;
    bool ok = false;
    size_t bytes = 0;
    uint64_t last_used = 0;
};

struct GlTexture {
    GLuint id = 0;
    uint32_t version = 0;
    size_t bytes = 0;
    uint64_t last_used = 0;
};

struct GlInstances {
    GLuint vbo = 0;
    uint32_t version = 0;
    size_t capacity = 0;  // bytes
    uint64_t last_used = 0;
};

struct GlProgram {
    GLuint id = 0;
    bool failed = false;
    uint64_t frame_set = 0;
    uint64_t material_rid = 0;
    uint32_t material_version = 0;
    std::unordered_map<std::string, GLint> loc;  // every active uniform by name ("x" for "x[0]")
    std::unordered_map<std::string, int> units;  // sampler uniform -> texture unit
    const Shader* shader = nullptr;              // shader materials: for defaults

    GLint at(const char* name) const {
        auto it = loc.find(name);
        return it == loc.end() ? -1 : it->second;
    }
};

GLuint compile(GLenum type, const std::string& src, std::string* log) {
    const GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        std::string text(size_t(std::max(len, 1)), '\0');
        glGetShaderInfoLog(s, len, nullptr, text.data());
        if (log) *log = text;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Reads the numbers of a default such as "vec4(1.0, 0.5, 0.2, 1.0)" or "2.0"; a single number
// fills every component.
bool parse_default(const std::string& text, float out[16], int n) {
    std::vector<float> nums;
    const char* p = text.c_str();
    while (*p) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.' || *p == '+') {
            char* end = nullptr;
            const float v = std::strtof(p, &end);
            if (end == p) {
                ++p;
                continue;
            }
            // Skip digits that belong to a type name such as vec4.
            if (p > text.c_str() && (std::isalpha(static_cast<unsigned char>(p[-1])))) {
                p = end;
                continue;
            }
            nums.push_back(v);
            p = end;
        } else if (std::strncmp(p, "true", 4) == 0) {
            nums.push_back(1.0f);
            p += 4;
        } else {
            ++p;
        }
    }
    if (nums.empty()) return false;
    for (int i = 0; i < n; ++i) out[i] = nums.size() == 1 ? nums[0] : (size_t(i) < nums.size() ? nums[size_t(i)] : 0.0f);
    return true;
}

int glsl_components(const std::string& type) {
    if (type == "float" || type == "int" || type == "bool") return 1;
    if (type == "vec2" || type == "ivec2") return 2;
    if (type == "vec3" || type == "ivec3") return 3;
    if (type == "vec4" || type == "ivec4") return 4;
    if (type == "mat4") return 16;
    return 0;
}

class GlDevice final : public RenderDevice {
public:
    explicit GlDevice(bool compat) : _compat(compat) {}
    ~GlDevice() override;

    bool init(std::string* error);
    const char* get_name() const override { return "gles3"; }
    bool is_compat() const override { return _compat; }
    std::string get_gpu_name() const override { return _gpu_name; }
    void draw(const RenderList& list, const ShaderGlobals& globals, Vector2i size) override;
    Image capture() override;
    Image draw_offscreen(const RenderList& list, const ShaderGlobals& globals, Vector2i size, bool transparent) override;

private:
    bool _compat;
    std::string _gpu_name;
    Vector2i _size{0, 0};
    uint64_t _frame = 0;
    std::unordered_map<uint64_t, GlMesh> _meshes;
    std::unordered_map<uint64_t, GlTexture> _textures;  // key: rid * 2 + srgb
    std::unordered_map<uint64_t, GlInstances> _instances;
    std::unordered_map<uint64_t, GlMorph> _morphs;  // key: node id and surface
    std::unordered_map<uint64_t, Offscreen> _offscreen;  // key: width and height
    std::vector<uint8_t> _bytes;
    SurfaceArrays _blend_scratch;
    std::unordered_map<uint64_t, GlProgram> _programs;
    GLuint _white = 0, _normal_flat = 0;
    GLuint _globals_ubo = 0, _bones_ubo = 0;
    uint64_t _globals_version = 0;
    int _globals_count = -1;
    GLuint _shadow_fbo = 0, _shadow_tex = 0;
    bool _shadow_ready = false;
    glm::mat4 _shadow_matrix[2]{glm::mat4(1.0f), glm::mat4(1.0f)};
    glm::mat4 _shadow_viewproj[2]{glm::mat4(1.0f), glm::mat4(1.0f)};
    bool _shadow_active = false;
    float _shadow_split = 0.0f, _shadow_max = 0.0f, _shadow_blur = 1.0f, _shadow_opacity = 1.0f;
    StandardMaterial _default_material;
    uint64_t _vram_buffers = 0, _vram_textures = 0;
    std::vector<float> _scratch;
    std::vector<glm::vec4> _bone_rows;

    // Current state, to skip redundant calls.
    GLuint _bound_program = 0;
    int _cull = -1;
    int _blend = -1;
    int _depth_write = -1;
    int _depth_test = -1;

    const GlSurface* _mesh_surface(const Mesh& mesh, int surface);
    const GlSurface* _morphed_surface(const MeshInstance3D& mi, int surface);
    void _upload_surface(const SurfaceArrays& a, PrimitiveType primitive, GlSurface& s, GLenum usage);
    void _free_surface(GlSurface& s);
    GLuint _texture(const std::shared_ptr<Texture>& tex, bool srgb);
    GlInstances* _instance_buffer(const MultiMesh& mm);
    GlProgram* _program(const Material* material, const ShaderVariant& v);
    void _link(GlProgram& p, const std::string& vs, const std::string& fs, const std::string& label);
    void _set_frame_uniforms(GlProgram& p, const RenderList& list, bool depth_pass, const glm::mat4& view,
                             const glm::mat4& proj);
    void _set_material_uniforms(GlProgram& p, const Material* m);
    void _set_shader_value(GlProgram& p, const std::string& name, const ShaderValue& v, const ShaderUniform* decl);
    void _set_lights(GlProgram& p, const RenderList& list, const DrawItem& item);
    void _apply_state(const Material* m, bool transparent, bool depth_pass, bool double_sided_shadow);
    void _draw_item(const RenderList& list, const DrawItem& item, bool depth_pass, const glm::mat4& view,
                    const glm::mat4& proj);
    void _shadow_pass(const RenderList& list, float aspect);
    void _sync_globals(const ShaderGlobals& globals);
    void _render(const RenderList& list, const ShaderGlobals& globals, Vector2i size, GLuint target, bool transparent_bg);
    void _reset_constant_attributes();
    void _collect_garbage();
    void _free_mesh(GlMesh& m);
    void _free_offscreen(Offscreen& o);
    void _set_cull(int mode);
    void _set_blend(int mode);
    void _set_depth(bool test, bool write);
};

GlDevice::~GlDevice() {
    for (auto& [k, m] : _meshes) _free_mesh(m);
    for (auto& [k, m] : _morphs) _free_surface(m.surface);
    for (auto& [k, o] : _offscreen) _free_offscreen(o);
    for (auto& [k, t] : _textures) glDeleteTextures(1, &t.id);
    for (auto& [k, i] : _instances) glDeleteBuffers(1, &i.vbo);
    for (auto& [k, p] : _programs)
        if (p.id) glDeleteProgram(p.id);
    glDeleteTextures(1, &_white);
    glDeleteTextures(1, &_normal_flat);
    glDeleteBuffers(1, &_globals_ubo);
    glDeleteBuffers(1, &_bones_ubo);
    if (_shadow_fbo) glDeleteFramebuffers(1, &_shadow_fbo);
    if (_shadow_tex) glDeleteTextures(1, &_shadow_tex);
}

GLuint make_pixel_texture(const uint8_t rgba[4]) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
}

bool GlDevice::init(std::string* error) {
    const GLubyte* version = glGetString(GL_VERSION);
    const GLubyte* renderer = glGetString(GL_RENDERER);
    if (!version) {
        if (error) *error = "no current GL context";
        return false;
    }
    const std::string v = reinterpret_cast<const char*>(version);
    if (v.find("OpenGL ES 3") == std::string::npos && v.find("OpenGL ES 4") == std::string::npos) {
        if (error) *error = "the context is not OpenGL ES 3 (" + v + ")";
        return false;
    }
    _gpu_name = renderer ? reinterpret_cast<const char*>(renderer) : "unknown";
    const uint8_t white[4] = {255, 255, 255, 255};
    const uint8_t flat[4] = {128, 128, 255, 255};
    _white = make_pixel_texture(white);
    _normal_flat = make_pixel_texture(flat);
    glGenBuffers(1, &_globals_ubo);
    glGenBuffers(1, &_bones_ubo);
    glBindBuffer(GL_UNIFORM_BUFFER, _bones_ubo);
    glBufferData(GL_UNIFORM_BUFFER, MAX_BONES * 3 * 16, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    _vram_buffers += MAX_BONES * 3 * 16;

    if (!_compat) {
        glGenTextures(1, &_shadow_tex);
        glBindTexture(GL_TEXTURE_2D, _shadow_tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, SHADOW_CASCADE_SIZE * 2, SHADOW_CASCADE_SIZE, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &_shadow_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, _shadow_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadow_tex, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        _shadow_ready = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!_shadow_ready) log_warning("GlDevice: the shadow map could not be made; shadows are off");
        _vram_textures += size_t(SHADOW_CASCADE_SIZE) * SHADOW_CASCADE_SIZE * 2 * 4;
    }
    // The standard program must build, or nothing can be drawn.
    ShaderVariant sv;
    sv.shadows = _shadow_ready;
    GlProgram* p = _program(&_default_material, sv);
    if (!p || p->failed) {
        if (error) *error = "the standard shader did not compile";
        return false;
    }
    return true;
}

void GlDevice::_link(GlProgram& p, const std::string& vs_src, const std::string& fs_src, const std::string& label) {
    std::string log;
    const GLuint vs = compile(GL_VERTEX_SHADER, vs_src, &log);
    if (!vs) {
        log_once("glshader_vs:" + label, "GlDevice: vertex shader of " + label + " failed:\n" + log, LogLevel::Error);
        p.failed = true;
        return;
    }
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fs_src, &log);
    if (!fs) {
        log_once("glshader_fs:" + label, "GlDevice: fragment shader of " + label + " failed:\n" + log, LogLevel::Error);
        glDeleteShader(vs);
        p.failed = true;
        return;
    }
    const GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
        std::string text(size_t(std::max(len, 1)), '\0');
        glGetProgramInfoLog(prog, len, nullptr, text.data());
        log_once("glshader_link:" + label, "GlDevice: linking " + label + " failed:\n" + text, LogLevel::Error);
        glDeleteProgram(prog);
        p.failed = true;
        return;
    }
    p.id = prog;
    GLint count = 0;
    glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
    glUseProgram(prog);
    _bound_program = prog;
    int next_unit = FIRST_USER_TEXTURE_UNIT;
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(prog, GLuint(i), sizeof name, &len, &size, &type, name);
        std::string n(name, size_t(len));
        if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) n.resize(n.size() - 3);
        const GLint location = glGetUniformLocation(prog, name);
        if (location < 0) continue;  // a member of a uniform block
        p.loc[n] = location;
        if (type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_SHADOW) {
            static const std::unordered_map<std::string, int> fixed = {
                {"u_albedo_tex", 0}, {"u_normal_tex", 1}, {"u_roughness_tex", 2}, {"u_metallic_tex", 3},
                {"u_orm_tex", 4},    {"u_emission_tex", 5}, {"u_shadow_map", SHADOW_TEXTURE_UNIT}};
            auto it = fixed.find(n);
            const int unit = it != fixed.end() ? it->second : next_unit++;
            p.units[n] = unit;
            glUniform1i(location, unit);
        }
    }
    const GLuint gi = glGetUniformBlockIndex(prog, "ShaderGlobals");
    if (gi != GL_INVALID_INDEX) glUniformBlockBinding(prog, gi, GLOBALS_BINDING);
    const GLuint bi = glGetUniformBlockIndex(prog, "Bones");
    if (bi != GL_INVALID_INDEX) glUniformBlockBinding(prog, bi, BONES_BINDING);
}

GlProgram* GlDevice::_program(const Material* material, const ShaderVariant& v) {
    if (!material) material = &_default_material;
    uint64_t key = 0;
    const Shader* shader = nullptr;
    if (material->kind() == MaterialKind::Standard) {
        key = static_cast<const StandardMaterial*>(material)->feature_key() * 1000003ull;
    } else {
        shader = static_cast<const ShaderMaterial*>(material)->shader.get();
        if (!shader) return nullptr;
        key = (shader->rid() * 0x9E3779B97F4A7C15ull) ^ (uint64_t(shader->version()) << 40) ^ 1ull;
    }
    key ^= (uint64_t(v.skinned) << 1) | (uint64_t(v.depth_pass) << 2) | (uint64_t(v.shadows) << 3);
    auto it = _programs.find(key);
    if (it != _programs.end()) return it->second.failed ? nullptr : &it->second;
    GlProgram& p = _programs[key];
    const ShaderGlobals& globals = shader_globals();
    if (shader) {
        if (!shader->get_error().empty())
            log_once("shader_parse:" + std::to_string(shader->rid()),
                     "GlDevice: shader '" + shader->name + "' has a problem: " + shader->get_error());
        const std::string defs = shader_render_mode_defines(*shader);
        _link(p, compose_vertex_source(shader->get_vertex_body(), defs, globals, v),
              compose_fragment_source(shader->get_fragment_body(), defs, globals, v),
              "shader '" + (shader->name.empty() ? shader->path : shader->name) + "'");
        p.shader = shader;
    } else {
        const std::string defs = standard_material_defines(*static_cast<const StandardMaterial*>(material));
        _link(p, compose_vertex_source(standard_material_vertex_body(), defs, globals, v),
              compose_fragment_source(standard_material_fragment_body(), defs, globals, v), "the standard material");
    }
    return p.failed ? nullptr : &p;
}

// Interleaves the attributes present (position, normal, tangent, colour, uv, uv2, weights as
// floats, then the bone indices as four 16-bit integers) into one buffer with its own VAO.
void GlDevice::_upload_surface(const SurfaceArrays& a, PrimitiveType primitive, GlSurface& s, GLenum usage) {
    if (a.positions.empty()) return;
    const bool has_n = !a.normals.empty(), has_t = !a.tangents.empty(), has_c = !a.colors.empty();
    const bool has_uv = !a.uvs.empty(), has_uv2 = !a.uv2s.empty(), has_skin = !a.bones.empty();
    const int floats = 3 + (has_n ? 3 : 0) + (has_t ? 4 : 0) + (has_c ? 4 : 0) + (has_uv ? 2 : 0) + (has_uv2 ? 2 : 0) +
                       (has_skin ? 4 : 0);
    const size_t stride = size_t(floats) * 4 + (has_skin ? 8 : 0);
    _bytes.resize(stride * a.positions.size());
    for (size_t i = 0; i < a.positions.size(); ++i) {
        uint8_t* at = &_bytes[i * stride];
        auto put = [&at](const float* f, int n) {
            std::memcpy(at, f, size_t(n) * 4);
            at += n * 4;
        };
        put(&a.positions[i].x, 3);
        if (has_n) put(&a.normals[i].x, 3);
        if (has_t) put(&a.tangents[i].x, 4);
        if (has_c) put(&a.colors[i].r, 4);
        if (has_uv) put(&a.uvs[i].x, 2);
        if (has_uv2) put(&a.uv2s[i].x, 2);
        if (has_skin) {
            put(&a.weights[i].x, 4);
            std::memcpy(at, a.bones[i].data(), 8);
        }
    }
    const bool fresh = s.vao == 0;
    if (fresh) {
        glGenVertexArrays(1, &s.vao);
        glGenBuffers(1, &s.vbo);
    }
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    if (!fresh && _bytes.size() == s.vertex_bytes) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(_bytes.size()), _bytes.data());
        glBindVertexArray(0);
        return;  // same layout: the VAO and indices stand
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_bytes.size()), _bytes.data(), usage);
    size_t off = 0;
    auto attr = [&](GLuint loc, int n) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, GLsizei(stride), reinterpret_cast<void*>(off));
        off += size_t(n) * 4;
    };
    attr(A_POSITION, 3);
    if (has_n) attr(A_NORMAL, 3);
    if (has_t) attr(A_TANGENT, 4);
    if (has_c) attr(A_COLOR, 4);
    if (has_uv) attr(A_UV, 2);
    if (has_uv2) attr(A_UV2, 2);
    if (has_skin) {
        attr(A_WEIGHTS, 4);
        glEnableVertexAttribArray(A_BONES);
        glVertexAttribIPointer(A_BONES, 4, GL_UNSIGNED_SHORT, GLsizei(stride), reinterpret_cast<void*>(off));
    }
    _vram_buffers -= s.bytes;
    s.vertex_bytes = _bytes.size();
    s.bytes = _bytes.size();
    if (!a.indices.empty()) {
        if (!s.ibo) glGenBuffers(1, &s.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(a.indices.size() * 4), a.indices.data(), GL_STATIC_DRAW);
        s.bytes += a.indices.size() * 4;
        s.indexed = true;
        s.count = GLsizei(a.indices.size());
    } else {
        s.count = GLsizei(a.positions.size());
    }
    s.skinned = has_skin;
    s.mode = primitive == PrimitiveType::Lines ? GL_LINES : primitive == PrimitiveType::Points ? GL_POINTS : GL_TRIANGLES;
    glBindVertexArray(0);
    _vram_buffers += s.bytes;
}

void GlDevice::_free_surface(GlSurface& s) {
    glDeleteVertexArrays(1, &s.vao);
    glDeleteBuffers(1, &s.vbo);
    glDeleteBuffers(1, &s.ibo);
    _vram_buffers -= s.bytes;
    s = GlSurface{};
}

const GlSurface* GlDevice::_mesh_surface(const Mesh& mesh, int surface) {
    GlMesh& gm = _meshes[mesh.rid()];
    gm.last_used = _frame;
    if (gm.version != mesh.version()) {
        _free_mesh(gm);
        gm.surfaces.assign(size_t(mesh.get_surface_count()), GlSurface{});
        gm.version = mesh.version();
        for (int si = 0; si < mesh.get_surface_count(); ++si) {
            const Surface& src = mesh.surface(si);
            _upload_surface(src.arrays, src.primitive, gm.surfaces[size_t(si)], GL_STATIC_DRAW);
        }
    }
    if (surface < 0 || size_t(surface) >= gm.surfaces.size()) return nullptr;
    const GlSurface& s = gm.surfaces[size_t(surface)];
    return s.vao ? &s : nullptr;
}

// A node's own copy of a surface with its blend shapes applied, re-blended when the weights or
// the mesh change.
const GlSurface* GlDevice::_morphed_surface(const MeshInstance3D& mi, int surface) {
    const ObjectId id = mi.get_instance_id();
    const uint64_t key = ((uint64_t(id.generation) << 32 | id.slot) * 64u) ^ uint64_t(surface);
    GlMorph& m = _morphs[key];
    m.last_used = _frame;
    uint64_t h = 1469598103934665603ull;
    for (float w : mi.blend_shape_weights) {
        uint32_t bits;
        std::memcpy(&bits, &w, 4);
        h = (h ^ bits) * 1099511628211ull;
    }
    if (m.surface.vao && m.mesh_rid == mi.mesh->rid() && m.mesh_version == mi.mesh->version() && m.weights_hash == h)
        return &m.surface;
    if (m.mesh_rid != mi.mesh->rid() || m.mesh_version != mi.mesh->version()) _free_surface(m.surface);
    m.mesh_rid = mi.mesh->rid();
    m.mesh_version = mi.mesh->version();
    m.weights_hash = h;
    const Surface& src = mi.mesh->surface(surface);
    blend_surface_arrays(src, mi.blend_shape_weights, _blend_scratch);
    _upload_surface(_blend_scratch, src.primitive, m.surface, GL_DYNAMIC_DRAW);
    return m.surface.vao ? &m.surface : nullptr;
}

GLuint GlDevice::_texture(const std::shared_ptr<Texture>& tex, bool srgb) {
    if (!tex || !tex->image || tex->image->is_empty()) return 0;
    srgb = srgb && !tex->force_linear;
    GlTexture& t = _textures[tex->rid() * 2 + (srgb ? 1 : 0)];
    t.last_used = _frame;
    if (t.id && t.version == tex->version()) return t.id;
    if (!t.id) glGenTextures(1, &t.id);
    _vram_textures -= t.bytes;
    t.version = tex->version();
    const Image& src = *tex->image;
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLenum internal = GL_RGBA8, format = GL_RGBA, type = GL_UNSIGNED_BYTE;
    Image converted;
    const Image* img = &src;
    switch (src.get_format()) {
        case ImageFormat::R8: internal = GL_R8, format = GL_RED; break;
        case ImageFormat::RG8: internal = GL_RG8, format = GL_RG; break;
        case ImageFormat::RGB8:
            if (srgb) {
                // sRGB8 cannot have mipmaps generated in GLES 3.0; go through RGBA.
                converted = src.converted(ImageFormat::RGBA8);
                img = &converted;
                internal = GL_SRGB8_ALPHA8;
            } else {
                internal = GL_RGB8, format = GL_RGB;
            }
            break;
        case ImageFormat::RGBA8: internal = srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8; break;
        case ImageFormat::RF: internal = GL_R16F, format = GL_RED, type = GL_FLOAT; break;
        case ImageFormat::RGBAF: internal = GL_RGBA16F, format = GL_RGBA, type = GL_FLOAT; break;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), img->get_width(), img->get_height(), 0, format, type,
                 img->get_data().data());
    const bool mips = tex->mipmaps;
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    tex->filter ? (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR) : (mips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, tex->filter ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = tex->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    const size_t base = size_t(img->get_width()) * size_t(img->get_height()) *
                        size_t(type == GL_FLOAT ? image_format_channels(src.get_format()) * 2 : image_format_pixel_size(img->get_format()));
    t.bytes = mips ? base * 4 / 3 : base;
    _vram_textures += t.bytes;
    return t.id;
}

GlInstances* GlDevice::_instance_buffer(const MultiMesh& mm) {
    GlInstances& g = _instances[mm.rid()];
    g.last_used = _frame;
    if (g.vbo && g.version == mm.instances_version()) return &g;
    g.version = mm.instances_version();
    const int n = mm.get_instance_count();
    const size_t bytes = size_t(n) * INSTANCE_STRIDE;
    int first = 0, last = -1;
    const bool any = mm.take_dirty_range(first, last);
    // A new or grown buffer takes every instance; otherwise only the span written since.
    const bool whole = !g.vbo || bytes > g.capacity;
    if (whole) {
        first = 0;
        last = n - 1;
    } else if (!any) {
        return &g;
    }
    const int count = last - first + 1;
    _scratch.resize(size_t(std::max(count, 0)) * 20);
    for (int i = first; i <= last; ++i) {
        const Transform3D& t = mm.transforms()[size_t(i)];
        float* f = &_scratch[size_t(i - first) * 20];
        for (int r = 0; r < 3; ++r) {
            f[r * 4 + 0] = t.basis[0][r];
            f[r * 4 + 1] = t.basis[1][r];
            f[r * 4 + 2] = t.basis[2][r];
            f[r * 4 + 3] = t.origin[r];
        }
        const Color c = mm.use_colors ? mm.colors()[size_t(i)] : Color(1, 1, 1, 1);
        const Vector4 cu = mm.use_custom_data ? mm.custom_data()[size_t(i)] : Vector4(0.0f);
        f[12] = c.r, f[13] = c.g, f[14] = c.b, f[15] = c.a;
        f[16] = cu.x, f[17] = cu.y, f[18] = cu.z, f[19] = cu.w;
    }
    if (!g.vbo) glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    if (whole) {
        _vram_buffers += bytes - g.capacity;
        g.capacity = bytes;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), _scratch.data(), GL_DYNAMIC_DRAW);
    } else if (count > 0) {
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(first) * INSTANCE_STRIDE), GLsizeiptr(size_t(count) * INSTANCE_STRIDE),
                        _scratch.data());
    }
    return &g;
}

void GlDevice::_reset_constant_attributes() {
    glVertexAttrib4f(A_NORMAL, 0, 1, 0, 0);
    glVertexAttrib4f(A_TANGENT, 1, 0, 0, 1);
    glVertexAttrib4f(A_COLOR, 1, 1, 1, 1);
    glVertexAttrib4f(A_UV, 0, 0, 0, 0);
    glVertexAttrib4f(A_UV2, 0, 0, 0, 0);
    glVertexAttribI4ui(A_BONES, 0, 0, 0, 0);
    glVertexAttrib4f(A_WEIGHTS, 1, 0, 0, 0);
    glVertexAttrib4f(A_INST_ROW0, 1, 0, 0, 0);
    glVertexAttrib4f(A_INST_ROW1, 0, 1, 0, 0);
    glVertexAttrib4f(A_INST_ROW2, 0, 0, 1, 0);
    glVertexAttrib4f(A_INST_COLOR, 1, 1, 1, 1);
    glVertexAttrib4f(A_INST_CUSTOM, 0, 0, 0, 0);
}

void GlDevice::_set_cull(int mode) {
    if (mode == _cull) return;
    _cull = mode;
    if (mode == int(CullMode::Disabled)) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(mode == int(CullMode::Front) ? GL_FRONT : GL_BACK);
    }
}

// -1 off, else a BlendMode.
void GlDevice::_set_blend(int mode) {
    if (mode == _blend) return;
    _blend = mode;
    if (mode < 0) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    switch (BlendMode(mode)) {
        case BlendMode::Mix:
            glBlendEquation(GL_FUNC_ADD);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Add:
            glBlendEquation(GL_FUNC_ADD);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
        case BlendMode::Sub:
            glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
        case BlendMode::Mul:
            glBlendEquation(GL_FUNC_ADD);
            glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
            break;
    }
}

void GlDevice::_set_depth(bool test, bool write) {
    if (int(test) != _depth_test) {
        _depth_test = test;
        if (test)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
    }
    if (int(write) != _depth_write) {
        _depth_write = write;
        glDepthMask(write ? GL_TRUE : GL_FALSE);
    }
}

void GlDevice::_apply_state(const Material* m, bool transparent, bool depth_pass, bool double_sided_shadow) {
    if (depth_pass) {
        _set_cull(double_sided_shadow ? int(CullMode::Disabled) : int(CullMode::Disabled));
        _set_blend(-1);
        _set_depth(true, true);
        return;
    }
    CullMode cull = CullMode::Back;
    BlendMode blend = BlendMode::Mix;
    bool depth_test = true;
    bool depth_write = !transparent;
    if (m && m->kind() == MaterialKind::Standard) {
        const auto* sm = static_cast<const StandardMaterial*>(m);
        cull = sm->cull_mode;
        blend = sm->blend_mode;
        depth_test = !sm->no_depth_test;
        if (sm->depth_draw_mode == DepthDrawMode::Always) depth_write = true;
        if (sm->depth_draw_mode == DepthDrawMode::Disabled) depth_write = false;
    } else if (m) {
        const Shader* s = static_cast<const ShaderMaterial*>(m)->shader.get();
        if (s) {
            if (s->has_render_mode("cull_disabled")) cull = CullMode::Disabled;
            if (s->has_render_mode("cull_front")) cull = CullMode::Front;
            if (s->has_render_mode("blend_add")) blend = BlendMode::Add;
            if (s->has_render_mode("blend_sub")) blend = BlendMode::Sub;
            if (s->has_render_mode("blend_mul")) blend = BlendMode::Mul;
            if (s->has_render_mode("depth_test_disabled")) depth_test = false;
            if (s->has_render_mode("depth_draw_always")) depth_write = true;
            if (s->has_render_mode("depth_draw_never")) depth_write = false;
        }
    }
    _set_cull(int(cull));
    _set_blend(transparent ? int(blend) : -1);
    _set_depth(depth_test, depth_write);
}

void GlDevice::_set_frame_uniforms(GlProgram& p, const RenderList& list, bool depth_pass, const glm::mat4& view,
                                   const glm::mat4& proj) {
    // Per program once per pass: the camera (or light), time, directional lights, fog.
    const uint64_t stamp = _frame * 4 + (depth_pass ? 1 : 0);
    if (p.frame_set == stamp && !depth_pass) return;
    p.frame_set = stamp;
    const glm::mat4 inv_view = glm::inverse(view);
    glUniformMatrix4fv(p.at("u_view"), 1, GL_FALSE, glm::value_ptr(view));
    glUniformMatrix4fv(p.at("u_inv_view"), 1, GL_FALSE, glm::value_ptr(inv_view));
    glUniformMatrix4fv(p.at("u_projection"), 1, GL_FALSE, glm::value_ptr(proj));
    glUniform3fv(p.at("u_camera_pos"), 1, &list.camera.position.x);
    glUniform1f(p.at("u_time"), float(list.time));
    if (depth_pass) return;
    const EnvironmentData& env = list.environment;
    const Vector3 amb = Vector3(env.ambient_color.r, env.ambient_color.g, env.ambient_color.b) * env.ambient_energy;
    glUniform3fv(p.at("u_ambient"), 1, &amb.x);
    glm::vec4 dir[3]{}, col[3]{};
    const int nd = int(std::min<size_t>(list.directional.size(), 3));
    for (int i = 0; i < nd; ++i) {
        const LightData& l = list.directional[size_t(i)];
        dir[i] = glm::vec4(l.direction, l.shadow && _shadow_active ? 1.0f : 0.0f);
        col[i] = glm::vec4(l.color.r * l.energy, l.color.g * l.energy, l.color.b * l.energy, 1.0f);
    }
    glUniform1i(p.at("u_dir_count"), nd);
    glUniform4fv(p.at("u_dir_direction"), 3, glm::value_ptr(dir[0]));
    glUniform4fv(p.at("u_dir_color"), 3, glm::value_ptr(col[0]));
    const FogData& fog = env.fog;
    glUniform4f(p.at("u_fog_color"), fog.color.r, fog.color.g, fog.color.b, fog.enabled ? 1.0f : 0.0f);
    glUniform4f(p.at("u_fog_params"), fog.density, fog.height, fog.height_density, fog.sun_scatter);
    if (p.at("u_shadow_matrix") >= 0) {
        glUniformMatrix4fv(p.at("u_shadow_matrix"), 2, GL_FALSE, glm::value_ptr(_shadow_matrix[0]));
        glUniform4f(p.at("u_shadow_params"), _shadow_split, _shadow_max, _shadow_blur, _shadow_opacity);
        glUniform2f(p.at("u_shadow_texel"), 1.0f / float(SHADOW_CASCADE_SIZE * 2), 1.0f / float(SHADOW_CASCADE_SIZE));
    }
}

void GlDevice::_set_shader_value(GlProgram& p, const std::string& name, const ShaderValue& v, const ShaderUniform* decl) {
    const GLint loc = p.at(name.c_str());
    auto unit_it = p.units.find(name);
    if (unit_it != p.units.end()) {
        GLuint tex = 0;
        if (const auto* t = std::get_if<std::shared_ptr<Texture>>(&v))
            tex = _texture(*t, decl && (decl->hint.find("source_color") != std::string::npos));
        glActiveTexture(GLenum(GL_TEXTURE0 + unit_it->second));
        glBindTexture(GL_TEXTURE_2D, tex ? tex : _white);
        return;
    }
    if (loc < 0) return;
    const bool is_int = decl && (decl->type == "int" || decl->type == "bool");
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>) {
                glUniform1i(loc, x ? 1 : 0);
            } else if constexpr (std::is_same_v<T, int>) {
                if (is_int)
                    glUniform1i(loc, x);
                else
                    glUniform1f(loc, float(x));
            } else if constexpr (std::is_same_v<T, float>) {
                if (is_int)
                    glUniform1i(loc, int(x));
                else
                    glUniform1f(loc, x);
            } else if constexpr (std::is_same_v<T, Vector2>) {
                glUniform2fv(loc, 1, &x.x);
            } else if constexpr (std::is_same_v<T, Vector3>) {
                glUniform3fv(loc, 1, &x.x);
            } else if constexpr (std::is_same_v<T, Vector4>) {
                glUniform4fv(loc, 1, &x.x);
            } else if constexpr (std::is_same_v<T, Color>) {
                if (decl && decl->type == "vec3")
                    glUniform3f(loc, x.r, x.g, x.b);
                else
                    glUniform4f(loc, x.r, x.g, x.b, x.a);
            } else if constexpr (std::is_same_v<T, glm::mat4>) {
                glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(x));
            } else if constexpr (std::is_same_v<T, std::vector<Vector4>>) {
                GLsizei n = GLsizei(x.size());
                if (decl && decl->array_size > 0) n = std::min(n, GLsizei(decl->array_size));
                if (n > 0) glUniform4fv(loc, n, &x[0].x);
            } else if constexpr (std::is_same_v<T, std::vector<float>>) {
                GLsizei n = GLsizei(x.size());
                if (decl && decl->array_size > 0) n = std::min(n, GLsizei(decl->array_size));
                if (n > 0) glUniform1fv(loc, n, x.data());
            }
        },
        v);
}

void GlDevice::_set_material_uniforms(GlProgram& p, const Material* m) {
    if (!m) m = &_default_material;
    // The change-only cache: a program keeps the values of the last material it was given.
    const uint32_t version = m->kind() == MaterialKind::Shader ? static_cast<const ShaderMaterial*>(m)->params_version() + m->version() : m->version();
    const bool same = p.material_rid == m->rid() && p.material_version == version;
    if (m->kind() == MaterialKind::Standard) {
        const auto* sm = static_cast<const StandardMaterial*>(m);
        // Textures are bound every draw (units are shared between programs).
        auto bind = [this](int unit, const std::shared_ptr<Texture>& t, bool srgb, GLuint fallback) {
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            const GLuint id = _texture(t, srgb);
            glBindTexture(GL_TEXTURE_2D, id ? id : fallback);
        };
        if (sm->albedo_texture) bind(0, sm->albedo_texture, true, _white);
        if (sm->normal_enabled && sm->normal_texture) bind(1, sm->normal_texture, false, _normal_flat);
        if (sm->roughness_texture) bind(2, sm->roughness_texture, false, _white);
        if (sm->metallic_texture) bind(3, sm->metallic_texture, false, _white);
        if (sm->orm_texture) bind(4, sm->orm_texture, false, _white);
        if (sm->emission_enabled && sm->emission_texture) bind(5, sm->emission_texture, true, _white);
        if (same) return;
        p.material_rid = m->rid();
        p.material_version = version;
        // Colours are given in sRGB; shading runs in linear light.
        auto lin = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
        const Color a = sm->albedo_color;
        glUniform4f(p.at("u_albedo"), lin(a.r), lin(a.g), lin(a.b), a.a);
        glUniform1f(p.at("u_roughness"), sm->roughness);
        glUniform1f(p.at("u_metallic"), sm->metallic);
        glUniform1f(p.at("u_specular"), sm->metallic_specular);
        const Color e = sm->emission;
        const float en = sm->emission_energy_multiplier;
        glUniform3f(p.at("u_emission"), lin(e.r) * en, lin(e.g) * en, lin(e.b) * en);
        glUniform1f(p.at("u_normal_scale"), sm->normal_scale);
        glUniform2f(p.at("u_rim"), sm->rim, sm->rim_tint);
        glUniform3fv(p.at("u_uv1_scale"), 1, &sm->uv1_scale.x);
        glUniform3fv(p.at("u_uv1_offset"), 1, &sm->uv1_offset.x);
        glUniform1f(p.at("u_triplanar_sharpness"), sm->uv1_triplanar_sharpness);
        glUniform1f(p.at("u_alpha_scissor"), sm->alpha_scissor_threshold);
        glUniform2f(p.at("u_fade_distance"), sm->distance_fade_min_distance, sm->distance_fade_max_distance);
        auto channel = [](TextureChannel c) {
            switch (c) {
                case TextureChannel::Red: return glm::vec4(1, 0, 0, 0);
                case TextureChannel::Green: return glm::vec4(0, 1, 0, 0);
                case TextureChannel::Blue: return glm::vec4(0, 0, 1, 0);
                case TextureChannel::Alpha: return glm::vec4(0, 0, 0, 1);
                case TextureChannel::Grayscale: return glm::vec4(0.333f, 0.333f, 0.334f, 0);
            }
            return glm::vec4(1, 0, 0, 0);
        };
        const glm::vec4 rc = channel(sm->roughness_texture_channel), mc = channel(sm->metallic_texture_channel);
        glUniform4fv(p.at("u_roughness_channel"), 1, &rc.x);
        glUniform4fv(p.at("u_metallic_channel"), 1, &mc.x);
        return;
    }
    const auto* shm = static_cast<const ShaderMaterial*>(m);
    const Shader* shader = shm->shader.get();
    if (!shader) return;
    // Textures always (units are shared); values only when they changed.
    for (const ShaderUniform& u : shader->get_uniforms()) {
        if (u.type != "sampler2D") continue;
        _set_shader_value(p, u.name, shm->get_shader_parameter(u.name), &u);
    }
    if (same) return;
    p.material_rid = m->rid();
    p.material_version = version;
    for (const ShaderUniform& u : shader->get_uniforms()) {
        if (u.type == "sampler2D") continue;
        const ShaderValue& v = shm->get_shader_parameter(u.name);
        if (!shader_value_is_nil(v)) {
            _set_shader_value(p, u.name, v, &u);
            continue;
        }
        // The shader's own default (numbers only), else zero.
        const int n = glsl_components(u.type);
        float d[16] = {0};
        if (n == 0 || u.array_size > 0) continue;
        parse_default(u.default_text, d, n);
        const GLint loc = p.at(u.name.c_str());
        if (loc < 0) continue;
        if (u.type == "int" || u.type == "bool")
            glUniform1i(loc, int(d[0]));
        else if (n == 1)
            glUniform1f(loc, d[0]);
        else if (n == 2)
            glUniform2fv(loc, 1, d);
        else if (n == 3)
            glUniform3fv(loc, 1, d);
        else if (n == 4)
            glUniform4fv(loc, 1, d);
        else if (n == 16)
            glUniformMatrix4fv(loc, 1, GL_FALSE, d);
    }
}

void GlDevice::_set_lights(GlProgram& p, const RenderList& list, const DrawItem& item) {
    glm::vec4 pos[MAX_LIGHTS_PER_DRAW]{}, col[MAX_LIGHTS_PER_DRAW]{}, dir[MAX_LIGHTS_PER_DRAW]{}, att[MAX_LIGHTS_PER_DRAW]{};
    const int n = item.light_count;
    for (int i = 0; i < n; ++i) {
        const LightData& l = list.lights[item.lights[size_t(i)]];
        pos[i] = glm::vec4(l.position, l.range);
        col[i] = glm::vec4(l.color.r * l.energy, l.color.g * l.energy, l.color.b * l.energy,
                           l.type == LightType::Spot ? 1.0f : 0.0f);
        dir[i] = glm::vec4(l.direction, std::cos(glm::radians(std::clamp(l.spot_angle, 0.0f, 89.9f))));
        att[i] = glm::vec4(l.attenuation, l.spot_attenuation, 0.0f, 0.0f);
    }
    glUniform1i(p.at("u_light_count"), n);
    if (n == 0) return;
    glUniform4fv(p.at("u_light_pos_range"), n, glm::value_ptr(pos[0]));
    glUniform4fv(p.at("u_light_color"), n, glm::value_ptr(col[0]));
    glUniform4fv(p.at("u_light_dir_cos"), n, glm::value_ptr(dir[0]));
    glUniform4fv(p.at("u_light_atten"), n, glm::value_ptr(att[0]));
}

void GlDevice::_draw_item(const RenderList& list, const DrawItem& item, bool depth_pass, const glm::mat4& view,
                          const glm::mat4& proj) {
    const auto* mi = dynamic_cast<const MeshInstance3D*>(item.owner);
    const GlSurface* surf = mi && mi->has_active_blend_shapes() ? _morphed_surface(*mi, item.surface)
                                                                : _mesh_surface(*item.mesh, item.surface);
    if (!surf) return;
    ShaderVariant v;
    v.skinned = surf->skinned && mi && !mi->bone_matrices.empty();
    v.depth_pass = depth_pass;
    v.shadows = _shadow_ready;
    const Material* mat = item.material ? item.material : &_default_material;
    GlProgram* p = _program(mat, v);
    if (!p) return;
    if (_bound_program != p->id) {
        glUseProgram(p->id);
        _bound_program = p->id;
    }
    _set_frame_uniforms(*p, list, depth_pass, view, proj);
    _set_material_uniforms(*p, mat);
    if (item.owner && mat->kind() == MaterialKind::Shader) {
        const auto& params = item.owner->get_instance_shader_parameters();
        if (!params.empty()) {
            const Shader* sh = static_cast<const ShaderMaterial*>(mat)->shader.get();
            for (const auto& [name, value] : params) _set_shader_value(*p, name, value, sh ? sh->find_uniform(name) : nullptr);
            p->material_rid = 0;  // the next draw with this program must re-send the material's values
        }
    }
    glUniformMatrix4fv(p->at("u_model"), 1, GL_FALSE, glm::value_ptr(item.world));
    glUniform1f(p->at("u_fade"), item.opacity);
    if (!depth_pass) _set_lights(*p, list, item);
    if (v.skinned) {
        const size_t n = std::min<size_t>(mi->bone_matrices.size(), MAX_BONES);
        _bone_rows.resize(n * 3);
        for (size_t b = 0; b < n; ++b) {
            const glm::mat4& m = mi->bone_matrices[b];
            for (int r = 0; r < 3; ++r) _bone_rows[b * 3 + size_t(r)] = glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]);
        }
        glBindBuffer(GL_UNIFORM_BUFFER, _bones_ubo);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(n * 3 * 16), _bone_rows.data());
        glBindBufferBase(GL_UNIFORM_BUFFER, BONES_BINDING, _bones_ubo);
    }
    _apply_state(mat, item.transparent, depth_pass, item.double_sided_shadow);

    glBindVertexArray(surf->vao);
    const Surface& src = item.mesh->surface(item.surface);
    uint64_t prims = src.arrays.primitive_count(src.primitive);
    if (item.multimesh) {
        const int count = item.multimesh->get_drawn_instance_count();
        GlInstances* inst = _instance_buffer(*item.multimesh);
        glBindBuffer(GL_ARRAY_BUFFER, inst->vbo);
        for (GLuint k = 0; k < 5; ++k) {
            glEnableVertexAttribArray(A_INST_ROW0 + k);
            glVertexAttribPointer(A_INST_ROW0 + k, 4, GL_FLOAT, GL_FALSE, 80, reinterpret_cast<void*>(uintptr_t(k * 16)));
            glVertexAttribDivisor(A_INST_ROW0 + k, 1);
        }
        if (surf->indexed)
            glDrawElementsInstanced(surf->mode, surf->count, GL_UNSIGNED_INT, nullptr, count);
        else
            glDrawArraysInstanced(surf->mode, 0, surf->count, count);
        for (GLuint k = 0; k < 5; ++k) glDisableVertexAttribArray(A_INST_ROW0 + k);
        prims *= uint64_t(count);
        _reset_constant_attributes();
    } else if (surf->indexed) {
        glDrawElements(surf->mode, surf->count, GL_UNSIGNED_INT, nullptr);
    } else {
        glDrawArrays(surf->mode, 0, surf->count);
    }
    ++_stats.draw_calls;
    if (depth_pass) {
        ++_stats.shadow_draw_calls;
    } else {
        ++_stats.objects;
        _stats.primitives += prims;
    }
}

// Fits each cascade's orthographic view around a bounding sphere of its slice of the camera
// frustum, snapped to whole shadow texels so the shadows do not shimmer as the camera moves.
void GlDevice::_shadow_pass(const RenderList& list, float aspect) {
    _shadow_active = false;
    if (!_shadow_ready || _compat) return;
    const LightData* sun = nullptr;
    for (const LightData& l : list.directional)
        if (l.shadow) sun = &l;
    if (!sun || list.shadow_casters.empty()) return;
    _shadow_active = true;
    _shadow_max = std::max(sun->shadow_max_distance, 1.0f);
    _shadow_split = _shadow_max * std::clamp(sun->shadow_split, 0.05f, 0.95f);
    _shadow_blur = sun->shadow_blur;
    _shadow_opacity = std::clamp(sun->shadow_opacity, 0.0f, 1.0f);
    const CameraData& cam = list.camera;
    const float tan_half = std::tan(glm::radians(std::clamp(cam.fov, 1.0f, 179.0f)) * 0.5f);
    const Vector3 L = safe_normalize(sun->direction);
    const Vector3 up = std::abs(L.y) > 0.99f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);

    glBindFramebuffer(GL_FRAMEBUFFER, _shadow_fbo);
    _set_depth(true, true);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    const float bounds[3] = {cam.near, _shadow_split, _shadow_max};
    for (int c = 0; c < 2; ++c) {
        Vector3 corners[8];
        int k = 0;
        for (float d : {bounds[c], bounds[c + 1]}) {
            const float h = d * tan_half, w = h * aspect;
            for (float sx : {-1.0f, 1.0f})
                for (float sy : {-1.0f, 1.0f}) corners[k++] = cam.transform.xform({sx * w, sy * h, -d});
        }
        Vector3 centre(0.0f);
        for (const Vector3& p : corners) centre += p / 8.0f;
        float radius = 0.0f;
        for (const Vector3& p : corners) radius = std::max(radius, glm::length(p - centre));
        radius = std::ceil(radius * 16.0f) / 16.0f;
        const float back = radius + 80.0f;  // casters behind the slice (towards the sun) still cast
        const glm::mat4 view = glm::lookAt(centre - L * back, centre, up);
        glm::mat4 proj = glm::ortho(-radius, radius, -radius, radius, 0.0f, back + radius);
        // Texel snapping.
        const glm::vec4 origin = proj * view * glm::vec4(0, 0, 0, 1);
        const float texel = 2.0f / float(SHADOW_CASCADE_SIZE);
        proj[3][0] += std::round(origin.x / texel) * texel - origin.x;
        proj[3][1] += std::round(origin.y / texel) * texel - origin.y;
        _shadow_viewproj[c] = proj * view;
        const glm::mat4 atlas = glm::translate(glm::mat4(1.0f), glm::vec3(0.25f + 0.5f * float(c), 0.5f, 0.5f)) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(0.25f, 0.5f, 0.5f));
        _shadow_matrix[c] = atlas * _shadow_viewproj[c];

        glViewport(c * SHADOW_CASCADE_SIZE, 0, SHADOW_CASCADE_SIZE, SHADOW_CASCADE_SIZE);
        const Frustum f = Frustum::from_matrix(_shadow_viewproj[c]);
        for (const DrawItem& item : list.shadow_casters) {
            if (!f.intersects_aabb(item.world_aabb)) continue;
            _draw_item(list, item, true, view, proj);
        }
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlDevice::_sync_globals(const ShaderGlobals& globals) {
    // A new declaration changes the uniform block every program was built with.
    if (globals.get_count() != _globals_count) {
        if (_globals_count >= 0) {
            for (auto& [k, p] : _programs)
                if (p.id) glDeleteProgram(p.id);
            _programs.clear();
            _bound_program = 0;
        }
        _globals_count = globals.get_count();
        _globals_version = 0;
    }
    if (globals.version() != _globals_version) {
        _globals_version = globals.version();
        glBindBuffer(GL_UNIFORM_BUFFER, _globals_ubo);
        const auto& data = globals.block_data();
        static const float zero[4] = {0, 0, 0, 0};
        glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(std::max<size_t>(data.size(), 4) * 4), data.empty() ? zero : data.data(),
                     GL_DYNAMIC_DRAW);
    }
    glBindBufferBase(GL_UNIFORM_BUFFER, GLOBALS_BINDING, _globals_ubo);
}

// One view into `target` (0 = the default framebuffer): shadows, opaque, transparent.
void GlDevice::_render(const RenderList& list, const ShaderGlobals& globals, Vector2i size, GLuint target,
                       bool transparent_bg) {
    ++_frame;
    _stats.draw_calls = _stats.objects = _stats.shadow_draw_calls = 0;
    _stats.primitives = 0;
    _sync_globals(globals);
    _reset_constant_attributes();
    // Force the state cache to re-apply after whatever else (UI) touched GL.
    _cull = _blend = _depth_write = _depth_test = -1;
    _bound_program = 0;

    if (list.has_camera) _shadow_pass(list, float(size.x) / float(std::max(size.y, 1)));

    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, size.x, size.y);
    const Color bg = list.environment.background;
    if (transparent_bg)
        glClearColor(0, 0, 0, 0);
    else
        glClearColor(bg.r, bg.g, bg.b, bg.a);
    _set_depth(true, true);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (list.has_camera) {
        if (_shadow_active) {
            glActiveTexture(GL_TEXTURE0 + SHADOW_TEXTURE_UNIT);
            glBindTexture(GL_TEXTURE_2D, _shadow_tex);
        }
        const glm::mat4& view = list.camera.view;
        const glm::mat4& proj = list.camera.projection;
        for (const DrawItem& item : list.opaque) _draw_item(list, item, false, view, proj);
        for (const DrawItem& item : list.transparent) _draw_item(list, item, false, view, proj);
    }
    glBindVertexArray(0);
    _set_blend(-1);
    _set_depth(true, true);
    _stats.vram_bytes = _vram_buffers + _vram_textures;
    if (_frame % 120 == 0) _collect_garbage();
}

void GlDevice::draw(const RenderList& list, const ShaderGlobals& globals, Vector2i size) {
    _size = size;
    _render(list, globals, size, 0, false);
    if (post_hook) post_hook(*this, list);
}

Image GlDevice::draw_offscreen(const RenderList& list, const ShaderGlobals& globals, Vector2i size, bool transparent) {
    if (size.x <= 0 || size.y <= 0 || size.x > 8192 || size.y > 8192) return {};
    Offscreen& o = _offscreen[uint64_t(size.x) << 32 | uint64_t(size.y)];
    o.last_used = _frame;
    if (!o.fbo) {
        glGenFramebuffers(1, &o.fbo);
        glGenRenderbuffers(1, &o.color);
        glGenRenderbuffers(1, &o.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, o.color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
        glBindRenderbuffer(GL_RENDERBUFFER, o.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
        glBindFramebuffer(GL_FRAMEBUFFER, o.fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, o.color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, o.depth);
        o.ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        o.bytes = size_t(size.x) * size_t(size.y) * 8;
        _vram_textures += o.bytes;
        if (!o.ok) log_once("offscreen_fbo", "GlDevice: an offscreen target could not be made; the view stays empty");
    }
    if (!o.ok) return {};
    const RenderStats main_stats = _stats;
    _render(list, globals, size, o.fbo, transparent);
    std::vector<uint8_t> px(size_t(size.x) * size_t(size.y) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, o.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    _stats = main_stats;  // the statistics describe the main view
    Image img(size.x, size.y, ImageFormat::RGBA8, std::move(px));
    img.flip_y();
    return img;
}

// Frees the device copies of resources not drawn for GC_AFTER_FRAMES frames.
template <class Map, class Free>
void drop_unused(Map& map, uint64_t frame, Free free_entry) {
    for (auto it = map.begin(); it != map.end();) {
        if (frame - it->second.last_used > GC_AFTER_FRAMES) {
            free_entry(it->second);
            it = map.erase(it);
        } else {
            ++it;
        }
    }
}

void GlDevice::_free_mesh(GlMesh& m) {
    for (GlSurface& s : m.surfaces) _free_surface(s);
    m.surfaces.clear();
}

void GlDevice::_free_offscreen(Offscreen& o) {
    glDeleteFramebuffers(1, &o.fbo);
    glDeleteRenderbuffers(1, &o.color);
    glDeleteRenderbuffers(1, &o.depth);
    _vram_textures -= o.bytes;
    o = Offscreen{};
}

void GlDevice::_collect_garbage() {
    drop_unused(_meshes, _frame, [this](GlMesh& m) { _free_mesh(m); });
    drop_unused(_morphs, _frame, [this](GlMorph& m) { _free_surface(m.surface); });
    drop_unused(_offscreen, _frame, [this](Offscreen& o) { _free_offscreen(o); });
    drop_unused(_textures, _frame, [this](GlTexture& t) {
        glDeleteTextures(1, &t.id);
        _vram_textures -= t.bytes;
    });
    drop_unused(_instances, _frame, [this](GlInstances& i) {
        glDeleteBuffers(1, &i.vbo);
        _vram_buffers -= i.capacity;
    });
}

Image GlDevice::capture() {
    if (_size.x <= 0 || _size.y <= 0) return {};
    std::vector<uint8_t> px(size_t(_size.x) * size_t(_size.y) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _size.x, _size.y, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    Image img(_size.x, _size.y, ImageFormat::RGBA8, std::move(px));
    img.flip_y();
    return img;
}

}  // namespace

std::unique_ptr<RenderDevice> create_gl_device(bool compat, std::string* error) {
    auto d = std::make_unique<GlDevice>(compat);
    if (!d->init(error)) return nullptr;
    return d;
}

}  // namespace engine
