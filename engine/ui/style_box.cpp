/*
 * Draws rounded rectangle backgrounds and answers how far content sits from a box's edges.
 * StyleBoxFlat::draw works from back to front: it widens the rect by expand_margin, lays down the
 * shadow, then fills the centre and closes it with the border. The outlines come from
 * rounded_rect_points with one segment count, so add_ring can join two of them point by point.
 */
#include "engine/ui/style_box.h"

#include <algorithm>
#include <vector>

namespace engine {

float StyleBox::get_margin(Side s) const {
    // Zero counts as a set margin; only a negative value falls through to the style's default.
    const float m = content_margin[static_cast<int>(s)];
    return m >= 0.0f ? m : _default_margin(s);
}

void StyleBoxFlat::draw(CanvasDrawList& list, const Rect2& rect_in) const {
    Rect2 r = rect_in;
    r.position -= Vector2(expand_margin[0], expand_margin[1]);
    r.size += Vector2(expand_margin[0] + expand_margin[2], expand_margin[1] + expand_margin[3]);
    if (r.size.x <= 0.0f || r.size.y <= 0.0f) return;
    const int segs = std::max(corner_detail, 1);
    std::vector<Vector2> outer;
    std::vector<Vector2> inner;

    if (shadow_size > 0.0f && shadow_color.a > 0.0f) {
        // The shadow: the box's shape filled under it, then a band that fades out over shadow_size.
        Rect2 sr(r.position + shadow_offset, r.size);
        rounded_rect_points(sr, corner_radius, segs, inner);
        float grown[4];
        for (int i = 0; i < 4; ++i) grown[i] = corner_radius[i] + shadow_size;
        rounded_rect_points(sr.grow(shadow_size), grown, segs, outer);
        list.add_ring(outer, inner, color_with_alpha(shadow_color, 0.0f), shadow_color);
        list.add_convex(inner, shadow_color, false);
    }

    const bool has_border = border_width[0] > 0 || border_width[1] > 0 || border_width[2] > 0 || border_width[3] > 0;
    rounded_rect_points(r, corner_radius, segs, outer);
    // Without a border the whole shape is one fill, so the soft edge is left to add_convex.
    if (!has_border) {
        if (draw_center) list.add_convex(outer, bg_color, anti_aliased);
        return;
    }
    const Rect2 ir(r.position + Vector2(border_width[0], border_width[1]),
                   r.size - Vector2(border_width[0] + border_width[2], border_width[1] + border_width[3]));
    const float bmax = std::max({border_width[0], border_width[1], border_width[2], border_width[3]});
    float inner_r[4];
    // The widest side shrinks all four radii: radius 14 with widths 1, 1, 1 and 3 gives 11, while
    // radius 2 stops at 0.
    for (int i = 0; i < 4; ++i) inner_r[i] = std::max(corner_radius[i] - bmax, 0.0f);
    rounded_rect_points(ir, inner_r, segs, inner);
    if (draw_center && ir.size.x > 0.0f && ir.size.y > 0.0f) list.add_convex(inner, bg_color, false);
    if (anti_aliased) {
        // The border with a soft outer edge: a one-pixel fade outside the box's outline.
        std::vector<Vector2> fringe;
        float fr[4];
        for (int i = 0; i < 4; ++i) fr[i] = corner_radius[i] + 1.0f;
        rounded_rect_points(r.grow(0.5f), fr, segs, fringe);
        std::vector<Vector2> core;
        float cr[4];
        for (int i = 0; i < 4; ++i) cr[i] = std::max(corner_radius[i] - 0.5f, 0.0f);
        rounded_rect_points(r.grow(-0.5f), cr, segs, core);
        // Alpha climbs from 0 at half a pixel beyond the rect to full half a pixel inside it; the
        // next ring carries the solid colour on to the inner outline.
        list.add_ring(fringe, core, color_with_alpha(border_color, 0.0f), border_color);
        list.add_ring(core, inner, border_color, border_color);
    } else {
        list.add_ring(outer, inner, border_color, border_color);
    }
}

}  // namespace engine
