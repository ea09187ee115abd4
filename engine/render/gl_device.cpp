// The OpenGL ES 3.0 forward renderer: uploads meshes, textures and instance buffers lazily (keyed
// by resource id, re-sent when the version changes), compiles the engine prelude around each
// material, draws the sun's two shadow cascades, the opaque pass and the sorted transparent pass.
#include "engine/render/gl_device.h"

#include "engine/render/gl_device_impl.h"

#include <EGL/egl.h>

#include <cstdio>

namespace engine::gl_internal {

// Turns render lists into OpenGL ES calls for the window, for images read back to the CPU and for
// an optional 2D layer. init() must succeed before drawing. draw() tries _draw_hdr, then a scaled
// or multisampled target, then the window directly; draw_offscreen() and the last two paths go
// through _render, which runs _shadow_pass and sends items to _draw_item. The cached cull, blend,
// depth and program values mirror GL state, so code that calls GL directly must invalidate them.
// Creation, drawing and destruction need the context to be current.
GlDevice::~GlDevice() {
    for (auto& [k, m] : _meshes) _free_mesh(m);
    for (auto& [k, m] : _morphs) _free_surface(m.surface);
    for (auto& [k, o] : _offscreen) _free_target(o);
    _post_free();
    _canvas_free();
    for (auto& [k, t] : _textures) glDeleteTextures(1, &t.id);
    for (auto& [k, i] : _instances) glDeleteBuffers(1, &i.vbo);
    // Slot 0 holds the shadow pass's instance rows and slot 1 the opaque pass's. A slot that never
    // received rows still has the name 0, which glDeleteBuffers ignores.
    glDeleteBuffers(2, _batch_vbo);
    for (auto& [k, p] : _programs)
        if (p.id) glDeleteProgram(p.id);
    glDeleteTextures(1, &_white);
    glDeleteTextures(1, &_normal_flat);
    glDeleteBuffers(1, &_globals_ubo);
    glDeleteBuffers(1, &_bones_ubo);
    if (_shadow_fbo) glDeleteFramebuffers(1, &_shadow_fbo);
    if (_shadow_tex) glDeleteTextures(1, &_shadow_tex);
    if (_timer_ok) glDeleteQueries(GpuTimerRing::SIZE, _timer_queries);
    _free_target(_scene);
}

// Needs a current context and returns false with a reason in error, which may be null. A failure
// can leave some GL objects made; the destructor releases them.
bool GlDevice::init(std::string* error) {
    const GLubyte* version = glGetString(GL_VERSION);
    const GLubyte* renderer = glGetString(GL_RENDERER);
    if (!version) {
        if (error) *error = "no current GL context";
        return false;
    }
    const std::string v = reinterpret_cast<const char*>(version);
    // A version string such as "OpenGL ES 3.2" passes, while "OpenGL ES 2.0" or a desktop string
    // such as "4.6.0" is refused, because neither contains the searched text.
    if (v.find("OpenGL ES 3") == std::string::npos && v.find("OpenGL ES 4") == std::string::npos) {
        if (error) *error = "the context is not OpenGL ES 3 (" + v + ")";
        return false;
    }
    _gpu_name = renderer ? reinterpret_cast<const char*>(renderer) : "unknown";
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i) {
        const GLubyte* e = glGetStringi(GL_EXTENSIONS, GLuint(i));
        if (e && std::strcmp(reinterpret_cast<const char*>(e), "GL_EXT_disjoint_timer_query") == 0) _timer_ok = true;
    }
    if (_timer_ok) {
        glGenQueries(GpuTimerRing::SIZE, _timer_queries);
        // The lookup may yield null even when the extension is listed, so _read_timers falls back
        // to the core 32-bit query.
        _query_result64 = reinterpret_cast<QueryResult64>(eglGetProcAddress("glGetQueryObjectui64vEXT"));
    }
    const uint8_t white[4] = {255, 255, 255, 255};
    // The usual normal map decoding c * 2 - 1 turns 128 / 255 into about 0.004 and 255 into 1, so
    // this texel is very nearly (0, 0, 1) and leaves the surface normal unbent.
    const uint8_t flat[4] = {128, 128, 255, 255};
    _white = make_pixel_texture(white);
    _normal_flat = make_pixel_texture(flat);
    glGenBuffers(1, &_globals_ubo);
    glGenBuffers(1, &_bones_ubo);
    glBindBuffer(GL_UNIFORM_BUFFER, _bones_ubo);
    // Three vec4 rows per bone make 48 bytes. The store is allocated once at full size so that
    // _draw_item can overwrite just the leading bones with glBufferSubData.
    glBufferData(GL_UNIFORM_BUFFER, MAX_BONES * 3 * 16, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    _vram_buffers += MAX_BONES * 3 * 16;

    if (!_compat) {
        glGenTextures(1, &_shadow_tex);
        glBindTexture(GL_TEXTURE_2D, _shadow_tex);
        // Both cascades share one depth texture, side by side: twice as wide as high, with cascade
        // 0 in the left half.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, SHADOW_CASCADE_SIZE * 2, SHADOW_CASCADE_SIZE, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With comparison on, a lookup returns the result of the depth test and linear filtering
        // blends neighbouring results. OpenGL ES 3 does not allow linear filtering of a depth
        // texture without it.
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
    // This is the variant _draw_item asks for on an unskinned colour draw, so the check covers the
    // program that such draws with the default material use.
    sv.shadows = _shadow_ready;
    GlProgram* p = _program(&_default_material, sv);
    if (!p || p->failed) {
        if (error) *error = "the standard shader did not compile";
        return false;
    }
    return true;
}

// A disabled vertex array makes the shader read these constants instead. They give an item without
// instance data an identity transform, white colour and zero custom data, so one vertex stage
// serves plain and instanced draws. The values belong to the context, not to a vertex array
// object.
void GlDevice::_reset_constant_attributes() {
    glVertexAttrib4f(A_NORMAL, 0, 1, 0, 0);
    glVertexAttrib4f(A_TANGENT, 1, 0, 0, 1);
    glVertexAttrib4f(A_COLOR, 1, 1, 1, 1);
    glVertexAttrib4f(A_UV, 0, 0, 0, 0);
    glVertexAttrib4f(A_UV2, 0, 0, 0, 0);
    // The bone indices are an integer input, so they need the integer call; a constant set through
    // the float calls would be undefined for it.
    glVertexAttribI4ui(A_BONES, 0, 0, 0, 0);
    glVertexAttrib4f(A_WEIGHTS, 1, 0, 0, 0);
    glVertexAttrib4f(A_INST_ROW0, 1, 0, 0, 0);
    glVertexAttrib4f(A_INST_ROW1, 0, 1, 0, 0);
    glVertexAttrib4f(A_INST_ROW2, 0, 0, 1, 0);
    glVertexAttrib4f(A_INST_COLOR, 1, 1, 1, 1);
    glVertexAttrib4f(A_INST_CUSTOM, 0, 0, 0, 0);
}

void GlDevice::_set_cull(int mode) {
    // The cached value skips redundant GL calls. _render stores -1, which matches no requested
    // mode, to force the next call through.
    if (mode == _cull) return;
    _cull = mode;
    if (mode == int(CullMode::Disabled)) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(mode == int(CullMode::Front) ? GL_FRONT : GL_BACK);
    }
}

void GlDevice::_set_blend(GlBlend mode) {
    // Unknown only marks the cache as stale. As a request it is ignored, so it cannot disturb the
    // current state.
    if (mode == _blend || mode == GlBlend::Unknown) return;
    _blend = mode;
    if (mode == GlBlend::Off) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    switch (mode) {
        case GlBlend::Unknown:
        case GlBlend::Off: break;
        case GlBlend::Mix:
            glBlendEquation(GL_FUNC_ADD);
            // Alpha uses GL_ONE as its source factor so that coverage accumulates: 0.5 over 0.5
            // gives 0.5 + 0.5 * 0.5 = 0.75, where GL_SRC_ALPHA would give 0.5. This matters for
            // images drawn on a transparent background.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case GlBlend::Add:
            glBlendEquation(GL_FUNC_ADD);
            // The alpha factors ZERO and ONE keep the target's alpha, so added light does not
            // change the coverage of the image.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
        case GlBlend::Sub:
            // The reversed equation computes destination minus source: 0.8 in the target with a
            // source of 0.5 at alpha 0.6 leaves 0.8 - 0.3 = 0.5. Alpha becomes the destination's
            // own value minus zero.
            glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
        case GlBlend::Mul:
            glBlendEquation(GL_FUNC_ADD);
            // The result is source times destination colour. The source's alpha plays no part, so
            // a material fades out here only by turning white.
            glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
            break;
    }
}

// The write mask also governs glClear, so callers turn writing on before clearing depth. With the
// test disabled GL writes no depth either, whatever the mask says.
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
        _set_blend(GlBlend::Off);
        _set_depth(true, true);
        return;
    }
    CullMode cull = CullMode::Back;
    BlendMode blend = BlendMode::Mix;
    bool depth_test = true;
    // Transparent surfaces leave depth alone by default, so one drawn early does not hide another
    // drawn later behind it. The material's depth draw mode can override this below.
    bool depth_write = !transparent;
    if (m && m->kind() == MaterialKind::Standard) {
        const auto* sm = static_cast<const StandardMaterial*>(m);
        cull = sm->cull_mode;
        blend = sm->blend_mode;
        depth_test = !sm->no_depth_test;
        if (sm->depth_draw_mode == DepthDrawMode::Always) depth_write = true;
        if (sm->depth_draw_mode == DepthDrawMode::Disabled) depth_write = false;
    } else if (m) {
        // Whatever is not a Standard material is cast to ShaderMaterial without a check, so a new
        // material kind needs its own branch before this one.
        const Shader* s = static_cast<const ShaderMaterial*>(m)->shader.get();
        if (s) {
            const Shader::DrawModes& modes = s->draw_modes();
            // Later flags win when a shader sets several: front culling beats disabled culling,
            // multiply beats subtract and add, and never writing depth beats always writing it.
            if (modes.cull_disabled) cull = CullMode::Disabled;
            if (modes.cull_front) cull = CullMode::Front;
            if (modes.blend_add) blend = BlendMode::Add;
            if (modes.blend_sub) blend = BlendMode::Sub;
            if (modes.blend_mul) blend = BlendMode::Mul;
            if (modes.depth_test_disabled) depth_test = false;
            if (modes.depth_draw_always) depth_write = true;
            if (modes.depth_draw_never) depth_write = false;
        }
    }
    _set_cull(int(cull));
    // A blend mode has an effect only on items listed as transparent; an opaque item is drawn with
    // blending off whatever its material says.
    _set_blend(transparent ? gl_blend(blend) : GlBlend::Off);
    _set_depth(depth_test, depth_write);
}

