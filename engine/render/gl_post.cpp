// The GL device's environment passes: the sky, the HDR target and the pass that finishes it.
#include "engine/render/environment.h"
#include "engine/render/gl_device_impl.h"

namespace engine::gl_internal {

namespace {

constexpr int GLOW_DIVISOR = 4;  // the glow chain works at a quarter of the 3D view's size

// Three vertices with no vertex buffer. gl_VertexID 0, 1, 2 gives p = (0,0), (2,0), (0,2), which
// becomes the clip positions (-1,-1), (3,-1), (-1,3). That one triangle covers the whole viewport,
// and v_uv runs from 0 to 1 over its visible part.
const char* FULLSCREEN_VS = R"(#version 300 es
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* FS_HEADER = R"(#version 300 es
precision highp float;
in vec2 v_uv;
layout(location = 0) out vec4 frag_color;
vec3 linear_to_srgb(vec3 c) {
    c = max(c, vec3(0.0));
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}
)";

// The panorama along each pixel's view ray, turned by the sky's rotation, under the fog's share.
const char* SKY_FS = R"(
uniform sampler2D u_sky;
uniform mat4 u_inv_viewproj;  // clip space -> world direction (the view without its translation)
uniform mat3 u_sky_rotation;  // world direction -> the panorama's frame
uniform vec4 u_sky_params;    // energy
uniform vec4 u_sky_fog;       // fog colour, a = how much of it covers the sky
uniform vec4 u_sky_aerial;    // x = the fog's aerial perspective
uniform vec4 u_sky_sun;       // xyz toward the sun, w = the fog's sun scatter
uniform vec3 u_sky_sun_color; // the sun's colour times its energy
void main() {
    vec4 p = u_inv_viewproj * vec4(v_uv * 2.0 - 1.0, 0.0, 1.0);
    vec3 dir = normalize(p.xyz / p.w);
    vec3 c = textureLod(u_sky, panorama_uv(u_sky_rotation * dir), 0.0).rgb * u_sky_params.x;
    // The fog over the sky takes on the sky's own colour along the ray by the aerial share (the
    // frame's fog colour carries the sky's average in that share: it is taken out again), and
    // glows in the sun's light looking toward the sun.
    vec3 fog = u_sky_fog.rgb + (c - u_sky_aerial.yzw) * u_sky_aerial.x;
    fog += sun_glow(u_sky_sun_color) * (pow(max(dot(dir, u_sky_sun.xyz), 0.0), 8.0) * u_sky_sun.w);
    c = mix(c, fog, u_sky_fog.a);
    frag_color = vec4(finish_color(c), 1.0);
}
)";

// What glows: the part above the threshold plus the bloom share of everything, over 4 taps. A tap
// that is not a finite colour (a shading fault somewhere: a division by zero, an infinite
// highlight) adds nothing; the blur would otherwise spread it into a black block around the pixel.
const char* BRIGHT_FS = R"(
uniform sampler2D u_src;
uniform vec4 u_bright;  // threshold, bloom, source texel size
vec3 finite_tap(vec2 uv) {
    vec3 c = texture(u_src, uv).rgb;
    return all(lessThan(abs(c), vec3(65000.0))) ? c : vec3(0.0);
}
void main() {
    vec2 t = u_bright.zw;
    vec3 c = finite_tap(v_uv + vec2(-t.x, -t.y)) + finite_tap(v_uv + vec2(t.x, -t.y))
           + finite_tap(v_uv + vec2(-t.x, t.y)) + finite_tap(v_uv + vec2(t.x, t.y));
    c *= 0.25;
    frag_color = vec4(max(c - vec3(u_bright.x), vec3(0.0)) + c * u_bright.y, 1.0);
}
)";

// One direction of a 9-tap Gaussian.
const char* BLUR_FS = R"(
uniform sampler2D u_src;
uniform vec2 u_blur_dir;  // texel step along the blur
void main() {
    float w[5] = float[5](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);
    vec3 c = texture(u_src, v_uv).rgb * w[0];
    for (int i = 1; i < 5; ++i) {
        c += texture(u_src, v_uv + u_blur_dir * float(i)).rgb * w[i];
        c += texture(u_src, v_uv - u_blur_dir * float(i)).rgb * w[i];
    }
    frag_color = vec4(c, 1.0);
}
)";

