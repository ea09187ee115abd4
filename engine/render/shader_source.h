#pragma once
// The GLSL ES 3.00 text the GL device compiles: the engine prelude around a shader's body (or the
// standard material's own body). Plain strings, so the composition is testable without a GPU.
#include <cstdint>
#include <string>

namespace engine {

class Shader;
class StandardMaterial;
class ShaderGlobals;

struct ShaderVariant {
    bool skinned = false;
    bool depth_pass = false;  // shadow maps: vertex code runs, fragment only discards
    bool shadows = true;      // sample the sun's shadow map
};

// `defines` are "#define X\n" lines the caller adds (standard material features).
std::string compose_vertex_source(const std::string& user_body, const std::string& defines,
                                  const ShaderGlobals& globals, const ShaderVariant& v);
std::string compose_fragment_source(const std::string& user_body, const std::string& defines,
                                    const ShaderGlobals& globals, const ShaderVariant& v);

// The defines for a standard material and its shader-mode defines for a shader material.
std::string standard_material_defines(const StandardMaterial& m);
std::string shader_render_mode_defines(const Shader& s);
// The standard material's own body (vertex() and fragment() reading engine uniforms).
const std::string& standard_material_vertex_body();
const std::string& standard_material_fragment_body();

}  // namespace engine