namespace {

// One instance of a batched draw as the instance attributes read it: the transform's three rows,
// a white colour and zero custom data (what a plain draw's constant attributes hold).
void append_instance(std::vector<float>& rows, const glm::mat4& world) {
    // glm indexes by column first, so world[c][r] is row r, column c, and each row ends with its
    // translation component. The bottom row is always (0, 0, 0, 1) for an affine transform and is
    // left out, giving 12 floats plus 8 for colour and custom data.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) rows.push_back(world[c][r]);
    for (float v : {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}) rows.push_back(v);
}

// The rows one item adds to a batched draw: a plain copy one; a multimesh each drawn instance,
// its transform under the item's own (as the set's own draw composes them in the vertex stage),
// with the set's colour and custom data where it keeps them. Returns the number of rows.
uint32_t append_item(std::vector<float>& rows, const DrawItem& item) {
    if (!item.multimesh) {
        append_instance(rows, item.world);
        return 1;
    }
    const MultiMesh& mm = *item.multimesh;
    const int n = mm.get_drawn_instance_count();
    const size_t at = rows.size();
    rows.resize(at + size_t(n) * 20);
    // The pointer is taken after the resize, which may move the storage. With two rows already
    // held (40 floats) and three instances to add, the vector grows to 100 floats and writing
    // starts at index 40.
    float* f = rows.data() + at;
    for (int i = 0; i < n; ++i, f += 20) {
        const glm::mat4 m = item.world * mm.transforms()[size_t(i)].to_mat4();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) f[r * 4 + c] = m[c][r];
        const Color col = mm.use_colors ? mm.colors()[size_t(i)] : Color(1, 1, 1, 1);
        const Vector4 cu = mm.use_custom_data ? mm.custom_data()[size_t(i)] : Vector4(0.0f);
        f[12] = col.r, f[13] = col.g, f[14] = col.b, f[15] = col.a;
        f[16] = cu.x, f[17] = cu.y, f[18] = cu.z, f[19] = cu.w;
    }
    return uint32_t(n);
}

}  // namespace

