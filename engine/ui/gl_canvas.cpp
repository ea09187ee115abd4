/*
 * Sends a frame's vertices and indices to the GPU in one upload, then replays the draw commands in
 * list order, so later commands blend over earlier ones. Each command sets its own scissor and
 * draws either with the shared program and a cached texture, or with a cached custom program that
 * can read what has been drawn so far. Cache entries are stamped with the frame counter when used,
 * and draw() sweeps out stale ones after the last command. Everything hangs on the shared program:
 * without it draw() issues no GL calls and the destructor has nothing to release.
 */
#include "engine/ui/gl_canvas.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/gl_shader.h"
#include "engine/ui/glyph_atlas.h"

namespace engine {

namespace {

// Maps window pixels with a top-left origin to clip space, flipping y. On an 800x600 target, pixel
// (400, 0) becomes (0, 1), the middle of the top edge. The #version directive has to be the very
// first text, so the raw string starts right at its parenthesis.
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

// Put in front of each custom shader's source, which therefore must not carry its own #version or
// redeclare these names, and writes its result to frag. u_screen is highp because the vertex stage
// declares the same uniform at its default highp, and GLSL ES refuses to link a uniform whose
// precision differs between stages.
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
    // The fragment stage is skipped once the vertex stage has failed, so the log keeps the first
    // failure.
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

}  // namespace

GlCanvas::GlCanvas() {
    // glGetString returns null without a current context, which makes it a cheap test before any
    // other GL call.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version) {
        _error = "no GL context is current";
        log_once("gl-canvas-init", "UI pass: " + _error, LogLevel::Error);
        return;
    }
    const GLuint prog = build_program(VERTEX_SRC, FRAGMENT_SRC, _error);
    if (!prog) {
        log_once("gl-canvas-init", "UI pass: " + _error, LogLevel::Error);
        return;
    }
    // Set only after a successful build. The calls below then create the remaining objects, so a
    // non-zero _program also means that the buffers and the white texture were made.
    _program = prog;
    _u_screen = glGetUniformLocation(prog, "u_screen");
    _u_tex = glGetUniformLocation(prog, "u_tex");

    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vbo);
    glGenBuffers(1, &_ibo);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // The index buffer binding is recorded in the vertex array, so it has to happen while _vao is
    // bound. The attribute pointers likewise capture the _vbo bound at the time of each call.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    const auto stride = static_cast<GLsizei>(sizeof(CanvasVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(CanvasVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(CanvasVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(CanvasVertex, color)));
    glBindVertexArray(0);

    // Untextured commands sample this one white texel.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &_white);
    glBindTexture(GL_TEXTURE_2D, _white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minification filter expects mipmaps. With this single level the texture would be
    // incomplete and sample as black, not white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GlCanvas::~GlCanvas() {
    if (!_program) return;
    for (void* f : _fences) glDeleteSync(static_cast<GLsync>(f));
    for (auto& [rid, t] : _textures) glDeleteTextures(1, &t.id);
    for (auto& [id, p] : _programs) {
        if (p.id) glDeleteProgram(p.id);
    }
    if (_screen_tex) glDeleteTextures(1, &_screen_tex);
    glDeleteTextures(1, &_white);
    glDeleteBuffers(1, &_vbo);
    glDeleteBuffers(1, &_ibo);
    glDeleteVertexArrays(1, &_vao);
    glDeleteProgram(_program);
}

