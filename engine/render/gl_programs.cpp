// Building the programs of the GL device and setting their uniforms.
#include "engine/render/gl_device_impl.h"

namespace engine::gl_internal {

// Colours are authored in sRGB; shading runs in linear light.
float srgb_to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// Scans the text of a uniform's default for numbers and fills the first n entries of out, so n
// must not exceed 16. The word true counts as 1. Other characters, commas and brackets included,
// are stepped over. Without a single number, as for "false" or an empty text, it returns false and
// leaves out untouched, so the caller has to fill out beforehand.
bool parse_default(const std::string& text, float out[16], int n) {
    std::vector<float> nums;
    const char* p = text.c_str();
    while (*p) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.' || *p == '+') {
            char* end = nullptr;
            const float v = std::strtof(p, &end);
            // A sign or dot that starts no number: strtof consumed nothing, so p has to move on by
            // hand or the loop would never end.
            if (end == p) {
                ++p;
                continue;
            }
            // Skip digits that belong to a type name such as vec4.
            if (p > text.c_str() && (std::isalpha(static_cast<unsigned char>(p[-1])))) {
                // In "vec4(1, 0, 0, 1)" the 4 follows the letter c and is dropped. Kept, it would
                // become the first component and shift the others by one.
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
    // A lone number goes to every component, as a GLSL vector constructor does: "vec3(0.5)" gives
    // 0.5, 0.5, 0.5. With two or more numbers the missing ones become 0: "1, 2" with n = 3 gives
    // 1, 2, 0.
    for (int i = 0; i < n; ++i) out[i] = nums.size() == 1 ? nums[0] : (size_t(i) < nums.size() ? nums[size_t(i)] : 0.0f);
    return true;
}

// Number of floats _set_material_uniforms takes from a default's text. A type that is not listed,
// such as mat3, gives 0, which makes that method send no default for it.
int glsl_components(const std::string& type) {
    if (type == "float" || type == "int" || type == "bool") return 1;
    if (type == "vec2" || type == "ivec2") return 2;
    if (type == "vec3" || type == "ivec3") return 3;
    if (type == "vec4" || type == "ivec4") return 4;
    if (type == "mat4") return 16;
    return 0;
}

// Compiles and links one program, then reads its uniforms back from the driver to fill p.loc,
// p.units and p.u. On any error it logs once per label, sets p.failed and returns with p.id not
// assigned. On success the new program is left as the current one.
void GlDevice::_link(GlProgram& p, const std::string& vs_src, const std::string& fs_src, const std::string& label) {
    std::string log;
    const GLuint vs = compile_shader(GL_VERTEX_SHADER, vs_src.c_str(), &log);
    if (!vs) {
        log_once("glshader_vs:" + label, "GlDevice: vertex shader of " + label + " failed:\n" + log, LogLevel::Error);
        p.failed = true;
        return;
    }
    const GLuint fs = compile_shader(GL_FRAGMENT_SHADER, fs_src.c_str(), &log);
    if (!fs) {
        log_once("glshader_fs:" + label, "GlDevice: fragment shader of " + label + " failed:\n" + log, LogLevel::Error);
        // The vertex shader has compiled by now but will not reach link_program on this path, so
        // it is released here.
        glDeleteShader(vs);
        p.failed = true;
        return;
    }
    const GLuint prog = link_program(vs, fs, &log);
    if (!prog) {
        log_once("glshader_link:" + label, "GlDevice: linking " + label + " failed:\n" + log, LogLevel::Error);
        p.failed = true;
        return;
    }
    p.id = prog;
    GLint count = 0;
    glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
    // glUniform1i below writes to the current program, so this one must be in use before the
    // sampler units are set. _bound_program is updated along with it to stay in step with the GL
    // state.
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
        // GL reports an array by its first element: "u_light_color[0]" is stored as
        // "u_light_color", the name the lookups below use. The location is still asked for with
        // the full reported name.
        if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) n.resize(n.size() - 3);
        const GLint location = glGetUniformLocation(prog, name);
        if (location < 0) continue;  // a member of a uniform block
        p.loc[n] = location;
        // A sampler's unit is stored in the program itself, so setting it once after linking is
        // enough. The entry in p.units is also how _set_shader_value recognises a name as a
        // texture.
        if (type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_SHADOW) {
            // Units 0 to 5 must match the numbers _set_material_uniforms passes to its bind
            // helper; change both together.
            static const std::unordered_map<std::string, int> fixed = {
                {"u_albedo_tex", 0}, {"u_normal_tex", 1}, {"u_roughness_tex", 2}, {"u_metallic_tex", 3},
                {"u_orm_tex", 4},    {"u_emission_tex", 5}, {"u_shadow_map", SHADOW_TEXTURE_UNIT},
                {"u_sky_reflect", SKY_TEXTURE_UNIT}, {"u_probe", PROBE_TEXTURE_UNIT}};
            auto it = fixed.find(n);
            // Other samplers take units upwards from FIRST_USER_TEXTURE_UNIT in the order the
            // driver lists them. The count restarts for each program, so one unit can mean
            // different textures in two programs.
            const int unit = it != fixed.end() ? it->second : next_unit++;
            p.units[n] = unit;
            glUniform1i(location, unit);
        }
    }
    // These locations are looked up by name once, here, so that the setters called while drawing
    // need no string lookup. GL silently ignores a write to location -1, which is why most setters
    // do not check theirs.
    p.u.albedo = p.at("u_albedo");
    p.u.alpha_scissor = p.at("u_alpha_scissor");
    p.u.ambient = p.at("u_ambient");
    p.u.camera_pos = p.at("u_camera_pos");
    p.u.dir_color = p.at("u_dir_color");
    p.u.dir_count = p.at("u_dir_count");
    p.u.dir_direction = p.at("u_dir_direction");
    p.u.emission = p.at("u_emission");
    p.u.fade = p.at("u_fade");
    p.u.fade_distance = p.at("u_fade_distance");
    p.u.fog_color = p.at("u_fog_color");
    p.u.fog_params = p.at("u_fog_params");
    p.u.water_color = p.at("u_water_color");
    p.u.water_params = p.at("u_water_params");
    p.u.tonemap = p.at("u_tonemap");
    p.u.sky_reflect_rot = p.at("u_sky_reflect_rot");
    p.u.sky_reflect_params = p.at("u_sky_reflect_params");
    p.u.probe_min = p.at("u_probe_min");
    p.u.probe_max = p.at("u_probe_max");
    p.u.probe_origin = p.at("u_probe_origin");
    p.u.inv_view = p.at("u_inv_view");
    p.u.light_atten = p.at("u_light_atten");
    p.u.light_color = p.at("u_light_color");
    p.u.light_count = p.at("u_light_count");
    p.u.light_dir_cos = p.at("u_light_dir_cos");
    p.u.light_pos_range = p.at("u_light_pos_range");
    p.u.metallic = p.at("u_metallic");
    p.u.metallic_channel = p.at("u_metallic_channel");
    p.u.model = p.at("u_model");
    p.u.normal_scale = p.at("u_normal_scale");
    p.u.projection = p.at("u_projection");
    p.u.rim = p.at("u_rim");
    p.u.roughness = p.at("u_roughness");
    p.u.roughness_channel = p.at("u_roughness_channel");
    p.u.shadow_matrix = p.at("u_shadow_matrix");
    p.u.shadow_params = p.at("u_shadow_params");
    p.u.shadow_texel = p.at("u_shadow_texel");
    p.u.shadow_bias = p.at("u_shadow_bias");
    p.u.specular = p.at("u_specular");
    p.u.time = p.at("u_time");
    p.u.triplanar_sharpness = p.at("u_triplanar_sharpness");
    p.u.uv1_offset = p.at("u_uv1_offset");
    p.u.uv1_scale = p.at("u_uv1_scale");
    p.u.view = p.at("u_view");
    // GLSL ES 3.00 cannot give a block's binding point in the source, so it is assigned after
    // linking. GL_INVALID_INDEX means the program has no such active block.
    const GLuint gi = glGetUniformBlockIndex(prog, "ShaderGlobals");
    if (gi != GL_INVALID_INDEX) glUniformBlockBinding(prog, gi, GLOBALS_BINDING);
    const GLuint bi = glGetUniformBlockIndex(prog, "Bones");
    if (bi != GL_INVALID_INDEX) glUniformBlockBinding(prog, bi, BONES_BINDING);
}