// Must run after the last row is gathered and before the first draw that reads the slot. With no
// rows it leaves the buffer untouched, and may leave its name 0.
void GlDevice::_upload_batch_rows(int slot) {
    if (_batch_rows.empty()) return;
    GLuint& vbo = _batch_vbo[slot];
    if (!vbo) glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const size_t bytes = _batch_rows.size() * sizeof(float);
    if (bytes > _batch_capacity[slot]) {
        // Capacity at least doubles when it grows, so slowly rising counts do not resize the store
        // each view: from 1600 bytes, a need of 2000 gives 3200 and a need of 4000 gives 4000.
        // Only the difference is added to the memory count.
        const size_t grown = std::max(bytes, _batch_capacity[slot] * 2);
        _vram_buffers += grown - _batch_capacity[slot];
        _batch_capacity[slot] = grown;
    }
    // A fresh store each view, so a frame still being drawn keeps the rows it was given.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_batch_capacity[slot]), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), _batch_rows.data());
}

// Draws one item in one of three ways: with instances above 0 it reads that many rows of vbo from
// row first; otherwise a multimesh draws from its own instance buffer; otherwise the surface is
// drawn once. copies affects only the object statistic. An item without a surface is skipped and
// not counted.
void GlDevice::_draw_item(const RenderList& list, const DrawItem& item, bool depth_pass, const glm::mat4& view,
                          const glm::mat4& proj, GLuint vbo, uint32_t first, uint32_t instances, uint32_t copies) {
    const auto* mi = dynamic_cast<const MeshInstance3D*>(item.owner);
    const GlSurface* surf = item.surface == DrawItem::WHOLE_MESH       ? _mesh_depth_surface(*item.mesh)
                            : mi && mi->has_active_blend_shapes() ? _morphed_surface(*mi, item.surface)
                                                                  : _mesh_surface(*item.mesh, item.surface);
    if (!surf) return;
    ShaderVariant v;
    // A skinned surface whose owner is no MeshInstance3D, or has no bone matrices yet, is drawn
    // with the unskinned variant in its rest shape.
    v.skinned = surf->skinned && mi && !mi->bone_matrices.empty();
    v.depth_pass = depth_pass;
    v.shadows = _shadow_ready;
    // A caster whose material writes the default depth draws with the default material's program,
    // so casters of different colour materials in one shadow batch are drawn alike.
    const Material* mat = item.material && !(depth_pass && item.depth_class != 0) ? item.material : &_default_material;
    GlProgram* p = _program(mat, v);
    if (!p) return;
    if (_bound_program != p->id) {
        glUseProgram(p->id);
        _bound_program = p->id;
    }
    // glUniform calls write to the program in use, so the uniforms must follow glUseProgram above.
    _set_frame_uniforms(*p, list, depth_pass, view, proj);
    _set_material_uniforms(*p, mat);
    if (item.owner && mat->kind() == MaterialKind::Shader) {
        const auto& params = item.owner->get_instance_shader_parameters();
        if (!params.empty()) {
            const Shader* sh = static_cast<const ShaderMaterial*>(mat)->shader.get();
            // The owner's own values are written after the material's so that they override them
            // for this draw. A name the shader does not declare is passed on with a null
            // declaration.
            for (const auto& [name, value] : params) _set_shader_value(*p, name, value, sh ? sh->find_uniform(name) : nullptr);
            p->material_rid = 0;  // the next draw with this program must re-send the material's values
        }
    }
    static const glm::mat4 identity(1.0f);
    // Batched rows already include the item's world transform, so the model matrix must be
    // identity: an item at x = 5 would otherwise land at x = 10. A multimesh drawn from its own
    // buffer still needs item.world here.
    glUniformMatrix4fv(p->u.model, 1, GL_FALSE, glm::value_ptr(instances > 0 ? identity : item.world));
    glUniform1f(p->u.fade, item.opacity);
    if (!depth_pass) _set_lights(*p, list, item);
    if (v.skinned) {
        // Bones past MAX_BONES are dropped, since the uniform buffer was allocated for exactly
        // that many.
        const size_t n = std::min<size_t>(mi->bone_matrices.size(), MAX_BONES);
        _bone_rows.resize(n * 3);
        for (size_t b = 0; b < n; ++b) {
            const glm::mat4& m = mi->bone_matrices[b];
            // Each matrix is stored as its three upper rows, picked across glm's columns, so bone
            // b occupies rows b * 3 to b * 3 + 2.
            for (int r = 0; r < 3; ++r) _bone_rows[b * 3 + size_t(r)] = glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]);
        }
        glBindBuffer(GL_UNIFORM_BUFFER, _bones_ubo);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(n * 3 * 16), _bone_rows.data());
        glBindBufferBase(GL_UNIFORM_BUFFER, BONES_BINDING, _bones_ubo);
    }
    _apply_state(mat, item.transparent, depth_pass, item.double_sided_shadow);

    glBindVertexArray(surf->vao);
    uint64_t prims = item_primitives(item);
    if (instances > 0) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        for (GLuint k = 0; k < 5; ++k) {
            glEnableVertexAttribArray(A_INST_ROW0 + k);
            // The starting row goes into the pointer offset because OpenGL ES 3.0 has no base
            // instance for draws. With rows of 80 bytes, first = 3 and k = 1 begin at 3 * 80 + 16
            // = 256.
            glVertexAttribPointer(A_INST_ROW0 + k, 4, GL_FLOAT, GL_FALSE, GLsizei(INSTANCE_STRIDE),
                                  reinterpret_cast<void*>(uintptr_t(size_t(first) * INSTANCE_STRIDE + k * 16)));
            glVertexAttribDivisor(A_INST_ROW0 + k, 1);
        }
        if (surf->indexed)
            glDrawElementsInstanced(surf->mode, surf->count, GL_UNSIGNED_INT, nullptr, GLsizei(instances));
        else
            glDrawArraysInstanced(surf->mode, 0, surf->count, GLsizei(instances));
        // The enabled arrays are recorded in the surface's vertex array object, so a later plain
        // draw of the same surface would read instance rows if they stayed on. The constants are
        // then set again, because a draw that read an attribute from an array can leave its
        // constant value undefined.
        for (GLuint k = 0; k < 5; ++k) glDisableVertexAttribArray(A_INST_ROW0 + k);
        prims *= uint64_t(instances);
        _reset_constant_attributes();
    } else if (item.multimesh) {
        const int count = item.multimesh->get_drawn_instance_count();
        GlInstances* inst = _instance_buffer(*item.multimesh);
        glBindBuffer(GL_ARRAY_BUFFER, inst->vbo);
        for (GLuint k = 0; k < 5; ++k) {
            glEnableVertexAttribArray(A_INST_ROW0 + k);
            // The set's buffer has the same 20-float layout as a batch row, but its transforms are
            // relative to the item.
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
        _stats.shadow_primitives += prims;
    } else {
        // A batch passes its item count, so several objects drawn by one call still count
        // separately; a plain draw counts as one.
        _stats.objects += std::max<uint32_t>(copies, 1);
        _stats.primitives += prims;
    }
}

