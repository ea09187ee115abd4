#pragma once
// CanvasDrawList: 2D drawing as plain data: vertices, indices and draw commands (texture + clip).
// Controls fill their own list in local coordinates when redrawn; the Gui concatenates them into one
// list per frame in window pixels, which the render device's 2D pass (RenderDevice::draw_canvas, over
// batch()) or the software rasteriser in tests draws. The vertex, command and shader types are the
// device's (engine/render/canvas_batch.h).
//
// Anti-aliasing adds a one-pixel fringe whose outer vertices have zero alpha. A command with a null
// texture samples white. Lists keep their capacity across clear() so steady frames do not allocate.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/canvas_batch.h"
#include "engine/render/texture.h"
#include "engine/ui/ui_types.h"

namespace engine {

class Font;
struct ShapedText;

enum class HAlign : uint8_t { Left, Center, Right, Fill };
enum class VAlign : uint8_t { Top, Center, Bottom, Fill };

// The alignment a line is set with: a right-to-left paragraph asked to sit at the start of its box
// sits flush right (where it starts); centred and right-aligned lines keep their alignment.
HAlign reading_align(HAlign align, const ShapedText& shaped);

class CanvasDrawList {
public:
    std::vector<CanvasVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<CanvasCommand> commands;

    // Where this list's coordinates land in window pixels when it is drawn. Text is rasterised at
    // the pixel size this gives and its glyphs snapped to whole pixels, so it stays sharp under the
    // UI's content scale. Identity by default (one unit per pixel).
    Transform2D device_xform;

    void clear();
    bool empty() const { return indices.empty(); }
    // The list as the render device draws it (valid while the list is not changed).
    CanvasBatch batch() const { return {vertices, indices, commands}; }

    // ---- Primitives (local coordinates) ----
    void add_rect(const Rect2& r, const Color& c);
    void add_rect_outline(const Rect2& r, const Color& c, float width = 1.0f);
    void add_vertical_gradient(const Rect2& r, const Color& top, const Color& bottom);
    void add_circle(Vector2 center, float radius, const Color& c, bool aa = true);
    // Angles in radians, clockwise on screen from +x; `segments` of the arc's stroke.
    void add_arc(Vector2 center, float radius, float start_angle, float end_angle, int segments, const Color& c,
                 float width = 1.0f, bool aa = true);
    void add_line(Vector2 a, Vector2 b, const Color& c, float width = 1.0f, bool aa = true);
    void add_polyline(std::span<const Vector2> points, const Color& c, float width = 1.0f, bool aa = true,
                      bool closed = false);
    // Any simple polygon, convex or concave (triangulated by ear clipping). Fewer than 3 points or a
    // degenerate outline draws nothing.
    void add_polygon(std::span<const Vector2> points, const Color& c, bool aa = true);
    // A convex fan with per-vertex colours (used by style boxes and shadows).
    void add_convex(std::span<const Vector2> points, const Color& c, bool aa);
    // Fills the band between two closed outlines with the same point count.
    void add_ring(std::span<const Vector2> outer, std::span<const Vector2> inner, const Color& outer_color,
                  const Color& inner_color);
    void add_texture_rect(const Texture* tex, const Rect2& r, const Rect2& uv, const Color& modulate);
    // A rectangle drawn with a custom shader (kept alive by the caller while the frame is drawn).
    void add_shader_rect(const CanvasShader* shader, const Rect2& r, const Color& c = Color(1, 1, 1, 1));

    // Shaped text with its baseline's left end at `pos`. Glyphs come from the shared glyph atlas.
    void add_text(const ShapedText& text, int size, Vector2 pos, const Color& c);
    // Shapes and draws one line; `width` > 0 aligns it inside [pos.x, pos.x + width].
    void add_string(const Font& font, Vector2 baseline, std::string_view text, int size, const Color& c,
                    HAlign align = HAlign::Left, float width = -1.0f);

    // ---- Composition ----
    // Appends `src` carried by `xform`, its colours multiplied by `modulate`, clipped to `clip`
    // (in this list's coordinates) when given.
    void append(const CanvasDrawList& src, const Transform2D& xform, const Color& modulate, const Rect2* clip);

    // Triangles drawn (for statistics).
    size_t triangle_count() const { return indices.size() / 3; }

private:
    CanvasCommand& _command_for(const Texture* tex, const CanvasShader* shader = nullptr);
    uint32_t _vertex(Vector2 p, const Color& c, Vector2 uv = Vector2(0.0f));
    void _tri(uint32_t a, uint32_t b, uint32_t c);
};

// Triangulates a simple polygon by ear clipping; appends index triples into `points` to `out`.
// Returns false (appending nothing) for fewer than 3 points or a zero-area outline.
bool triangulate_polygon(std::span<const Vector2> points, std::vector<uint32_t>& out);

// The outline of a rectangle with rounded corners (radii in Corner order), clockwise from the
// top-left corner; each corner has `segments` + 1 points (repeated points where a radius is 0).
void rounded_rect_points(const Rect2& r, const float radii[4], int segments, std::vector<Vector2>& out);

}  // namespace engine
