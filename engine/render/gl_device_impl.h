#pragma once
// Internals of the OpenGL ES 3.0 device, shared by its three source files: gl_device.cpp (frames,
// passes, state), gl_resources.cpp (uploads of meshes, textures, instance buffers, offscreen
// targets) and gl_programs.cpp (building programs and setting uniforms). Nothing outside these
// files includes this header or GL.
#include <GLES3/gl3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/render/canvas_batch.h"
#include "engine/render/gl_post.h"
#include "engine/render/gpu_timer.h"
#include "engine/render/gl_shader.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh.h"
#include "engine/render/post_shaders.h"
#include "engine/render/render_device.h"
#include "engine/render/render_list.h"
#include "engine/render/shader.h"
#include "engine/render/shader_globals.h"
#include "engine/render/shader_source.h"
#include "engine/render/texture.h"

namespace engine::gl_internal {

constexpr int SHADOW_CASCADE_SIZE = 1024;  // each cascade's square in the shadow atlas
constexpr GLuint GLOBALS_BINDING = 0;
constexpr GLuint BONES_BINDING = 1;
constexpr int MAX_BONES = 256;
constexpr int FIRST_USER_TEXTURE_UNIT = 8;
constexpr int SHADOW_TEXTURE_UNIT = 7;
constexpr int SKY_TEXTURE_UNIT = 6;
constexpr int PROBE_TEXTURE_UNIT = 15;  // the last unit GLES 3.0 guarantees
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
    bool uploaded = false;  // `surfaces` hold this version's arrays
    std::vector<GlSurface> surfaces;
    // Positions and indices of every drawn triangle surface in one buffer, for the shadow pass's
    // one call per mesh; made on first use, with the surfaces freed and remade.
    bool depth_built = false;
    GlSurface depth;
    uint64_t last_used = 0;
};

struct GlMorph {
    GlSurface surface;
    uint64_t mesh_rid = 0;
    uint32_t mesh_version = 0;
    uint64_t weights_hash = 0;
    uint64_t last_used = 0;
};

// A colour + depth target of its own size, multisampled when `samples` > 0 (drawn into
// `msaa_fbo`, then resolved into `fbo`).
struct ColorTarget {
    GLuint msaa_fbo = 0, msaa_color = 0, msaa_depth = 0;
    GLuint fbo = 0, color = 0, depth = 0;
    Vector2i size{0, 0};
    int samples = 0;
    size_t bytes = 0;
    bool ok = false;
    uint64_t last_used = 0;

    GLuint draw_fbo() const { return samples > 0 ? msaa_fbo : fbo; }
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
    // The engine's own uniforms, looked up once at link time (-1 when a program lacks one).
    struct EngineUniforms {
        GLint albedo = -1;
        GLint alpha_scissor = -1;
        GLint ambient = -1;
        GLint camera_pos = -1;
        GLint dir_color = -1;
        GLint dir_count = -1;
        GLint dir_direction = -1;
        GLint emission = -1;
        GLint fade = -1;
        GLint fade_distance = -1;
        GLint fog_color = -1;
        GLint fog_params = -1;
        GLint water_color = -1;
        GLint water_params = -1;
        GLint inv_view = -1;
        GLint light_atten = -1;
        GLint light_color = -1;
        GLint light_count = -1;
        GLint light_dir_cos = -1;
        GLint light_pos_range = -1;
        GLint metallic = -1;
        GLint metallic_channel = -1;
        GLint model = -1;
        GLint normal_scale = -1;
        GLint projection = -1;
        GLint rim = -1;
        GLint roughness = -1;
        GLint roughness_channel = -1;
        GLint shadow_matrix = -1;
        GLint shadow_params = -1;
        GLint shadow_texel = -1;
        GLint shadow_bias = -1;
        GLint specular = -1;
        GLint time = -1;
        GLint tonemap = -1;
        GLint sky_reflect_rot = -1;
        GLint sky_reflect_params = -1;
        GLint probe_min = -1;
        GLint probe_max = -1;
        GLint probe_origin = -1;
        GLint triplanar_sharpness = -1;
        GLint uv1_offset = -1;
        GLint uv1_scale = -1;
        GLint view = -1;
    } u;

