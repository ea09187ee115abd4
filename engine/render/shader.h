#pragma once
// Shader: the source of a game shader and what the engine reads from it without a GPU.
//
// A shader is written as GLSL ES 3.00 pieces that the engine wraps with its prelude:
//
//     render_mode unshaded, blend_add, cull_disabled;   // optional, comma separated
//     uniform vec4 tint = vec4(1.0);                    // defaults allowed
//     uniform vec4 ripples[4];                          // arrays
//     instance uniform float age = 0.0;                 // set per geometry node
//     void vertex() { VERTEX.y += sin(TIME); }          // optional
//     void fragment() { ALBEDO = tint.rgb; }            // optional
//
// The prelude supplies the built-ins (TIME, VERTEX, NORMAL, UV, UV2, COLOR, INSTANCE_CUSTOM,
// MODEL_MATRIX, VIEW, ALBEDO, ALPHA, EMISSION, ROUGHNESS, METALLIC, ...), the shared shading
// values by name, skinning before `vertex()`, and lights and fog after `fragment()`, so every
// shader lights and fogs the same way.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/render/resource.h"

namespace engine {

struct ShaderUniform {
    std::string name;
    std::string type;          // GLSL type name ("float", "vec4", "sampler2D" ...)
    int array_size = 0;        // 0 = not an array
    bool per_instance = false; // declared "instance uniform"
    std::string default_text;  // the GLSL expression after '=', empty when none
    std::string hint;          // text after ':' (e.g. "source_color"), empty when none
};

class Shader : public RenderResource {
public:
    Shader() = default;
    explicit Shader(std::string source_code, std::string shader_name = {});

    // Replaces the source and parses it again.
    void set_code(std::string source_code);
    const std::string& get_code() const { return _code; }

    // The source with render modes and uniform defaults removed: what the device compiles
    // after its prelude.
    const std::string& get_body() const { return _body; }
    // The body as each stage sees it: vertex() only in the vertex stage, fragment() only in the
    // fragment stage, varyings as out/in.
    const std::string& get_vertex_body() const { return _vertex_body; }
    const std::string& get_fragment_body() const { return _fragment_body; }
    const std::vector<ShaderUniform>& get_uniforms() const { return _uniforms; }
    const ShaderUniform* find_uniform(const std::string& uniform_name) const;
    bool has_render_mode(const std::string& mode) const { return _render_modes.count(mode) != 0; }
    const std::set<std::string>& get_render_modes() const { return _render_modes; }
    bool has_vertex() const { return _has_vertex; }
    bool has_fragment() const { return _has_fragment; }
    // The source names the identifier as a whole word (outside comments).
    bool uses(const std::string& identifier) const;
    // Writes ALPHA or asks for a blend mode: drawn in the transparent pass.
    bool is_transparent() const { return _transparent; }
    // The render modes the renderer reads at every draw, looked up once when the source is parsed.
    struct DrawModes {
        bool cull_disabled = false;
        bool cull_front = false;
        bool blend_add = false;
        bool blend_sub = false;
        bool blend_mul = false;
        bool depth_test_disabled = false;
        bool depth_draw_always = false;
        bool depth_draw_never = false;
    };
    const DrawModes& draw_modes() const { return _draw_modes; }
    // Reads nothing that tells a node's own draw from one instance of a batched draw (no
    // INSTANCE_ID, no MODEL_MATRIX in fragment()): the renderer may then draw copies in one call.
    bool draws_alike_batched() const { return _batch_safe; }
    // No vertex() of its own, no billboard or world-space vertices and nothing that discards: its
    // depth is the default program's.
    bool writes_default_depth() const { return _default_depth; }
    // A parse problem (unbalanced braces, a malformed uniform); empty when none.
    const std::string& get_error() const { return _error; }

private:
    std::string _code;
    std::string _body;
    std::string _vertex_body;
    std::string _fragment_body;
    std::string _stripped;  // code without comments, for identifier look-ups
    std::vector<ShaderUniform> _uniforms;
    std::set<std::string> _render_modes;
    bool _has_vertex = false;
    bool _has_fragment = false;
    bool _batch_safe = true;
    bool _default_depth = true;
    bool _transparent = false;
    DrawModes _draw_modes;
    std::string _error;

    void _parse();
};

// Reads a shader file (a game's NAME.glsl); the shader is named after the file's stem and keeps
// the path. A missing or unreadable file gives null (logged once per path).
std::shared_ptr<Shader> load_shader_file(const std::string& file);

}  // namespace engine
