#pragma once
// Label3D: text placed in the 3D world, drawn from a signed-distance-field font atlas on quads
// (sharp at any distance and size). Lines split at '\n' and are centred; the text faces +Z of the
// node, or the camera when billboarded. Code points the font lacks come from its fallbacks, else
// from `fallback_text`'s first glyph, else are skipped.
#include <memory>
#include <string>

#include "engine/render/geometry_instance_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/sdf_font.h"

namespace engine {

class Label3D : public GeometryInstance3D {
public:
    explicit Label3D(std::string name = "Label3D") : GeometryInstance3D(std::move(name)) { cast_shadow = ShadowCasting::Off; }
    const char* get_class() const override { return "Label3D"; }

    std::string text;  // UTF-8
    std::shared_ptr<SdfFont> font;
    int font_size = 32;        // pixels per em
    float pixel_size = 0.005f; // metres per pixel
    Color modulate{1, 1, 1, 1};
    bool shaded = false;       // lit by the scene's lights
    bool double_sided = true;
    BillboardMode billboard = BillboardMode::Disabled;
    float line_spacing = 0.0f;  // extra pixels between lines
    std::string fallback_text = "?";

    // The generated quads (rebuilt when the text or its look changed); null without font or text.
    std::shared_ptr<Mesh> get_text_mesh() const;

    AABB get_aabb() const override;
    const Mesh* get_render_mesh() const override { return get_text_mesh().get(); }
    std::shared_ptr<Material> get_render_material(int surface) const override;

private:
    struct Built {
        std::string text;
        const SdfFont* font = nullptr;
        int font_size = 0;
        float pixel_size = 0.0f;
        float line_spacing = 0.0f;
        std::string fallback;
    };
    mutable Built _built;
    mutable std::shared_ptr<Mesh> _mesh;
    mutable std::vector<std::shared_ptr<SdfFont>> _surface_fonts;  // the font of each surface
    mutable std::vector<std::shared_ptr<ShaderMaterial>> _materials;
    void _rebuild() const;
};

}  // namespace engine