// Fits each cascade's orthographic view around a bounding sphere of its slice of the camera
// frustum, snapped to whole shadow texels so the shadows do not shimmer as the camera moves.
void GlDevice::_shadow_pass(const RenderList& list, float aspect) {
    // Cleared before the early returns, so a view without a shadowing sun or casters does not use
    // the previous view's shadows.
    _shadow_active = false;
    if (!_shadow_ready || _compat) return;
    const LightData* sun = nullptr;
    for (const LightData& l : list.directional)
        if (l.shadow) sun = &l;
    if (!sun || list.shadow_casters.empty()) return;
    _shadow_active = true;
    _shadow_max = std::max(sun->shadow_max_distance, 1.0f);
    // The split is a fraction of the maximum distance, held inside 5 to 95 percent so that neither
    // cascade collapses. With 100 and 0.2 the first cascade ends at 20 and the second covers 20 to
    // 100.
    _shadow_split = _shadow_max * std::clamp(sun->shadow_split, 0.05f, 0.95f);
    _shadow_blur = sun->shadow_blur;
    _shadow_opacity = std::clamp(sun->shadow_opacity, 0.0f, 1.0f);
    const CameraData& cam = list.camera;
    const float tan_half = std::tan(glm::radians(std::clamp(cam.fov, 1.0f, 179.0f)) * 0.5f);
    const Vector3 L = safe_normalize(sun->direction);
    // lookAt needs an up vector that is not parallel to the view direction, so a nearly vertical
    // sun uses the X axis instead of Y.
    const Vector3 up = std::abs(L.y) > 0.99f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);

    glBindFramebuffer(GL_FRAMEBUFFER, _shadow_fbo);
    _set_depth(true, true);
    // One clear covers both halves of the atlas, since the viewport does not limit glClear.
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths away from the sun, more on steep slopes, so that lit surfaces do not
    // shadow themselves.
    glPolygonOffset(2.0f, 4.0f);
    const float bounds[3] = {cam.near, _shadow_split, _shadow_max};
    glm::mat4 views[2], projs[2];
    for (int c = 0; c < 2; ++c) {
        Vector3 corners[8];
        int k = 0;
        for (float d : {bounds[c], bounds[c + 1]}) {
            // Half height and half width of the frustum at distance d: a 90 degree field of view
            // gives tan_half = 1, so at d = 10 and aspect 1.5 they are 10 and 15. The camera looks
            // along its negative Z axis.
            const float h = d * tan_half, w = h * aspect;
            for (float sx : {-1.0f, 1.0f})
                for (float sy : {-1.0f, 1.0f}) corners[k++] = cam.transform.xform({sx * w, sy * h, -d});
        }
        Vector3 centre(0.0f);
        for (const Vector3& p : corners) centre += p / 8.0f;
        float radius = 0.0f;
        for (const Vector3& p : corners) radius = std::max(radius, glm::length(p - centre));
        // The sphere's size does not depend on where the camera looks, but rounding errors would
        // make it flicker. Rounding up to sixteenths hides that: 10.01 becomes 161 / 16 = 10.0625.
        // A changing radius would change the texel size and defeat the snapping below.
        radius = std::ceil(radius * 16.0f) / 16.0f;
        const float back = radius + 80.0f;  // casters behind the slice (towards the sun) still cast
        const glm::mat4 view = glm::lookAt(centre - L * back, centre, up);
        // The box starts at the eye and ends at the sphere's far side: a radius of 20 puts the eye
        // 100 from the centre and the far plane at 120, with the slice itself between 80 and 120.
        glm::mat4 proj = glm::ortho(-radius, radius, -radius, radius, 0.0f, back + radius);
        // Texel snapping.
        const glm::vec4 origin = proj * view * glm::vec4(0, 0, 0, 1);
        // Clip space is 2 units wide, hence 2 / size per texel. The projection is shifted until
        // the world origin falls on a whole texel: with a texel of 0.001, an origin at 0.0124
        // moves by -0.0004 to 0.012. The shift is at most half a texel.
        const float texel = 2.0f / float(SHADOW_CASCADE_SIZE);
        proj[3][0] += std::round(origin.x / texel) * texel - origin.x;
        proj[3][1] += std::round(origin.y / texel) * texel - origin.y;
        _shadow_viewproj[c] = proj * view;
        _shadow_texel_m[c] = 2.0f * radius / float(SHADOW_CASCADE_SIZE);
        _shadow_depth_per_m[c] = 1.0f / (back + radius);  // the atlas depth runs 0..1 over the box
        // Maps clip coordinates to atlas coordinates: x from -1..1 goes to 0..0.5 for cascade 0
        // and 0.5..1 for cascade 1, while y and depth go to 0..1. The halves must match the
        // viewports set below.
        const glm::mat4 atlas = glm::translate(glm::mat4(1.0f), glm::vec3(0.25f + 0.5f * float(c), 0.5f, 0.5f)) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(0.25f, 0.5f, 0.5f));
        _shadow_matrix[c] = atlas * _shadow_viewproj[c];

        views[c] = view;
        projs[c] = proj;
    }

    // Each cascade draws the casters its box meets; a batch draws the copies that meet it in one
    // call (their rows gathered for both cascades into one buffer first).
    struct Draw {
        uint32_t item, first, instances;
    };
    // Kept between calls to reuse their storage; each list is cleared before it is filled.
    thread_local std::vector<Draw> draws[2];
    _batch_rows.clear();
    const bool batched = !list.shadow_batches.empty();
    for (int c = 0; c < 2; ++c) {
        draws[c].clear();
        const Frustum f = Frustum::from_matrix(_shadow_viewproj[c]);
        if (!batched) {
            for (size_t i = 0; i < list.shadow_casters.size(); ++i)
                if (f.intersects_aabb(list.shadow_casters[i].world_aabb)) draws[c].push_back({uint32_t(i), 0, 0});
            continue;
        }
        for (const DrawBatch& b : list.shadow_batches) {
            // Row numbers run on across both cascades, because _batch_rows is not cleared between
            // them and is uploaded once.
            const uint32_t first = uint32_t(_batch_rows.size() / 20);
            uint32_t n = 0, last = 0, rows = 0;
            for (uint32_t i = b.first; i < b.first + b.count; ++i) {
                const DrawItem& item = list.shadow_casters[i];
                if (!f.intersects_aabb(item.world_aabb)) continue;
                // rows and n differ when a multimesh is in the batch: a plain copy and a multimesh
                // with 5 drawn instances give n = 2 but rows = 6.
                if (b.count > 1) rows += append_item(_batch_rows, item);
                last = i;
                ++n;
            }
            if (n == 1 && b.count > 1) _batch_rows.resize(size_t(first) * 20);  // one copy: a plain draw
            if (n == 1) draws[c].push_back({last, 0, 0});
            // The batch's first item supplies the mesh and material for the call even if it lies
            // outside this cascade, so the items of a batch must be interchangeable apart from
            // their instance rows.
            if (n > 1) draws[c].push_back({b.first, first, rows});
        }
    }
    _upload_batch_rows(0);
    for (int c = 0; c < 2; ++c) {
        glViewport(c * SHADOW_CASCADE_SIZE, 0, SHADOW_CASCADE_SIZE, SHADOW_CASCADE_SIZE);
        for (const Draw& d : draws[c])
            _draw_item(list, list.shadow_casters[d.item], true, views[c], projs[c], _batch_vbo[0], d.first, d.instances);
    }
    // Left on, the offset would also shift the depths of the colour passes that follow.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlDevice::_sync_globals(const ShaderGlobals& globals) {
    // A new declaration changes the uniform block every program was built with.
    if (globals.get_count() != _globals_count) {
        // A negative count means no globals have been synced yet, so the programs init() built are
        // kept.
        if (_globals_count >= 0) {
            for (auto& [k, p] : _programs)
                if (p.id) glDeleteProgram(p.id);
            _programs.clear();
            // GL may hand a deleted program's id to a new one. A stale cached id would then match
            // and glUseProgram would be skipped.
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
        // An empty block still gets 16 bytes of zeros, so the uniform block has storage behind it.
        glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(std::max<size_t>(data.size(), 4) * 4), data.empty() ? zero : data.data(),
                     GL_DYNAMIC_DRAW);
    }
    glBindBufferBase(GL_UNIFORM_BUFFER, GLOBALS_BINDING, _globals_ubo);
}

