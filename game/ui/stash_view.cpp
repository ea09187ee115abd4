/*
 * Draws the bag and stash grids and turns a press into one whole-slot move between them. press and
 * _draw both take their tiles from tile_rect, so a tile reacts exactly where it is seen, while the
 * labels and the divider in _draw are fixed numbers that must follow any change of layout. fit
 * works out H, which _draw needs for the frame and the hint, so it has to run again when the bag's
 * slot count changes.
 */
#include "game/ui/stash_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/render/texture.h"
#include "engine/ui/font.h"
#include "engine/ui/translation.h"
#include "game/content/items.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/drops.h"
#include "game/ui/bag_view.h"
#include "game/ui/hud.h"
#include "game/ui/panel_fit.h"
#include "game/ui/ui_text.h"

namespace game {

using engine::Color;
using engine::Rect2;
using engine::Vector2;

StashView::StashView() {
    set_name("StashView");
    mouse_filter = engine::MouseFilter::Stop;
}

// In the panel's unscaled units, filled row by row. Side 1 starts at 22 + 5 × 92 + 26 = 508, the x
// of the stash label; bag tile 7 is column 2, row 1, at (206, 162).
Rect2 StashView::tile_rect(int side, int i) {
    const float x0 = 22.0f + float(side) * (COLS * (TILE + GAP) + 26.0f);
    return {{x0 + float(i % COLS) * (TILE + GAP), 70.0f + float(i / COLS) * (TILE + GAP)}, {TILE, TILE}};
}

// The larger side decides, its rows rounded up: 12 bag slots give (12 + 4) / 5 = 3 rows, so 70 +
// 276 + 58 = 404.
float StashView::height_for(int bag_slots) {
    const int rows = (std::max(bag_slots, Main::STASH_SLOTS) + COLS - 1) / COLS;
    return 70.0f + float(rows) * (TILE + GAP) + 58.0f;
}

// Shrinks to fit but never enlarges: 800 × 450 with h 312 gives min(1, 0.78, 1.25) = 0.78. The
// floor keeps the scale positive when the viewport is smaller than the margins.
float StashView::scale_for(Vector2 vp, float h) {
    return std::max(0.05f, std::min({1.0f, (vp.x - 30.0f) / W, (vp.y - 60.0f) / h}));
}

void StashView::_ready() {
    BagView::load_pictures(tex);
    fit(ui_viewport(*this));
}

void StashView::fit(Vector2 vp) {
    // With no run to read, 0 slots leaves the height to the stash's own rows.
    H = height_for(main && main->survival ? main->survival->slots : 0);
    place_centred(*this, {W, H}, scale_for(vp, H));
}

void StashView::press(Vector2 at) {
    if (close_rect().grow(6.0f).has_point(at)) {
        hide_holder(*this);
        return;
    }
    if (!main || !main->survival) return;
    const int bag_n = int(main->survival->bag.size());
    for (int i = 0; i < main->survival->slots; ++i) {
        if (!tile_rect(0, i).has_point(at)) continue;
        // An empty tile still ends the press, but moves nothing.
        if (i < bag_n) {
            if (!stash_put(*main, i) && hud) hud->toast(engine::tr("The stash is full"));
            queue_redraw();
        }
        return;
    }
    for (int i = 0; i < Main::STASH_SLOTS; ++i) {
        if (!tile_rect(1, i).has_point(at)) continue;
        if (i < int(main->stash_items.size())) {
            if (!stash_get(*main, i) && hud) hud->toast(engine::tr("Your bag is full"));
            queue_redraw();
        }
        return;
    }
}

void StashView::_gui_input(const engine::InputEvent& e) {
    if (e.type != engine::InputType::MouseButton || e.button != engine::MouseButton::Left || !e.pressed) return;
    accept_event();
    press(e.position);
}

void StashView::_draw() {
    const std::shared_ptr<engine::Font> f = get_theme_font();
    if (!f || !main || !main->survival) return;
    const Survival& s = *main->survival;
    draw_style_box(*Hud::_style(Color(0.03f, 0.09f, 0.1f, 0.9f), 20, engine::color_with_alpha(Hud::RIM, 0.35f), 2), {{0, 0}, {W, H}});
    const int s16 = UiText::px(16);
    draw_string(*f, {24, 50}, engine::tr_format("BAG  %d/%d", {int64_t(s.bag.size()), int64_t(s.slots)}), s16, ink);
    draw_string(*f, {508, 50},
                engine::tr_format("CAMP STASH  %d/%d", {int64_t(main->stash_items.size()), int64_t(Main::STASH_SLOTS)}), s16,
                Hud::AMBER);
    const int s12 = UiText::px(12);
    const std::string hint = engine::tr("Tap an item to move it across. Guard the stash at dusk — looters come for it.");
    // Capped at 2 like the draw call below, so the hint is raised by just the lines it shows and
    // grows upward from the bottom edge.
    const size_t lines = std::min<size_t>(2, engine::wrap_text_lines(*f, hint, s12, W - 48.0f).size());
    const float line_h = f->get_height(s12);
    draw_multiline_string(*f, {24, H - 12.0f - float(lines) * line_h}, hint, s12, W - 48.0f, engine::color_with_alpha(ink, 0.5f),
                          engine::HAlign::Left, 2);
    draw_line({494, 64}, {494, H - 58}, engine::color_with_alpha(Hud::RIM, 0.3f), 1);

    // `count` is the side's capacity and `slots` only its filled part, so tiles past the end of
    // `slots` are drawn dim and empty.
    auto side = [&](int which, const std::vector<BagSlot>& slots, int count) {
        for (int i = 0; i < count; ++i) {
            const Rect2 r = tile_rect(which, i);
            const bool full = i < int(slots.size());
            draw_style_box(*Hud::_style(full ? Color(0.07f, 0.14f, 0.15f, 0.92f) : Color(0.05f, 0.1f, 0.11f, 0.6f), 10,
                                        engine::color_with_alpha(Hud::RIM, full ? 0.35f : 0.15f), 1),
                           r);
            if (!full) continue;
            const BagSlot& slot = slots[size_t(i)];
            // An item without a picture still gets its name and count.
            if (auto it = tex.find(slot.id); it != tex.end())
                draw_texture_rect(it->second.get(), {r.position + Vector2(10, 2), {64, 64}});
            BagView::draw_tile_name(*this, slot.id, Items::name_of(slot.id), r, engine::color_with_alpha(ink, 0.85f));
            if (slot.n > 1)
                draw_string(*f, r.position + Vector2(58, 16), std::to_string(slot.n), s12, ink, engine::HAlign::Center, 22);
        }
    };
    side(0, s.bag, s.slots);
    side(1, main->stash_items, Main::STASH_SLOTS);
    BagView::draw_close(*this, close_rect().center(), ink);
}

}  // namespace game
