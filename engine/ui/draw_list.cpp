/*
 * Turns 2D shapes, textured rectangles and shaped text into one indexed triangle mesh plus a row
 * of commands, each owning a consecutive slice of the indices. A shape first calls _command_for(),
 * which reuses the last command or opens a new one, then adds corners with _vertex() and faces
 * with _tri(). That order matters, because _tri() credits its indices to whichever command is
 * last. Antialiasing is done with geometry: narrow strips along the edges fade to zero alpha.
 * append() copies a finished list into another one, transformed, tinted and optionally clipped.
 * Text reads device_xform while it is being added, so that must be set beforehand.
 */
#include "engine/ui/draw_list.h"

#include <cmath>
#include <numbers>

#include "engine/ui/font.h"
#include "engine/ui/glyph_atlas.h"

namespace engine {

namespace {

// Width of the fading strip, in the list's own units; a transform given to append() scales it
// together with the shape.
constexpr float AA_FRINGE = 1.0f;  // px

// A quarter turn: (1, 0) becomes (0, 1), which points down on screen because y grows downwards.
Vector2 perp(Vector2 v) { return {-v.y, v.x}; }

// Coincident points give a zero vector here instead of a division by zero, so a repeated point
// cannot put NaN into the normals.
Vector2 safe_normalized(Vector2 v) {
    const float l = glm::length(v);
    return l > 1e-6f ? v / l : Vector2(0.0f);
}

// Shoelace sum. With y down, a positive result means clockwise on screen: (0,0), (2,0), (2,2),
// (0,2) sums to 8 and returns +4. Callers use the sign to tell outward from inward.
float signed_area(std::span<const Vector2> p) {
    float a = 0.0f;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vector2 u = p[i];
        const Vector2 v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a * 0.5f;
}

// Outward vertex normals of a closed outline, scaled so that offset edges stay parallel (miter,
// limited for sharp corners). `ccw_sign` is +1 when the outline turns clockwise on screen.
void outline_normals(std::span<const Vector2> p, float ccw_sign, std::vector<Vector2>& out) {
    const size_t n = p.size();
    out.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Vector2 a = p[(i + n - 1) % n];
        const Vector2 b = p[i];
        const Vector2 c = p[(i + 1) % n];
        // For a clockwise outline the top edge runs along (1, 0); perp gives (0, 1), and the minus
        // turns it to (0, -1), up and out of the shape.
        const Vector2 n0 = -perp(safe_normalized(b - a)) * ccw_sign;
        const Vector2 n1 = -perp(safe_normalized(c - b)) * ccw_sign;
        Vector2 m = n0 + n1;
        const float d = glm::dot(m, m);
        // Scaling the sum by 2/d gives the miter length. At a square corner (0,-1) + (1,0) =
        // (1,-1), d = 2, so the length stays 1.41 and both edges move out by exactly 1. The floor
        // of 0.5 on d caps the length at about 2.83. When the two normals cancel, the following
        // edge's normal is used alone.
        m = d > 1e-6f ? m * (2.0f / std::max(d, 0.5f)) : n1;
        out[i] = m;
    }
}

// The point is inside when the three edge tests do not disagree in sign, so either winding works.
// A zero counts for neither side, which makes points on an edge or corner count as inside.
bool point_in_triangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
    auto cross = [](Vector2 o, Vector2 u, Vector2 v) { return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x); };
    const float d1 = cross(a, b, p);
    const float d2 = cross(b, c, p);
    const float d3 = cross(c, a, p);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
    const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

}  // namespace