// One view into `target` (0 = the default framebuffer): shadows, opaque, transparent.
void GlDevice::_render(const RenderList& list, const ShaderGlobals& globals, Vector2i size, GLuint target,
                       bool transparent_bg) {
    ++_frame;
    // The counters cover one view, not a whole frame; draw_offscreen therefore saves and restores
    // them around its call.
    _stats.draw_calls = _stats.objects = _stats.shadow_draw_calls = 0;
    _stats.primitives = _stats.shadow_primitives = 0;
    _sync_globals(globals);
    _reset_constant_attributes();
    // Force the state cache to re-apply after whatever else (UI) touched GL.
    _cull = _depth_write = _depth_test = -1;
    _blend = GlBlend::Unknown;
    _bound_program = 0;
    glDepthFunc(GL_LEQUAL);  // overlays and next passes redraw the same depths

    // Runs before the target is bound because it changes the framebuffer and viewport. The height
    // is raised to at least 1 so that the aspect ratio never divides by zero.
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
    if (list.has_camera && !transparent_bg) _draw_sky(list);
    _bind_sky_reflection(list);
    if (list.has_camera) {
        if (_shadow_active) {
            glActiveTexture(GL_TEXTURE0 + SHADOW_TEXTURE_UNIT);
            glBindTexture(GL_TEXTURE_2D, _shadow_tex);
        }
        const glm::mat4& view = list.camera.view;
        const glm::mat4& proj = list.camera.projection;
        if (list.opaque_batches.empty()) {
            for (const DrawItem& item : list.opaque) _draw_item(list, item, false, view, proj);
        } else {
            _batch_rows.clear();
            // Holds entries only for batches of two or more items, so the drawing loop below
            // advances k only on those.
            thread_local std::vector<uint32_t> rows;  // instance rows of each batch of several items
            rows.clear();
            for (const DrawBatch& b : list.opaque_batches) {
                if (b.count < 2) continue;
                uint32_t n = 0;
                for (uint32_t i = b.first; i < b.first + b.count; ++i) n += append_item(_batch_rows, list.opaque[i]);
                rows.push_back(n);
            }
            _upload_batch_rows(1);
            uint32_t row = 0;
            size_t k = 0;
            for (const DrawBatch& b : list.opaque_batches) {
                if (b.count == 1) {
                    _draw_item(list, list.opaque[b.first], false, view, proj);
                    continue;
                }
                // Rows lie in the buffer in batch order. Batches of 1, 3 and 2 plain items give
                // rows = {3, 2}, and the two batched calls start at rows 0 and 3.
                _draw_item(list, list.opaque[b.first], false, view, proj, _batch_vbo[1], row, rows[k], b.count);
                row += rows[k++];
            }
        }
        // Drawn one by one in list order, since blending depends on what is already in the target.
        for (const DrawItem& item : list.transparent) _draw_item(list, item, false, view, proj);
    }
    glBindVertexArray(0);
    _set_blend(GlBlend::Off);
    _set_depth(true, true);
    _stats.vram_bytes = _vram_buffers + _vram_textures;
    // _frame counts rendered views, offscreen ones included, so this is every 120th view rather
    // than every 120th window frame.
    if (_frame % 120 == 0) _collect_garbage();
    // One check per frame: a failed upload or draw is reported once per kind of error.
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04X", unsigned(e));
        log_once(std::string("gl_error:") + code, std::string("GlDevice: GL reported error ") + code + " during a frame", LogLevel::Error);
        // GL can hold more than one error flag. Draining them keeps an old error from being
        // reported against the next view.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
}

