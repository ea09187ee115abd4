#pragma once
// Style boxes: how a widget's background is drawn and how far its content sits from its edges.
//
//   auto pill = std::make_shared<engine::StyleBoxFlat>();
//   pill->bg_color = {0.1f, 0.1f, 0.1f, 0.8f};
//   pill->set_corner_radius_all(14);
//   pill->set_content_margin(engine::Side::Left, 16);
//
// StyleBoxFlat: a filled rectangle with per-corner radii, per-side borders, a soft shadow and
// anti-aliased edges. StyleBoxEmpty draws nothing and only has content margins.
#include <memory>

#include "engine/ui/draw_list.h"

namespace engine {

class StyleBox {
public:
    virtual ~StyleBox() = default;

    // Content margins in px; a negative value (the default) means "take the style's own" (a flat
    // box's border width, else 0).
    float content_margin[4] = {-1.0f, -1.0f, -1.0f, -1.0f};

    void set_content_margin(Side s, float v) { content_margin[static_cast<int>(s)] = v; }
    void set_content_margin_all(float v) {
        for (float& m : content_margin) m = v;
    }
    float get_margin(Side s) const;
    Vector2 get_minimum_size() const {
        return {get_margin(Side::Left) + get_margin(Side::Right), get_margin(Side::Top) + get_margin(Side::Bottom)};
    }
    // `rect` less the content margins.
    Rect2 content_rect(const Rect2& rect) const {
        return {rect.position + Vector2(get_margin(Side::Left), get_margin(Side::Top)), rect.size - get_minimum_size()};
    }
    virtual void draw(CanvasDrawList& list, const Rect2& rect) const = 0;

protected:
    virtual float _default_margin(Side) const { return 0.0f; }
};

class StyleBoxEmpty : public StyleBox {
public:
    void draw(CanvasDrawList&, const Rect2&) const override {}
};

class StyleBoxFlat : public StyleBox {
public:
    Color bg_color{0.6f, 0.6f, 0.6f, 1.0f};
    bool draw_center = true;
    float border_width[4] = {0, 0, 0, 0};  // Side order
    Color border_color{0.8f, 0.8f, 0.8f, 1.0f};
    float corner_radius[4] = {0, 0, 0, 0};  // Corner order
    int corner_detail = 8;                  // segments per corner
    Color shadow_color{0.0f, 0.0f, 0.0f, 0.6f};
    float shadow_size = 0.0f;  // px of soft edge; 0 draws no shadow
    Vector2 shadow_offset{0.0f};
    bool anti_aliased = true;
    float expand_margin[4] = {0, 0, 0, 0};  // Side order: the box drawn this much beyond the rect

    void set_corner_radius_all(float r) {
        for (float& c : corner_radius) c = r;
    }
    void set_border_width_all(float w) {
        for (float& b : border_width) b = w;
    }
    void draw(CanvasDrawList& list, const Rect2& rect) const override;

protected:
    float _default_margin(Side s) const override { return border_width[static_cast<int>(s)]; }
};

}  // namespace engine