// Ear clipping: repeatedly cuts off a convex corner whose triangle holds no other remaining point,
// until three corners are left. Indices refer to `points` and are appended to `out`, keeping what
// it already held; the caller adds its own vertex base. Fewer than three points or a near-zero
// area returns false and leaves `out` untouched.
bool triangulate_polygon(std::span<const Vector2> points, std::vector<uint32_t>& out) {
    const size_t n = points.size();
    if (n < 3) return false;
    const float area = signed_area(points);
    if (std::fabs(area) < 1e-6f) return false;
    std::vector<uint32_t> idx(n);
    for (size_t i = 0; i < n; ++i) idx[i] = static_cast<uint32_t>(i);
    // Multiplying the corner test by this makes a convex corner positive for both windings, so the
    // input need not be reordered.
    const float orient = area > 0 ? 1.0f : -1.0f;
    const size_t start = out.size();
    size_t guard = 0;
    while (idx.size() > 3 && guard < n * n) {
        ++guard;
        bool clipped = false;
        const size_t m = idx.size();
        for (size_t i = 0; i < m; ++i) {
            const uint32_t ia = idx[(i + m - 1) % m];
            const uint32_t ib = idx[i];
            const uint32_t ic = idx[(i + 1) % m];
            const Vector2 a = points[ia];
            const Vector2 b = points[ib];
            const Vector2 c = points[ic];
            const float cr = ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * orient;
            if (cr <= 0.0f) continue;  // reflex or flat corner: not an ear
            bool inside = false;
            // The corners are skipped by index, not by position, so another point lying exactly on
            // one of them still blocks the ear.
            for (uint32_t j : idx) {
                if (j == ia || j == ib || j == ic) continue;
                if (point_in_triangle(points[j], a, b, c)) {
                    inside = true;
                    break;
                }
            }
            if (inside) continue;
            out.insert(out.end(), {ia, ib, ic});
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            // Self-touching or numerically flat outline: drop a flat corner and go on.
            idx.erase(idx.begin());
        }
    }
    if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
    return out.size() > start;
}