// Returns the GL texture for an image, uploading only on first use or when the version differs.
// Null or empty images fall back to the white texel, so such a command shows its plain vertex
// colours.
uint32_t GlCanvas::_texture_for(const Texture* tex) {
    if (!tex || !tex->image || tex->image->is_empty()) return _white;
    GpuTexture& g = _textures[tex->rid()];
    g.last_frame = _frame;
    if (g.id != 0 && g.version == tex->version()) return g.id;
    int y0 = 0, y1 = 0;
    const bool rows = GlyphAtlas::shared().take_dirty_rows(tex->rid(), y0, y1);
    if (g.id != 0 && rows && tex->image->get_format() == ImageFormat::RGBA8) {
        // A glyph page that only gained glyphs: send the rows that changed.
        g.version = tex->version();
        glBindTexture(GL_TEXTURE_2D, g.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const int w = tex->image->get_width();
        // y1 is exclusive. With w = 512, y0 = 10 and y1 = 14, four rows are sent, starting at byte
        // 10 * 512 * 4 = 20480.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, w, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                        tex->image->get_data().data() + static_cast<size_t>(y0) * static_cast<size_t>(w) * 4);
        return g.id;
    }
    if (g.id == 0) glGenTextures(1, &g.id);
    g.version = tex->version();
    glBindTexture(GL_TEXTURE_2D, g.id);
    const Image* img = tex->image.get();
    // Declared outside the branch because img may point to it until the upload below has read the
    // pixels.
    Image converted;
    if (img->get_format() != ImageFormat::RGBA8) {
        converted = img->converted(ImageFormat::RGBA8);
        img = &converted;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Allocates the storage anew, so an image whose size changed along with its version is handled
    // here too.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->get_width(), img->get_height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 img->get_data().data());
    const GLint filter = tex->filter ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    const GLint wrap = tex->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return g.id;
}

// The returned pointer stays valid while other programs are added, since unordered_map does not
// move its elements. Only _free_unused() erases them, after the last command.
const GlCanvas::Program* GlCanvas::_program_for(const CanvasShader& shader) {
    Program& p = _programs[shader.id];
    p.last_frame = _frame;
    // A failure is remembered per version, so a broken shader is not recompiled every frame but
    // gets another try once its version changes.
    if (p.version == shader.version) return p.failed ? nullptr : &p;
    if (p.id) glDeleteProgram(p.id);
    p = Program{};
    p.version = shader.version;
    // The reset above cleared the stamp. Left at 0, the entry would look long unused and be freed
    // at the end of this same draw once enough frames had passed.
    p.last_frame = _frame;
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
    // Only locations are cached, and draw() reads the values anew each time. A name that the
    // shader does not use gives -1, which glUniform1f ignores.
    for (const auto& [name, value] : shader.params) p.params.emplace_back(name, glGetUniformLocation(p.id, name.c_str()));
    return &p;
}

void GlCanvas::_copy_screen(Vector2i size) {
    if (!_screen_tex) glGenTextures(1, &_screen_tex);
    glBindTexture(GL_TEXTURE_2D, _screen_tex);
    // Storage is reallocated only when the size changes; otherwise the copy below overwrites the
    // existing texels.
    if (size != _screen_size) {
        _screen_size = size;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // Reads the bound framebuffer, so the copy holds the scene plus the commands of this list
    // drawn before the current one.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size.x, size.y);
}

void GlCanvas::_free_unused() {
    for (auto it = _programs.begin(); it != _programs.end();) {
        // An entry last used in frame 10 survives frame 130 (a difference of 120) and goes in a
        // draw at frame 131 or later.
        if (_frame - it->second.last_frame > UNUSED_FRAMES_BEFORE_FREE) {
            if (it->second.id) glDeleteProgram(it->second.id);
            it = _programs.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (_frame - it->second.last_frame > UNUSED_FRAMES_BEFORE_FREE) {
            glDeleteTextures(1, &it->second.id);
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

void GlCanvas::_end_frame() {
    if (GLsync f = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)) _fences.push_back(f);
    // With a limit of 2, the third frame's fence makes three, so the first frame's is waited for
    // and two remain.
    while (_fences.size() > MAX_FRAMES_IN_FLIGHT) {
        auto oldest = static_cast<GLsync>(_fences.front());
        _fences.pop_front();
        // The flush bit sends queued work on, so the fence can signal at all.
        const GLenum r = glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, FENCE_TIMEOUT_NS);
        if (r == GL_TIMEOUT_EXPIRED || r == GL_WAIT_FAILED) {
            log_once("gl-canvas-fence", "UI pass: the GPU did not finish a frame in time; not waiting for it",
                     LogLevel::Warning);
        }
        // Dropped whether or not it signalled, so the loop always moves on and a stuck fence is
        // waited for just once.
        glDeleteSync(oldest);
    }
}

void GlCanvas::draw(const CanvasDrawList& list, Vector2i size) {
    // Counted before the early returns, so frames with an empty list still age the cached textures
    // and programs, although the sweep itself runs only after a real draw.
    ++_frame;
    if (!_program) return;
    if (list.empty() || size.x <= 0 || size.y <= 0) {
        _end_frame();
        return;
    }
    glViewport(0, 0, size.x, size.y);
    // The UI's vertices all have depth 0 and the list's order decides what covers what, so depth,
    // culling or stencil state left on by earlier drawing could drop triangles.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha uses its own factors so that coverage accumulates. Source 0.5 over destination 0.5
    // gives 0.5 + 0.5 * 0.5 = 0.75, where GL_SRC_ALPHA for both would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(_program);
    glUniform2f(_u_screen, static_cast<float>(size.x), static_cast<float>(size.y));
    glUniform1i(_u_tex, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(CanvasVertex)),
                 list.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)),
                 list.indices.data(), GL_STREAM_DRAW);
    for (const CanvasCommand& c : list.commands) {
        if (c.index_count == 0) continue;
        if (c.clip) {
            // Whole pixels that the clip rect touches; GL counts rows from the bottom.
            const Rect2& r = c.clip_rect;
            const auto x0 = static_cast<GLint>(std::floor(r.position.x));
            const auto x1 = static_cast<GLint>(std::ceil(r.end().x));
            // The flip swaps the edges: the rect's bottom gives the lower GL row. For a height of
            // 600 and a clip from y 10.5 to 30.5, y0 is floor(569.5) = 569 and y1 is ceil(589.5) =
            // 590, so 21 rows.
            const auto y0 = static_cast<GLint>(std::floor(static_cast<float>(size.y) - r.end().y));
            const auto y1 = static_cast<GLint>(std::ceil(static_cast<float>(size.y) - r.position.y));
            glEnable(GL_SCISSOR_TEST);
            // A negative width or height is a GL error that would leave the previous scissor in
            // place, so an inverted rect is clamped to zero and draws nothing.
            glScissor(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // With an index buffer bound, this argument is a byte offset rather than an address: index
        // 6 becomes 24.
        const void* first = reinterpret_cast<const void*>(static_cast<uintptr_t>(c.index_offset) * sizeof(uint32_t));
        if (c.shader) {
            const Program* p = _program_for(*c.shader);
            if (!p) continue;  // a failed shader draws nothing (logged once)
            if (c.shader->uses_screen) _copy_screen(size);
            glUseProgram(p->id);
            glUniform2f(p->u_screen, static_cast<float>(size.x), static_cast<float>(size.y));
            glUniform1i(p->u_screen_texture, 0);
            for (const auto& [name, loc] : p->params) glUniform1f(loc, c.shader->get_param(name));
            glBindTexture(GL_TEXTURE_2D, _screen_tex ? _screen_tex : _white);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.index_count), GL_UNSIGNED_INT, first);
            // Plain commands rely on the shared program being current. Its uniforms are kept by
            // the program itself, so u_screen and u_tex need no second upload.
            glUseProgram(_program);
            continue;
        }
        glBindTexture(GL_TEXTURE_2D, _texture_for(c.texture));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.index_count), GL_UNSIGNED_INT, first);
    }
    // A scissor left on would also limit later clears and draws outside this pass.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glUseProgram(0);
    _free_unused();
    _end_frame();
}

}  // namespace engine