// HDR colour + glow, tone mapped, adjusted, through the 1D LUT; sampling it bilinearly scales the
// 3D view up to the window.
const char* FINISH_FS = R"(
uniform sampler2D u_hdr;
uniform sampler2D u_glow;
uniform sampler2D u_lut;
uniform vec4 u_glow_params;  // intensity, on
uniform vec2 u_lut_on;       // on, entries
void main() {
    vec3 c = texture(u_hdr, v_uv).rgb;
    if (u_glow_params.y > 0.5) c += texture(u_glow, v_uv).rgb * u_glow_params.x;
    vec3 s = finish_color(c);
    if (u_lut_on.x > 0.5) {
        vec3 x = (s * (u_lut_on.y - 1.0) + 0.5) / u_lut_on.y;
        s = vec3(texture(u_lut, vec2(x.r, 0.5)).r, texture(u_lut, vec2(x.g, 0.5)).g, texture(u_lut, vec2(x.b, 0.5)).b);
    }
    frag_color = vec4(s, 1.0);
}
)";

// Builds a pass from the header, the shared tone mapping and panorama GLSL and then the body, so a
// body can call functions from all three. Returns 0 when a stage or the link fails, after logging
// the gathered messages; label is used only in that message.
GLuint _make_program(const char* body, const char* label) {
    std::string log;
    const std::string fs_src = std::string(FS_HEADER) + tone_map_glsl() + panorama_glsl() + body;
    const GLuint vs = compile_shader(GL_VERTEX_SHADER, FULLSCREEN_VS, &log);
    const GLuint fs = compile_shader(GL_FRAGMENT_SHADER, fs_src.c_str(), &log);
    GLuint p = 0;
    if (vs && fs) {
        std::string link_log;
        p = link_program(vs, fs, &link_log);
        log += link_log;
    } else {
        // Only one stage may have failed, so the one that did compile is released here; it never
        // reaches link_program.
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
    }
    if (!p) log_error(std::string("GlDevice: the ") + label + " pass did not build: " + log);
    return p;
}

// glUniform1i writes to the program in use, so the program is bound first and stays bound. The
// unit is kept in the program object, which is why setting it once at start-up is enough.
void _sampler(GLuint program, const char* name, int unit) {
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, name), unit);
}

// Only level 0 is allocated and its contents start undefined. The min filter must be set: GL's
// default expects mipmaps and would leave this texture incomplete. Clamping keeps blur taps beyond
// an edge from wrapping round to the opposite side. The active unit is left with no 2D texture
// bound.
GLuint _color_texture(Vector2i size, GLenum internal, GLenum format, GLenum type) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), size.x, size.y, 0, format, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

// GL ignores the name 0 on deletion, so this also works on a target that was only partly made. The
// reset wipes t.bytes too, so a caller that keeps the memory total has to subtract it beforehand.
void _free_hdr(HdrTarget& t) {
    for (GLuint* fbo : {&t.fbo, &t.msaa_fbo}) glDeleteFramebuffers(1, fbo);
    glDeleteTextures(1, &t.color);
    for (GLuint* rb : {&t.depth, &t.msaa_color, &t.msaa_depth}) glDeleteRenderbuffers(1, rb);
    t = HdrTarget{};
}