    GLint at(const std::string& name) const {
        auto it = loc.find(name);
        return it == loc.end() ? -1 : it->second;
    }
};

// Reads the numbers of a default such as "vec4(1.0, 0.5, 0.2, 1.0)" or "2.0"; a single number
// fills every component.
bool parse_default(const std::string& text, float out[16], int n);
int glsl_components(const std::string& type);
GLuint make_pixel_texture(const uint8_t rgba[4]);

// Blending as the device's state cache knows it: off, one of the material modes, or unknown after
// other code touched GL (then the next request is applied, whatever it is).
enum class GlBlend : int8_t { Unknown, Off, Mix, Add, Sub, Mul };
inline GlBlend gl_blend(BlendMode m) { return GlBlend(int(GlBlend::Mix) + int(m)); }

// The 2D layer's GL objects (gl_canvas.cpp).
struct GlCanvas {
    static constexpr size_t MAX_FRAMES_IN_FLIGHT = engine::MAX_FRAMES_IN_FLIGHT;
    // A fence that has not signalled after this long is given up (logged once), so a lost GPU
    // cannot hang the game.
    static constexpr uint64_t FENCE_TIMEOUT_NS = 2'000'000'000;
    static constexpr uint64_t UNUSED_FRAMES_BEFORE_FREE = 120;

    struct Program {
        GLuint id = 0;
        uint32_t version = 0;
        bool failed = false;
        GLint u_screen = -1;
        GLint u_screen_texture = -1;
        std::vector<std::pair<std::string, GLint>> params;
        uint64_t last_frame = 0;
    };
    bool tried = false;  // set up on first use
    GLuint program = 0, vao = 0, vbo = 0, ibo = 0;
    GLint u_screen = -1, u_tex = -1;
    GLuint samplers[4] = {0, 0, 0, 0};  // by (linear filter, repeat): base level only, as the UI draws
    std::unordered_map<uint64_t, Program> programs;  // custom canvas shaders by id
    GLuint screen_tex = 0;
    Vector2i screen_size{0, 0};
    std::deque<GLsync> fences;  // of the last frames, oldest first
    uint64_t frame = 0;
};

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
    Image draw_offscreen(const RenderList& list, const ShaderGlobals& globals, Vector2i size, bool transparent,
                         int msaa) override;
    void draw_canvas(const CanvasBatch& batch, Vector2i size) override;