// Finds the program for a material and variant, building it on first use. Returns null for a
// ShaderMaterial without a shader and for a program that failed to build, so callers must be ready
// to skip the draw.
GlProgram* GlDevice::_program(const Material* material, const ShaderVariant& v) {
    if (!material) material = &_default_material;
    uint64_t key = 0;
    const Shader* shader = nullptr;
    if (material->kind() == MaterialKind::Standard) {
        // Standard materials with equal feature keys share one program; their colours and numbers
        // differ only through uniforms.
        key = static_cast<const StandardMaterial*>(material)->feature_key() * 1000003ull;
    } else {
        shader = static_cast<const ShaderMaterial*>(material)->shader.get();
        if (!shader) return nullptr;
        // The version is part of the key, so a shader whose version changes gets a newly built
        // program. It is widened to 64 bits before the shift, as its bits would otherwise be lost.
        key = (shader->rid() * 0x9E3779B97F4A7C15ull) ^ (uint64_t(shader->version()) << 40) ^ 1ull;
    }
    // The variant flags use bits 1 to 3: skinned with shadows flips 2 + 8 = 10, a plain depth pass
    // flips 4. Each combination is compiled separately.
    key ^= (uint64_t(v.skinned) << 1) | (uint64_t(v.depth_pass) << 2) | (uint64_t(v.shadows) << 3);
    auto it = _programs.find(key);
    // Failed builds stay in the map as well, so a broken shader is not compiled again on every
    // draw.
    if (it != _programs.end()) return it->second.failed ? nullptr : &it->second;
    GlProgram& p = _programs[key];
    const ShaderGlobals& globals = shader_globals();
    if (shader) {
        // A reported error is only logged; the sources are still composed and compiled, and _link
        // decides whether the program can be used.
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

// Sends what is the same for every draw of a pass. The program p must be current, since the
// glUniform calls write to the current one.
void GlDevice::_set_frame_uniforms(GlProgram& p, const RenderList& list, bool depth_pass, const glm::mat4& view,
                                   const glm::mat4& proj) {
    // Per program once per pass: the camera (or light), time, directional lights, fog.
    const uint64_t stamp = _frame * 4 + (depth_pass ? 1 : 0);
    // In frame 10 the stamp is 40 for colour and 41 for depth. A repeated colour call returns
    // here, so view, proj and the device's shadow, sky and probe values must be final before a
    // program's first colour call of the frame. Depth calls share one stamp even when their
    // matrices differ, so they always upload.
    if (p.frame_set == stamp && !depth_pass) return;
    p.frame_set = stamp;
    const glm::mat4 inv_view = glm::inverse(view);
    glUniformMatrix4fv(p.u.view, 1, GL_FALSE, glm::value_ptr(view));
    glUniformMatrix4fv(p.u.inv_view, 1, GL_FALSE, glm::value_ptr(inv_view));
    glUniformMatrix4fv(p.u.projection, 1, GL_FALSE, glm::value_ptr(proj));
    // Taken from the list and not from view, so in a depth pass it is still the list's camera
    // position even when view belongs to a light.
    glUniform3fv(p.u.camera_pos, 1, &list.camera.position.x);
    glUniform1f(p.u.time, float(list.time));
    // A depth pass stops after the matrices, camera position and time; everything below is sent
    // for colour passes only.
    if (depth_pass) return;
    const EnvironmentData& env = list.environment;
    const Vector3 amb = Vector3(env.ambient_color.r, env.ambient_color.g, env.ambient_color.b) * env.ambient_energy;
    glUniform3fv(p.u.ambient, 1, &amb.x);
    glm::vec4 dir[3]{}, col[3]{};
    // Only the first three directional lights in list order are used: with five in the list, nd is
    // 3.
    const int nd = int(std::min<size_t>(list.directional.size(), 3));
    for (int i = 0; i < nd; ++i) {
        const LightData& l = list.directional[size_t(i)];
        // w is 1 only if the light asks for shadows and the device has them active. Slots from nd
        // upwards stay zero but are uploaded too, which clears values from an earlier frame.
        dir[i] = glm::vec4(l.direction, l.shadow && _shadow_active ? 1.0f : 0.0f);
        col[i] = glm::vec4(l.color.r * l.energy, l.color.g * l.energy, l.color.b * l.energy, 1.0f);
    }
    glUniform1i(p.u.dir_count, nd);
    glUniform4fv(p.u.dir_direction, 3, glm::value_ptr(dir[0]));
    glUniform4fv(p.u.dir_color, 3, glm::value_ptr(col[0]));
    const FogData& fog = env.fog;
    // The on/off switch travels in the fourth component, where a colour would have its alpha; the
    // water colour below does the same.
    glUniform4f(p.u.fog_color, fog.color.r, fog.color.g, fog.color.b, fog.enabled ? 1.0f : 0.0f);
    glUniform4f(p.u.fog_params, fog.density, fog.height, fog.height_density, fog.sun_scatter);
    const WaterTintData& water = env.water;
    glUniform4f(p.u.water_color, water.color.r, water.color.g, water.color.b, water.enabled ? 1.0f : 0.0f);
    glUniform4f(p.u.water_params, water.level, water.density, 0.0f, 0.0f);
    const ToneParams tone = tone_params_of(env);
    // In an HDR frame the second component is 2 whatever tone.mode says. The environment's own
    // mode is sent only when the frame is not HDR.
    glUniform4f(p.u.tonemap, tone.exposure, _hdr_frame ? 2.0f : float(int(tone.mode)), tone.saturation, tone.contrast);
    glUniformMatrix3fv(p.u.sky_reflect_rot, 1, GL_FALSE, glm::value_ptr(_sky_reflect_rot));
    glUniform4fv(p.u.sky_reflect_params, 1, glm::value_ptr(_sky_reflect_params));
    glUniform4fv(p.u.probe_min, 1, glm::value_ptr(_probe_min));
    glUniform4fv(p.u.probe_max, 1, glm::value_ptr(_probe_max));
    glUniform4fv(p.u.probe_origin, 1, glm::value_ptr(_probe_origin));
    // Without an active u_shadow_matrix the program reads no shadow cascades, and the whole group
    // is skipped. With it, both matrices go up in one call, starting at the first array element.
    if (p.u.shadow_matrix >= 0) {
        glUniformMatrix4fv(p.u.shadow_matrix, 2, GL_FALSE, glm::value_ptr(_shadow_matrix[0]));
        glUniform4f(p.u.shadow_params, _shadow_split, _shadow_max, _shadow_blur, _shadow_opacity);
        // The texel size of a map that holds two cascades side by side: with a cascade size of
        // 1024 this would be 1/2048 across and 1/1024 down.
        glUniform2f(p.u.shadow_texel, 1.0f / float(SHADOW_CASCADE_SIZE * 2), 1.0f / float(SHADOW_CASCADE_SIZE));
        glUniform4f(p.u.shadow_bias, _shadow_texel_m[0], _shadow_texel_m[1], _shadow_depth_per_m[0], _shadow_depth_per_m[1]);
    }
}

// Sends one value to the named uniform of the current program, choosing the GL call by the value's
// type and, where decl is given, by the declared type. decl may be null; then nothing is converted
// from sRGB and numbers go out as floats.
void GlDevice::_set_shader_value(GlProgram& p, const std::string& name, const ShaderValue& v, const ShaderUniform* decl) {
    const GLint loc = p.at(name);
    auto unit_it = p.units.find(name);
    // Samplers are handled before the location check. A value that holds no texture leaves tex at
    // 0, so white is bound; otherwise the unit would keep whatever an earlier draw left there.
    if (unit_it != p.units.end()) {
        GLuint tex = 0;
        if (const auto* t = std::get_if<std::shared_ptr<Texture>>(&v))
            tex = _texture(*t, decl && (decl->hint.find("source_color") != std::string::npos));
        glActiveTexture(GLenum(GL_TEXTURE0 + unit_it->second));
        glBindTexture(GL_TEXTURE_2D, tex ? tex : _white);
        return;
    }
    if (loc < 0) return;
    // GL rejects glUniform1f on an int uniform and glUniform1i on a float one, so the declared
    // type has to steer the call and not only the type of the value.
    const bool is_int = decl && (decl->type == "int" || decl->type == "bool");
    // Colours marked source_color are given in sRGB, like the standard material's.
    if (decl && decl->hint.find("source_color") != std::string::npos) {
        // Red, green and blue are converted, alpha is not: 0.5 becomes about 0.214 as a colour but
        // stays 0.5 as alpha. The component count must match the declaration, hence the vec3 case.
        if (const auto* c = std::get_if<Color>(&v)) {
            if (decl->type == "vec3")
                glUniform3f(loc, srgb_to_linear(c->r), srgb_to_linear(c->g), srgb_to_linear(c->b));
            else
                glUniform4f(loc, srgb_to_linear(c->r), srgb_to_linear(c->g), srgb_to_linear(c->b), c->a);
            return;
        }
        if (const auto* c = std::get_if<Vector4>(&v)) {
            glUniform4f(loc, srgb_to_linear(c->x), srgb_to_linear(c->y), srgb_to_linear(c->z), c->w);
            return;
        }
    }
    // Value types without a branch here send nothing, and the uniform keeps what it had.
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
                // The cast cuts towards zero, so 2.9 arrives as 2.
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
                // Values beyond the declared size are dropped: six values for an array of four
                // send four. If there are fewer, the remaining elements keep their old contents.
                // The check for n > 0 keeps x[0] from being read on an empty vector.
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

// Binds the material's textures and uploads its values to the program, which must be current and
// must come from _program for this same material. Null stands for the default material in both
// methods.
void GlDevice::_set_material_uniforms(GlProgram& p, const Material* m) {
    if (!m) m = &_default_material;
    // The change-only cache: a program keeps the values of the last material it was given.
    const uint32_t version = m->kind() == MaterialKind::Shader ? static_cast<const ShaderMaterial*>(m)->params_version() + m->version() : m->version();
    // For a ShaderMaterial the version includes params_version(), so a changed parameter counts as
    // a change. Drawing with another material in between also makes this false, as a program
    // remembers just one.
    const bool same = p.material_rid == m->rid() && p.material_version == version;
    if (m->kind() == MaterialKind::Standard) {
        const auto* sm = static_cast<const StandardMaterial*>(m);
        // Textures are bound every draw (units are shared between programs).
        auto bind = [this](int unit, const std::shared_ptr<Texture>& t, bool srgb, GLuint fallback) {
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            const GLuint id = _texture(t, srgb);
            // The fallback covers a texture for which _texture returns 0: white for colour and
            // channel maps, a flat normal for the normal map.
            glBindTexture(GL_TEXTURE_2D, id ? id : fallback);
        };
        // Albedo and emission hold colours and are requested as sRGB. The other maps hold data,
        // which an sRGB conversion would distort.
        if (sm->albedo_texture) bind(0, sm->albedo_texture, true, _white);
        if (sm->normal_enabled && sm->normal_texture) bind(1, sm->normal_texture, false, _normal_flat);
        if (sm->roughness_texture) bind(2, sm->roughness_texture, false, _white);
        if (sm->metallic_texture) bind(3, sm->metallic_texture, false, _white);
        if (sm->orm_texture) bind(4, sm->orm_texture, false, _white);
        if (sm->emission_enabled && sm->emission_texture) bind(5, sm->emission_texture, true, _white);
        // This exit has to come after the binds: the values live in the program, but the texture
        // units may have been changed by another draw.
        if (same) return;
        p.material_rid = m->rid();
        p.material_version = version;
        // Colours are given in sRGB; shading runs in linear light.
        const Color a = sm->albedo_color;
        glUniform4f(p.u.albedo, srgb_to_linear(a.r), srgb_to_linear(a.g), srgb_to_linear(a.b), a.a);
        glUniform1f(p.u.roughness, sm->roughness);
        glUniform1f(p.u.metallic, sm->metallic);
        glUniform1f(p.u.specular, sm->metallic_specular);
        const Color e = sm->emission;
        const float en = sm->emission_energy_multiplier;
        // Energy is applied after the conversion, so it scales linear light: 0.5 with an energy of
        // 2 gives about 0.43. Multiplying first would give 1.
        glUniform3f(p.u.emission, srgb_to_linear(e.r) * en, srgb_to_linear(e.g) * en, srgb_to_linear(e.b) * en);
        glUniform1f(p.u.normal_scale, sm->normal_scale);
        glUniform2f(p.u.rim, sm->rim, sm->rim_tint);
        glUniform3fv(p.u.uv1_scale, 1, &sm->uv1_scale.x);
        glUniform3fv(p.u.uv1_offset, 1, &sm->uv1_offset.x);
        glUniform1f(p.u.triplanar_sharpness, sm->uv1_triplanar_sharpness);
        glUniform1f(p.u.alpha_scissor, sm->alpha_scissor_threshold);
        glUniform2f(p.u.fade_distance, sm->distance_fade_min_distance, sm->distance_fade_max_distance);
        // Turns the chosen channel into weights for the four texture components, so one program
        // serves every choice without branching.
        auto channel = [](TextureChannel c) {
            switch (c) {
                case TextureChannel::Red: return glm::vec4(1, 0, 0, 0);
                case TextureChannel::Green: return glm::vec4(0, 1, 0, 0);
                case TextureChannel::Blue: return glm::vec4(0, 0, 1, 0);
                case TextureChannel::Alpha: return glm::vec4(0, 0, 0, 1);
                // The weights add up to exactly 1, so a white texel stays 1.
                case TextureChannel::Grayscale: return glm::vec4(0.333f, 0.333f, 0.334f, 0);
            }
            // Reached only for a value outside the listed channels, which then reads red.
            return glm::vec4(1, 0, 0, 0);
        };
        const glm::vec4 rc = channel(sm->roughness_texture_channel), mc = channel(sm->metallic_texture_channel);
        glUniform4fv(p.u.roughness_channel, 1, &rc.x);
        glUniform4fv(p.u.metallic_channel, 1, &mc.x);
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
    // As with the standard material, the textures are bound by now and only the values may be
    // skipped.
    if (same) return;
    p.material_rid = m->rid();
    p.material_version = version;
    for (const ShaderUniform& u : shader->get_uniforms()) {
        if (u.type == "sampler2D") continue;
        const ShaderValue& v = shm->get_shader_parameter(u.name);
        // Unset parameters cannot simply be skipped: the program still holds the numbers of the
        // last material drawn with it, and they would show up on this one.
        if (!shader_value_is_nil(v)) {
            _set_shader_value(p, u.name, v, &u);
            continue;
        }
        // The shader's own default (numbers only), else zero.
        const int n = glsl_components(u.type);
        // Zeroed first because the result of parse_default is ignored: a missing default or
        // "false" then sends 0.
        float d[16] = {0};
        // No default is sent for arrays or for types glsl_components does not know.
        if (n == 0 || u.array_size > 0) continue;
        parse_default(u.default_text, d, n);
        // At most three components are converted, so the alpha of a vec4 default stays as written.
        if (u.hint.find("source_color") != std::string::npos)
            for (int c = 0; c < std::min(n, 3); ++c) d[c] = srgb_to_linear(d[c]);
        const GLint loc = p.at(u.name);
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

// Copies the lights chosen for one draw into vec4 arrays and uploads them. item.light_count must
// not exceed MAX_LIGHTS_PER_DRAW, and the indices in item.lights must be valid in list.lights, as
// neither is checked here. Nothing is cached, because the selection belongs to the draw item.
void GlDevice::_set_lights(GlProgram& p, const RenderList& list, const DrawItem& item) {
    glm::vec4 pos[MAX_LIGHTS_PER_DRAW]{}, col[MAX_LIGHTS_PER_DRAW]{}, dir[MAX_LIGHTS_PER_DRAW]{}, att[MAX_LIGHTS_PER_DRAW]{};
    const int n = item.light_count;
    for (int i = 0; i < n; ++i) {
        const LightData& l = list.lights[item.lights[size_t(i)]];
        pos[i] = glm::vec4(l.position, l.range);
        // Colour is already multiplied by energy; w tells a spot light (1) from the other types
        // (0).
        col[i] = glm::vec4(l.color.r * l.energy, l.color.g * l.energy, l.color.b * l.energy,
                           l.type == LightType::Spot ? 1.0f : 0.0f);
        // The cosine lets an angle be compared with a dot product: 60 degrees gives 0.5. The clamp
        // to 89.9 keeps the cosine above zero. It is filled in for every light, so w of the colour
        // decides whether it applies.
        dir[i] = glm::vec4(l.direction, std::cos(glm::radians(std::clamp(l.spot_angle, 0.0f, 89.9f))));
        att[i] = glm::vec4(l.attenuation, l.spot_attenuation, 0.0f, 0.0f);
    }
    // Sent even when it is zero, since the program would otherwise keep the count of its previous
    // draw and light this one with old entries.
    glUniform1i(p.u.light_count, n);
    if (n == 0) return;
    // Only n entries are written, so those beyond light_count may still hold lights of an earlier
    // draw.
    glUniform4fv(p.u.light_pos_range, n, glm::value_ptr(pos[0]));
    glUniform4fv(p.u.light_color, n, glm::value_ptr(col[0]));
    glUniform4fv(p.u.light_dir_cos, n, glm::value_ptr(dir[0]));
    glUniform4fv(p.u.light_atten, n, glm::value_ptr(att[0]));
}

}  // namespace engine::gl_internal
