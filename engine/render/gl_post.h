#pragma once
// Internals of the GL device's environment passes (gl_post.cpp): the sky from its panorama, the
// half-float HDR target the 3D view is drawn into where the driver can render to one, and the
// pass that finishes it (glow, tone mapping, colour adjustments, LUT, the scaled-up copy).
// Included by gl_device_impl.h only.
#include <GLES3/gl3.h>

#include "engine/core/math_types.h"

namespace engine::gl_internal {

// A half-float colour texture (+ depth), optionally multisampled through renderbuffers that are
// resolved into the texture.
struct HdrTarget {
    GLuint fbo = 0, color = 0, depth = 0;            // color is a texture
    GLuint msaa_fbo = 0, msaa_color = 0, msaa_depth = 0;
    Vector2i size{0, 0};
    int samples = 0;
    size_t bytes = 0;
    bool ok = false;
    GLuint draw_fbo() const { return samples > 0 ? msaa_fbo : fbo; }
};

// A plain colour texture for the glow chain.
struct GlowLevel {
    GLuint fbo = 0, color = 0;
    Vector2i size{0, 0};
};

// Whether the current context offers an extension (by its full name, "GL_EXT_...").
bool has_gl_extension(const char* name);

struct GlPost {
    bool tried = false;
    bool hdr_ok = false;  // the driver renders into half-float colour buffers
    GLuint vao = 0;       // empty: the full-screen triangle comes from gl_VertexID
    GLuint sky_program = 0, finish_program = 0, bright_program = 0, blur_program = 0;
    GLint sky_inv_viewproj = -1, sky_rotation = -1, sky_params = -1, sky_fog = -1, sky_tone = -1;
    GLint sky_aerial = -1, sky_sun = -1, sky_sun_color = -1;
    GLint finish_glow = -1, finish_tone = -1, finish_lut_on = -1;
    GLint bright_params = -1;
    GLint blur_dir = -1;
    HdrTarget hdr;
    GlowLevel glow[2];  // quarter size: the bright pass, then ping-pong for the blur
    size_t glow_bytes = 0;
};

}  // namespace engine::gl_internal
