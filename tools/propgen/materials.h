#pragma once
// The props' shared material library: every prop surface takes one of these opaque standard
// materials, each with its own baked albedo and normal texture (JPEG, embedded in the model).
// The set is kept small (the game makes one weathering material per source material).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/material.h"
#include "tools/texgen/patterns.h"

namespace propgen {

struct MaterialSpec {
    const char* name;
    texgen::Pattern pattern;
    texgen::Rgba colour;
    float roughness;
    float metallic;
    float uv_scale;  // texture repeats per metre
    // Roughness across the relief: with a spread above 0 a roughness map is baked, from
    // roughness + spread (in the pattern's hollows: joints, chips, pits) to roughness - spread
    // (on its raised parts); 0 keeps the roughness uniform.
    float rough_spread = 0.0f;
};

// Every material of the library, in a fixed order.
const std::vector<MaterialSpec>& material_specs();
// The spec of that name; null when there is none.
const MaterialSpec* find_material_spec(const std::string& name);

struct BakedTextures {
    std::vector<uint8_t> albedo_jpg;
    std::vector<uint8_t> normal_jpg;
    // glTF metallic-roughness map (G roughness, B metallic 1, R 1); empty without a spread.
    std::vector<uint8_t> roughness_jpg;
};

// Hands out the library's materials (one shared object per name) and bakes their textures on
// first use. One library per model being built: not shared between threads.
class MaterialLibrary {
public:
    // The material of that name; an unknown name is a programming error and gives the first
    // material of the library (logged).
    std::shared_ptr<engine::StandardMaterial> get(const std::string& name);
    float uv_scale(const std::string& name) const;
    // Textures of a material handed out by get().
    const BakedTextures& textures(const std::string& name);

private:
    std::map<std::string, std::shared_ptr<engine::StandardMaterial>> _materials;
    std::map<std::string, BakedTextures> _textures;
};

inline constexpr int PROP_TEXTURE_SIZE = 256;

}  // namespace propgen