// Walks the corners clockwise on screen from the top left, with segments + 1 points per corner.
// The count depends on `segments` alone, so two outlines made with the same value pair up point
// for point, as add_ring() needs. `segments` must be at least 1, since it is a divisor.
void rounded_rect_points(const Rect2& r, const float radii[4], int segments, std::vector<Vector2>& out) {
    out.clear();
    // Half the shorter side is the largest radius at which neighbouring arcs do not overlap: in a
    // 100 x 40 rect a radius of 30 is cut to 20.
    const float max_r = std::min(r.size.x, r.size.y) * 0.5f;
    const Vector2 centers[4] = {
        {r.position.x, r.position.y}, {r.end().x, r.position.y}, {r.end().x, r.end().y}, {r.position.x, r.end().y}};
    const Vector2 inward[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    constexpr float PI = std::numbers::pi_v<float>;
    // Angles grow clockwise on screen because y points down: PI is left and 1.5 PI is up, so the
    // first arc runs from the left edge to the top edge.
    const float start_angle[4] = {PI, 1.5f * PI, 0.0f, 0.5f * PI};
    for (int c = 0; c < 4; ++c) {
        const float rad = std::clamp(radii[c], 0.0f, std::max(max_r, 0.0f));
        const Vector2 o = centers[c] + inward[c] * rad;
        for (int s = 0; s <= segments; ++s) {
            const float a = start_angle[c] + 0.5f * PI * static_cast<float>(s) / static_cast<float>(segments);
            out.push_back(o + Vector2(std::cos(a), std::sin(a)) * rad);
        }
    }
}

void CanvasDrawList::clear() {
    // resize(0) keeps the capacity: steady frames reuse the buffers. device_xform stays.
    vertices.resize(0);
    indices.resize(0);
    commands.resize(0);
}

// Consecutive shapes with the same texture share a command; plain shapes pass null and merge with
// each other. Two rects, a glyph and another rect therefore make three commands. A clipped last
// command, as append() can leave, is not extended, since the new shape has no clip. The returned
// reference is valid until the next command is added.
CanvasCommand& CanvasDrawList::_command_for(const Texture* tex, const CanvasShader* shader) {
    // A shader rectangle always gets a command of its own: it may read the frame drawn before it.
    if (commands.empty() || commands.back().texture != tex || commands.back().clip || shader ||
        commands.back().shader) {
        CanvasCommand c;
        c.texture = tex;
        c.shader = shader;
        // The slice starts at the current end of the indices, so triangles must be added before
        // another command is opened.
        c.index_offset = static_cast<uint32_t>(indices.size());
        commands.push_back(c);
    }
    return commands.back();
}

uint32_t CanvasDrawList::_vertex(Vector2 p, const Color& c, Vector2 uv) {
    vertices.push_back({p, uv, c});
    return static_cast<uint32_t>(vertices.size() - 1);
}

// Needs an open command: without a prior _command_for() there may be no last command to credit.
void CanvasDrawList::_tri(uint32_t a, uint32_t b, uint32_t c) {
    indices.insert(indices.end(), {a, b, c});
    commands.back().index_count += 3;
}

void CanvasDrawList::add_rect(const Rect2& r, const Color& c) { add_vertical_gradient(r, c, c); }

void CanvasDrawList::add_rect_outline(const Rect2& r, const Color& c, float w) {
    const Vector2 p = r.position;
    const Vector2 s = r.size;
    add_rect({p, {s.x, w}}, c);
    add_rect({{p.x, p.y + s.y - w}, {s.x, w}}, c);
    // The side strips stop short of the top and bottom ones, so a translucent colour is not
    // blended twice in the corners. For a 100 x 50 rect and w = 2 they are 46 high; when nothing
    // is left between, add_rect() drops them.
    add_rect({{p.x, p.y + w}, {w, s.y - 2 * w}}, c);
    add_rect({{p.x + s.x - w, p.y + w}, {w, s.y - 2 * w}}, c);
}

void CanvasDrawList::add_vertical_gradient(const Rect2& r, const Color& top, const Color& bottom) {
    // Returning before _command_for() keeps an empty rect from opening a command with no indices.
    if (r.size.x <= 0.0f || r.size.y <= 0.0f) return;
    _command_for(nullptr);
    const uint32_t a = _vertex(r.position, top);
    const uint32_t b = _vertex({r.end().x, r.position.y}, top);
    const uint32_t d = _vertex(r.end(), bottom);
    const uint32_t e = _vertex({r.position.x, r.end().y}, bottom);
    _tri(a, b, d);
    _tri(a, d, e);
}

// Fills with a fan from the first point, which is correct for convex outlines; add_polygon()
// handles the others. Either winding is accepted.
void CanvasDrawList::add_convex(std::span<const Vector2> pts, const Color& c, bool aa) {
    const size_t n = pts.size();
    if (n < 3) return;
    _command_for(nullptr);
    const auto base = static_cast<uint32_t>(vertices.size());
    if (!aa) {
        for (const Vector2& p : pts) _vertex(p, c);
        for (uint32_t i = 1; i + 1 < n; ++i) _tri(base, base + i, base + i + 1);
        return;
    }
    const float sign = signed_area(pts) > 0 ? 1.0f : -1.0f;
    std::vector<Vector2> normals;
    outline_normals(pts, sign, normals);
    const Color clear = color_with_alpha(c, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        // Points become pairs: even offsets are the solid inner vertex, odd offsets the clear
        // outer one. The pair straddles the outline by half a pixel each way, so alpha is at one
        // half on the true edge and the shape keeps its apparent size.
        _vertex(pts[i] - normals[i] * (AA_FRINGE * 0.5f), c);
        _vertex(pts[i] + normals[i] * (AA_FRINGE * 0.5f), clear);
    }
    for (uint32_t i = 1; i + 1 < n; ++i) _tri(base, base + 2 * i, base + 2 * (i + 1));
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = (i + 1) % static_cast<uint32_t>(n);
        _tri(base + 2 * i, base + 2 * j, base + 2 * j + 1);
        _tri(base + 2 * i, base + 2 * j + 1, base + 2 * i + 1);
    }
}

// Joins outer[i] to inner[i] with a band of quads, blending from `oc` to `ic` across it. Both
// outlines need the same count and matching order; a differing count draws nothing.
void CanvasDrawList::add_ring(std::span<const Vector2> outer, std::span<const Vector2> inner, const Color& oc,
                              const Color& ic) {
    const size_t n = outer.size();
    if (n < 3 || inner.size() != n) return;
    _command_for(nullptr);
    const auto base = static_cast<uint32_t>(vertices.size());
    for (size_t i = 0; i < n; ++i) {
        _vertex(outer[i], oc);
        _vertex(inner[i], ic);
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = (i + 1) % static_cast<uint32_t>(n);
        _tri(base + 2 * i, base + 2 * j, base + 2 * j + 1);
        _tri(base + 2 * i, base + 2 * j + 1, base + 2 * i + 1);
    }
}

