/*
 * Draws the crafting wheel and turns presses on it into page changes, selections and requests to
 * craft or build. The recipe list is fetched for each draw and each press, and `selected` is an
 * index into it, so it has meaning only together with the current page. Token positions follow
 * from the index and the list length through token_centre(), which drawing and hit testing share.
 * Pressing a token just selects it; the action button leads to _act(), which hands over to build
 * mode or crafts directly.
 */
#include "game/ui/craft_wheel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/format.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/font.h"
#include "engine/ui/translation.h"
#include "game/content/items.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/build_mode.h"
#include "game/scavenge/crafting.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/ui/font_fallbacks.h"
#include "game/ui/hud.h"
#include "game/ui/panel_fit.h"
#include "game/ui/ui_icons.h"
#include "game/ui/ui_text.h"

namespace game {

using engine::Color;
using engine::Rect2;
using engine::Vector2;

namespace {

constexpr float TAU = 2.0f * std::numbers::pi_v<float>;

// Works byte by byte on its own copy, so the caller's text is unchanged and letters of several
// UTF-8 bytes are not converted.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
    return s;
}

// With a large `w` the ring becomes a broad band, which is how the token track is drawn.
void ring(engine::Control& c, Vector2 at, float r, const Color& col, float w) { c.draw_arc(at, r, 0.0f, TAU, 64, col, w); }

}  // namespace

CraftWheel::CraftWheel() {
    set_name("CraftWheel");
    mouse_filter = engine::MouseFilter::Stop;
}

std::vector<const RecipeDef*> CraftWheel::recipes_of(int p) {
    std::vector<const RecipeDef*> out;
    for (const RecipeDef& r : Items::RECIPES) {
        // Traps and rescue items belong to page 1 and the rest to page 0, so each recipe is on
        // exactly one page, in table order. The returned pointers refer to the entries of
        // Items::RECIPES and are not owned by the caller.
        const bool second = r.cat == "trap" || r.cat == "rescue";
        if (second == (p == 1)) out.push_back(&r);
    }
    return out;
}

void CraftWheel::set_page(int p) {
    // Any value other than 1 means page 0. The selection restarts at the first token because the
    // old index referred to the other page's list.
    page = p == 1 ? 1 : 0;
    selected = 0;
    queue_redraw();
}

std::string CraftWheel::action_word(const RecipeDef& r) {
    // The words are returned untranslated; _draw() translates them. A recipe that is not placed is
    // CRAFT whatever its category.
    if (!r.place) return engine::tr_noop("CRAFT");
    return r.cat == "trap" ? engine::tr_noop("SET") : engine::tr_noop("BUILD");
}

Vector2 CraftWheel::token_centre(int i, int n) {
    // Starts at the top and runs clockwise, as y grows downwards: token 2 of 8 is at -90 + 90 = 0
    // degrees, right of the centre. The max() avoids dividing by zero on an empty page.
    const float a = (-90.0f + 360.0f * float(i) / float(std::max(n, 1))) * std::numbers::pi_v<float> / 180.0f;
    return C + Vector2(std::cos(a), std::sin(a)) * R_RING;
}

// Centred on the upper left diagonal, about 1.05 R_OUT from the middle (0.74 times the square root
// of 2), with the close button mirrored on the right.
Rect2 CraftWheel::tab_rect() { return {C + Vector2(-0.74f * R_OUT - 90.0f, -0.74f * R_OUT - 18.0f), {180.0f, 36.0f}}; }

Vector2 CraftWheel::close_centre() { return C + Vector2(0.74f * R_OUT, -0.74f * R_OUT); }

std::string CraftWheel::cost_line(std::string_view id, int have, int need) {
    std::string name(id);
    // Prefers the item's short name, then its full name; an id without a definition is shown as it
    // is.
    if (const ItemDef* d = Items::find(id)) name = engine::tr(d->short_name.empty() ? d->name : d->short_name);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    // The amount held is capped at 99 to keep the line short, so 120 of 5 reads "99/5". The amount
    // needed is not capped.
    return engine::tr_format("%s  %d/%d", {name, int64_t(std::min(have, 99)), int64_t(need)});
}