private:
    bool _compat;
    std::string _gpu_name;
    // GPU time per frame through EXT_disjoint_timer_query: a ring of queries, each read only once
    // its result is available, so the CPU never waits for the GPU. Results are read as 64 bits
    // where the driver offers the call (a 32-bit read saturates long or garbled intervals).
    bool _timer_ok = false;
    GLuint _timer_queries[GpuTimerRing::SIZE] = {0, 0, 0};
    GpuTimerRing _timers;
    using QueryResult64 = void (*)(GLuint, GLenum, uint64_t*);
    QueryResult64 _query_result64 = nullptr;
    void _read_timers();

    // The 3D view's own target when it is scaled or multisampled (then blitted, scaling, to the
    // default framebuffer), and the offscreen views' targets by size and samples.
    ColorTarget _scene;
    std::unordered_map<uint64_t, ColorTarget> _offscreen;
    bool _ensure_target(ColorTarget& t, Vector2i size, int samples);
    void _free_target(ColorTarget& t);
    void _resolve(const ColorTarget& t);
    int _samples(int wanted) const;
    Vector2i _size{0, 0};
    uint64_t _frame = 0;
    std::unordered_map<uint64_t, GlMesh> _meshes;
    std::unordered_map<uint64_t, GlTexture> _textures;  // key: rid * 2 + srgb
    std::unordered_map<uint64_t, GlInstances> _instances;
    std::unordered_map<uint64_t, GlMorph> _morphs;  // key: node id and surface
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
    // Per cascade: the world size of one shadow texel and the map depth of one metre along the light.
    float _shadow_texel_m[2] = {0.0f, 0.0f}, _shadow_depth_per_m[2] = {0.0f, 0.0f};
    StandardMaterial _default_material;
    uint64_t _vram_buffers = 0, _vram_textures = 0;
    std::vector<float> _scratch;
    std::vector<glm::vec4> _bone_rows;

    // Current state, to skip redundant calls.
    GLuint _bound_program = 0;
    int _cull = -1;
    GlBlend _blend = GlBlend::Unknown;
    int _depth_write = -1;
    int _depth_test = -1;

    GlMesh& _gl_mesh(const Mesh& mesh);  // the mesh's copy, emptied when the mesh changed
    const GlSurface* _mesh_surface(const Mesh& mesh, int surface);
    const GlSurface* _mesh_depth_surface(const Mesh& mesh);
    const GlSurface* _morphed_surface(const MeshInstance3D& mi, int surface);
    void _upload_surface(const SurfaceArrays& a, PrimitiveType primitive, GlSurface& s, GLenum usage);
    void _free_surface(GlSurface& s);
    GLuint _texture(const Texture* tex, bool srgb);
    GLuint _texture(const std::shared_ptr<Texture>& tex, bool srgb) { return _texture(tex.get(), srgb); }
    uint64_t _texture_uploads = 0;

    GlCanvas _canvas;
    bool _canvas_init();
    const GlCanvas::Program* _canvas_program(const CanvasShader& shader);
    void _canvas_copy_screen(Vector2i size);
    void _canvas_free_unused();
    void _canvas_end_frame();
    void _canvas_free();
    GlInstances* _instance_buffer(const MultiMesh& mm);
    GlProgram* _program(const Material* material, const ShaderVariant& v);
    void _link(GlProgram& p, const std::string& vs, const std::string& fs, const std::string& label);
    void _set_frame_uniforms(GlProgram& p, const RenderList& list, bool depth_pass, const glm::mat4& view,
                             const glm::mat4& proj);
    void _set_material_uniforms(GlProgram& p, const Material* m);
    void _set_shader_value(GlProgram& p, const std::string& name, const ShaderValue& v, const ShaderUniform* decl);
    void _set_lights(GlProgram& p, const RenderList& list, const DrawItem& item);
    void _apply_state(const Material* m, bool transparent, bool depth_pass, bool double_sided_shadow);
    // One draw of `item`; with `instances` > 0, one instanced draw of that many instance rows in
    // the batch buffer `vbo` from `first` on (the item's own world unused), made of `copies` items.
    void _draw_item(const RenderList& list, const DrawItem& item, bool depth_pass, const glm::mat4& view,
                    const glm::mat4& proj, GLuint vbo = 0, uint32_t first = 0, uint32_t instances = 0,
                    uint32_t copies = 0);
    // The per-frame instance buffers of batched draws: [0] the shadow cascades, [1] the opaque
    // pass; each filled once per view from _batch_rows.
    GLuint _batch_vbo[2] = {0, 0};
    size_t _batch_capacity[2] = {0, 0};
    std::vector<float> _batch_rows;
    void _upload_batch_rows(int slot);
    void _shadow_pass(const RenderList& list, float aspect);
    void _sync_globals(const ShaderGlobals& globals);
    void _render(const RenderList& list, const ShaderGlobals& globals, Vector2i size, GLuint target, bool transparent_bg);
    void _reset_constant_attributes();
    void _collect_garbage();
    void _free_mesh(GlMesh& m);
    void _set_cull(int mode);
    void _set_blend(GlBlend mode);
    void _set_depth(bool test, bool write);

    // Environment passes (gl_post.cpp).
    GlPost _post;
    bool _hdr_frame = false;  // the view being drawn goes to the HDR target: the prelude writes raw HDR
    bool _post_init();
    void _post_free();
    void _draw_sky(const RenderList& list);
    // Binds the sky panorama for reflections (unit SKY_TEXTURE_UNIT); zero params when none.
    void _bind_sky_reflection(const RenderList& list);
    glm::mat3 _sky_reflect_rot{1.0f};
    glm::vec4 _sky_reflect_params{0.0f};
    glm::vec4 _probe_min{0.0f}, _probe_max{0.0f}, _probe_origin{0.0f};
    // Draws the 3D view through the HDR target and finishes it into the default framebuffer at
    // `size`; false (nothing drawn) when the frame has no environment or the driver no HDR target.
    bool _draw_hdr(const RenderList& list, const ShaderGlobals& globals, Vector2i size, Vector2i size3d, int samples);
};

}  // namespace engine::gl_internal