// The extension's names, which GLES3/gl3.h does not carry.
constexpr GLenum TIME_ELAPSED = 0x88BF;
constexpr GLenum GPU_DISJOINT = 0x8FBB;

void GlDevice::_read_timers() {
    GLint disjoint = 0;
    glGetIntegerv(GPU_DISJOINT, &disjoint);  // reading clears it
    _timers.collect(
        disjoint != 0,
        [this](int k) {
            GLuint ready = 0;
            // Asking whether the result is available does not block, whereas fetching an
            // unfinished result would stall until the GPU catches up.
            glGetQueryObjectuiv(_timer_queries[k], GL_QUERY_RESULT_AVAILABLE, &ready);
            return ready != 0;
        },
        [this](int k) {
            if (_query_result64) {
                uint64_t ns = 0;
                _query_result64(_timer_queries[k], GL_QUERY_RESULT, &ns);
                return ns;
            }
            // A 32-bit count of nanoseconds ends at about 4.29 seconds, far above a normal frame
            // time.
            GLuint ns = 0;
            glGetQueryObjectuiv(_timer_queries[k], GL_QUERY_RESULT, &ns);
            return uint64_t(ns);
        });
}

// Names that are 0 are ignored by the delete calls, so a partly built target can be passed.
// Resetting the struct afterwards keeps its names from being deleted, and its bytes subtracted, a
// second time.
void GlDevice::_free_target(ColorTarget& t) {
    for (GLuint* fbo : {&t.msaa_fbo, &t.fbo}) glDeleteFramebuffers(1, fbo);
    for (GLuint* rb : {&t.msaa_color, &t.msaa_depth, &t.color, &t.depth}) glDeleteRenderbuffers(1, rb);
    _vram_textures -= t.bytes;
    t = ColorTarget{};
}

