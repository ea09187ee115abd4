// The GL device's 2D layer: a frame's CanvasBatch drawn blended over the bound framebuffer, its
// textures from the device's one cache (sampled through the UI's own samplers: base level only,
// the texture's filter and wrap), custom canvas shaders built on first use.
//
// The 2D layer is the last pass of a frame, so it also keeps the frames the GPU has not finished to
// at most GlCanvas::MAX_FRAMES_IN_FLIGHT: each draw_canvas ends with a fence and waits for the
// fence of the frame that many frames back. Where the swap paces nothing (an offscreen context, a
// driver without vsync), the CPU would otherwise run thousands of frames ahead, and the first call
// that must wait for the GPU (a glyph page update of a texture still in use, a capture's read back)
// would pay for all of them at once. On a paced display the old fence has long signalled.
#include "engine/render/gl_device_impl.h"

namespace engine::gl_internal {

namespace {

constexpr const char* VERTEX_SRC = R"(#version 300 es
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

constexpr const char* FRAGMENT_SRC = R"(#version 300 es
precision mediump float;
uniform sampler2D u_tex;
in vec2 v_uv;
in vec4 v_color;
out vec4 frag;
void main() {
    frag = texture(u_tex, v_uv) * v_color;
}
)";

constexpr const char* CUSTOM_HEADER = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_screen_texture;
uniform highp vec2 u_screen;
out vec4 frag;
)";

// Links a program from the two sources; 0 (with `error` set) when either fails.
GLuint build_program(const char* vs_src, const char* fs_src, std::string& error) {
    std::string log;
    const GLuint vs = compile_shader(GL_VERTEX_SHADER, vs_src, &log);
    const GLuint fs = vs ? compile_shader(GL_FRAGMENT_SHADER, fs_src, &log) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        error = "canvas shader: " + log;
        return 0;
    }
    const GLuint prog = link_program(vs, fs, nullptr);
    if (!prog) error = "canvas program did not link";
    return prog;
}

size_t sampler_index(const Texture* tex) {
    if (!tex) return 0;
    return (tex->filter ? 1u : 0u) | (tex->repeat ? 2u : 0u);
}

}  // namespace

