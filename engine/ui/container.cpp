/*
 * Computes container minimum sizes and places the children inside them. Minimum sizes are built
 * from the children's combined minimums, while _sort_children() hands out the container's actual
 * size and passes a rect per child to fit_child_in_rect(), which applies the size flags and calls
 * set_rect(). Both directions start from get_layout_children(), so hidden children take neither
 * space nor gaps. Measuring and sorting must use the same separations, margins and style boxes, or
 * children would not fit the size the container asked for.
 */
#include "engine/ui/container.h"

#include <algorithm>
#include <cmath>

namespace engine {

// ---- Container ----

std::vector<Control*> Container::get_layout_children() const {
    // Children that are not controls are skipped, so plain nodes can sit among the controls
    // without taking a cell or a gap.
    std::vector<Control*> out;
    for (int i = 0; i < get_child_count(); ++i) {
        auto* c = dynamic_cast<Control*>(get_child(i));
        if (c && c->is_visible()) out.push_back(c);
    }
    return out;
}

void Container::fit_child_in_rect(Control& child, const Rect2& rect) {
    const Vector2 min = child.get_combined_minimum_size();
    Rect2 r = rect;
    // FILL wins over the shrink flags and keeps the whole length. Otherwise the child gets its
    // minimum length, at the start when no shrink flag is set. Centring a 41 px child in 100 px
    // leaves 59 free, so it moves by 29, a whole pixel. When the minimum exceeds the rect, free is
    // 0 and the child runs past the end.
    auto axis = [](uint8_t flags, float min_len, float& pos, float& len) {
        if (flags & size_flags::FILL) return;
        const float free = std::max(len - min_len, 0.0f);
        if (flags & size_flags::SHRINK_CENTER) {
            pos += std::floor(free * 0.5f);
        } else if (flags & size_flags::SHRINK_END) {
            pos += free;
        }
        len = min_len;
    };
    axis(child.size_flags_horizontal, min.x, r.position.x, r.size.x);
    axis(child.size_flags_vertical, min.y, r.position.y, r.size.y);
    // set_rect() raises the size to the child's minimum again, so a filling child in too small a
    // rect still gets its minimum.
    child.set_rect(r);
}

// ---- BoxContainer ----

BoxContainer::BoxContainer(bool vertical_) : vertical(vertical_) { set_name("BoxContainer"); }

// Sums the minimums along the box's direction and takes the largest across it.
Vector2 BoxContainer::_get_minimum_size() const {
    const std::vector<Control*> kids = get_layout_children();
    const float sep = static_cast<float>(get_theme_constant("separation"));
    Vector2 m(0.0f);
    for (const Control* c : kids) {
        const Vector2 cm = c->get_combined_minimum_size();
        if (vertical) {
            m.x = std::max(m.x, cm.x);
            m.y += cm.y;
        } else {
            m.y = std::max(m.y, cm.y);
            m.x += cm.x;
        }
    }
    // Gaps lie between children only: three children at separation 4 add 8. The size test also
    // keeps the unsigned size() - 1 from wrapping when there are no children.
    if (kids.size() > 1) (vertical ? m.y : m.x) += sep * static_cast<float>(kids.size() - 1);
    return m;
}

// Starts from the minimum lengths, adds shares of the free space, then walks along placing the
// children. With 200 px, separation 10, minimums 40 and 50 and ratios 1 and 2, 100 px are free:
// the floored shares are 33 and 66, the last child takes the missing pixel, and the lengths become
// 73 and 117.
void BoxContainer::_sort_children() {
    const std::vector<Control*> kids = get_layout_children();
    if (kids.empty()) return;
    const float sep = static_cast<float>(get_theme_constant("separation"));
    const Vector2 size = get_size();
    const float along = vertical ? size.y : size.x;
    std::vector<float> lens(kids.size());
    float total_min = sep * static_cast<float>(kids.size() - 1);
    float ratio_sum = 0.0f;
    for (size_t i = 0; i < kids.size(); ++i) {
        const Vector2 cm = kids[i]->get_combined_minimum_size();
        lens[i] = vertical ? cm.y : cm.x;
        total_min += lens[i];
        const uint8_t f = vertical ? kids[i]->size_flags_vertical : kids[i]->size_flags_horizontal;
        if (f & size_flags::EXPAND) ratio_sum += std::max(kids[i]->size_flags_stretch_ratio, 0.0f);
    }
    // When the box is smaller than its minimum there is nothing to share; children keep their
    // minimum lengths and overflow the end.
    float extra = std::max(along - total_min, 0.0f);
    float pos = 0.0f;
    // Expanders whose ratios are all zero or negative leave the sum at 0. They then count as no
    // expanders and the alignment applies, which also avoids dividing by zero.
    if (ratio_sum > 0.0f) {
        // Share the free space by stretch ratio; whole pixels, the remainder to the last expander.
        float given = 0.0f;
        size_t last = 0;
        for (size_t i = 0; i < kids.size(); ++i) {
            const uint8_t f = vertical ? kids[i]->size_flags_vertical : kids[i]->size_flags_horizontal;
            if (!(f & size_flags::EXPAND)) continue;
            const float share = std::floor(extra * std::max(kids[i]->size_flags_stretch_ratio, 0.0f) / ratio_sum);
            lens[i] += share;
            given += share;
            last = i;
        }
        lens[last] += extra - given;
    } else if (alignment == BoxAlignment::Center) {
        pos = std::floor(extra * 0.5f);
    } else if (alignment == BoxAlignment::End) {
        pos = extra;
    }
    for (size_t i = 0; i < kids.size(); ++i) {
        // The rect spans the full cross size; the child's own flags decide in fit_child_in_rect()
        // whether it fills that.
        const Rect2 r = vertical ? Rect2(0.0f, pos, size.x, lens[i]) : Rect2(pos, 0.0f, lens[i], size.y);
        fit_child_in_rect(*kids[i], r);
        pos += lens[i] + sep;
    }
}

// ---- GridContainer ----

void GridContainer::_measure(std::vector<float>& cols, std::vector<float>& rows) const {
    // A column is as wide as its widest child and a row as tall as its tallest. A column count
    // below 1 is read as 1. Five children in 3 columns give 3 widths and (5 + 2) / 3 = 2 heights;
    // two children in 3 columns give only 2 widths, so unused columns add no gaps.
    const std::vector<Control*> kids = get_layout_children();
    const int n = std::max(columns, 1);
    cols.assign(static_cast<size_t>(std::min<int>(n, static_cast<int>(kids.size()))), 0.0f);
    rows.assign((kids.size() + static_cast<size_t>(n) - 1) / static_cast<size_t>(n), 0.0f);
    for (size_t i = 0; i < kids.size(); ++i) {
        const Vector2 cm = kids[i]->get_combined_minimum_size();
        float& cw = cols[i % static_cast<size_t>(n)];
        float& rh = rows[i / static_cast<size_t>(n)];
        cw = std::max(cw, cm.x);
        rh = std::max(rh, cm.y);
    }
}

Vector2 GridContainer::_get_minimum_size() const {
    std::vector<float> cols, rows;
    _measure(cols, rows);
    Vector2 m(0.0f);
    for (float c : cols) m.x += c;
    for (float r : rows) m.y += r;
    if (cols.size() > 1) m.x += static_cast<float>(get_theme_constant("h_separation")) * static_cast<float>(cols.size() - 1);
    if (rows.size() > 1) m.y += static_cast<float>(get_theme_constant("v_separation")) * static_cast<float>(rows.size() - 1);
    return m;
}

void GridContainer::_sort_children() {
    const std::vector<Control*> kids = get_layout_children();
    // Besides saving work, this keeps cols.size() - 1 and rows.size() - 1 below from wrapping, as
    // both vectors are empty without children.
    if (kids.empty()) return;
    std::vector<float> cols, rows;
    _measure(cols, rows);
    // Must be clamped as in _measure(), since the same index arithmetic addresses cols and rows
    // here.
    const auto n = static_cast<size_t>(std::max(columns, 1));
    const float hs = static_cast<float>(get_theme_constant("h_separation"));
    const float vs = static_cast<float>(get_theme_constant("v_separation"));
    std::vector<bool> col_exp(cols.size(), false), row_exp(rows.size(), false);
    // One expanding child is enough to make its whole column or row expand.
    for (size_t i = 0; i < kids.size(); ++i) {
        if (kids[i]->size_flags_horizontal & size_flags::EXPAND) col_exp[i % n] = true;
        if (kids[i]->size_flags_vertical & size_flags::EXPAND) row_exp[i / n] = true;
    }
    auto spread = [](std::vector<float>& lens, const std::vector<bool>& exp, float avail) {
        float used = 0.0f;
        size_t count = 0;
        for (size_t i = 0; i < lens.size(); ++i) {
            used += lens[i];
            count += exp[i] ? 1 : 0;
        }
        const float extra = avail - used;
        if (count == 0 || extra <= 0.0f) return;
        // Expanding columns end up equal where the space allows (as wide as the widest of them).
        for (size_t i = 0; i < lens.size(); ++i) {
            if (exp[i]) lens[i] += std::floor(extra / static_cast<float>(count));
        }
    };
    spread(cols, col_exp, get_size().x - hs * static_cast<float>(cols.size() - 1));
    spread(rows, row_exp, get_size().y - vs * static_cast<float>(rows.size() - 1));
    float y = 0.0f;
    for (size_t r = 0; r < rows.size(); ++r) {
        float x = 0.0f;
        for (size_t c = 0; c < cols.size(); ++c) {
            const size_t i = r * n + c;
            // The last row may be short.
            if (i >= kids.size()) break;
            fit_child_in_rect(*kids[i], {x, y, cols[c], rows[r]});
            x += cols[c] + hs;
        }
        y += rows[r] + vs;
    }
}

// ---- MarginContainer ----

Vector2 MarginContainer::_get_minimum_size() const {
    // Children share one inner rect and lie over each other, so the largest minimum counts per
    // axis, not the sum.
    Vector2 m(0.0f);
    for (const Control* c : get_layout_children()) m = glm::max(m, c->get_combined_minimum_size());
    return m + Vector2(get_theme_constant("margin_left") + get_theme_constant("margin_right"),
                       get_theme_constant("margin_top") + get_theme_constant("margin_bottom"));
}

void MarginContainer::_sort_children() {
    const float l = static_cast<float>(get_theme_constant("margin_left"));
    const float t = static_cast<float>(get_theme_constant("margin_top"));
    const float r = static_cast<float>(get_theme_constant("margin_right"));
    const float b = static_cast<float>(get_theme_constant("margin_bottom"));
    const Rect2 inner(l, t, get_size().x - l - r, get_size().y - t - b);
    for (Control* c : get_layout_children()) fit_child_in_rect(*c, inner);
}

// ---- PanelContainer ----

Vector2 PanelContainer::_get_minimum_size() const {
    Vector2 m(0.0f);
    for (const Control* c : get_layout_children()) m = glm::max(m, c->get_combined_minimum_size());
    // The style box is optional: without one the panel adds no padding, _sort_children() gives
    // children the full rect and _draw() paints nothing.
    if (auto s = get_theme_stylebox("panel")) m += s->get_minimum_size();
    return m;
}

void PanelContainer::_sort_children() {
    Rect2 inner({0, 0}, get_size());
    if (auto s = get_theme_stylebox("panel")) inner = s->content_rect(inner);
    for (Control* c : get_layout_children()) fit_child_in_rect(*c, inner);
}

void PanelContainer::_draw() {
    if (auto s = get_theme_stylebox("panel")) draw_style_box(*s, Rect2({0, 0}, get_size()));
}

// ---- ScrollContainer ----

Vector2 ScrollContainer::_get_minimum_size() const {
    // Returns from the first pass, so only the first visible control counts. Its width is
    // required, but its height is not unless fit_content_height is set; that is what lets the view
    // be shorter than its content.
    for (const Control* c : get_layout_children()) {
        const Vector2 cm = c->get_combined_minimum_size();
        return {cm.x, fit_content_height ? cm.y : 0.0f};
    }
    return Vector2(0.0f);
}

// The content's minimum height less the view's height: 500 px of content in a 200 px view scrolls
// up to 300. Content that fits gives 0.
float ScrollContainer::get_max_scroll() const {
    for (const Control* c : get_layout_children()) {
        return std::max(c->get_combined_minimum_size().y - get_size().y, 0.0f);
    }
    return 0.0f;
}

// Just stores the clamped value; the child moves when _sort_children() next runs.
void ScrollContainer::set_scroll(float s) {
    _scroll = std::clamp(s, 0.0f, get_max_scroll());
}

void ScrollContainer::_sort_children() {
    // Content or view may have changed size since the scroll was set, so the old value is clamped
    // to the new range.
    _scroll = std::clamp(_scroll, 0.0f, get_max_scroll());
    for (Control* c : get_layout_children()) {
        // Content shorter than the view is offered the full view height, so a filling child covers
        // it.
        const float h = std::max(c->get_combined_minimum_size().y, get_size().y);
        // The child sits on whole pixels while _scroll keeps its fraction, so small drag steps
        // still add up.
        fit_child_in_rect(*c, {0.0f, -std::round(_scroll), get_size().x, h});
        break;  // one content child
    }
}

void ScrollContainer::_gui_input(const InputEvent& e) {
    if (e.type == InputType::MouseWheel) {
        // A positive wheel step scrolls back towards the top by WHEEL_STEP px per notch.
        set_scroll(_scroll - e.wheel.y * WHEEL_STEP);
        accept_event();
    } else if (e.type == InputType::MouseButton && e.button == MouseButton::Left) {
        // Press starts the drag and release ends it; motion in between moves the content with the
        // pointer, so moving up 10 px raises the scroll by 10.
        _dragging = e.pressed;
        accept_event();
    } else if (e.type == InputType::MouseMotion && _dragging) {
        set_scroll(_scroll - e.relative.y);
        accept_event();
    }
}

}  // namespace engine