bool GlDevice::_ensure_target(ColorTarget& t, Vector2i size, int samples) {
    t.last_used = _frame;
    // A failed target also returns here with ok false, so the same size and sample count are not
    // attempted again every frame.
    if (t.fbo && t.size == size && t.samples == samples) return t.ok;
    _free_target(t);
    t.size = size;
    t.samples = samples;
    auto make = [&size](GLuint& fbo, GLuint& color, GLuint& depth, int n) {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_RGBA8, size.x, size.y);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_DEPTH_COMPONENT24, size.x, size.y);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    // The plain pair is built even for multisampled drawing, because glReadPixels and scaled blits
    // cannot read from multisampled storage.
    t.ok = make(t.fbo, t.color, t.depth, 0);
    if (samples > 0) t.ok = t.ok && make(t.msaa_fbo, t.msaa_color, t.msaa_depth, samples);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Counts 4 bytes of colour and 4 of depth per sample, for the plain pair plus the multisampled
    // one: 1000 x 500 with 4 samples is 500000 * 8 * 5 = 20,000,000 bytes.
    t.bytes = size_t(size.x) * size_t(size.y) * 8 * size_t(1 + samples);
    _vram_textures += t.bytes;
    if (!t.ok) log_once("gl_target", "GlDevice: a render target could not be made; that view is drawn plainly or stays empty");
    return t.ok;
}

