/*
 * Holds the fixed table of material specs and turns an entry, looked up by name, into two
 * separately cached results: a standard material with its factors, and a set of JPEG texture maps.
 * get() and textures() each look in their own map first, so a repeated name costs a lookup and
 * each baking is done once per library. The pictures are not attached to the material here;
 * embed_textures in model.cpp joins the two by material name when the file is written.
 */
#include "tools/propgen/materials.h"

#include <cstdio>

#include "engine/core/hash.h"
#include "tools/texgen/noise.h"
#include "tools/texgen/texture_set.h"

namespace propgen {

using texgen::Pattern;

// The values follow MaterialSpec's field order, and an entry that stops before the last one keeps
// a spread of 0, so no roughness map is baked for it. The first entry is also the fallback for
// unknown names, so moving it changes what they get. The table is built at the first call and
// lives until the program ends, which keeps pointers into it valid.
const std::vector<MaterialSpec>& material_specs() {
    static const std::vector<MaterialSpec> specs = {
        // Woods.
        {"wood_crate", Pattern::Planks, {0.62f, 0.48f, 0.32f, 1}, 0.85f, 0.0f, 1.6f, 0.10f},
        {"wood_dark", Pattern::Planks, {0.36f, 0.24f, 0.15f, 1}, 0.7f, 0.0f, 1.2f},
        {"wood_weathered", Pattern::Planks, {0.52f, 0.47f, 0.4f, 1}, 0.9f, 0.0f, 1.0f, 0.08f},
        {"wood_painted_green", Pattern::Planks, {0.28f, 0.4f, 0.3f, 1}, 0.8f, 0.0f, 1.2f},
        // Paper and board.
        {"cardboard", Pattern::Cardboard, {0.62f, 0.47f, 0.3f, 1}, 0.95f, 0.0f, 1.5f},
        {"paper_label", Pattern::Cardboard, {0.88f, 0.86f, 0.8f, 1}, 0.9f, 0.0f, 2.0f},
        // Plastics.
        {"plastic_white", Pattern::Plastic, {0.86f, 0.86f, 0.83f, 1}, 0.55f, 0.0f, 2.0f},
        {"plastic_red", Pattern::Plastic, {0.7f, 0.12f, 0.08f, 1}, 0.5f, 0.0f, 2.0f},
        {"plastic_blue", Pattern::Plastic, {0.12f, 0.3f, 0.6f, 1}, 0.55f, 0.0f, 2.0f},
        {"plastic_green", Pattern::Plastic, {0.18f, 0.45f, 0.22f, 1}, 0.55f, 0.0f, 2.0f},
        {"plastic_yellow", Pattern::Plastic, {0.85f, 0.68f, 0.1f, 1}, 0.5f, 0.0f, 2.0f},
        {"plastic_black", Pattern::Plastic, {0.06f, 0.06f, 0.07f, 1}, 0.65f, 0.0f, 2.0f},
        {"plastic_milky", Pattern::Plastic, {0.82f, 0.84f, 0.8f, 1}, 0.35f, 0.0f, 3.0f},
        // Painted and bare metals.
        {"metal_painted_white", Pattern::PaintedMetal, {0.8f, 0.8f, 0.77f, 1}, 0.6f, 0.2f, 1.5f, 0.25f},
        {"metal_painted_grey", Pattern::PaintedMetal, {0.45f, 0.47f, 0.46f, 1}, 0.6f, 0.3f, 1.5f, 0.25f},
        {"metal_painted_green", Pattern::PaintedMetal, {0.22f, 0.34f, 0.26f, 1}, 0.6f, 0.3f, 1.5f, 0.25f},
        {"metal_painted_blue", Pattern::PaintedMetal, {0.13f, 0.25f, 0.5f, 1}, 0.55f, 0.3f, 1.5f, 0.25f},
        {"metal_painted_red", Pattern::PaintedMetal, {0.6f, 0.1f, 0.07f, 1}, 0.55f, 0.3f, 2.0f, 0.25f},
        {"metal_painted_yellow", Pattern::PaintedMetal, {0.8f, 0.62f, 0.12f, 1}, 0.6f, 0.3f, 1.5f, 0.25f},
        {"metal_galvanised", Pattern::PaintedMetal, {0.6f, 0.62f, 0.62f, 1}, 0.5f, 0.8f, 1.5f, 0.20f},
        {"metal_dark", Pattern::PaintedMetal, {0.16f, 0.17f, 0.17f, 1}, 0.5f, 0.7f, 2.0f},
        {"metal_brass", Pattern::PaintedMetal, {0.6f, 0.45f, 0.2f, 1}, 0.4f, 0.9f, 3.0f},
        {"metal_rusted", Pattern::Rust, {0.48f, 0.26f, 0.12f, 1}, 0.85f, 0.4f, 1.5f, 0.12f},
        {"aircon_rusted", Pattern::Rust, {0.6f, 0.5f, 0.4f, 1}, 0.8f, 0.3f, 1.5f, 0.15f},
        {"enamel_white", Pattern::Ceramic, {0.88f, 0.88f, 0.85f, 1}, 0.35f, 0.0f, 2.0f, 0.25f},
        // Rubber, fabric, ceramics, plants.
        {"rubber_black", Pattern::Rubber, {0.08f, 0.08f, 0.08f, 1}, 0.9f, 0.0f, 2.0f, 0.08f},
        {"fabric_grey", Pattern::Weave, {0.42f, 0.42f, 0.44f, 1}, 0.95f, 0.0f, 3.0f},
        {"fabric_green", Pattern::Weave, {0.26f, 0.36f, 0.28f, 1}, 0.95f, 0.0f, 3.0f},
        {"fabric_red", Pattern::Weave, {0.5f, 0.14f, 0.12f, 1}, 0.95f, 0.0f, 3.0f},
        {"fabric_cover", Pattern::Weave, {0.35f, 0.4f, 0.45f, 1}, 0.9f, 0.0f, 1.5f},
        {"sack_burlap", Pattern::Weave, {0.55f, 0.45f, 0.3f, 1}, 0.95f, 0.0f, 3.0f},
        {"wicker", Pattern::Weave, {0.6f, 0.46f, 0.28f, 1}, 0.85f, 0.0f, 2.0f},
        {"ceramic_terracotta", Pattern::Ceramic, {0.62f, 0.33f, 0.2f, 1}, 0.8f, 0.0f, 2.0f},
        {"ceramic_glazed", Pattern::Ceramic, {0.3f, 0.42f, 0.5f, 1}, 0.3f, 0.0f, 2.0f, 0.25f},
        {"plant_leaves", Pattern::Leaves, {0.3f, 0.48f, 0.2f, 1}, 0.8f, 0.0f, 2.5f},
        {"soil", Pattern::Soil, {0.3f, 0.22f, 0.15f, 1}, 1.0f, 0.0f, 2.0f},
        {"glass_lamp", Pattern::Plastic, {0.9f, 0.82f, 0.6f, 1}, 0.15f, 0.0f, 3.0f},
        {"car_tyre", Pattern::Rubber, {0.1f, 0.1f, 0.1f, 1}, 0.9f, 0.0f, 3.0f},
        // Printed faces (mapped once across their quad, not tiled): the wet-floor board.
        {"sign_print", Pattern::Plastic, {0.93f, 0.74f, 0.08f, 1}, 0.5f, 0.0f, 1.0f},
    };
    return specs;
}

// Compares by content in table order, so with a duplicate name the first entry would win. The
// pointer leads into the static table and is not the caller's to free.
const MaterialSpec* find_material_spec(const std::string& name) {
    for (const MaterialSpec& s : material_specs())
        if (name == s.name) return &s;
    return nullptr;
}

std::shared_ptr<engine::StandardMaterial> MaterialLibrary::get(const std::string& name) {
    auto found = _materials.find(name);
    if (found != _materials.end()) return found->second;
    const MaterialSpec* spec = find_material_spec(name);
    if (!spec) {
        std::fprintf(stderr, "propgen: no material named %s; using %s\n", name.c_str(), material_specs()[0].name);
        // The recursion ends after one step because this name is in the table. The material is
        // cached under its own name only, so asking for the unknown name again logs again.
        return get(material_specs()[0].name);
    }
    auto m = std::make_shared<engine::StandardMaterial>();
    m->name = spec->name;
    // The table's colour goes into the baked picture. glTF multiplies the factor with the texture,
    // so the factor stays white or the colour would count twice.
    m->albedo_color = {1, 1, 1, 1};
    m->roughness = spec->roughness;
    m->metallic = spec->metallic;
    m->normal_enabled = true;
    _materials[name] = m;
    return m;
}

// An unknown name gives one repeat per metre. At 2.0 the picture spans half a metre.
float MaterialLibrary::uv_scale(const std::string& name) const {
    const MaterialSpec* spec = find_material_spec(name);
    return spec ? spec->uv_scale : 1.0f;
}

// The reference stays good while other materials are baked, as std::map does not move its elements
// on insertion.
const BakedTextures& MaterialLibrary::textures(const std::string& name) {
    auto found = _textures.find(name);
    if (found != _textures.end()) return found->second;
    const MaterialSpec* spec = find_material_spec(name);
    if (!spec) spec = &material_specs()[0];
    // The seed depends on the spec's name alone, so the order in which materials are baked does
    // not alter the pictures.
    texgen::TexMaps maps =
        texgen::make_pattern(spec->pattern, PROP_TEXTURE_SIZE, engine::hash32(spec->name), spec->colour);
    // The sign's picture is 256 by 512 and replaces the plastic pattern. Its height field has one
    // value throughout, and without slopes the normal map shows no relief.
    if (name == "sign_print") {
        maps.albedo = texgen::make_wet_floor_print(texgen::find_font(true), PROP_TEXTURE_SIZE, PROP_TEXTURE_SIZE * 2);
        maps.height = texgen::Field(PROP_TEXTURE_SIZE, PROP_TEXTURE_SIZE * 2, 0.5f);
    }
    BakedTextures t;
    t.albedo_jpg = maps.albedo.encode_jpg(90);
    t.normal_jpg = texgen::normal_from_height(maps.height, 2.0f).encode_jpg(92);
    if (spec->rough_spread > 0.0f) {
        // A copy is normalised, after the normal map was made, so the relief strength there comes
        // from the pattern's own heights.
        texgen::Field h = maps.height;
        h.normalise();
        texgen::Canvas mr(h.w, h.h);
        for (int y = 0; y < h.h; ++y)
            for (int x = 0; x < h.w; ++x) {
                // With roughness 0.6 and spread 0.25, height 0 gives 0.85, height 0.5 gives 0.6
                // and height 1 gives 0.35. The clamp keeps an entry whose sum leaves the range 0
                // to 1 storable.
                const float r = texgen::clamp01(spec->roughness + spec->rough_spread * (1.0f - 2.0f * h.at(x, y)));
                mr.set(x, y, {1.0f, r, 1.0f, 1.0f});
            }
        t.roughness_jpg = mr.encode_jpg(92);
    }
    return _textures[name] = std::move(t);
}

}  // namespace propgen