bool GlDevice::_canvas_init() {
    GlCanvas& c = _canvas;
    if (c.tried) return c.program != 0;
    c.tried = true;
    std::string error;
    c.program = build_program(VERTEX_SRC, FRAGMENT_SRC, error);
    if (!c.program) {
        log_once("gl-canvas-init", "UI pass: " + error, LogLevel::Error);
        return false;
    }
    c.u_screen = glGetUniformLocation(c.program, "u_screen");
    c.u_tex = glGetUniformLocation(c.program, "u_tex");

    glGenVertexArrays(1, &c.vao);
    glGenBuffers(1, &c.vbo);
    glGenBuffers(1, &c.ibo);
    glBindVertexArray(c.vao);
    glBindBuffer(GL_ARRAY_BUFFER, c.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.ibo);
    const auto stride = static_cast<GLsizei>(sizeof(CanvasVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(CanvasVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(CanvasVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(CanvasVertex, color)));
    glBindVertexArray(0);

    glGenSamplers(4, c.samplers);
    for (size_t i = 0; i < 4; ++i) {
        const GLint filter = (i & 1u) ? GL_LINEAR : GL_NEAREST;
        const GLint wrap = (i & 2u) ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glSamplerParameteri(c.samplers[i], GL_TEXTURE_MIN_FILTER, filter);
        glSamplerParameteri(c.samplers[i], GL_TEXTURE_MAG_FILTER, filter);
        glSamplerParameteri(c.samplers[i], GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(c.samplers[i], GL_TEXTURE_WRAP_T, wrap);
    }
    return true;
}

void GlDevice::_canvas_free() {
    GlCanvas& c = _canvas;
    for (GLsync f : c.fences) glDeleteSync(f);
    c.fences.clear();
    for (auto& [id, p] : c.programs)
        if (p.id) glDeleteProgram(p.id);
    c.programs.clear();
    if (c.screen_tex) glDeleteTextures(1, &c.screen_tex);
    if (c.samplers[0]) glDeleteSamplers(4, c.samplers);
    if (c.vbo) glDeleteBuffers(1, &c.vbo);
    if (c.ibo) glDeleteBuffers(1, &c.ibo);
    if (c.vao) glDeleteVertexArrays(1, &c.vao);
    if (c.program) glDeleteProgram(c.program);
    c = GlCanvas{};
}

const GlCanvas::Program* GlDevice::_canvas_program(const CanvasShader& shader) {
    GlCanvas::Program& p = _canvas.programs[shader.id];
    p.last_frame = _canvas.frame;
    if (p.version == shader.version) return p.failed ? nullptr : &p;
    if (p.id) glDeleteProgram(p.id);
    p = GlCanvas::Program{};
    p.version = shader.version;
    p.last_frame = _canvas.frame;
    std::string error;
    const std::string fs = std::string(CUSTOM_HEADER) + shader.fragment;
    p.id = build_program(VERTEX_SRC, fs.c_str(), error);
    if (!p.id) {
        p.failed = true;
        log_once("gl-canvas-shader:" + shader.name, "UI shader " + shader.name + " failed: " + error, LogLevel::Error);
        return nullptr;
    }
    p.u_screen = glGetUniformLocation(p.id, "u_screen");
    p.u_screen_texture = glGetUniformLocation(p.id, "u_screen_texture");
    for (const auto& [name, value] : shader.params) p.params.emplace_back(name, glGetUniformLocation(p.id, name.c_str()));
    return &p;
}

void GlDevice::_canvas_copy_screen(Vector2i size) {
    GlCanvas& c = _canvas;
    if (!c.screen_tex) glGenTextures(1, &c.screen_tex);
    glBindTexture(GL_TEXTURE_2D, c.screen_tex);
    if (size != c.screen_size) {
        c.screen_size = size;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size.x, size.y);
}

void GlDevice::_canvas_free_unused() {
    for (auto it = _canvas.programs.begin(); it != _canvas.programs.end();) {
        if (_canvas.frame - it->second.last_frame > GlCanvas::UNUSED_FRAMES_BEFORE_FREE) {
            if (it->second.id) glDeleteProgram(it->second.id);
            it = _canvas.programs.erase(it);
        } else {
            ++it;
        }
    }
}

void GlDevice::_canvas_end_frame() {
    std::deque<GLsync>& fences = _canvas.fences;
    if (GLsync f = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)) fences.push_back(f);
    while (fences.size() > GlCanvas::MAX_FRAMES_IN_FLIGHT) {
        GLsync oldest = fences.front();
        fences.pop_front();
        // The flush bit sends queued work on, so the fence can signal at all.
        const GLenum r = glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, GlCanvas::FENCE_TIMEOUT_NS);
        if (r == GL_TIMEOUT_EXPIRED || r == GL_WAIT_FAILED) {
            log_once("gl-canvas-fence", "UI pass: the GPU did not finish a frame in time; not waiting for it",
                     LogLevel::Warning);
        }
        glDeleteSync(oldest);
    }
    _stats.frames_in_flight = uint32_t(fences.size());
}

void GlDevice::draw_canvas(const CanvasBatch& batch, Vector2i size) {
    ++_canvas.frame;
    _stats.canvas_draw_calls = 0;
    _stats.canvas_primitives = 0;
    if (!_canvas_init()) return;
    if (batch.empty() || size.x <= 0 || size.y <= 0) {
        _canvas_end_frame();
        return;
    }
    GlCanvas& cv = _canvas;
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(cv.program);
    glUniform2f(cv.u_screen, static_cast<float>(size.x), static_cast<float>(size.y));
    glUniform1i(cv.u_tex, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(cv.vao);
    glBindBuffer(GL_ARRAY_BUFFER, cv.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.vertices.size() * sizeof(CanvasVertex)),
                 batch.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, cv.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.indices.size() * sizeof(uint32_t)),
                 batch.indices.data(), GL_STREAM_DRAW);
    for (const CanvasCommand& c : batch.commands) {
        if (c.index_count == 0) continue;
        if (c.clip) {
            // Whole pixels that the clip rect touches; GL counts rows from the bottom.
            const Rect2& r = c.clip_rect;
            const auto x0 = static_cast<GLint>(std::floor(r.position.x));
            const auto x1 = static_cast<GLint>(std::ceil(r.end().x));
            const auto y0 = static_cast<GLint>(std::floor(static_cast<float>(size.y) - r.end().y));
            const auto y1 = static_cast<GLint>(std::ceil(static_cast<float>(size.y) - r.position.y));
            glEnable(GL_SCISSOR_TEST);
            glScissor(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        const void* first = reinterpret_cast<const void*>(static_cast<uintptr_t>(c.index_offset) * sizeof(uint32_t));
        if (c.shader) {
            const GlCanvas::Program* p = _canvas_program(*c.shader);
            if (!p) continue;  // a failed shader draws nothing (logged once)
            if (c.shader->uses_screen) _canvas_copy_screen(size);
            glUseProgram(p->id);
            glUniform2f(p->u_screen, static_cast<float>(size.x), static_cast<float>(size.y));
            glUniform1i(p->u_screen_texture, 0);
            for (const auto& [name, loc] : p->params) glUniform1f(loc, c.shader->get_param(name));
            glBindSampler(0, 0);
            glBindTexture(GL_TEXTURE_2D, cv.screen_tex ? cv.screen_tex : _white);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.index_count), GL_UNSIGNED_INT, first);
            glUseProgram(cv.program);
        } else {
            const GLuint tex = _texture(c.texture, false);
            glBindSampler(0, cv.samplers[sampler_index(tex ? c.texture : nullptr)]);
            glBindTexture(GL_TEXTURE_2D, tex ? tex : _white);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.index_count), GL_UNSIGNED_INT, first);
        }
        ++_stats.canvas_draw_calls;
        _stats.canvas_primitives += c.index_count / 3;
    }
    glBindSampler(0, 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glUseProgram(0);
    // The next pass sets its own state again.
    _cull = _depth_write = _depth_test = -1;
    _blend = GlBlend::Unknown;
    _bound_program = 0;
    _canvas_free_unused();
    _canvas_end_frame();
}

}  // namespace engine::gl_internal