// Multisampled drawing ends in the plain target of the same size.
void GlDevice::_resolve(const ColorTarget& t) {
    if (t.samples <= 0) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.msaa_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.fbo);
    // OpenGL ES requires equal rectangles and matching formats when resolving samples, so any
    // scaling happens in a later blit. Depth is not carried over.
    glBlitFramebuffer(0, 0, t.size.x, t.size.y, 0, 0, t.size.x, t.size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// 0, 2 or 4, within what the driver offers; always 0 in the compatibility method.
int GlDevice::_samples(int wanted) const {
    if (_compat) return 0;
    GLint max_samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    return std::clamp(wanted >= 4 ? 4 : wanted >= 2 ? 2 : 0, 0, int(max_samples));
}

void GlDevice::draw(const RenderList& list, const ShaderGlobals& globals, Vector2i size) {
    _size = size;
    // Finished results are collected before begin() so that their slots can be taken again. A
    // negative slot means this frame goes untimed.
    if (_timer_ok) _read_timers();
    const int slot = _timer_ok ? _timers.begin() : -1;
    const bool timed = slot >= 0;
    if (timed) glBeginQuery(TIME_ELAPSED, _timer_queries[slot]);
    // std::clamp would let a NaN through, and lround of a NaN is undefined, so a scale that is not
    // finite becomes 1 first.
    const float scale = std::clamp(std::isfinite(settings.render_scale) ? settings.render_scale : 1.0f, 0.25f, 1.0f);
    const int samples = _samples(settings.msaa);
    const Vector2i size3d(std::max(1, int(std::lround(float(size.x) * scale))), std::max(1, int(std::lround(float(size.y) * scale))));
    if (_draw_hdr(list, globals, size, size3d, samples)) {
        // Drawn through the HDR target and finished into the window's framebuffer.
    } else if ((size3d != size || samples > 0) && _ensure_target(_scene, size3d, samples)) {
        _render(list, globals, size3d, _scene.draw_fbo(), false);
        _resolve(_scene);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _scene.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, size3d.x, size3d.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT,
                          size3d == size ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, size.x, size.y);
    } else {
        _render(list, globals, size, 0, false);
    }
    if (post_hook) {
        // A plain state for the 2D layer: the window's framebuffer at full size, no depth test,
        // culling or blending, texture unit 0 active, no program or vertex array bound.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, size.x, size.y);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(0);
        glBindVertexArray(0);
        // The raw calls above bypassed the setters and the hook may change more, so the cached
        // state is marked unknown.
        _cull = _depth_write = _depth_test = -1;
        _blend = GlBlend::Unknown;
        _bound_program = 0;
        post_hook(*this, list);
    }
    if (timed) {
        // Ends after the hook, so the measured time includes the 2D layer. GL allows one active
        // elapsed-time query at a time, so the hook must not start its own.
        glEndQuery(TIME_ELAPSED);
        _timers.end(slot);
    }
    // Results arrive some frames late, so this is the latest finished measurement, not the time of
    // the frame just drawn.
    const std::optional<double> gpu = _timers.last_ms();
    _stats.gpu_measured = gpu.has_value();
    _stats.gpu_ms = gpu.value_or(0.0);
}

Image GlDevice::draw_offscreen(const RenderList& list, const ShaderGlobals& globals, Vector2i size, bool transparent,
                               int msaa) {
    // The limit also keeps the key below unambiguous: 8192 needs 14 bits, well within the 32 given
    // to the height.
    if (size.x <= 0 || size.y <= 0 || size.x > 8192 || size.y > 8192) return {};
    const int samples = _samples(msaa);
    // Packs width, height and samples into one key, so each combination keeps its own target: 256
    // x 128 with 4 samples is 256 << 36 | 128 << 4 | 4.
    ColorTarget& t = _offscreen[uint64_t(size.x) << 36 | uint64_t(size.y) << 4 | uint64_t(samples)];
    if (!_ensure_target(t, size, samples)) return {};
    const RenderStats main_stats = _stats;
    _render(list, globals, size, t.draw_fbo(), transparent);
    _resolve(t);
    std::vector<uint8_t> px(size_t(size.x) * size_t(size.y) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    _stats = main_stats;  // the statistics describe the main view
    // The restored copy predates this view, so the upload count is taken again from the running
    // total.
    _stats.texture_uploads = _texture_uploads;
    Image img(size.x, size.y, ImageFormat::RGBA8, std::move(px));
    // glReadPixels returns the bottom row first, while the image is wanted with its top row first.
    img.flip_y();
    return img;
}

// Reads the window's framebuffer at the size given to the last draw(), and returns an empty image
// if there was none. Call it before swapping buffers, as EGL by default leaves the back buffer
// undefined afterwards.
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

}  // namespace engine::gl_internal

namespace engine {

// The context must already be current. On failure the half-built device is destroyed here, which
// releases whatever init() had made, and null is returned.
std::unique_ptr<RenderDevice> create_gl_device(bool compat, std::string* error) {
    auto d = std::make_unique<gl_internal::GlDevice>(compat);
    if (!d->init(error)) return nullptr;
    return d;
}

std::string gl_renderer_name() {
    const GLubyte* renderer = glGetString(GL_RENDERER);
    return renderer ? reinterpret_cast<const char*>(renderer) : "unknown";
}

// Works without a device. It changes the framebuffer, viewport and clear colour, which _render
// sets for itself, so a device's cached state stays valid.
void gl_clear_window(Vector2i size, Color color) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace engine
