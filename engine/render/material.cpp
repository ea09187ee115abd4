/*
 * Answers the renderer's questions about the two material kinds: whether a surface needs blending,
 * which textures it uses and, for the standard one, which program variant fits. Shader materials
 * keep named values in a map with a version counter that moves only on a real change.
 */
#include "engine/render/material.h"

#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine {

bool StandardMaterial::is_transparent() const {
    if (transparency == Transparency::Alpha || transparency == Transparency::AlphaDepthPrePass) return true;
    // Other blend modes combine with what is already drawn, so they count as transparent even with
    // transparency disabled. Alpha scissor and the dither fades stay in the opaque pass.
    if (blend_mode != BlendMode::Mix) return true;
    return distance_fade_mode == DistanceFadeMode::PixelAlpha;
}

std::vector<std::shared_ptr<Texture>> StandardMaterial::get_textures() const {
    std::vector<std::shared_ptr<Texture>> out;
    // Unset slots are skipped, but a set normal or emission map is listed even while its feature
    // is off.
    for (const auto* t : {&albedo_texture, &normal_texture, &roughness_texture, &metallic_texture, &orm_texture,
                          &emission_texture})
        if (*t) out.push_back(*t);
    return out;
}

std::shared_ptr<Material> StandardMaterial::duplicate() const { return duplicate_standard(); }

std::shared_ptr<StandardMaterial> StandardMaterial::duplicate_standard() const {
    return std::make_shared<StandardMaterial>(*this);
}

uint64_t StandardMaterial::feature_key() const {
    uint64_t k = 0;
    int bit = 0;
    auto put = [&](uint64_t v, int bits) {
        // Fields are packed from the lowest bit up, 30 bits in all. Transparency starts at bit 12,
        // so AlphaScissor (2) adds 2 << 12 = 8192. The mask stops a large value from spilling into
        // the next field, so an enum that outgrows its width needs more bits here.
        k |= (v & ((1ull << bits) - 1)) << bit;
        bit += bits;
    };
    put(albedo_texture != nullptr, 1);
    // A normal map that is switched off gives 0 and so shares the program of a material without
    // one.
    put(normal_enabled && normal_texture != nullptr, 1);
    put(roughness_texture != nullptr, 1);
    put(metallic_texture != nullptr, 1);
    put(orm_texture != nullptr, 1);
    put(emission_enabled, 1);
    put(emission_enabled && emission_texture != nullptr, 1);
    put(rim_enabled, 1);
    put(vertex_color_use_as_albedo, 1);
    put(vertex_color_is_srgb, 1);
    put(uv1_triplanar, 1);
    put(uv1_world_triplanar, 1);
    put(uint64_t(transparency), 2);
    put(uint64_t(blend_mode), 2);
    put(uint64_t(shading_mode), 1);
    put(disable_fog, 1);
    put(disable_receive_shadows, 1);
    put(uint64_t(billboard_mode), 2);
    put(billboard_keep_scale, 1);
    put(uint64_t(distance_fade_mode), 2);
    put(uint64_t(roughness_texture_channel), 3);
    put(uint64_t(metallic_texture_channel), 3);
    return k;
}

bool shader_value_is_nil(const ShaderValue& v) { return std::holds_alternative<std::monostate>(v); }

void ShaderMaterial::set_shader_parameter(const std::string& uniform, ShaderValue value) {
    // Nil removes the entry, and the version moves only if there was one.
    if (shader_value_is_nil(value)) {
        if (_params.erase(uniform)) ++_params_version;
        return;
    }
    auto it = _params.find(uniform);
    if (it != _params.end() && it->second == value) return;
    _params[uniform] = std::move(value);
    ++_params_version;
}

const ShaderValue& ShaderMaterial::get_shader_parameter(const std::string& uniform) const {
    // Static, so the reference returned for an unset name stays valid after the call.
    static const ShaderValue nil;
    auto it = _params.find(uniform);
    return it == _params.end() ? nil : it->second;
}

bool ShaderMaterial::is_transparent() const { return shader && shader->is_transparent(); }

std::vector<std::shared_ptr<Texture>> ShaderMaterial::get_textures() const {
    std::vector<std::shared_ptr<Texture>> out;
    for (const auto& [key, v] : _params)
        if (const auto* t = std::get_if<std::shared_ptr<Texture>>(&v))
            if (*t) out.push_back(*t);
    return out;
}

std::shared_ptr<Material> ShaderMaterial::duplicate() const { return std::make_shared<ShaderMaterial>(*this); }

}  // namespace engine
