/*
 * Turns a label's text into textured quads and supplies the materials that draw them. The mesh is
 * built lazily: the getters compare the label's fields with a snapshot of the last build and
 * rebuild on a difference. A build makes one mesh surface per font used, and the list of surface
 * fonts links each surface to the atlas its material must read. The getters are const yet rewrite
 * these shared caches.
 */
#include "engine/render/label_3d.h"

#include <algorithm>

#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

// The distance field's 0.5 level is the glyph edge; fwidth keeps the edge one pixel soft.
const char* SDF_SHADER = R"(
uniform sampler2D sdf_atlas;
uniform vec4 modulate : source_color;
void fragment() {
    float d = texture(sdf_atlas, UV).r;
    float w = max(fwidth(d) * 0.75, 1e-4);
    float a = smoothstep(0.5 - w, 0.5 + w, d);
    if (a <= 0.01) discard;
    ALBEDO = modulate.rgb;
    ALPHA = a * modulate.a;
}
)";

std::shared_ptr<Shader> sdf_shader(bool shaded, bool double_sided, BillboardMode billboard) {
    // One shader per look, shared by every label.
    static std::shared_ptr<Shader> cache[2][2][3];
    // Enabled and Particles both map to 1, the plain camera-facing variant, which keeps the index
    // within the cache's three slots.
    const int b = billboard == BillboardMode::FixedY ? 2 : billboard == BillboardMode::Disabled ? 0 : 1;
    std::shared_ptr<Shader>& s = cache[shaded][double_sided][b];
    if (!s) {
        std::string modes;
        // Joins the modes with commas: an unshaded, double-sided label without billboard gets
        // "render_mode unshaded, cull_disabled;". With no modes the whole line is left out.
        auto add = [&modes](const char* m) { modes += modes.empty() ? m : std::string(", ") + m; };
        if (!shaded) add("unshaded");
        if (double_sided) add("cull_disabled");
        if (b == 1) add("billboard_enabled");
        if (b == 2) add("billboard_fixed_y");
        s = std::make_shared<Shader>((modes.empty() ? "" : "render_mode " + modes + ";\n") + SDF_SHADER, "label_3d");
    }
    return s;
}

}  // namespace

std::shared_ptr<Mesh> Label3D::get_text_mesh() const {
    if (_built.text != text || _built.font != font.get() || _built.font_size != font_size ||
        _built.pixel_size != pixel_size || _built.line_spacing != line_spacing || _built.fallback != fallback_text)
        _rebuild();
    return _mesh;
}

AABB Label3D::get_aabb() const {
    const auto m = get_text_mesh();
    return m ? m->get_aabb() : AABB();
}