void CanvasDrawList::add_circle(Vector2 center, float radius, const Color& c, bool aa) {
    if (radius <= 0.0f) return;
    // Larger circles get more sides, within limits: radius 4 gives 6, raised to 12; radius 40
    // gives 60; radius 100 gives 150, cut to 96.
    const int segs = std::clamp(static_cast<int>(radius * 1.5f), 12, 96);
    std::vector<Vector2> pts;
    pts.reserve(static_cast<size_t>(segs));
    for (int i = 0; i < segs; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segs);
        pts.push_back(center + Vector2(std::cos(a), std::sin(a)) * radius);
    }
    add_convex(pts, c, aa);
}

void CanvasDrawList::add_arc(Vector2 center, float radius, float a0, float a1, int segments, const Color& c,
                             float width, bool aa) {
    if (segments < 1 || radius <= 0.0f) return;
    std::vector<Vector2> pts;
    pts.reserve(static_cast<size_t>(segments) + 1);
    for (int i = 0; i <= segments; ++i) {
        const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(segments);
        pts.push_back(center + Vector2(std::cos(a), std::sin(a)) * radius);
    }
    const bool full = std::fabs(a1 - a0) >= 2.0f * std::numbers::pi_v<float> - 1e-4f;
    // In a full turn the last point repeats the first. Dropping it lets the closed polyline join
    // the ends with a proper miter instead of a zero-length segment: 32 segments make 33 points,
    // of which 32 are kept.
    if (full) pts.pop_back();
    add_polyline(pts, c, width, aa, full);
}

void CanvasDrawList::add_line(Vector2 a, Vector2 b, const Color& c, float width, bool aa) {
    const Vector2 pts[2] = {a, b};
    add_polyline(pts, c, width, aa, false);
}

// Builds a ribbon: a row of vertices across the line at every point, then quads between
// neighbouring rows. A closed line has one more segment, which leads from the last point back to
// the first.
void CanvasDrawList::add_polyline(std::span<const Vector2> pts, const Color& c, float width, bool aa, bool closed) {
    const size_t n = pts.size();
    if (n < 2) return;
    _command_for(nullptr);
    const size_t segs = closed ? n : n - 1;
    // Per-point normals: the mitred average of the neighbouring segments' normals.
    std::vector<Vector2> normals(n);
    for (size_t i = 0; i < n; ++i) {
        const bool has_prev = closed || i > 0;
        const bool has_next = closed || i + 1 < n;
        Vector2 np(0.0f), nn(0.0f);
        if (has_prev) np = perp(safe_normalized(pts[i] - pts[(i + n - 1) % n]));
        if (has_next) nn = perp(safe_normalized(pts[(i + 1) % n] - pts[i]));
        // The end points of an open line have one neighbour, so its normal is used twice and the
        // end is cut square.
        if (!has_prev) np = nn;
        if (!has_next) nn = np;
        Vector2 m = np + nn;
        const float d = glm::dot(m, m);
        m = d > 1e-6f ? m * (2.0f / std::max(d, 0.5f)) : nn;
        normals[i] = m;
    }
    // The solid core is narrowed so that the middle of the fade lies at half the width. For width
    // 3, half is 1 and outer is 2, putting half alpha at 1.5. For width 0.5 the core has no
    // thickness and its alpha is halved instead.
    const float half = aa ? std::max(width - AA_FRINGE, 0.0f) * 0.5f : width * 0.5f;
    const float outer = half + (aa ? AA_FRINGE : 0.0f);
    // Thin lines fade instead of thinning below a pixel.
    const Color core = aa && width < AA_FRINGE ? color_with_alpha(c, c.a * width) : c;
    const Color clear = color_with_alpha(c, 0.0f);
    const auto base = static_cast<uint32_t>(vertices.size());
    const uint32_t per = aa ? 4 : 2;
    for (size_t i = 0; i < n; ++i) {
        if (aa) {
            _vertex(pts[i] + normals[i] * outer, clear);
            _vertex(pts[i] + normals[i] * half, core);
            _vertex(pts[i] - normals[i] * half, core);
            _vertex(pts[i] - normals[i] * outer, clear);
        } else {
            _vertex(pts[i] + normals[i] * half, core);
            _vertex(pts[i] - normals[i] * half, core);
        }
    }
    for (size_t s = 0; s < segs; ++s) {
        const uint32_t a = base + static_cast<uint32_t>(s) * per;
        const uint32_t b = base + static_cast<uint32_t>((s + 1) % n) * per;
        // With antialiasing a row has 4 vertices, giving three strips (fade, core, fade); without
        // it 2 vertices give one.
        for (uint32_t k = 0; k + 1 < per; ++k) {
            _tri(a + k, b + k, b + k + 1);
            _tri(a + k, b + k + 1, a + k + 1);
        }
    }
}

