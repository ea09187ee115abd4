#pragma once
// Materials: the standard physically based material with the parameters the game uses, and the
// shader material that runs a named shader with named uniforms. Both are plain data; the device
// turns them into programs and uniform values.
//
// Which material draws a surface (highest first): the geometry node's override, the node's
// per-surface override, the mesh surface's own material. A geometry may also carry an overlay
// material drawn as an extra pass over all its surfaces.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/render/resource.h"

namespace engine {

class Texture;
class Shader;

enum class MaterialKind : uint8_t { Standard, Shader };

class Material : public RenderResource {
public:
    // Drawn earlier with a lower value inside its pass (opaque or transparent); ties keep the
    // usual order (opaque front to back, transparent back to front).
    int render_priority = 0;
    // An extra pass drawn after this material with the same geometry.
    std::shared_ptr<Material> next_pass;

    virtual MaterialKind kind() const = 0;
    // Drawn in the transparent pass (blended), sorted back to front.
    virtual bool is_transparent() const = 0;
    // Every texture the material references, for preloading and introspection.
    virtual std::vector<std::shared_ptr<Texture>> get_textures() const = 0;
    // A private copy (the next pass is shared, not copied).
    virtual std::shared_ptr<Material> duplicate() const = 0;
};

enum class Transparency : uint8_t { Disabled, Alpha, AlphaScissor, AlphaDepthPrePass };
enum class BlendMode : uint8_t { Mix, Add, Sub, Mul };
enum class ShadingMode : uint8_t { Unshaded, PerPixel };
enum class CullMode : uint8_t { Back, Front, Disabled };
enum class DepthDrawMode : uint8_t { OpaqueOnly, Always, Disabled };
// Particles faces the camera like Enabled and reads each instance's custom data as a particle's
// (frame, flip-book columns, rows, spin in radians): the quad shows one cell of the sheet, turned.
enum class BillboardMode : uint8_t { Disabled, Enabled, FixedY, Particles };
// Fade by distance from the camera. PixelAlpha blends; the dither modes use a screen-door
// pattern (no sorting needed). Alpha is 0 at min and 1 at max distance; min > max fades out with
// distance instead of in.
enum class DistanceFadeMode : uint8_t { Disabled, PixelAlpha, PixelDither, ObjectDither };
// Channel of a texture read for a scalar (roughness, metallic).
enum class TextureChannel : uint8_t { Red, Green, Blue, Alpha, Grayscale };

class StandardMaterial : public Material {
public:
    // Albedo: colour times texture (alpha multiplied too); colours above 1 are allowed.
    Color albedo_color{1, 1, 1, 1};
    std::shared_ptr<Texture> albedo_texture;
    bool vertex_color_use_as_albedo = false;
    bool vertex_color_is_srgb = false;

    bool normal_enabled = false;
    float normal_scale = 1.0f;
    std::shared_ptr<Texture> normal_texture;

    float roughness = 1.0f;
    std::shared_ptr<Texture> roughness_texture;
    TextureChannel roughness_texture_channel = TextureChannel::Red;
    float metallic = 0.0f;
    std::shared_ptr<Texture> metallic_texture;
    TextureChannel metallic_texture_channel = TextureChannel::Red;
    // Occlusion, roughness, metallic packed in R, G, B; used for both scalars when set.
    std::shared_ptr<Texture> orm_texture;
    float metallic_specular = 0.5f;

    bool rim_enabled = false;
    float rim = 1.0f;
    float rim_tint = 0.5f;

    bool emission_enabled = false;
    Color emission{0, 0, 0, 1};
    float emission_energy_multiplier = 1.0f;
    std::shared_ptr<Texture> emission_texture;

    Vector3 uv1_scale{1.0f};
    Vector3 uv1_offset{0.0f};
    bool uv1_triplanar = false;
    bool uv1_world_triplanar = false;  // world space instead of the object's own
    float uv1_triplanar_sharpness = 1.0f;

    Transparency transparency = Transparency::Disabled;
    float alpha_scissor_threshold = 0.5f;
    BlendMode blend_mode = BlendMode::Mix;
    ShadingMode shading_mode = ShadingMode::PerPixel;
    CullMode cull_mode = CullMode::Back;
    DepthDrawMode depth_draw_mode = DepthDrawMode::OpaqueOnly;
    bool no_depth_test = false;
    bool disable_fog = false;
    bool disable_receive_shadows = false;

    BillboardMode billboard_mode = BillboardMode::Disabled;
    bool billboard_keep_scale = false;

    DistanceFadeMode distance_fade_mode = DistanceFadeMode::Disabled;
    float distance_fade_min_distance = 0.0f;
    float distance_fade_max_distance = 10.0f;

    MaterialKind kind() const override { return MaterialKind::Standard; }
    bool is_transparent() const override;
    std::vector<std::shared_ptr<Texture>> get_textures() const override;
    std::shared_ptr<Material> duplicate() const override;
    std::shared_ptr<StandardMaterial> duplicate_standard() const;

    // Bits that pick the compiled program variant (textures present, modes); equal keys share a
    // program. Values such as colours and scalars are uniforms and do not enter the key.
    uint64_t feature_key() const;
};

// A uniform value of a shader material or a per-instance uniform. Arrays of vec4 are for the
// game's ring buffers (ripples, footprints); int, bool and mat4 are the GLSL types of those names.
using ShaderValue = std::variant<std::monostate, bool, int, float, Vector2, Vector3, Vector4, Color, glm::mat4,
                                 std::shared_ptr<Texture>, std::vector<Vector4>, std::vector<float>>;

bool shader_value_is_nil(const ShaderValue& v);

class ShaderMaterial : public Material {
public:
    std::shared_ptr<Shader> shader;

    void set_shader_parameter(const std::string& uniform, ShaderValue value);
    // The value set, or nil when never set (the shader's own default applies).
    const ShaderValue& get_shader_parameter(const std::string& uniform) const;
    const std::map<std::string, ShaderValue>& get_parameters() const { return _params; }

    MaterialKind kind() const override { return MaterialKind::Shader; }
    bool is_transparent() const override;
    std::vector<std::shared_ptr<Texture>> get_textures() const override;
    std::shared_ptr<Material> duplicate() const override;

    // Raised whenever a parameter changes; the device re-sends uniforms only then.
    uint32_t params_version() const { return _params_version; }

private:
    std::map<std::string, ShaderValue> _params;
    uint32_t _params_version = 1;
};

}  // namespace engine