int CraftWheel::use_lines(float y, int px10) {
    const float u = float(px10) * 1.15f;
    // `y` is the baseline of the last cost line; 6 px stay free below it and 4 px above the
    // button. At text size 10 a line takes 11.5 px, so a distance of 35 px leaves 25 and gives 2
    // lines, while 20 px leaves 10 and gives none. Costs that already reach the button make this
    // negative, which the clamp turns into 0.
    const int room = int(std::floor((action_rect().position.y - 4.0f - (y + 6.0f)) / u));
    return std::clamp(room, 0, 2);
}

// Without a main node or its survival state nothing counts as craftable, and the wheel draws every
// recipe dimmed.
bool CraftWheel::_can(const RecipeDef& r) const { return main && main->survival && main->survival->can_craft(r); }

int CraftWheel::_fit(const engine::Font& f, const std::string& text, int size, float width) const {
    // Shrinks one pixel at a time and stops at the smallest text size, so a very long text can
    // still come out wider than `width`.
    int s = UiText::px(size);
    while (s > UiText::min_px && s > 1 && engine::text_width(f, text, s) > width) --s;
    return s;
}

const engine::Texture* CraftWheel::_pic(const std::string& id) {
    auto it = pics.find(id);
    if (it == pics.end()) {
        const std::string path = engine::format("assets/ui/items/%s.png", {id});
        std::shared_ptr<engine::Texture> t;
        if (engine::ResourceLoader::exists(path)) t = engine::ResourceLoader::load_as<engine::Texture>(path);
        // A missing picture is stored as a null pointer, so the loader is asked just once per id.
        // The map keeps ownership, and callers get a plain pointer that may be null.
        it = pics.emplace(id, std::move(t)).first;
    }
    return it->second.get();
}

void CraftWheel::_ready() {
    const Vector2 size(SIZE, SIZE);
    custom_minimum_size = size;
    set_size(size);
    // Half the size to the left and up, so the wheel's middle lies at position zero.
    set_position(-size * 0.5f);
}

void CraftWheel::press(Vector2 at) {
    // Reaches 4 px beyond the drawn radius of 22.
    if (glm::length(at - close_centre()) <= 26.0f) {
        hide_holder(*this);
        return;
    }
    if (tab_rect().grow(6.0f).has_point(at)) {
        // Relies on `page` being 0 or 1, which set_page() ensures.
        set_page(1 - page);
        if (GameAudio* a = service<GameAudio>(this)) a->play("ui_select", -6.0);
        return;
    }
    const std::vector<const RecipeDef*> list = recipes();
    const int n = int(list.size());
    for (int i = 0; i < n; ++i) {
        // Each token reaches 6 px past its edge. Where two such circles overlap, the one earlier
        // in the list wins.
        if (glm::length(at - token_centre(i, n)) <= R_TOKEN + 6.0f) {
            selected = i;
            queue_redraw();
            return;
        }
    }
    if (action_rect().grow(6.0f).has_point(at)) {
        _act();
        queue_redraw();
    }
}

void CraftWheel::_act() {
    const std::vector<const RecipeDef*> list = recipes();
    if (list.empty() || !main) return;
    // The clamp keeps a stale index within the list, which is known not to be empty here.
    const RecipeDef& r = *list[size_t(std::clamp(selected, 0, int(list.size()) - 1))];
    const std::string id(r.id);
    // A placed recipe goes to build mode, which answers missing materials or a second raft itself;
    // without build mode (a bare main node) the structure goes up in front of the survivor at once.
    if (BuildMode::is_placeable(id)) {
        const RecipeDef* found = _recipe(id);
        // The wheel closes only if the materials are there. Otherwise it stays open while build
        // mode, called next, gives its answer.
        if (found && _can(*found)) hide_holder(*this);
        if (main->build) {
            main->build->begin(id);
            return;
        }
    }
    craft(*main, id);
}