void CanvasDrawList::add_polygon(std::span<const Vector2> pts, const Color& c, bool aa) {
    std::vector<uint32_t> tris;
    // Triangulating first means a degenerate outline leaves the list unchanged.
    if (!triangulate_polygon(pts, tris)) return;
    _command_for(nullptr);
    const auto base = static_cast<uint32_t>(vertices.size());
    for (const Vector2& p : pts) _vertex(p, c);
    for (size_t i = 0; i + 2 < tris.size(); i += 3) _tri(base + tris[i], base + tris[i + 1], base + tris[i + 2]);
    if (aa) {
        // A fringe outside the outline: from full colour on the edge to clear one pixel out.
        const float sign = signed_area(pts) > 0 ? 1.0f : -1.0f;
        std::vector<Vector2> normals;
        outline_normals(pts, sign, normals);
        std::vector<Vector2> out(pts.size());
        for (size_t i = 0; i < pts.size(); ++i) out[i] = pts[i] + normals[i] * AA_FRINGE;
        // The ring's inner side lies on the outline in full colour, so it meets the fill without a
        // gap. Unlike add_convex(), the fade lies wholly outside. It has no texture either, so it
        // joins the command opened above.
        add_ring(out, pts, color_with_alpha(c, 0.0f), c);
    }
}

void CanvasDrawList::add_texture_rect(const Texture* tex, const Rect2& r, const Rect2& uv, const Color& m) {
    if (r.size.x <= 0.0f || r.size.y <= 0.0f) return;
    _command_for(tex);
    const uint32_t a = _vertex(r.position, m, uv.position);
    const uint32_t b = _vertex({r.end().x, r.position.y}, m, {uv.end().x, uv.position.y});
    const uint32_t d = _vertex(r.end(), m, uv.end());
    const uint32_t e = _vertex({r.position.x, r.end().y}, m, {uv.position.x, uv.end().y});
    _tri(a, b, d);
    _tri(a, d, e);
}

// The uv runs from (0, 0) at the top left to (1, 1) at the bottom right, giving the shader a
// position within the rect whatever its size.
void CanvasDrawList::add_shader_rect(const CanvasShader* shader, const Rect2& r, const Color& c) {
    if (!shader || r.size.x <= 0.0f || r.size.y <= 0.0f) return;
    _command_for(nullptr, shader);
    const uint32_t a = _vertex(r.position, c, {0, 0});
    const uint32_t b = _vertex({r.end().x, r.position.y}, c, {1, 0});
    const uint32_t d = _vertex(r.end(), c, {1, 1});
    const uint32_t e = _vertex({r.position.x, r.end().y}, c, {0, 1});
    _tri(a, b, d);
    _tri(a, d, e);
}

