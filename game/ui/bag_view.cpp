/*
 * Lays out and draws the bag panel and turns presses on it into selecting, using or dropping an
 * item. Drawing and hit testing take their rectangles from the same static helpers, so a tile or
 * button is pressed where it is painted. The bag's contents are read through main->survival at
 * every draw and press; the panel itself keeps just the selected index, its height H and the
 * loaded pictures. The pane and its buttons are placed from H, so fit() must run again when the
 * number of slots changes. After a use or a drop the selection is clamped again before the redraw.
 */
#include "game/ui/bag_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/font.h"
#include "engine/ui/translation.h"
#include "game/content/items.h"
#include "game/frame/bag_slot.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/drops.h"
#include "game/ui/hud.h"
#include "game/ui/panel_fit.h"
#include "game/ui/ui_text.h"

namespace game {

using engine::Color;
using engine::Rect2;
using engine::Vector2;

namespace {

// TRANSLATORS: short item names for the bag's tiles, used when the full name does not fit a tile
// (about 80 px: one or two short words).
constexpr std::pair<std::string_view, std::string_view> SHORT[] = {
    {"scrap", engine::tr_noop("Scrap")},         {"plastic", engine::tr_noop("Tarp")},           {"canned", engine::tr_noop("Tins")},
    {"water", engine::tr_noop("Water")},         {"flare_kit", engine::tr_noop("Flare kit")},    {"flare_pistol", engine::tr_noop("Flare gun")},
    {"igniter", engine::tr_noop("Igniter")},     {"igniter_wet", engine::tr_noop("Wet igniter")}, {"radio_set", engine::tr_noop("Old radio")},
    {"radio", engine::tr_noop("Radio")},         {"cooked_fish", engine::tr_noop("Cooked fish")}, {"fishing_spear", engine::tr_noop("Fish spear")},
    {"fishing_rod", engine::tr_noop("Rod")},     {"flare", engine::tr_noop("Flare")},            {"golden_egg", engine::tr_noop("Gold egg")},
    {"compass", engine::tr_noop("Compass")},     {"tablets", engine::tr_noop("Tablets")},        {"clean_water", engine::tr_noop("Clean water")},
};

void panel_box(engine::Control& c, const Rect2& r, Color fill, float radius, Color rim, float rim_w) {
    c.draw_style_box(*Hud::_style(fill, radius, rim, rim_w), r);
}

}  // namespace

BagView::BagView() {
    set_name("BagView");
    mouse_filter = engine::MouseFilter::Stop;
}

// ---- Layout ----

Rect2 BagView::tile_rect(int i) {
    // Tiles fill row by row with a pitch of TILE + GAP = 92 px. Tile 7 is column 1 of row 1, so it
    // starts at x = 22 + 92 = 114 and y = 58 + 92 = 150. The last column ends at x = 564, short of
    // the pane at 572, so a tile can never cover a button. The index is not checked here; callers
    // loop from 0 to the slot count.
    return {{22.0f + float(i % COLS) * (TILE + GAP), 58.0f + float(i / COLS) * (TILE + GAP)}, {TILE, TILE}};
}

// Spans x 582 to 661; the 8 px up to 669 separate it from DROP.
Rect2 BagView::primary_rect(float h) { return {{582.0f, h - 70.0f}, {79.0f, 40.0f}}; }

// Alone, DROP takes the whole 166 px (79 + 8 + 79) that the two buttons otherwise share. press()
// and _draw() must pass the same `with_primary` for an item, or the target would no longer match
// the picture.
Rect2 BagView::drop_rect(float h, bool with_primary) {
    return with_primary ? Rect2({669.0f, h - 70.0f}, {79.0f, 40.0f}) : Rect2({582.0f, h - 70.0f}, {166.0f, 40.0f});
}

float BagView::height_for(int slots) {
    // Rounds up to whole rows, so 19 slots need (19 + 5) / 6 = 4 rows. A negative count is treated
    // as an empty bag.
    const int rows = (std::max(slots, 0) + COLS - 1) / COLS;
    // Four rows give 58 + 4 * 92 + 12 = 438. Three rows come to 346 and are raised to MIN_H, which
    // leaves room for the pane.
    return std::max(MIN_H, 58.0f + float(rows) * (TILE + GAP) + 12.0f);
}

float BagView::scale_for(Vector2 vp, float h) {
    // Keeps 40 px of the width and 70 px of the height free. For an 800 x 400 viewport and h = 372
    // the ratios are 0.97 and 0.89, so 0.89 wins. The lower bound keeps the scale positive when
    // the viewport is smaller than those margins. `h` must not be zero, which height_for()
    // guarantees.
    return std::max(0.05f, std::min({1.0f, (vp.x - 40.0f) / W, (vp.y - 70.0f) / h}));
}

// ---- Rules ----

std::string BagView::_primary_label(std::string_view id) {
    // The kind decides first; the ids below are compared only when the item has no definition or
    // is neither food, drink nor medicine. The words come back untranslated, because press() just
    // tests for an empty string and _draw() translates when it paints.
    if (const ItemDef* d = Items::find(id)) {
        if (d->kind == ItemKind::Food) return engine::tr_noop("EAT");
        if (d->kind == ItemKind::Drink) return engine::tr_noop("DRINK");
        if (d->kind == ItemKind::Med) return engine::tr_noop("USE");
    }
    if (id == "flare") return engine::tr_noop("FIRE");
    if (id == "compass") return engine::tr_noop("USE");
    if (id == "torch") return engine::tr_noop("LIGHT");
    return {};
}

std::string BagView::_describe(const BagSlot& slot) {
    const ItemDef* d = Items::find(slot.id);
    // An id without a definition still gets a line, and the code below can rely on `d`.
    if (!d) return engine::tr("Crafting material");
    switch (d->kind) {
        case ItemKind::Food: {
            // The casts to int64_t cut off any fraction instead of rounding. The parts are
            // appended in a fixed order: food, then health, then the warning for raw food.
            std::string s = engine::tr_format("+%d food", {int64_t(d->hunger)});
            if (d->health > 0.0f) s += engine::tr_format(", +%d health", {int64_t(d->health)});
            if (d->sick > 0.0f) s += engine::tr(". Risky raw: cook it at a fire");
            return s;
        }
        case ItemKind::Drink: return engine::tr_format("+%d water", {int64_t(d->thirst)});
        case ItemKind::Med:
            return d->cure ? engine::tr_format("Cures sickness, +%d health", {int64_t(d->health)})
                           : engine::tr_format("+%d health", {int64_t(d->health)});
        case ItemKind::Tool: {
            // Percentage of wear left, cut to a whole number: 2 of 3 gives 66. The max() avoids a
            // division by zero for a tool whose definition has no durability.
            const int64_t pct = int64_t(100.0 * double(slot.dur) / double(std::max(1, d->dur)));
            // The first match returns, so the texts for single ids have to stay ahead of the
            // general "% left" line, which would otherwise take every tool with a durability.
            if (slot.id == "axe") return engine::tr_format("Chop furniture and tables into planks. %d%% left", {pct});
            if (slot.id == "pot") return engine::tr("FILL POT in the flood, then BOIL WATER at a lit fire");
            if (slot.id == "fishing_spear") return engine::tr_format("FISH from a roof edge or in the water. %d%% left", {pct});
            if (slot.id == "torch") return engine::tr("90 s of light. The water puts it out");
            if (slot.id == "flare") return engine::tr("Calls the rescue helicopter (build 0.7)");
            if (slot.id == "spear") return engine::tr("Defence against looters (0.7). Upgrade it to a fishing spear");
            if (d->dur > 0) return engine::tr_format("%d%% left", {pct});
            // A tool that does not wear: what its recipe says it is for, when it has one.
            if (const RecipeDef* r = Items::find_recipe(slot.id); r && !r->use.empty()) return engine::tr(r->use);
            return engine::tr("Crafting material");
        }
        // Materials leave the switch instead of returning, which is how pot_flood reaches its own
        // line below.
        case ItemKind::Mat: break;
    }
    if (slot.id == "pot_flood") return engine::tr("Boil it at a lit fire for clean water (BOIL WATER)");
    return engine::tr("Crafting material");
}

// A linear scan of the short table. The result is an untranslated key that tile_name() passes
// through tr(); an empty result makes it keep the full name.
std::string_view BagView::short_name(std::string_view id) {
    for (const auto& [k, v] : SHORT) {
        if (k == id) return v;
    }
    return {};
}

BagView::TileName BagView::tile_name(const engine::Font& font, std::string_view id, const std::string& full, float width) {
    TileName out;
    const int top = UiText::px(10);
    // Held between 1 and `top`, so that both loops below run at least once whatever min_px is:
    // with top 10 and min_px 12 the floor becomes 10.
    const int floor = std::min(top, std::max(1, UiText::min_px));
    std::string name = full;
    // The full name is measured at the largest size only. One that would fit at a smaller size
    // still gives way to the short name if the table has one.
    if (engine::text_width(font, name, top) > width) {
        const std::string_view s = short_name(id);
        if (!s.empty()) name = engine::tr(s);
    }
    // The largest size at which the name takes one line, else two broken where its script lets a
    // line break (a blank, or between the characters of Japanese), never inside a word: of those
    // breaks the one that leaves the two lines most even ("Pot of / floodwater", "洪水の水 / 入り鍋").
    const engine::BreakPoints breaks = engine::find_breaks(name);
    // Drops the blanks before a cut so that they count neither in the measured width nor in the
    // centring: a cut at 7 in "Pot of floodwater" gives an upper line of 6 characters. Cuts are
    // byte offsets into `name`, which therefore must not change from here on.
    const auto head_end = [&name](size_t cut) {
        while (cut > 0 && name[cut - 1] == ' ') --cut;
        return cut;
    };
    // This loop runs down to the floor before any break is tried, so one small line is preferred
    // to two larger ones.
    for (int size = top; size >= floor; --size) {
        if (engine::text_width(font, name, size) <= width) {
            out.size = size;
            out.second = name;
            return out;
        }
    }
    for (int size = top; size >= floor; --size) {
        // Zero stands for "no break fits", and best_w starts just above the width so that the
        // first fitting break is taken.
        size_t best = 0;
        float best_w = width + 1.0f;
        for (const size_t cut : breaks.allowed) {
            const float w = std::max(engine::text_width(font, std::string_view(name).substr(0, head_end(cut)), size),
                                     engine::text_width(font, std::string_view(name).substr(cut), size));
            // `w` is the wider of the two lines, so the smallest `w` is the most even split. With
            // a width of 76, cuts giving 70 and 50 end with the 50. On a tie the earlier cut
            // stays.
            if (w <= width && w < best_w) {
                best = cut;
                best_w = w;
            }
        }
        // No break fits at this size, so the next smaller one is tried.
        if (best == 0) continue;
        out.size = size;
        out.first = name.substr(0, head_end(best));
        out.second = name.substr(best);
        return out;
    }
    // Nothing fits two lines at the smallest size: split at the first break, or one line.
    out.size = floor;
    // A single unbreakable word ends up here whole, and may be wider than `width`.
    if (breaks.allowed.empty()) {
        out.second = name;
        return out;
    }
    // This split is not measured, so either line may be wider than `width`.
    out.first = name.substr(0, head_end(breaks.allowed.front()));
    out.second = name.substr(breaks.allowed.front());
    return out;
}

void BagView::draw_tile_name(engine::Control& canvas, std::string_view id, const std::string& full, const Rect2& tile,
                             const Color& colour) {
    const std::shared_ptr<engine::Font> f = canvas.get_theme_font();
    if (!f) return;
    // Leaves 3 px on each side: an 82 px tile gives the text 76 px.
    const float width = tile.size.x - 6.0f;
    const TileName n = tile_name(*f, id, full, width);
    const float x = tile.position.x + 3.0f;
    const float base = tile.position.y + tile.size.y - 6.0f;
    canvas.draw_string(*f, {x, base}, n.second, n.size, colour, engine::HAlign::Center, width);
    // The bottom line keeps its place whether or not there is an upper one, so names line up along
    // a row of tiles. The upper line sits 1.05 text sizes higher, 10.5 px at size 10.
    if (!n.first.empty())
        canvas.draw_string(*f, {x, base - float(n.size) * 1.05f}, n.first, n.size, colour, engine::HAlign::Center, width);
}

// ---- Panel ----

int BagView::_slots() const { return main && main->survival ? main->survival->slots : 0; }

int BagView::_filled() const { return main && main->survival ? int(main->survival->bag.size()) : 0; }

// An empty bag turns any selection into -1, the value for "nothing selected", and a selection that
// is already negative stays as it is. With three items left, index 4 becomes 2.
void BagView::_clamp_selection() {
    if (selected >= _filled()) selected = _filled() - 1;
}

void BagView::load_pictures(std::map<std::string, std::shared_ptr<engine::Texture>, std::less<>>& into) {
    for (const ItemDef& d : Items::ITEMS) {
        const std::string path = engine::format("assets/ui/items/%s.png", {std::string(d.id)});
        // An item without a picture gets no entry in the map, and the drawing code then leaves the
        // picture out. emplace() keeps an entry that is already there, so a second call does not
        // replace textures.
        if (!engine::ResourceLoader::exists(path)) continue;
        if (auto t = engine::ResourceLoader::load_as<engine::Texture>(path)) into.emplace(std::string(d.id), std::move(t));
    }
}

void BagView::draw_close(engine::Control& c, Vector2 at, const Color& ink) {
    // The radius of 19 is half the side of close_rect(), whose centre the bag passes as `at`.
    c.draw_circle(at, 19, Color(0.06f, 0.13f, 0.14f, 0.95f));
    c.draw_arc(at, 19, 0, 6.2832f, 40, engine::color_with_alpha(Hud::RIM, 0.6f), 1.5f);
    c.draw_line(at + Vector2(-6, -6), at + Vector2(6, 6), ink, 2);
    c.draw_line(at + Vector2(-6, 6), at + Vector2(6, -6), ink, 2);
}

void BagView::_ready() {
    load_pictures(tex);
    fit(ui_viewport(*this));
}

void BagView::fit(Vector2 vp) {
    // H is stored before the scale is worked out from it, and press() and _draw() later place the
    // pane's buttons with the same value.
    H = height_for(_slots());
    place_centred(*this, {W, H}, scale_for(vp, H));
}

void BagView::press(Vector2 at) {
    // The target is 6 px larger on each side than the rectangle, 50 px instead of 38, for easier
    // tapping.
    if (close_rect().grow(6.0f).has_point(at)) {
        hide_holder(*this);
        return;
    }
    const int slots = _slots();
    for (int i = 0; i < slots; ++i) {
        if (tile_rect(i).has_point(at)) {
            // Tapping an empty slot clears the selection, which brings the hint back in the pane.
            selected = i < _filled() ? i : -1;
            queue_redraw();
            return;
        }
    }
    // The bag may have shrunk since the last draw, so the index is checked again before it is
    // used.
    if (selected < 0 || selected >= _filled() || !main || !main->survival) return;
    const std::string id = main->survival->bag[size_t(selected)].id;
    // Worked out before anything is used or dropped, because it decides which of the two DROP
    // rectangles applies.
    const bool primary = !_primary_label(id).empty();
    if (primary && primary_rect(H).has_point(at)) {
        if (hud) hud->_use_slot(selected);
    } else if (drop_rect(H, primary).has_point(at)) {
        const std::string msg = drop_from_bag(*main, selected);
        if (hud && !msg.empty()) hud->toast(msg);
    } else {
        return;
    }
    // Using or dropping may have removed the slot, so the index is brought back into range before
    // the redraw.
    _clamp_selection();
    queue_redraw();
}

void BagView::_gui_input(const engine::InputEvent& e) {
    // Acts on the left button going down and ignores its release, so one click counts once. The
    // event is then accepted even if the point hits nothing.
    if (e.type != engine::InputType::MouseButton || e.button != engine::MouseButton::Left || !e.pressed) return;
    accept_event();
    press(e.position);
}

void BagView::_draw() {
    const std::shared_ptr<engine::Font> f = get_theme_font();
    if (!f) return;
    const Survival* s = main ? main->survival : nullptr;
    const int slots = _slots();
    const int filled = _filled();
    panel_box(*this, {{0, 0}, {W, H}}, Color(0.03f, 0.09f, 0.1f, 0.88f), 20, engine::color_with_alpha(Hud::RIM, 0.35f), 2);

    const std::string title = engine::tr("BAG");
    const int s_title = UiText::px(20);
    draw_string(*f, {24, 38}, title, s_title, ink);
    // Starts 12 px after the measured title, so a longer translation pushes the counter along
    // instead of running into it.
    draw_string(*f, {24 + engine::text_width(*f, title, s_title) + 12, 38},
                engine::tr_format("%d / %d slots", {int64_t(filled), int64_t(slots)}), UiText::px(13),
                engine::color_with_alpha(ink, 0.5f));

    draw_close(*this, close_rect().center(), ink);

    // The bag can also change without a press here. Clamping before the tiles are drawn ensures
    // that the highlighted tile holds an item.
    _clamp_selection();

    for (int i = 0; i < slots; ++i) {
        const Rect2 r = tile_rect(i);
        const bool full = i < filled;
        if (i == selected) {
            panel_box(*this, r, Color(0.1f, 0.19f, 0.2f, 0.95f), 12, engine::color_with_alpha(Hud::AMBER, 0.85f), 2);
        } else if (full) {
            panel_box(*this, r, Color(0.07f, 0.14f, 0.15f, 0.92f), 12, engine::color_with_alpha(Hud::RIM, 0.35f), 1);
        } else {
            panel_box(*this, r, Color(0.05f, 0.1f, 0.11f, 0.6f), 12, engine::color_with_alpha(Hud::RIM, 0.15f), 1);
        }
        if (!full || !s) continue;
        const BagSlot& slot = s->bag[size_t(i)];
        if (auto it = tex.find(slot.id); it != tex.end())
            draw_texture_rect(it->second.get(), {r.position + Vector2(10, 3), {62, 62}});
        draw_tile_name(*this, slot.id, Items::name_of(slot.id), r, engine::color_with_alpha(ink, 0.85f));
        // A single item shows no badge.
        if (slot.n > 1) {
            const Rect2 badge({r.position.x + r.size.x - 34, r.position.y + 6}, {28, 20});
            panel_box(*this, badge, Color(0.03f, 0.08f, 0.09f, 0.9f), 10, engine::color_with_alpha(Hud::RIM, 0.4f), 1);
            const int sz = UiText::px(12);
            draw_string(*f, {badge.position.x, badge.position.y + 10 + float(sz) * 0.36f}, std::to_string(slot.n), sz, ink,
                        engine::HAlign::Center, badge.size.x);
        }
        const ItemDef* d = Items::find(slot.id);
        // Tools with a durability of 1 or less get no wear bar.
        if (d && d->kind == ItemKind::Tool && d->dur > 1) {
            // 15 of 60 gives 0.25: a bar of 14.5 of the 58 px, drawn red because it is not above
            // 0.3. The clamp keeps the bar inside its track if a slot holds more than the
            // definition's durability.
            const float k = std::clamp(float(slot.dur) / float(d->dur), 0.0f, 1.0f);
            const Vector2 at(r.position.x + 12, r.position.y + r.size.y - 25);
            draw_rect({at, {58, 4}}, Color(0, 0, 0, 0.5f));
            draw_rect({at, {58 * k, 4}}, k > 0.3f ? Hud::AMBER : Hud::RED);
        }
    }

    const Rect2 pane = pane_rect(H);
    panel_box(*this, pane, Color(0.06f, 0.13f, 0.14f, 0.9f), 14, engine::color_with_alpha(Hud::RIM, 0.25f), 1);
    const int s12 = UiText::px(12);
    // Everything below reads the selected slot, so this return also guards the bag access.
    if (selected < 0 || !s) {
        draw_multiline_string(*f, pane.position + Vector2(14, 32 - f->get_ascent(s12)),
                              engine::tr("Tap an item to see what it does.\n\nTip: crates and floating debris give planks, cloth and fuel."),
                              s12, pane.size.x - 28, engine::color_with_alpha(ink, 0.55f));
        return;
    }
    const BagSlot& slot = s->bag[size_t(selected)];
    if (auto it = tex.find(slot.id); it != tex.end())
        draw_texture_rect(it->second.get(), {{pane.position.x + (pane.size.x - 112) / 2, pane.position.y + 4}, {112, 112}});
    std::string name = Items::name_of(slot.id);
    // The cast to unsigned char is needed because toupper() is undefined for negative values other
    // than EOF. It works byte by byte, so it cannot convert a letter that takes several bytes in
    // UTF-8.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
    draw_string(*f, {pane.position.x, pane.position.y + 132}, name, UiText::px(15), ink, engine::HAlign::Center, pane.size.x);
    draw_multiline_string(*f, pane.position + Vector2(12, 156 - f->get_ascent(s12)), _describe(slot), s12, pane.size.x - 24,
                          engine::color_with_alpha(ink, 0.6f), engine::HAlign::Center, 3);
    const std::string label = _primary_label(slot.id);
    const int s14 = UiText::px(14);
    if (!label.empty()) {
        const Rect2 b = primary_rect(H);
        panel_box(*this, b, Color(0.08f, 0.15f, 0.16f, 0.95f), 18, engine::color_with_alpha(Hud::AMBER, 0.85f), 2);
        draw_string(*f, {b.position.x, b.position.y + 26}, engine::tr(label), s14, ink, engine::HAlign::Center, b.size.x);
    }
    // An empty label gives DROP the full width, the same test that press() makes.
    const Rect2 d = drop_rect(H, !label.empty());
    panel_box(*this, d, Color(0.08f, 0.15f, 0.16f, 0.95f), 18, engine::color_with_alpha(Hud::RIM, 0.45f), 1);
    draw_string(*f, {d.position.x, d.position.y + 26}, engine::tr("DROP"), s14, engine::color_with_alpha(ink, 0.8f),
                engine::HAlign::Center, d.size.x);
}

}  // namespace game