void CraftWheel::_gui_input(const engine::InputEvent& e) {
    if (e.type != engine::InputType::MouseButton || e.button != engine::MouseButton::Left || !e.pressed) return;
    accept_event();
    press(e.position);
}

void CraftWheel::_draw() {
    const std::shared_ptr<engine::Font> f = get_theme_font();
    if (!f) return;
    // 1.-3. Outer disc, token track, hub.
    draw_circle(C, R_OUT, Color(0.03f, 0.09f, 0.1f, 0.8f));
    ring(*this, C, R_OUT, engine::color_with_alpha(Hud::RIM, 0.3f), 2.0f);
    // The band is centred 8 px outside the token ring, so it extends 25 px past the tokens on the
    // outside but only 9 px on the inside.
    ring(*this, C, R_RING + 8.0f, Color(1, 1, 1, 0.04f), 2.0f * R_TOKEN + 34.0f);
    draw_circle(C, R_HUB, Color(0.06f, 0.14f, 0.15f, 0.95f));
    ring(*this, C, R_HUB, engine::color_with_alpha(Hud::RIM, 0.35f), 1.5f);

    // 4. Page tab.
    const Rect2 tab = tab_rect();
    const int s14 = UiText::px(14);
    if (page == 0) {
        draw_style_box(*Hud::_style(Color(0.06f, 0.13f, 0.14f, 0.95f), 18, engine::color_with_alpha(Hud::AMBER, 0.7f), 2), tab);
    } else {
        draw_style_box(*Hud::_style(engine::color_with_alpha(Hud::AMBER, 0.85f), 18,
                                    engine::color_with_alpha(engine::color_darkened(Hud::AMBER, 0.35f), 0.9f), 2),
                       tab);
    }
    {
        // The label names the page a press leads to, not the one on show.
        const std::string t = engine::tr(page == 0 ? engine::tr_noop("RESCUE & TRAPS  ▸") : engine::tr_noop("◂  TOOLS"));
        const Color col = page == 0 ? engine::color_lightened(Hud::AMBER, 0.2f) : Hud::INK;
        // The arrows in the label are drawn with the symbol font; the theme font stands in if
        // there is none.
        const std::shared_ptr<engine::Font> sym_font = FontFallbacks::symbol_font();
        const std::shared_ptr<engine::Font> sym = sym_font ? sym_font : f;
        draw_string(*sym, {tab.position.x, tab.center().y + float(s14) * 0.36f}, t, s14, col, engine::HAlign::Center, tab.size.x);
    }

    // 5. Tokens.
    const std::vector<const RecipeDef*> list = recipes();
    const int n = int(list.size());
    for (int i = 0; i < n; ++i) {
        const RecipeDef& r = *list[size_t(i)];
        const Vector2 tc = token_centre(i, n);
        const bool can = _can(r);
        const bool sel = i == selected;
        draw_circle(tc, R_TOKEN, sel ? Color(0.1f, 0.19f, 0.2f, 0.95f) : Color(0.06f, 0.13f, 0.14f, 0.95f));
        if (can) {
            ring(*this, tc, R_TOKEN, engine::color_with_alpha(Hud::AMBER, 0.9f), 3.0f);
        } else {
            ring(*this, tc, R_TOKEN, engine::color_with_alpha(Hud::RIM, 0.5f), 1.5f);
        }
        if (sel) ring(*this, tc, R_TOKEN + 6.0f, engine::color_with_alpha(Hud::AMBER, 0.45f), 2.0f);
        const Color icon = engine::color_with_alpha(ink, can ? 0.95f : 0.38f);
        if (const engine::Texture* t = _pic(std::string(r.id))) {
            // The icon's alpha is either 0.95 or 0.38, so this test amounts to "can be made";
            // other pictures are greyed and made translucent.
            const Color tint = icon.a > 0.6f ? Color(1, 1, 1, 1) : Color(0.55f, 0.58f, 0.58f, 0.6f);
            draw_texture_rect(t, {tc - Vector2(31.0f), {62.0f, 62.0f}}, tint);
        } else if (UiIcons::known(r.id)) {
            UiIcons::draw(*this, r.id, tc, 1.0f, icon);
        }
        const std::string name = engine::tr(r.name);
        // A recipe that cannot be made yet keeps a readable name (at 38% like its icon it all but
        // vanished on the dark track).
        draw_string(*f, {tc.x - 55.0f, tc.y + R_TOKEN + 14.0f}, name, _fit(*f, name, 11, 110.0f),
                    engine::color_with_alpha(icon, can ? icon.a * 0.9f : 0.62f), engine::HAlign::Center, 110.0f);
    }
    if (n == 0) return;

    // 6. Hub.
    const RecipeDef& r = *list[size_t(std::clamp(selected, 0, n - 1))];
    // A running baseline that the title, costs and description push down in turn. With a title of
    // size 14 it moves from -76 to -62 relative to the centre, and two cost lines of size 12 bring
    // it to about -36.
    float y = C.y - 76.0f;
    const std::string title = upper(engine::tr(r.name));
    const int s_title = _fit(*f, title, 14, 160.0f);
    y += float(s_title);
    draw_string(*f, {C.x - 80.0f, y}, title, s_title, ink, engine::HAlign::Center, 160.0f);
    const int s12 = UiText::px(12);
    for (const CostEntry& c : r.cost()) {
        const int have = main && main->survival ? main->survival->count(c.id) : 0;
        y += float(s12) * 1.08f;
        const std::string line = cost_line(c.id, have, c.count);
        // Each material is coloured separately, so a recipe that cannot be made shows in red which
        // ones are short.
        const Color col = have >= c.count ? engine::color_with_alpha(engine::color_lightened(Hud::AQUA, 0.15f), 0.95f)
                                          : engine::color_with_alpha(engine::color_lightened(Hud::RED, 0.15f), 0.95f);
        draw_string(*f, {C.x - 80.0f, y}, line, _fit(*f, line, 12, 150.0f), col, engine::HAlign::Center, 160.0f);
    }
    const int s10 = UiText::px(10);
    // The description gets whatever room the cost lines leave and is dropped when not even one
    // line fits.
    if (const int lines = use_lines(y, s10); lines > 0 && !r.use.empty()) {
        draw_multiline_string(*f, {C.x - 72.0f, y + 6.0f + float(s10) - f->get_ascent(s10)}, engine::tr(r.use), s10, 144.0f,
                              engine::color_with_alpha(ink, 0.55f), engine::HAlign::Left, lines);
    }
    const Rect2 act = action_rect();
    // This affects only the look: press() calls _act() for a dimmed button too.
    const bool can = _can(r);
    if (can) {
        draw_style_box(*Hud::_style(engine::color_with_alpha(Hud::AMBER, 0.85f), 17,
                                    engine::color_with_alpha(engine::color_darkened(Hud::AMBER, 0.35f), 0.9f), 2),
                       act);
    } else {
        draw_style_box(*Hud::_style(Color(0.1f, 0.18f, 0.19f, 0.9f), 17, engine::color_with_alpha(Hud::RIM, 0.4f), 2), act);
    }
    const int s15 = UiText::px(15);
    draw_string(*f, {act.position.x, act.center().y + float(s15) * 0.36f}, engine::tr(action_word(r)), s15,
                can ? Hud::INK : engine::color_with_alpha(ink, 0.4f), engine::HAlign::Center, act.size.x);

    // 7. Close button.
    const Vector2 cc = close_centre();
    draw_circle(cc, 22.0f, Color(0.06f, 0.13f, 0.14f, 0.95f));
    ring(*this, cc, 22.0f, engine::color_with_alpha(Hud::RIM, 0.6f), 1.5f);
    draw_line(cc + Vector2(-7, -7), cc + Vector2(7, 7), ink, 2.0f);
    draw_line(cc + Vector2(-7, 7), cc + Vector2(7, -7), ink, 2.0f);
}

}  // namespace game