void Label3D::_rebuild() const {
    // The snapshot is taken before the early return, so an empty label also counts as built and is
    // not rebuilt on each call.
    _built = {text, font.get(), font_size, pixel_size, line_spacing, fallback_text};
    _mesh.reset();
    _surface_fonts.clear();
    if (!font || text.empty()) return;
    const float k = pixel_size * float(std::max(font_size, 1)) / float(SdfFont::BASE_SIZE);  // metres per atlas pixel
    const std::u32string chars = utf8_to_utf32(text);
    const std::u32string fallback = utf8_to_utf32(fallback_text);

    // The font that draws each code point: the label's, a fallback, or none.
    auto source = [this](char32_t cp) -> std::shared_ptr<SdfFont> {
        if (font->has_glyph(cp)) return font;
        for (const auto& f : font->fallbacks)
            if (f && f->has_glyph(cp)) return f;
        return nullptr;
    };
    // Lines and their widths in atlas pixels.
    std::vector<std::u32string> lines(1);
    for (char32_t c : chars) {
        if (c == U'\n') {
            lines.emplace_back();
            continue;
        }
        if (c == U'\r') continue;
        if (!source(c) && !fallback.empty()) c = fallback[0];
        if (source(c)) lines.back().push_back(c);
    }
    // The label's own font sets the line height and ascent even for glyphs from a fallback, so
    // mixed lines share one baseline.
    const float line_h = font->get_line_height() + line_spacing;
    const float total_h = line_h * float(lines.size());
    std::vector<SurfaceArrays> surfaces;
    // Each font has its own atlas, so its glyphs need their own surface. Both lists grow together
    // to keep their indices equal. The returned reference is only good until the next new surface,
    // so it is fetched again for each glyph.
    auto surface_for = [&](const std::shared_ptr<SdfFont>& f) -> SurfaceArrays& {
        for (size_t i = 0; i < _surface_fonts.size(); ++i)
            if (_surface_fonts[i] == f) return surfaces[i];
        _surface_fonts.push_back(f);
        surfaces.emplace_back();
        return surfaces.back();
    };
    for (size_t li = 0; li < lines.size(); ++li) {
        const std::u32string& line = lines[li];
        float width = 0.0f;
        // This sum must match the pen steps below, with kerning only between neighbours, or the
        // line would sit off centre.
        for (size_t i = 0; i < line.size(); ++i) {
            width += source(line[i])->get_glyph(line[i]).advance;
            if (i + 1 < line.size()) width += font->get_kerning(line[i], line[i + 1]);
        }
        float pen_x = -width * 0.5f;
        // y points up and the block is centred on 0. With a line height of 40, an ascent of 30 and
        // two lines, the baselines are 40 - 30 = 10 and 40 - 40 - 30 = -30.
        const float baseline = total_h * 0.5f - float(li) * line_h - font->get_ascent();
        for (size_t i = 0; i < line.size(); ++i) {
            const std::shared_ptr<SdfFont> f = source(line[i]);
            const SdfFont::Glyph& g = f->get_glyph(line[i]);
            if (g.size.x > 0.0f) {
                SurfaceArrays& a = surface_for(f);
                const uint32_t base = uint32_t(a.positions.size());
                const float x0 = pen_x + g.offset.x, x1 = x0 + g.size.x;
                const float y0 = baseline - g.offset.y, y1 = y0 - g.size.y;  // offset is y-down
                // The corners run counter-clockwise seen from +Z, starting at the bottom left, and
                // the UVs below follow the same order.
                a.positions.insert(a.positions.end(), {Vector3(x0, y1, 0) * k, Vector3(x1, y1, 0) * k,
                                                       Vector3(x1, y0, 0) * k, Vector3(x0, y0, 0) * k});
                a.uvs.insert(a.uvs.end(), {Vector2(g.uv0.x, g.uv1.y), Vector2(g.uv1.x, g.uv1.y),
                                           Vector2(g.uv1.x, g.uv0.y), Vector2(g.uv0.x, g.uv0.y)});
                for (int n = 0; n < 4; ++n) a.normals.push_back(Vector3(0, 0, 1));
                a.indices.insert(a.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            }
            pen_x += g.advance;
            if (i + 1 < line.size()) pen_x += font->get_kerning(line[i], line[i + 1]);
        }
    }
    // Text made only of spaces has lines but no quads, and leaves the mesh null.
    if (surfaces.empty()) return;
    _mesh = std::make_shared<Mesh>();
    for (SurfaceArrays& a : surfaces) _mesh->add_surface(std::move(a));
}

std::shared_ptr<Material> Label3D::get_render_material(int surface) const {
    if (material_override) return material_override;
    // Brings the surface fonts up to date before the index is checked against them.
    get_text_mesh();
    if (surface < 0 || size_t(surface) >= _surface_fonts.size()) return nullptr;
    if (_materials.size() < _surface_fonts.size()) _materials.resize(_surface_fonts.size());
    auto& m = _materials[size_t(surface)];
    if (!m) m = std::make_shared<ShaderMaterial>();
    const auto shader = sdf_shader(shaded, double_sided, billboard);
    if (m->shader != shader) m->shader = shader;
    // Setting an equal value does not raise the material's parameter version, so calling this for
    // each draw costs no uniform upload while the label is unchanged.
    m->set_shader_parameter("sdf_atlas", _surface_fonts[size_t(surface)]->get_atlas());
    m->set_shader_parameter("modulate", modulate);
    return m;
}

}  // namespace engine