// `pos` is the left end of the baseline. Glyph rects are worked out in device pixels and carried
// back to local units, so they land on whole pixels only while the list is drawn under the same
// device_xform.
void CanvasDrawList::add_text(const ShapedText& text, int size, Vector2 pos, const Color& c) {
    GlyphAtlas& atlas = GlyphAtlas::shared();
    // Device pixels per unit along y (the UI scales uniformly); the glyphs are rasterised at that size.
    const float k = std::max(glm::length(device_xform.y), 1e-3f);
    // Size 16 under a scale of 1.5 is rasterised at 24 px. The lower bound keeps a tiny scale from
    // asking for size 0.
    const int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * k)));
    const bool identity = device_xform == Transform2D();
    const Transform2D to_local = identity ? Transform2D() : device_xform.affine_inverse();
    for (const ShapedGlyph& g : text.glyphs) {
        const AtlasGlyph& ag = atlas.get(*g.font, g.glyph, px);
        if (!ag.page) continue;
        // The pen position in device pixels, snapped so the bitmap lands on whole pixels; the pen
        // itself keeps its fraction for the next glyph.
        const Vector2 pen = device_xform.xform(pos + Vector2(g.x, 0.0f) + g.offset);
        const Vector2 at = glm::round(pen + ag.offset);
        // At scale 1.5 a snapped x of 11 is stored as 7.33, which device_xform takes back to 11.
        const Vector2 a = to_local.xform(at);
        const Vector2 b = to_local.xform(at + ag.size);
        add_texture_rect(ag.page, {a, b - a}, ag.uv, c);
    }
}

// Left stands for the start of reading, so right-to-left text is moved to the right; Center and
// Right are kept.
HAlign reading_align(HAlign align, const ShapedText& shaped) {
    return align == HAlign::Left && shaped.rtl ? HAlign::Right : align;
}

void CanvasDrawList::add_string(const Font& font, Vector2 baseline, std::string_view text, int size, const Color& c,
                                HAlign align, float width) {
    const ShapedText shaped = shape_text(font, text, size);
    Vector2 at = baseline;
    // Without a positive width there is nothing to align in, and the text starts at `baseline`. In
    // a width of 100, text 41 wide moves by 30 when centred (29.5 rounded) and by 59 when
    // right-aligned. Text wider than `width` gets a negative shift and is not shortened.
    if (width > 0.0f) {
        align = reading_align(align, shaped);
        if (align == HAlign::Center) at.x += std::round((width - shaped.width) * 0.5f);
        if (align == HAlign::Right) at.x += width - shaped.width;
    }
    add_text(shaped, size, at, c);
}

// Copies all the source vertices in one block, then its commands one by one. `src` must be another
// list, because this one's buffers grow while `src` is read. `clip` is stored as given, not
// carried by `xf`, so it has to be in this list's space already. The copied commands take their
// clip from this argument alone.
void CanvasDrawList::append(const CanvasDrawList& src, const Transform2D& xf, const Color& mod, const Rect2* clip) {
    if (src.indices.empty()) return;
    const auto base = static_cast<uint32_t>(vertices.size());
    const bool white = mod == Color(1, 1, 1, 1);
    vertices.resize(base + src.vertices.size());
    CanvasVertex* dst_v = vertices.data() + base;
    for (const CanvasVertex& v : src.vertices) {
        *dst_v++ = {xf.xform(v.pos), v.uv, white ? v.color : color_mul(v.color, mod)};
    }
    for (const CanvasCommand& sc : src.commands) {
        if (sc.index_count == 0) continue;
        CanvasCommand* dst = nullptr;
        if (!commands.empty()) {
            CanvasCommand& last = commands.back();
            const bool same_clip = last.clip == (clip != nullptr) && (!clip || last.clip_rect == *clip);
            // Merging into the last command is possible because the new indices go directly behind
            // its slice. Shader commands stay separate on both sides, as in _command_for().
            if (last.texture == sc.texture && same_clip && !sc.shader && !last.shader) dst = &last;
        }
        if (!dst) {
            CanvasCommand c;
            c.texture = sc.texture;
            c.shader = sc.shader;
            c.index_offset = static_cast<uint32_t>(indices.size());
            c.clip = clip != nullptr;
            if (clip) c.clip_rect = *clip;
            commands.push_back(c);
            dst = &commands.back();
        }
        const size_t at = indices.size();
        indices.resize(at + sc.index_count);
        uint32_t* dst_i = indices.data() + at;
        const uint32_t* src_i = src.indices.data() + sc.index_offset;
        // Source indices count from 0, so they are shifted past the vertices already here: with 4
        // present, 0, 1, 2 become 4, 5, 6.
        for (uint32_t i = 0; i < sc.index_count; ++i) dst_i[i] = base + src_i[i];
        dst->index_count += sc.index_count;
    }
}

}  // namespace engine