// Makes a single-sampled framebuffer whose colour can be read as a texture and, for samples above
// 0, a multisampled one to draw into. On failure it returns false with the objects still in t, and
// the caller has to free them.
bool _make_hdr(HdrTarget& t, Vector2i size, int samples) {
    t.size = size;
    t.samples = samples;
    t.color = _color_texture(size, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    t.ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The multisampled side uses renderbuffers because GLES 3.0 has no multisampled textures. The
    // shaders cannot read them, so _draw_hdr blits the colour into t.color after drawing.
    if (t.ok && samples > 0) {
        glGenRenderbuffers(1, &t.msaa_color);
        glBindRenderbuffer(GL_RENDERBUFFER, t.msaa_color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA16F, size.x, size.y);
        glGenRenderbuffers(1, &t.msaa_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.msaa_depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
        glGenFramebuffers(1, &t.msaa_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.msaa_fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.msaa_color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.msaa_depth);
        t.ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // 12 bytes per sample: 8 for the RGBA16F colour and 4 counted for depth. The 1 is the resolved
    // pair, so 1280 x 720 with 4 samples counts 921600 * 12 * 5 = 55296000 bytes. Widening to
    // size_t before multiplying keeps large sizes from overflowing int.
    t.bytes = size_t(size.x) * size_t(size.y) * 12 * size_t(1 + samples);
    return t.ok;
}

// Draws with whatever program, framebuffer, viewport and vertex array are bound; callers set these
// up first, with _post.vao as the vertex array.
void _draw_triangle() { glDrawArrays(GL_TRIANGLES, 0, 3); }

}  // namespace

// Compares whole names one by one, so a name that merely begins like a longer one does not match
// it. Needs a current GL context.
bool has_gl_extension(const char* name) {
    GLint n = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; ++i) {
        const GLubyte* e = glGetStringi(GL_EXTENSIONS, GLuint(i));
        if (e && std::strcmp(reinterpret_cast<const char*>(e), name) == 0) return true;
    }
    return false;
}

// Builds the passes on first use. The result speaks for the sky program alone; whether the HDR
// path can run is kept in _post.hdr_ok, and _draw_hdr asks for both.
bool GlDevice::_post_init() {
    if (_post.tried) return _post.sky_program != 0;
    // Set before the work starts, so a failed build is not compiled and logged again on each
    // frame.
    _post.tried = true;
    _post.sky_program = _make_program(SKY_FS, "sky");
    _post.finish_program = _make_program(FINISH_FS, "finish");
    _post.bright_program = _make_program(BRIGHT_FS, "glow threshold");
    _post.blur_program = _make_program(BLUR_FS, "glow blur");
    // Stays without attributes, since FULLSCREEN_VS derives its positions from the vertex index;
    // binding it also keeps mesh attribute state out of these passes.
    glGenVertexArrays(1, &_post.vao);
    if (_post.sky_program) {
        _sampler(_post.sky_program, "u_sky", 0);
        _post.sky_inv_viewproj = glGetUniformLocation(_post.sky_program, "u_inv_viewproj");
        _post.sky_rotation = glGetUniformLocation(_post.sky_program, "u_sky_rotation");
        _post.sky_params = glGetUniformLocation(_post.sky_program, "u_sky_params");
        _post.sky_fog = glGetUniformLocation(_post.sky_program, "u_sky_fog");
        _post.sky_aerial = glGetUniformLocation(_post.sky_program, "u_sky_aerial");
        _post.sky_sun = glGetUniformLocation(_post.sky_program, "u_sky_sun");
        _post.sky_sun_color = glGetUniformLocation(_post.sky_program, "u_sky_sun_color");
        // Neither the header nor SKY_FS declares u_tonemap; it comes with the shared GLSL that
        // _make_program puts between them.
        _post.sky_tone = glGetUniformLocation(_post.sky_program, "u_tonemap");
    }
    // The finish, threshold and blur programs count as one set: if one is missing, none of them is
    // configured and hdr_ok stays false.
    const bool passes = _post.finish_program && _post.bright_program && _post.blur_program;
    if (passes) {
        _sampler(_post.finish_program, "u_hdr", 0);
        _sampler(_post.finish_program, "u_glow", 1);
        _sampler(_post.finish_program, "u_lut", 2);
        _post.finish_glow = glGetUniformLocation(_post.finish_program, "u_glow_params");
        _post.finish_tone = glGetUniformLocation(_post.finish_program, "u_tonemap");
        _post.finish_lut_on = glGetUniformLocation(_post.finish_program, "u_lut_on");
        _sampler(_post.bright_program, "u_src", 0);
        _post.bright_params = glGetUniformLocation(_post.bright_program, "u_bright");
        _sampler(_post.blur_program, "u_src", 0);
        _post.blur_dir = glGetUniformLocation(_post.blur_program, "u_blur_dir");
    }
    glUseProgram(0);
    // _sampler called glUseProgram without telling this cache, so both are brought back to 0 to
    // agree again.
    _bound_program = 0;
    // Half-float colour buffers are renderable only with one of these on GLES 3.0; the
    // compatibility method keeps the plain target (tone mapping in the shaders, no glow).
    _post.hdr_ok = !_compat && passes &&
                   (has_gl_extension("GL_EXT_color_buffer_half_float") || has_gl_extension("GL_EXT_color_buffer_float"));
    return _post.sky_program != 0;
}

// Clearing the whole struct also clears tried, so a later _post_init builds everything anew. The
// GL context that owns the objects must still be current.
void GlDevice::_post_free() {
    _free_hdr(_post.hdr);
    for (GlowLevel& g : _post.glow) {
        glDeleteFramebuffers(1, &g.fbo);
        glDeleteTextures(1, &g.color);
        g = GlowLevel{};
    }
    for (GLuint p : {_post.sky_program, _post.finish_program, _post.bright_program, _post.blur_program})
        if (p) glDeleteProgram(p);
    if (_post.vao) glDeleteVertexArrays(1, &_post.vao);
    _post = GlPost{};
}

// Fills the viewport with depth switched off, so it overwrites the colour already there and
// belongs ahead of the scene's geometry. Draws nothing without an environment in Sky mode, a
// camera, a built program and a panorama texture.
void GlDevice::_draw_sky(const RenderList& list) {
    const Environment* env = environment_of(list.environment);
    if (!env || env->background_mode != BackgroundMode::Sky || !list.has_camera) return;
    if (!_post_init()) return;
    const GLuint tex = _texture(env->sky_panorama, false);
    if (!tex) return;
    _set_depth(false, false);
    _set_blend(GlBlend::Off);
    _set_cull(int(CullMode::Disabled));
    glUseProgram(_post.sky_program);
    _bound_program = _post.sky_program;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Cutting the view down to its 3x3 part drops the camera's translation, so moving the camera
    // never shifts the sky. The inverse then turns clip positions into pure directions.
    const glm::mat4 viewproj = list.camera.projection * glm::mat4(glm::mat3(list.camera.view));
    const glm::mat4 inv = glm::inverse(viewproj);
    const glm::mat3 rot = panorama_lookup_rotation(env->sky_rotation);
    glUniformMatrix4fv(_post.sky_inv_viewproj, 1, GL_FALSE, glm::value_ptr(inv));
    glUniformMatrix3fv(_post.sky_rotation, 1, GL_FALSE, glm::value_ptr(rot));
    glUniform4f(_post.sky_params, env->sky_energy * env->background_energy, 0.0f, 0.0f, 0.0f);
    const FogData& fog = list.environment.fog;
    // With fog disabled the share is 0, and the shader's mix returns the sky colour unchanged.
    glUniform4f(_post.sky_fog, fog.color.r, fog.color.g, fog.color.b, fog.enabled ? env->fog_sky_affect : 0.0f);
    const float aerial = env->fog_aerial_perspective;
    // The average is worked out only when it matters: at aerial 0 the shader multiplies the
    // difference by 0. With aerial 0.5, fog 0.6, average 0.4 and a sky value of 0.8 along the ray,
    // the fog becomes 0.6 + (0.8 - 0.4) * 0.5 = 0.8.
    const Color avg = aerial > 0.0f ? panorama_average(env->sky_panorama->image.get(), env->sky_energy) : Color(0, 0, 0, 1);
    glUniform4f(_post.sky_aerial, aerial, avg.r, avg.g, avg.b);
    // These defaults stand when there is no directional light: a valid unit vector and a black
    // sun.
    Vector3 toward_sun(0.0f, 1.0f, 0.0f), sun_light(0.0f);
    if (!list.directional.empty()) {
        const LightData& l = list.directional.front();
        // A light's direction is the way its light travels, so it is negated to point at the sun.
        // Only the first directional light counts.
        toward_sun = -glm::normalize(l.direction);
        sun_light = Vector3(l.color.r, l.color.g, l.color.b) * l.energy;
    }
    glUniform4f(_post.sky_sun, toward_sun.x, toward_sun.y, toward_sun.z, fog.sun_scatter);
    glUniform3fv(_post.sky_sun_color, 1, &sun_light.x);
    const ToneParams tone = tone_params_of(list.environment);
    // While _draw_hdr is drawing the scene, mode 2 goes out in place of the environment's own,
    // because the finish pass applies the real mode later to the whole frame.
    glUniform4f(_post.sky_tone, tone.exposure, _hdr_frame ? 2.0f : float(int(tone.mode)), tone.saturation, tone.contrast);
    glBindVertexArray(_post.vao);
    _draw_triangle();
    ++_stats.draw_calls;
    glBindVertexArray(0);
    _set_depth(true, true);
}

namespace {

// Full roughness reads the mip level about radiance-size / 8 wide: one prefilter (the mip chain
// made once at upload), only the lookup turns with the sky.
float _max_lod(const Texture& t, int radiance_size) {
    // The floor of 16 also keeps the division below away from zero.
    const float radiance = float(std::max(radiance_size, 16));
    // A 4096 wide panorama at radiance size 256 gives log2(4096 / 256 * 8) = 7, and level 7 is 32
    // texels wide, which is 256 / 8. Small textures would come out negative and are held at level
    // 0; without mipmaps level 0 is all there is.
    return t.mipmaps ? std::max(0.0f, std::log2(float(std::max(t.get_width(), 1)) / radiance * 8.0f)) : 0.0f;
}

}  // namespace

void GlDevice::_bind_sky_reflection(const RenderList& list) {
    // Cleared before any early return, so a frame without sky or probe does not inherit the
    // previous frame's reflections. In _sky_reflect_params x is the sky's energy, y is 1 when sky
    // or probe is bound, z is the sky's highest mip level and w the probe's.
    _sky_reflect_params = glm::vec4(0.0f);
    _probe_min = _probe_max = _probe_origin = glm::vec4(0.0f);
    const Environment* env = environment_of(list.environment);
    if (!env || !list.has_camera) return;
    const GLuint sky = env->reflection_source == ReflectionSource::Sky ? _texture(env->sky_panorama, false) : 0;
    if (sky) {
        glActiveTexture(GL_TEXTURE0 + SKY_TEXTURE_UNIT);
        glBindTexture(GL_TEXTURE_2D, sky);
        _sky_reflect_rot = panorama_lookup_rotation(env->sky_rotation);
        _sky_reflect_params = glm::vec4(env->sky_energy, 1.0f, _max_lod(*env->sky_panorama, env->sky_radiance_size), 0.0f);
    }
    const ProbeLook* probe = probe_of(list.environment);
    // The capture is a drawn (sRGB) frame: decoded to linear on upload.
    const GLuint captured = probe ? _texture(probe->capture, true) : 0;
    if (captured) {
        glActiveTexture(GL_TEXTURE0 + PROBE_TEXTURE_UNIT);
        glBindTexture(GL_TEXTURE_2D, captured);
        // Set again because the probe can be present without a sky; x and z then stay 0.
        _sky_reflect_params.y = 1.0f;
        _sky_reflect_params.w = _max_lod(*probe->capture, env->sky_radiance_size);
        // The spare w components carry settings: 1 here marks a probe as present, _probe_max.w
        // holds its intensity and _probe_origin.w switches box projection.
        _probe_min = glm::vec4(probe->box.position, 1.0f);
        _probe_max = glm::vec4(probe->box.end(), probe->intensity);
        _probe_origin = glm::vec4(probe->origin, probe->box_projection ? 1.0f : 0.0f);
    }
    // Back to unit 0, so that later binds which do not choose a unit cannot replace the reflection
    // textures.
    glActiveTexture(GL_TEXTURE0);
}

// Draws the scene at size3d into the half-float target, then finishes it into the window at size.
// Each false return comes before anything is drawn, so the caller is free to render the frame
// another way.
bool GlDevice::_draw_hdr(const RenderList& list, const ShaderGlobals& globals, Vector2i size, Vector2i size3d,
                         int samples) {
    const Environment* env = environment_of(list.environment);
    // _post_init has to run before hdr_ok is read, since it is what sets it.
    if (!env || _compat || !_post_init() || !_post.hdr_ok) return false;
    HdrTarget& t = _post.hdr;
    if (!t.fbo || t.size != size3d || t.samples != samples) {
        // Taken off before _free_hdr, which resets t.bytes.
        _vram_textures -= t.bytes;
        _free_hdr(t);
        if (!_make_hdr(t, size3d, samples) && samples > 0) {
            _free_hdr(t);
            _make_hdr(t, size3d, 0);  // multisampled half floats refused: draw without MSAA
        }
        _vram_textures += t.bytes;
        if (!t.ok) {
            log_once("gl_hdr", "GlDevice: no half-float target could be made; tone mapping in the shaders, no glow");
            _free_hdr(t);
            // Later frames now leave at the first check instead of trying to allocate again.
            _post.hdr_ok = false;
            return false;
        }
    }
    // Raised only around the scene's draw; _draw_sky reads it to choose its tone mode.
    _hdr_frame = true;
    _render(list, globals, size3d, t.draw_fbo(), false);
    _hdr_frame = false;
    // Resolves the samples into t.color, which the following passes read. GLES 3.0 demands
    // identical source and destination rectangles for a multisampled blit, so no scaling can
    // happen here. Depth is not copied, as no later pass reads it.
    if (t.samples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, t.msaa_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.fbo);
        glBlitFramebuffer(0, 0, size3d.x, size3d.y, 0, 0, size3d.x, size3d.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    _set_depth(false, false);
    _set_blend(GlBlend::Off);
    _set_cull(int(CullMode::Disabled));
    glBindVertexArray(_post.vao);
    glActiveTexture(GL_TEXTURE0);

    const bool glow = env->glow_enabled && env->glow_intensity > 0.0f;
    if (glow) {
        // Integer division, so a width of 1283 gives 320; the floor of 1 keeps a view under 4
        // pixels from asking for an empty texture.
        const Vector2i gs(std::max(1, size3d.x / GLOW_DIVISOR), std::max(1, size3d.y / GLOW_DIVISOR));
        // The levels are always remade together at one size, so looking at the first is enough.
        if (_post.glow[0].size != gs) {
            _vram_textures -= _post.glow_bytes;
            for (GlowLevel& g : _post.glow) {
                glDeleteFramebuffers(1, &g.fbo);
                glDeleteTextures(1, &g.color);
                g.size = gs;
                g.color = _color_texture(gs, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
                glGenFramebuffers(1, &g.fbo);
                glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.color, 0);
            }
            // 8 bytes per RGBA16F pixel for each of the two levels.
            _post.glow_bytes = size_t(gs.x) * size_t(gs.y) * 16;
            _vram_textures += _post.glow_bytes;
        }
        glViewport(0, 0, gs.x, gs.y);
        glBindFramebuffer(GL_FRAMEBUFFER, _post.glow[0].fbo);
        glUseProgram(_post.bright_program);
        glBindTexture(GL_TEXTURE_2D, t.color);
        // The offsets are texels of the full-size source. When its size divides by 4, each tap
        // falls on a corner between texels and bilinear filtering averages 2x2 of them, so four
        // taps cover the 4x4 block behind one glow pixel.
        glUniform4f(_post.bright_params, env->glow_threshold, env->glow_bloom, 1.0f / float(size3d.x),
                    1.0f / float(size3d.y));
        _draw_triangle();
        glUseProgram(_post.blur_program);
        // Each round blurs sideways from level 0 into level 1, then vertically back into level 0,
        // so no pass reads the texture it writes and the result ends in level 0. The taps reach 4
        // texels in the first round and 8 in the second, widening the glow without more samples.
        for (int pass = 0; pass < 2; ++pass) {
            const float step = float(pass + 1);
            glBindFramebuffer(GL_FRAMEBUFFER, _post.glow[1].fbo);
            glBindTexture(GL_TEXTURE_2D, _post.glow[0].color);
            glUniform2f(_post.blur_dir, step / float(gs.x), 0.0f);
            _draw_triangle();
            glBindFramebuffer(GL_FRAMEBUFFER, _post.glow[0].fbo);
            glBindTexture(GL_TEXTURE_2D, _post.glow[1].color);
            glUniform2f(_post.blur_dir, 0.0f, step / float(gs.y));
            _draw_triangle();
        }
        // One threshold draw and two rounds of two blur draws.
        _stats.draw_calls += 5;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    glUseProgram(_post.finish_program);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glActiveTexture(GL_TEXTURE1);
    // The white texture only fills the unit when glow is off; finish_glow.y then keeps the shader
    // from sampling it. The LUT unit below works the same way.
    glBindTexture(GL_TEXTURE_2D, glow ? _post.glow[0].color : _white);
    glActiveTexture(GL_TEXTURE2);
    const GLuint lut = env->adjustments_enabled ? _texture(env->color_correction, false) : 0;
    glBindTexture(GL_TEXTURE_2D, lut ? lut : _white);
    glActiveTexture(GL_TEXTURE0);
    glUniform4f(_post.finish_glow, env->glow_intensity, glow ? 1.0f : 0.0f, 0.0f, 0.0f);
    // The shader uses the entry count to aim at texel centres: with 256 entries, 0 maps to 0.5 /
    // 256 and 1 to 255.5 / 256, so both ends read their exact entry.
    const float lut_entries = lut ? float(std::max(env->color_correction->get_width(), 1)) : 1.0f;
    glUniform2f(_post.finish_lut_on, lut ? 1.0f : 0.0f, lut_entries);
    const ToneParams tone = tone_params_of(list.environment);
    // The environment's real tone mode, unlike the one _draw_sky sends during an HDR frame.
    glUniform4f(_post.finish_tone, tone.exposure, float(int(tone.mode)), tone.saturation, tone.contrast);
    _draw_triangle();
    ++_stats.draw_calls;
    glBindVertexArray(0);
    glUseProgram(0);
    // The passes above switched programs directly, so the cached name no longer matched GL; both
    // are set to 0 before normal drawing goes on.
    _bound_program = 0;
    _set_depth(true, true);
    return true;
}

}  // namespace engine::gl_internal
