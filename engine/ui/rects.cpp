/*
 * Works out where a texture lands in the control and which part of it shows, then draws it with
 * those two rects.
 */
#include "engine/ui/rects.h"

#include <algorithm>

namespace engine {

// The full rect and full texture set first remain the answer for Scale, a missing texture or an
// empty size.
void TextureRect::get_draw_rects(Rect2& rect, Rect2& uv) const {
    rect = Rect2({0, 0}, get_size());
    uv = Rect2(0, 0, 1, 1);
    if (!texture || texture->get_width() <= 0 || texture->get_height() <= 0) return;
    const Vector2 ts(static_cast<float>(texture->get_width()), static_cast<float>(texture->get_height()));
    const Vector2 s = get_size();
    if (s.x <= 0.0f || s.y <= 0.0f) return;
    if (stretch_mode == StretchMode::KeepAspectCentered) {
        // A 200x100 texture in a 100x100 control gives k = 0.5 and d = 100x50, placed at (0, 25).
        const float k = std::min(s.x / ts.x, s.y / ts.y);
        const Vector2 d = ts * k;
        rect = Rect2((s - d) * 0.5f, d);
    } else if (stretch_mode == StretchMode::KeepAspectCovered) {
        // The same sizes give k = 1 and vis = (0.5, 1), so uv starts at (0.25, 0).
        const float k = std::max(s.x / ts.x, s.y / ts.y);
        const Vector2 vis = s / (ts * k);  // the visible fraction of the texture per axis
        uv = Rect2((Vector2(1.0f) - vis) * 0.5f, vis);
    }
}

Vector2 TextureRect::_get_minimum_size() const {
    if (expand || !texture) return Vector2(0.0f);
    return {static_cast<float>(texture->get_width()), static_cast<float>(texture->get_height())};
}

void TextureRect::_draw() {
    if (!texture) return;
    Rect2 r, uv;
    get_draw_rects(r, uv);
    _draw_list().add_texture_rect(texture.get(), r, uv, Color(1, 1, 1, 1));
}

}  // namespace engine
