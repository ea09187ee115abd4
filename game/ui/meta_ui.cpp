/*
 * Builds and runs the screens around a run: the boon pick at nightfall, the run summary, the
 * survivor list and the revive offer. The frames are made hidden in _ready, and the opening
 * routines fill in what changes from the state held in main before showing them. Presses go back
 * to main or its meta data, while actions paid for with an ad pass through _ask_reward, whose
 * grant may arrive later and so checks the state again. A per-frame update keeps the open screens
 * placed, counts the revive offer down and decides whether the boon button shows.
 */
#include "game/ui/meta_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/font.h"
#include "engine/ui/rects.h"
#include "engine/ui/translation.h"
#include "game/content/items.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/meta.h"
#include "game/services/ads.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/threats/landmarks.h"
#include "game/ui/hud.h"
#include "game/ui/main_menu.h"
#include "game/ui/ui_icons.h"
#include "game/ui/ui_text.h"

namespace game {

namespace {

using engine::Color;
using engine::Vector2;

constexpr Color DARK_FILL{0.06f, 0.13f, 0.14f, 0.95f};
constexpr Color PANEL_FILL{0.03f, 0.09f, 0.1f, 0.95f};

Color dim(float a) { return engine::color_with_alpha(MetaUI::INKC, a); }

// Takes every child out at once (layout and names are free for the new ones) and frees them at the
// end of the frame, since the press being handled may belong to one of them.
void clear_children(engine::Node* n) {
    if (!n) return;
    engine::SceneTree* tree = n->get_tree();
    for (engine::Node* c : n->get_children()) {
        // The child moves into a shared pointer because a lambda holding a unique pointer cannot
        // be copied. The queued lambda does nothing; the node dies when the lambda itself is
        // destroyed. Without a tree nothing else holds the node, so it is freed at the end of this
        // loop step.
        std::shared_ptr<engine::Node> owned(n->remove_child(c));
        if (tree) tree->call_deferred([owned] {});
    }
}

// The parent takes ownership, and the pointer handed back keeps the concrete type so the caller
// can go on setting the widget up. It must not be deleted by the caller.
template <class T>
T* add(engine::Control& parent, std::unique_ptr<T> c) {
    return parent.add_child(std::move(c));
}

// Like the other layout boxes here, the row ignores the mouse, so it does not take presses meant
// for a button it lies on, as inside a boon card.
engine::HBoxContainer* row(engine::Control& parent, int spacing, engine::BoxAlignment align = engine::BoxAlignment::Begin) {
    auto* r = parent.add_child(std::make_unique<engine::HBoxContainer>());
    r->add_theme_constant_override("separation", spacing);
    r->alignment = align;
    r->mouse_filter = engine::MouseFilter::Ignore;
    return r;
}

engine::VBoxContainer* column(engine::Control& parent, int spacing) {
    auto* c = parent.add_child(std::make_unique<engine::VBoxContainer>());
    c->add_theme_constant_override("separation", spacing);
    c->mouse_filter = engine::MouseFilter::Ignore;
    return c;
}

// The two columns are fixed and cells fill in the order they are added, so callers must add
// children in pairs, left cell then right. One missing cell would shift every later row.
engine::GridContainer* grid(engine::Control& parent, int h_gap, int v_gap) {
    auto* g = parent.add_child(std::make_unique<engine::GridContainer>());
    g->columns = 2;
    g->add_theme_constant_override("h_separation", h_gap);
    g->add_theme_constant_override("v_separation", v_gap);
    g->mouse_filter = engine::MouseFilter::Ignore;
    return g;
}

// Works byte by byte: in the default C locale only the letters a to z change, and the bytes of
// accented or Asian UTF-8 text pass through as they are. The unsigned char parameter matters,
// since toupper on a negative char is undefined.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// Same byte-wise rule as upper; used to put a survivor's name in the middle of a sentence.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rules

SurvivorOffer survivor_offer(const SurvivorDef& def, const Meta& meta) {
    // The order of the tests decides the result. A survivor marked soon stays so whatever the
    // saved data says, and the chosen one counts as Playing before the unlocked test. Price
    // matters only for one still locked: at a cost of 300, having 300 Supplies gives Unlock and
    // 299 gives TooDear.
    if (def.soon) return SurvivorOffer::Soon;
    if (meta.survivor == def.id) return SurvivorOffer::Playing;
    if (meta.is_unlocked(def.id)) return SurvivorOffer::PlayAs;
    return meta.supplies >= def.cost ? SurvivorOffer::Unlock : SurvivorOffer::TooDear;
}

std::string next_unlock_text(const Meta& meta) {
    // Only the first locked survivor in the fixed order is reported, even if a later one costs
    // less. With a cost of 300 and 180 Supplies the text says 120 to go; with 300 or more it
    // invites the player to unlock. Once none is left to unlock the result is empty, and the
    // summary then leaves the line out.
    for (std::string_view id : Meta::SURVIVOR_ORDER) {
        const SurvivorDef* def = Meta::find_survivor(id);
        if (!def || def->soon || meta.is_unlocked(id)) continue;
        const std::string name = engine::tr(def->name);
        if (meta.supplies >= def->cost) return engine::tr_format("You can unlock the %s! Open SURVIVORS.", {lower(name)});
        return engine::tr_format("%s unlocks at %d Supplies (%d to go)",
                                 {name, int64_t(def->cost), int64_t(def->cost - meta.supplies)});
    }
    return {};
}

int revive_seconds_left(double counted) {
    // Time counted beyond the wait is clamped to zero, so the number never goes negative.
    const double left = std::max(MetaUI::REVIVE_WAIT - counted, 0.0);
    // Rounding up keeps a 1 on show until the last second has fully passed. The tiny subtraction
    // absorbs floating-point noise: 3.0000000001 seconds left shows 3, where a plain ceil would
    // give 4.
    return static_cast<int>(std::ceil(left - 1e-9));
}

// ---------------------------------------------------------------------------------------------
// Widget routines

MetaUI::MetaUI() {
    set_name("MetaUI");
    mouse_filter = engine::MouseFilter::Ignore;
    // Opening the boon pick pauses the tree, and this node must go on running then, or its buttons
    // and update would stop along with the game.
    set_process_mode(engine::ProcessMode::Always);
}
MetaUI::~MetaUI() = default;

// Builds on the HUD's label so size and colour follow the same path there. Labels ignore the mouse
// because many of them lie on top of a button that has to get the press.
std::unique_ptr<engine::Label> MetaUI::_lbl(std::string_view text, int size, Color colour, bool wrap,
                                            engine::HAlign align) const {
    auto l = Hud::_label(size, colour);
    l->set_text(text);
    l->horizontal_alignment = align;
    l->set_autowrap(wrap);
    l->mouse_filter = engine::MouseFilter::Ignore;
    return l;
}

// The look is derived from three colours, amber with dark ink for the primary button and dark with
// light ink otherwise. Pressed lightens the fill and disabled cuts its alpha to 60 percent, so
// 0.95 becomes 0.57.
std::unique_ptr<engine::Button> MetaUI::_btn(std::string_view text, float width, bool primary) const {
    auto b = std::make_unique<engine::Button>(std::string(text));
    b->custom_minimum_size = {width, 52};
    b->add_theme_font_size_override("font_size", 18);
    const Color fill = primary ? engine::color_with_alpha(Hud::AMBER, 0.9f) : DARK_FILL;
    const Color rim = primary ? engine::color_darkened(Hud::AMBER, 0.3f) : Hud::RIM;
    const Color ink = primary ? Hud::INK : INKC;
    auto normal = Hud::_style(fill, 26, rim, 2);
    // One style object is shared by the three states. Changing it in place would change all of
    // them, which is why _reward_label works on copies.
    for (const char* k : {"normal", "hover", "focus"}) b->add_theme_stylebox_override(k, normal);
    b->add_theme_stylebox_override("pressed", Hud::_style(engine::color_lightened(fill, 0.15f), 26, rim, 2));
    b->add_theme_stylebox_override("disabled", Hud::_style(engine::color_with_alpha(fill, fill.a * 0.6f), 26, rim, 2));
    for (const char* k : {"font_color", "font_hover_color", "font_pressed_color"}) b->add_theme_color_override(k, ink);
    b->add_theme_color_override("font_disabled_color", engine::color_with_alpha(ink, 0.5f));
    return b;
}

// Gives the place of the "AD" pill in the button's own coordinates. The width is one pill height
// for the play triangle, then the text, then 8 of padding. With a 13 pixel size and the 18 pixel
// fallback text width, the pill is 24 high and 50 wide, and on a 52 high button it sits 14 from
// the top. Both the drawing and the label margin use this, so they agree.
engine::Rect2 MetaUI::_ad_pill_rect(const engine::Button& b) const {
    const int size = UiText::px(13);
    const std::shared_ptr<engine::Font> f = hud ? hud->font() : engine::Theme::get_default_font();
    const float h = static_cast<float>(size) + 11.0f;
    const float w = h + (f ? engine::text_width(*f, engine::tr("AD"), size) : 18.0f) + 8.0f;
    return {{16.0f, std::floor((b.get_size().y - h) / 2.0f)}, {w, h}};
}

// Puts the stored label on the button and makes room for the pill while the button is enabled.
// Call it after any change to the "label" meta or the disabled state, since it reads both and
// nothing here calls it by itself.
void MetaUI::_reward_label(engine::Button& b) const {
    b.set_text(b.get_meta("label").as_string());
    const float pill = _ad_pill_rect(b).size.x;
    for (const char* state : {"normal", "hover", "pressed", "focus", "disabled"}) {
        const std::string key = std::string("sb_") + state;
        auto own = std::dynamic_pointer_cast<engine::StyleBoxFlat>(b.get_theme_stylebox(state));
        // The first call saves each state's original style under a "kept_" name, and the meta key
        // marks that as done. Later calls find the normal name already holding an adjusted copy,
        // and saving that would lose the original.
        if (!b.has_meta(key) && own) {
            b.set_meta(key, true);
            b.add_theme_stylebox_override(std::string("kept_") + state, own);
        }
        auto kept = std::dynamic_pointer_cast<engine::StyleBoxFlat>(b.get_theme_stylebox(std::string("kept_") + state));
        if (!kept) continue;
        // Copies from the kept original each time, so margins from an earlier call do not linger
        // and the style shared between states stays untouched.
        auto copy = std::make_shared<engine::StyleBoxFlat>(*kept);
        // A disabled button draws no pill, so its copy keeps the original margins and the text
        // gets the full width back. Enabled, a 50 wide pill gives a left margin of 16 + 50 + 8 =
        // 74.
        if (!b.is_disabled()) {
            copy->set_content_margin(engine::Side::Left, 16.0f + pill + 8.0f);
            // As far in from the rounded right end as the pill is from the left one, so a long
            // label (Japanese "New cards") keeps clear of the rim.
            copy->set_content_margin(engine::Side::Right, 16.0f);
        }
        b.add_theme_stylebox_override(state, copy);
    }
    // The pill is painted by the draw handler and depends on the disabled state, so the button has
    // to be drawn again when that changes.
    b.queue_redraw();
}

std::unique_ptr<engine::Button> MetaUI::_reward_btn(std::string_view text, float width, bool primary) {
    auto b = _btn(text, width, primary);
    // The wording lives in the meta data so it can be swapped later, as when "Supplies doubled"
    // replaces the offer, and _reward_label stays the one place that applies it.
    b->set_meta("label", std::string(text));
    engine::Button* raw = b.get();
    b->draw.connect(*b, [this, raw, primary] {
        // A disabled reward has nothing left to offer, so the ad mark goes away with it.
        if (raw->is_disabled()) return;
        const engine::Rect2 r = _ad_pill_rect(*raw);
        const Color c = engine::color_with_alpha(primary ? Hud::INK : Hud::AMBER, 0.95f);
        auto outline = std::make_shared<engine::StyleBoxFlat>();
        outline->bg_color = Color(0, 0, 0, 0);
        outline->border_color = engine::color_with_alpha(c, 0.85f);
        outline->set_border_width_all(2);
        // Slightly under half the height gives nearly round ends: a 24 high pill gets floor(11.04)
        // = 11.
        outline->set_corner_radius_all(std::floor(0.46f * r.size.y));
        raw->draw_style_box(*outline, r);
        // The triangle and text offsets below are laid out for a pill 24 high; k scales them when
        // the text size makes the pill taller or shorter.
        const float k = r.size.y / 24.0f;
        const Vector2 centre(r.position.x + 14.0f * k, r.position.y + r.size.y / 2.0f);
        const Vector2 tri[3] = {centre + Vector2(-4, -6) * k, centre + Vector2(-4, 6) * k, centre + Vector2(6, 0) * k};
        raw->draw_colored_polygon(tri, c);
        const int size = UiText::px(13);
        if (const std::shared_ptr<engine::Font> f = hud ? hud->font() : engine::Theme::get_default_font())
            raw->draw_string(*f, {centre.x + 10.0f * k, centre.y + 0.36f * static_cast<float>(size)}, engine::tr("AD"), size, c);
    });
    return b;
}

// Makes a hidden frame that stops the mouse, so presses on an open panel do not reach what lies
// under it. Only the width is set; the height comes from the content when the panel is placed.
engine::PanelContainer* MetaUI::_panel(float width) {
    auto* p = add_child(std::make_unique<engine::PanelContainer>());
    p->add_theme_stylebox_override("panel", Hud::_style(PANEL_FILL, 20, Hud::RIM, 2));
    p->custom_minimum_size = {width, 0};
    p->mouse_filter = engine::MouseFilter::Stop;
    p->hide();
    return p;
}

// Hands back the column inside the margin container, not the container, so callers add their
// content straight to the result.
engine::VBoxContainer* MetaUI::_margin(engine::Control& parent, int m) const {
    auto* mc = parent.add_child(std::make_unique<engine::MarginContainer>());
    for (const char* k : {"margin_left", "margin_top", "margin_right", "margin_bottom"}) mc->add_theme_constant_override(k, m);
    mc->mouse_filter = engine::MouseFilter::Ignore;
    return column(*mc, 10);
}

std::unique_ptr<engine::Control> MetaUI::_icon_ctl(std::string_view id, float d, Color colour, Color ring) const {
    auto c = std::make_unique<HudCanvas>();
    c->custom_minimum_size = {d, d};
    c->size_flags_horizontal = engine::size_flags::SHRINK_CENTER;
    // The paint routine runs long after this call returns, so the name is copied into a string it
    // can own; the view's text might be gone by then.
    const std::string icon(id);
    c->paint = [icon, d, colour, ring](engine::Control& ctl) {
        const Vector2 mid = ctl.get_size() * 0.5f;
        ctl.draw_circle(mid, d / 2.0f, Color(0.03f, 0.08f, 0.09f, 0.95f));
        // The radius is drawn in by 1.5 so the 2 wide ring stays within the disc's edge. 6.2832
        // radians is a full turn.
        ctl.draw_arc(mid, d / 2.0f - 1.5f, 0.0f, 6.2832f, 48, ring, 2.0f);
        // Icon scale 1 stands for a 64 pixel disc here, so the 96 pixel boon icon is drawn at 1.5.
        UiIcons::draw(ctl, icon, mid, d / 64.0f, colour, 2.4f);
    };
    return c;
}

// Runs both when a screen's visibility changes and on each update, so it must stay cheap and
// repeatable. Hidden screens are left alone.
void MetaUI::_place_screens() {
    _center(summary_panel);
    _center(surv_panel);
    // The boon panel itself is a dimming sheet over the whole view, so its inner box is what gets
    // centred, while the other two screens are centred as whole panels.
    if (boon_panel && boon_panel->is_visible() && boon_box) {
        const Vector2 s = boon_box->get_combined_minimum_size();
        boon_box->set_size(s);
        boon_box->set_position({std::floor((get_size().x - s.x) / 2.0f), std::floor((get_size().y - s.y) / 2.0f)});
    }
}

// Shrinks the control to its content before centring, so call it after the content has changed.
// Positions are floored to whole pixels: a panel 455 high in a 720 high view lands at 132 rather
// than 132.5.
void MetaUI::_center(engine::Control* c) const {
    if (!c || !c->is_visible()) return;
    const Vector2 s = c->get_combined_minimum_size();
    c->set_size(s);
    c->set_position({std::floor((get_size().x - s.x) / 2.0f), std::floor((get_size().y - s.y) / 2.0f)});
}

// ---------------------------------------------------------------------------------------------
// Building

int MetaUI::_day() const { return main && main->day ? main->day->day : 1; }

// Portraits are loaded first, then the widgets are built, and only then are the visibility
// handlers connected, because the panel pointers are set by the build routines.
void MetaUI::_ready() {
    set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    for (std::string_view id : Meta::SURVIVOR_ORDER) {
        const std::string path = engine::format(SURVIVOR_PICTURES, {std::string(id)});
        // A missing or unreadable picture is simply left out of the map. The survivor's card then
        // keeps an empty picture box of the same size.
        if (!engine::ResourceLoader::exists(path)) continue;
        if (auto tex = engine::ResourceLoader::load(path).as<engine::Texture>()) portraits[std::string(id)] = tex;
    }
    // The canvas covers the full view and is added before the button and panels, so those come
    // after it in the child order.
    owned_draw = add_child(std::make_unique<HudCanvas>());
    owned_draw->set_name("OwnedBoons");
    owned_draw->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    owned_draw->paint = [this](engine::Control& c) { _draw_owned(c); };

    // The leading blanks in the text leave room for the hourglass drawn at the left end of the
    // button.
    boon_btn = add_child(std::make_unique<engine::Button>(engine::tr_noop("     CHOOSE A BOON")));
    boon_btn->set_name("BoonButton");
    boon_btn->add_theme_font_size_override("font_size", 16);
    {
        auto s = Hud::_style(Color(0.04f, 0.1f, 0.11f, 0.9f), 24, engine::color_with_alpha(Hud::AMBER, 0.8f), 2);
        for (const char* k : {"normal", "hover", "pressed", "focus"}) boon_btn->add_theme_stylebox_override(k, s);
        for (const char* k : {"font_color", "font_hover_color", "font_pressed_color"}) boon_btn->add_theme_color_override(k, Hud::AMBER);
    }
    // Left and right anchors both sit at the middle, so offsets of -110 and 110 give a centred
    // button 220 wide. The vertical offsets 112 and 160 give the 48 height that the minimum size
    // repeats.
    boon_btn->anchor[0] = boon_btn->anchor[2] = 0.5f;
    boon_btn->offset[0] = -110;
    boon_btn->offset[2] = 110;
    boon_btn->offset[1] = 112;
    boon_btn->offset[3] = 160;
    boon_btn->custom_minimum_size = {220, 48};
    boon_btn->draw.connect(*boon_btn, [this] { UiIcons::draw(*boon_btn, "hourglass", {30, 24}, 0.55f, Hud::AMBER, 2.0f); });
    boon_btn->pressed.connect(*this, [this] { open_boon_pick(); });
    boon_btn->hide();

    _build_boon_pick();
    _build_summary();
    _build_survivors();
    // The revive panel gets no visibility handler below because it has its own placing routine,
    // which also moves the HUD title out of its way.
    _build_revive();
    // Each screen is placed as it shows, so its first drawn frame has it centred: placed only by
    // the next update, a picture taken on that frame had the boon pick top-left.
    for (engine::Control* c : {boon_panel, static_cast<engine::Control*>(summary_panel), static_cast<engine::Control*>(surv_panel)})
        if (c) c->visibility_changed.connect(*this, [this] { _place_screens(); });
}

// The sheet covers the whole view and stops the mouse, so nothing under it can be pressed while
// the cards are up. The subtitle and the card row stay empty here and are filled by each opening.
void MetaUI::_build_boon_pick() {
    auto* panel = add_child(std::make_unique<engine::ColorRect>(Color(0.01f, 0.02f, 0.03f, 0.62f)));
    panel->set_name("BoonPick");
    panel->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    panel->mouse_filter = engine::MouseFilter::Stop;
    panel->hide();
    boon_panel = panel;
    boon_box = column(*panel, 14);
    add(*boon_box, _lbl(engine::tr_noop("NIGHT FALLS"), 34, Hud::WHITE_TEXT, false, engine::HAlign::Center));
    boon_sub = add(*boon_box, _lbl("", 17, Hud::AMBER, false, engine::HAlign::Center));
    boon_cards = row(*boon_box, 18, engine::BoxAlignment::Center);
    auto* buttons = row(*boon_box, 14, engine::BoxAlignment::Center);
    auto* later = add(*buttons, _btn(engine::tr_noop("Later"), 160, false));
    later->set_name("Later");
    // close_boon_pick only hides the screen, so the pause set on opening has to be lifted here.
    // The choices stay in main, and update then shows the boon button that opens the same cards
    // again.
    later->pressed.connect(*this, [this] {
        close_boon_pick();
        if (engine::SceneTree* tree = get_tree()) tree->set_paused(false);
    });
    reroll_btn = add(*buttons, _reward_btn(engine::tr_noop("New cards"), 230, false));
    reroll_btn->set_name("NewCards");
    reroll_btn->pressed.connect(*this, [this] { _on_reroll(); });
}

// An id without a definition still gives a working card: it shows the raw id, an empty text and no
// named icon, and pressing it passes the id on as usual.
std::unique_ptr<engine::Control> MetaUI::_boon_card(const std::string& id) {
    const BoonDef* def = Meta::find_boon(id);
    auto card = std::make_unique<engine::Button>();
    card->set_name("Boon_" + id);
    auto normal = Hud::_style(DARK_FILL, 18, Hud::RIM, 2);
    auto lit = Hud::_style(engine::color_lightened(DARK_FILL, 0.08f), 18, Hud::AMBER, 3);
    card->add_theme_stylebox_override("normal", normal);
    card->add_theme_stylebox_override("focus", normal);
    card->add_theme_stylebox_override("hover", lit);
    card->add_theme_stylebox_override("pressed", lit);
    auto* m = card->add_child(std::make_unique<engine::MarginContainer>());
    m->add_theme_constant_override("margin_left", 16);
    m->add_theme_constant_override("margin_right", 16);
    m->add_theme_constant_override("margin_top", 22);
    m->add_theme_constant_override("margin_bottom", 16);
    m->mouse_filter = engine::MouseFilter::Ignore;
    m->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    auto* col = column(*m, 12);
    add(*col, _icon_ctl(def ? def->icon : "", 96, Hud::AMBER, Hud::AMBER));
    add(*col, _lbl(def ? upper(engine::tr(def->name)) : id, 19, Hud::AMBER, false, engine::HAlign::Center));
    auto* text = add(*col, _lbl(def ? def->text : "", 16, INKC, true, engine::HAlign::Center));
    // Wrapped text needs a width to break at. The 198 is the card's 230 less the 16 margin on both
    // sides.
    text->custom_minimum_size = {198, 0};
    card->custom_minimum_size = {230, 270};
    // The id is captured by value because the reference passed in points into main's list of
    // choices, which may change while the card exists.
    card->pressed.connect(*this, [this, id] {
        if (main) main->take_boon(id);
    });
    return card;
}

// Only the frame is made here; show_summary throws the content of summary_box away and rebuilds it
// each time.
void MetaUI::_build_summary() {
    summary_panel = _panel(560);
    summary_panel->set_name("Summary");
    summary_box = _margin(*summary_panel, 24);
}

void MetaUI::_build_survivors() {
    surv_panel = _panel(1000);
    surv_panel->set_name("Survivors");
    auto* col = _margin(*surv_panel, 20);
    auto* head = row(*col, 10);
    auto* title = add(*head, _lbl(engine::tr_noop("SURVIVORS"), 24, Hud::WHITE_TEXT));
    // The title takes all the spare width, which pushes the Supplies count and the close button to
    // the right end.
    title->size_flags_horizontal = engine::size_flags::FILL | engine::size_flags::EXPAND;
    surv_supplies = add(*head, _lbl("", 18, Hud::AMBER, false, engine::HAlign::Right));
    // A gap before the close cross, as a box of its own: trailing blanks in the text would run
    // past the label's width (its size leaves them out).
    add(*head, std::make_unique<engine::Control>())->custom_minimum_size = {14.0f, 0.0f};
    auto close = Hud::_round_button("✕", 40, DARK_FILL, 18);
    Hud::_symbols(*close);
    close->set_name("Close");
    auto* close_btn = add(*head, std::move(close));
    close_btn->pressed.connect(*this, [this] { close_survivors(); });
    surv_row = row(*col, 14, engine::BoxAlignment::Center);
    // The figure of 10 per day is written into this text, while the summary reads
    // Meta::SUPPLIES_PER_DAY, so a change to that constant needs a change here and in the
    // translations.
    auto* foot = add(*col, _lbl(engine::tr_noop("Your pick plays from the next run. Supplies come from every run: 10 per day survived, doubled "
                                "when you escape."),
                                13, dim(0.6f), true, engine::HAlign::Center));
    foot->custom_minimum_size = {940, 0};
}

void MetaUI::_build_revive() {
    revive_panel = _panel(520);
    revive_panel->set_name("Revive");
    auto* col = _margin(*revive_panel, 16);
    add(*col, _lbl(engine::tr_noop("SECOND CHANCE"), 22, Hud::AMBER, false, engine::HAlign::Center));
    auto* body = add(*col, _lbl(engine::tr_noop("Get back on your feet once this run: 60 health, fed and watered enough to keep going, on the "
                                "nearest roof above the water."),
                                15, INKC, true, engine::HAlign::Center));
    // The width fits inside the 520 panel less its two 16 margins, which leaves 488, and gives the
    // wrapped text a line to break at.
    body->custom_minimum_size = {476, 0};
    auto* buttons = row(*col, 14, engine::BoxAlignment::Center);
    revive_no = add(*buttons, _btn(engine::tr_noop("No thanks"), 200, false));
    revive_no->set_name("NoThanks");
    revive_no->set_meta("silent", false);
    // The countdown in update ends the offer through the same call, so a refusal and a timeout
    // take one path in main.
    revive_no->pressed.connect(*this, [this] {
        if (main) main->decline_revive();
    });
    revive_btn = add(*buttons, _reward_btn(engine::tr_noop("REVIVE"), 220, true));
    revive_btn->set_name("ReviveButton");
    revive_btn->pressed.connect(*this, [this] { _on_revive(); });
}

// ---------------------------------------------------------------------------------------------
// Boon pick

bool MetaUI::any_open() const {
    // The members have different pointer types, and the casts give the braced list the single
    // element type the loop needs. The boon button does not count, as it only leads to a screen.
    for (const engine::Control* c : {static_cast<const engine::Control*>(boon_panel), static_cast<const engine::Control*>(summary_panel),
                                     static_cast<const engine::Control*>(surv_panel), static_cast<const engine::Control*>(revive_panel)}) {
        if (c && c->is_visible()) return true;
    }
    return false;
}

void MetaUI::open_boon_pick() {
    // With no choices waiting there is nothing to pick, so the screen stays shut and the game is
    // not paused.
    if (!main || main->boon_choices.empty() || !boon_panel) return;
    if (hud) {
        hud->close_panels();
        hud->release_sticks();
    }
    // The cards are rebuilt on each opening. A granted reroll calls this routine again while the
    // screen is already up, so old cards must go before the new ones come in.
    clear_children(boon_cards);
    boon_sub->set_text(engine::tr_format("Day %d  \u00b7  choose one boon. It lasts for the rest of this run.", {_day()}));
    for (const std::string& id : main->boon_choices) boon_cards->add_child(_boon_card(id));
    // One reroll is allowed per day: after one on day 4, reroll_day is 4 and the button stays
    // hidden until _day() gives another number.
    reroll_btn->set_visible(reroll_day != _day() && !main->boon_choices.empty());
    _reward_label(*reroll_btn);
    boon_panel->show();
    boon_panel->move_to_front();
    if (GameAudio* a = service<GameAudio>(this)) a->play("ui_boon", -3.0, 0.0);
    if (hud) {
        // Both the banner's timer and the alpha of its two labels are reset, so it does not stay
        // visible around the cards while the tree is paused.
        hud->banner_t = -1.0;
        if (hud->banner_title) hud->banner_title->modulate.a = 0.0f;
        if (hud->banner_sub) hud->banner_sub->modulate.a = 0.0f;
    }
    // A reroll runs this a second time while the Later button clears it once, so this has to
    // remain a plain flag and not a counted pause.
    if (engine::SceneTree* tree = get_tree()) tree->set_paused(true);
}

// Neither lifts the pause nor drops the choices; whoever closes the screen has to settle both.
void MetaUI::close_boon_pick() {
    if (boon_panel) boon_panel->hide();
}

// With an ads service, exactly what happens next is up to it, so grant and fail may come much
// later and must check the state for themselves. Without one the reward is granted with no ad,
// deferred so that it runs after the current press has been handled, and fail is not used.
void MetaUI::_ask_reward(const std::string& placement, std::function<void()> grant,
                         std::function<void(const std::string&)> fail) {
    if (Ads* ads = service<Ads>(this)) {
        ads->show_rewarded(placement, std::move(grant), std::move(fail));
    } else if (engine::SceneTree* tree = get_tree()) {
        tree->call_deferred(this, std::move(grant));
    }
}

void MetaUI::_on_reroll() {
    // Checked before asking, so no ad is requested for a reroll already used today.
    // _reroll_granted checks again, because the day or the choices may have changed in between.
    if (reroll_day == _day()) return;
    _ask_reward(
        "reroll", [this] { _reroll_granted(); }, [this](const std::string& m) { _reward_failed(m); });
}

void MetaUI::_reroll_granted() {
    // A second grant in the same frame, or one after a card was taken, changes nothing.
    if (!main || reroll_day == _day() || main->boon_choices.empty()) return;
    // The day is marked before the screen is opened again, because open_boon_pick reads it to
    // decide whether the reroll button still shows.
    reroll_day = _day();
    main->reroll_boons();
    // If the player pressed Later in the meantime, the screen is not forced open; the changed
    // choices wait behind the boon button.
    if (boon_panel && boon_panel->is_visible()) open_boon_pick();
    if (GameAudio* a = service<GameAudio>(this)) a->play("ui_boon", -3.0, 0.0);
}

void MetaUI::_reward_failed(const std::string& message) {
    // An empty message means there is nothing to tell the player, so no toast appears.
    if (hud && !message.empty()) hud->toast(message);
}

void MetaUI::_draw_owned(engine::Control& c) {
    // A run_over_t of zero or more means the run has ended; below zero it is still going. The
    // owned boons are drawn only during a run, outside the menu.
    if (!main || main->run_over_t >= 0.0 || main->in_menu) return;
    for (size_t i = 0; i < main->run_boons.size(); ++i) {
        // Four icons go in a row, 32 pixels apart. The sixth boon, index 5, has column 1 and row 1
        // and lands at 70, 362.
        const Vector2 at(38.0f + static_cast<float>(i % 4) * 32.0f, 330.0f + static_cast<float>(i / 4) * 32.0f);
        c.draw_circle(at, 14, Color(0.03f, 0.08f, 0.09f, 0.9f));
        c.draw_arc(at, 14, 0.0f, 6.2832f, 32, engine::color_with_alpha(Hud::AMBER, 0.6f), 1.5f);
        const BoonDef* def = Meta::find_boon(main->run_boons[i]);
        UiIcons::draw(c, def ? def->icon : "", at, 0.36f, dim(0.9f), 1.6f);
    }
}

// ---------------------------------------------------------------------------------------------
// Run summary

void MetaUI::show_summary() {
    // Everything is rebuilt from main's last summary, both at the end of a run and on the way back
    // from the survivor list, so any state that must outlast a rebuild has to live in that
    // summary.
    if (!summary_panel || !main) return;
    if (surv_panel) surv_panel->hide();
    clear_children(summary_box);
    // The old button has just been taken out with the other children, and a new one is made only
    // when there is something to double, so the pointer must not keep its former value.
    double_btn = nullptr;
    const RunSummary& r = main->last_summary;
    const Meta& m = main->meta;
    const bool won = r.escaped;

    add(*summary_box, _lbl(r.title.empty() ? std::string(engine::tr_noop("RUN OVER")) : r.title, 30, won ? Hud::AMBER : Hud::WHITE_TEXT, false,
                           engine::HAlign::Center));
    add(*summary_box, _lbl(engine::tr_format("%s  \u00b7  run %d", {engine::tr(m.survivor_def().name), m.runs}), 15, dim(0.6f), false,
                           engine::HAlign::Center));

    const bool has_rescue = r.rescue.is_dictionary() && r.rescue.as_dictionary().has("grade");
    if (has_rescue) {
        const engine::Dictionary& res = r.rescue.as_dictionary();
        auto* grade_row = row(*summary_box, 18, engine::BoxAlignment::Center);
        // The tag marks this row, and the feats grid below, for the left column when the rows are
        // split at the end.
        grade_row->set_meta("rescue_row", true);
        add(*grade_row, _lbl(res.get("grade").as_string(), 54, Hud::AMBER));
        add(*grade_row, _lbl(engine::tr_format("RESCUE SCORE\n%d", {res.get("score").to_int()}), 18, INKC));
        auto* feats = grid(*summary_box, 16, 1);
        feats->set_meta("rescue_row", true);
        const engine::Variant feat_list = res.get("feats");
        if (feat_list.is_array()) {
            for (const engine::Variant& f : feat_list.as_array()) {
                if (!f.is_dictionary()) continue;
                const engine::Dictionary& d = f.as_dictionary();
                const bool got = d.get("got").as_bool();
                std::string line = std::string(got ? "✓  " : "○  ") + engine::tr(d.get("label").as_string());
                const std::string prog = d.get("prog").as_string();
                if (!prog.empty()) line += "  (" + prog + ")";
                auto* l = add(*feats, _lbl(line, 14, got ? INKC : dim(0.45f)));
                // The line is already translated and joined with its progress, so the label must
                // not look it up again as a translation key.
                l->set_auto_translate(false);
                Hud::_symbols(*l);
                add(*feats, _lbl(got ? engine::format("+%d", {d.get("pts").to_int()}) : std::string("—"), 14,
                                 got ? Hud::AMBER : dim(0.45f), false, engine::HAlign::Right));
            }
        }
    }

    auto* sums = grid(*summary_box, 20, 6);
    // Each call adds exactly two cells, which keeps labels and values lined up in the two-column
    // grid.
    auto pair = [&](const std::string& label, const std::string& value, Color value_colour) {
        auto* l = add(*sums, _lbl(label, 17, INKC));
        l->size_flags_horizontal = engine::size_flags::FILL | engine::size_flags::EXPAND;
        add(*sums, _lbl(value, 17, value_colour, false, engine::HAlign::Right));
    };
    pair(engine::tr_format("Days survived  %d × %d", {r.days, Meta::SUPPLIES_PER_DAY}), engine::format("+%d", {r.base}), INKC);
    // These rows only explain the result. The total shown further down is read from the summary,
    // not added up here, so the rules that produce it have to match these rows.
    if (won) {
        pair(engine::tr("Items carried out"), engine::format("+%d", {r.carried}), INKC);
        pair(engine::tr("Escape bonus"), "× 2", Hud::AMBER);
    } else {
        pair(engine::tr("Items carried"), engine::tr("lost"), Hud::RED);
    }
    auto* sep = summary_box->add_child(std::make_unique<engine::ColorRect>(engine::color_with_alpha(Hud::RIM, 0.5f)));
    sep->custom_minimum_size = {0, 1};
    sep->mouse_filter = engine::MouseFilter::Ignore;

    auto* earned = row(*summary_box, 6);
    add(*earned, _icon_ctl("crate", 40, Hud::AMBER, Hud::AMBER));
    auto* earned_lbl = add(*earned, _lbl(engine::tr_noop("  SUPPLIES EARNED"), 20, INKC));
    earned_lbl->size_flags_horizontal = engine::size_flags::FILL | engine::size_flags::EXPAND;
    earned_lbl->size_flags_vertical = engine::size_flags::SHRINK_CENTER;
    // The stored total stays the single amount even after doubling, and the flag decides what is
    // shown: a total of 60 reads +60 before and +120 after, also when the summary is rebuilt.
    summary_total_lbl = add(*earned, _lbl(engine::format("+%d", {r.doubled ? r.total * 2 : r.total}), 26, Hud::AMBER));
    summary_total_lbl->set_name("SummaryTotal");
    summary_supplies_lbl =
        add(*summary_box, _lbl(engine::tr_format("Total Supplies: %d", {m.supplies}), 16, INKC, false, engine::HAlign::Right));

    // Taken from the summary so that leaving for the survivor list and coming back does not offer
    // the doubling again.
    summary_doubled = r.doubled;
    if (r.total > 0) {
        auto* holder = row(*summary_box, 0, engine::BoxAlignment::Center);
        double_btn = add(*holder, _reward_btn(engine::tr_format("Double Supplies  (+%d)", {r.total}), 330, false));
        double_btn->set_name("DoubleSupplies");
        double_btn->pressed.connect(*this, [this] { _on_double(); });
        // The disabled state and the new wording must be in place before _reward_label runs, since
        // it takes the text and the margins from them.
        if (summary_doubled) {
            double_btn->set_disabled(true);
            double_btn->set_meta("label", engine::tr("Supplies doubled"));
        }
        _reward_label(*double_btn);
    }

    // Notes arrive already translated, so the label's own lookup is turned off. The wrap width of
    // 512 is the 560 panel less its two 24 margins.
    auto note = [&](const std::string& text) {
        auto* l = add(*summary_box, _lbl(text, 15, dim(0.8f), true));
        l->custom_minimum_size = {512, 0};
        l->set_auto_translate(false);
    };
    if (!main->run_boons.empty()) {
        std::string names;
        for (const std::string& id : main->run_boons) {
            const BoonDef* b = Meta::find_boon(id);
            if (!names.empty()) names += ", ";
            names += b ? engine::tr(b->name) : id;
        }
        note(engine::tr_format("Boons: %s", {names}));
    }
    const int new_recipes = static_cast<int>(main->run_new_recipes.size());
    note(engine::tr_format("Recipe journal: %d of %d%s",
                           {int64_t(m.journal.size()), int64_t(Items::RECIPES.size()),
                            new_recipes > 0 ? engine::tr_format("  (+%d new)", {new_recipes}) : std::string()}));
    note(engine::tr_format("Landmarks: %d of %d found", {int64_t(m.landmarks.size()), int64_t(Landmarks::ORDER.size())}));
    const std::string unlock = next_unlock_text(m);
    if (!unlock.empty()) note(unlock);

    auto* buttons = row(*summary_box, 14, engine::BoxAlignment::Center);
    auto* surv = add(*buttons, _btn(engine::tr_noop("SURVIVORS"), 200, false));
    surv->set_name("SummarySurvivors");
    // Passing true makes close_survivors bring this summary back.
    surv->pressed.connect(*this, [this] { open_survivors(true); });
    auto* next = add(*buttons, _btn(engine::tr_noop("NEXT RUN"), 200, true));
    next->set_name("NextRun");
    next->pressed.connect(*this, [this] {
        if (main) main->restart_run();
    });

    // With a rescue result: the rescue rows on the left, everything else on the right.
    if (has_rescue) {
        std::vector<engine::Control*> rows;
        // The rows are listed before the two-column box is added, so that box is not among them,
        // and moving children later cannot disturb the walk over the list.
        for (engine::Node* n : summary_box->get_children()) rows.push_back(dynamic_cast<engine::Control*>(n));
        auto* cols = row(*summary_box, 28);
        auto* left = column(*cols, 10);
        left->custom_minimum_size = {470, 0};
        auto* right = column(*cols, 10);
        right->custom_minimum_size = {500, 0};
        // The first two rows, the title and the survivor line, stay at the top across both
        // columns. Anything else not tagged as rescue goes right, the buttons included, in its old
        // order.
        for (size_t i = 2; i < rows.size(); ++i) {
            engine::Control* c = rows[i];
            if (!c) continue;
            auto owned = summary_box->remove_child(c);
            (c->has_meta("rescue_row") ? left : right)->add_child(std::move(owned));
        }
        // The columns need 470 + 28 + 500 = 998, which fits within 1060 less the two 24 margins.
        summary_panel->custom_minimum_size = {1060, 0};
    } else {
        // The panel is reused between runs, so the narrow width must be set again after a summary
        // that used the wide one.
        summary_panel->custom_minimum_size = {560, 0};
    }
    summary_panel->show();
    summary_panel->move_to_front();
    // Centred here as well, because a rebuild while the panel is already showing can change its
    // size without any change of visibility.
    _center(summary_panel);
}

void MetaUI::_on_double() {
    // Stops a second ad request once the doubling is done; _double_granted repeats the test for
    // grants that arrive twice.
    if (summary_doubled) return;
    _ask_reward(
        "double", [this] { _double_granted(); }, [this](const std::string& m) { _reward_failed(m); });
}

void MetaUI::_double_granted() {
    if (summary_doubled || !main) return;
    // Set before anything is paid out, so a second grant adds nothing.
    summary_doubled = true;
    RunSummary& r = main->last_summary;
    // Adds the run's total one more time, to the spendable and the lifetime Supplies alike. The
    // first payment is not made here; only the extra half of the doubled amount is.
    const int64_t extra = r.total;
    main->meta.supplies += extra;
    main->meta.lifetime_supplies += extra;
    main->meta.save();
    // Recorded in main's summary as well as in the member, because show_summary reads its state
    // from there.
    r.doubled = true;
    if (summary_total_lbl) summary_total_lbl->set_text(engine::format("+%d", {extra * 2}));
    if (summary_supplies_lbl) summary_supplies_lbl->set_text(engine::tr_format("Total Supplies: %d", {main->meta.supplies}));
    if (double_btn) {
        double_btn->set_disabled(true);
        double_btn->set_meta("label", engine::tr("Supplies doubled"));
        _reward_label(*double_btn);
    }
}

// ---------------------------------------------------------------------------------------------
// Survivors

void MetaUI::open_survivors(bool from_summary, bool hold_pause) {
    if (!surv_panel) return;
    // Kept until the screen closes, since the close button itself does not know where the player
    // came from.
    surv_back_to_summary = from_summary;
    if (hud) hud->close_panels();
    if (main && main->in_menu && main->menu && main->menu->root) main->menu->root->hide();
    if (summary_panel) summary_panel->hide();
    // Opened from the in-run settings: the game stays paused behind the screen until it closes.
    if (hold_pause && !_surv_holds_pause) {
        // The named pause is taken at most once, and the flag is set only when it really was
        // taken, so close_survivors releases exactly what was held here. The name must match the
        // one used there.
        if (engine::SceneTree* tree = get_tree()) {
            tree->pause("survivors");
            _surv_holds_pause = true;
        }
    }
    // Cards are filled before the panel is shown, because its placing measures the content.
    _refresh_survivors();
    surv_panel->show();
    surv_panel->move_to_front();
    _center(surv_panel);
}

void MetaUI::close_survivors() {
    if (surv_panel) surv_panel->hide();
    // Gives back only a pause this screen took itself; one held for another reason is not touched.
    if (_surv_holds_pause) {
        _surv_holds_pause = false;
        if (engine::SceneTree* tree = get_tree()) tree->unpause("survivors");
    }
    if (main && main->in_menu && main->menu) {
        if (main->menu->root) main->menu->root->show();
        // The picked survivor and the Supplies may have changed on this screen, so the menu has to
        // take in the new values.
        main->menu->refresh();
    }
    // The summary comes back only while the run is still over. Clearing the flag afterwards keeps
    // a later visit from the menu from ending in a summary.
    if (surv_back_to_summary && main && main->run_over_t >= 0.0) show_summary();
    surv_back_to_summary = false;
}

void MetaUI::_refresh_survivors() {
    if (!surv_row || !main) return;
    surv_supplies->set_text(engine::tr_format("Supplies %d", {main->meta.supplies}));
    // All the cards are rebuilt, since one pick affects several: the former survivor turns from
    // PLAYING to PLAY AS, and Supplies spent on one may put another out of reach.
    clear_children(surv_row);
    for (std::string_view id : Meta::SURVIVOR_ORDER) {
        if (const SurvivorDef* def = Meta::find_survivor(id)) surv_row->add_child(_survivor_card(*def));
    }
}

// Needs main to be set, which _refresh_survivors has checked before calling. The offer from
// survivor_offer drives the rim, the caption and what the button does.
std::unique_ptr<engine::Control> MetaUI::_survivor_card(const SurvivorDef& def) {
    const Meta& meta = main->meta;
    const SurvivorOffer offer = survivor_offer(def, meta);
    const bool chosen = offer == SurvivorOffer::Playing;
    auto card = std::make_unique<engine::PanelContainer>();
    card->set_name("Survivor_" + std::string(def.id));
    auto frame = Hud::_style(DARK_FILL, 16, chosen ? Hud::AMBER : Hud::RIM, chosen ? 3.0f : 1.0f);
    frame->set_content_margin_all(1);  // every card the same size, whatever its rim
    card->add_theme_stylebox_override("panel", frame);
    card->custom_minimum_size = {228, 0};
    card->mouse_filter = engine::MouseFilter::Pass;
    auto* m = card->add_child(std::make_unique<engine::MarginContainer>());
    for (const char* k : {"margin_left", "margin_top", "margin_right", "margin_bottom"}) m->add_theme_constant_override(k, 12);
    m->mouse_filter = engine::MouseFilter::Ignore;
    auto* col = column(*m, 6);
    auto* pic = col->add_child(std::make_unique<engine::TextureRect>());
    pic->custom_minimum_size = {204, 196};
    pic->stretch_mode = engine::StretchMode::KeepAspectCentered;
    pic->mouse_filter = engine::MouseFilter::Ignore;
    if (auto it = portraits.find(std::string(def.id)); it != portraits.end()) pic->texture = it->second;
    // Survivors still to come are shown darkest and locked ones a little lighter; unlocked ones
    // keep the full colours of the picture.
    if (offer == SurvivorOffer::Soon) {
        pic->modulate = Color(0.25f, 0.25f, 0.27f, 1);
    } else if (!meta.is_unlocked(def.id)) {
        pic->modulate = Color(0.4f, 0.4f, 0.42f, 1);
    }
    add(*col, _lbl(upper(engine::tr(def.name)), 18, chosen ? Hud::AMBER : Hud::WHITE_TEXT));
    auto* kit = add(*col, _lbl(engine::tr_format("Kit: %s", {engine::tr(def.kit_text)}), 13, INKC, true));
    kit->custom_minimum_size = {204, 0};
    auto* perk = add(*col, _lbl(engine::tr_format("Perk: %s", {engine::tr(def.perk_text)}), 13, INKC, true));
    perk->custom_minimum_size = {204, 0};
    // An empty box that takes the spare height, pushing the button to the bottom so the buttons
    // line up across cards with texts of different length.
    auto* gap = col->add_child(std::make_unique<engine::Control>());
    gap->size_flags_vertical = engine::size_flags::FILL | engine::size_flags::EXPAND;
    gap->mouse_filter = engine::MouseFilter::Ignore;

    std::unique_ptr<engine::Button> b;
    // The press handlers run later, so they hold their own copy of the id rather than a view or
    // the definition reference.
    const std::string id(def.id);
    // Each case makes the button, and it is used straight after the switch without a test, so a
    // new SurvivorOffer value needs a case here as well.
    switch (offer) {
        case SurvivorOffer::Soon:
            b = _btn(engine::tr_noop("Coming later"), 204, false);
            b->set_disabled(true);
            b->modulate.a = 0.6f;
            break;
        case SurvivorOffer::Playing:
            b = _btn(engine::tr_noop("PLAYING"), 204, false);
            b->set_disabled(true);
            b->add_theme_color_override("font_disabled_color", Hud::AMBER);
            break;
        case SurvivorOffer::PlayAs:
            b = _btn(engine::tr_noop("PLAY AS"), 204, true);
            b->pressed.connect(*this, [this, id] {
                if (!main) return;
                main->meta.select(id);
                _after_pick();
            });
            break;
        case SurvivorOffer::Unlock:
            b = _btn(engine::tr_format("UNLOCK  %d", {int64_t(def.cost)}), 204, true);
            b->pressed.connect(*this, [this, id] {
                // The card may be out of date by the time of the press, so the result of the
                // unlock decides. On failure there is no toast and the cards stay as they are.
                if (!main || !main->meta.unlock(id)) return;
                const SurvivorDef* d = Meta::find_survivor(id);
                if (hud && d) hud->toast(engine::tr_format("%s unlocked!", {engine::tr(d->name)}));
                _after_pick();
            });
            break;
        case SurvivorOffer::TooDear:
            b = _btn(engine::tr_format("%d SUPPLIES", {int64_t(def.cost)}), 204, false);
            b->set_disabled(true);
            b->add_theme_color_override("font_disabled_color", dim(0.45f));
            break;
    }
    b->set_name("Pick");
    // Replaces the 52 height that _btn sets, so the buttons on the cards are a little lower than
    // those elsewhere.
    b->custom_minimum_size = {204, 48};
    col->add_child(std::move(b));
    return card;
}

void MetaUI::_after_pick() {
    _refresh_survivors();
    // The hint appears only while no run has ended, when a pick would otherwise seem to have no
    // effect on the survivor being played.
    if (main && main->run_over_t < 0.0 && hud) hud->toast(engine::tr("Plays from your next run"));
}

// ---------------------------------------------------------------------------------------------
// Revive offer

void MetaUI::open_revive(const std::string& /*title*/) {
    revive_open = true;
    // Each offer starts with the full waiting time, whatever was left of the one before.
    revive_t = 0.0;
    if (revive_btn) _reward_label(*revive_btn);
    if (revive_panel) {
        revive_panel->show();
        revive_panel->move_to_front();
        _place_revive();
    }
    if (hud) hud->release_sticks();
}

void MetaUI::close_revive() {
    revive_open = false;
    if (revive_panel) revive_panel->hide();
    // A lift of zero puts the HUD title back at its stored place, undoing what _place_revive did
    // while the panel was up.
    _lift_title(0.0f);
}

// Moves the HUD title and its subtitle up by the given amount. Top and bottom offsets shift
// together, so the labels keep their height.
void MetaUI::_lift_title(float lift) {
    if (!hud || !hud->drown_label || !hud->drown_sub) return;
    // The original offsets are stored on the first call only, and each later position is worked
    // out from them. Update calls this every frame, so lifting from the current position would
    // make the title climb on and on.
    if (!_title_kept) {
        _title_kept = true;
        _title_off[0] = hud->drown_label->offset[1];
        _title_off[1] = hud->drown_label->offset[3];
        _title_off[2] = hud->drown_sub->offset[1];
        _title_off[3] = hud->drown_sub->offset[3];
    }
    hud->drown_label->offset[1] = _title_off[0] - lift;
    hud->drown_label->offset[3] = _title_off[1] - lift;
    hud->drown_sub->offset[1] = _title_off[2] - lift;
    hud->drown_sub->offset[3] = _title_off[3] - lift;
}

// Picks the higher of two places: 76 below the middle of the view, or centred in the space under
// the top 110 pixels. The title is raised by the distance the panel gave up. In a 720 high view
// with a 200 high panel these are 436 and 315, so the panel goes to 315 and the title rises by
// 121.
void MetaUI::_place_revive() {
    if (!revive_panel) return;
    const Vector2 s = revive_panel->get_combined_minimum_size();
    revive_panel->set_size(s);
    const float h = get_size().y;
    const float want = h / 2.0f + 76.0f;
    const float y = std::min(want, 110.0f + (h - 110.0f - s.y) / 2.0f);
    revive_panel->set_position({std::floor((get_size().x - s.x) / 2.0f), std::floor(y)});
    _lift_title(want - y);
}

void MetaUI::_on_revive() {
    _ask_reward(
        "revive", [this] { _revive_granted(); }, [this](const std::string& m) { _revive_failed(m); });
}

void MetaUI::_revive_granted() {
    if (main) main->revive_player();  // does nothing without a pending offer
}

// The countdown starts over, so after an ad that did not work the player has the whole wait again
// to retry or decline.
void MetaUI::_revive_failed(const std::string& message) {
    revive_t = 0.0;
    if (hud && !message.empty()) hud->toast(message);
}

// Hides three screens and nothing more: a pause they hold is not lifted. The revive panel is left
// out because close_revive must also put the title back.
void MetaUI::hide_all() {
    for (engine::Control* c : {boon_panel, static_cast<engine::Control*>(summary_panel), static_cast<engine::Control*>(surv_panel)}) {
        if (c) c->hide();
    }
}

// ---------------------------------------------------------------------------------------------
// Per frame (also while paused)

void MetaUI::update(double dt) {
    // A NaN added to the clock or the countdown would stay there for good, and a negative step
    // would run them backwards, so such values count as no time passed.
    if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
    _clock += dt;
    if (revive_panel && revive_panel->is_visible()) {
        // Placed again each frame, so the panel follows a change in the view's size or in its own
        // text.
        _place_revive();
        const Ads* ads = service<Ads>(this);
        // The countdown stands still while an ad request is pending, or the offer could run out
        // during the ad the player chose to watch. Without an ads service it always runs.
        if (!ads || ads->_pending.empty()) revive_t += dt;
        if (revive_no) revive_no->set_text(engine::tr_format("No thanks  (%d)", {revive_seconds_left(revive_t)}));
        if (revive_t >= REVIVE_WAIT && main) main->decline_revive();
    }
    _place_screens();
    // Nothing announces a change in the owned boons or in the run state, so the canvas is drawn
    // again each frame.
    if (owned_draw) owned_draw->queue_redraw();
    if (boon_btn) {
        // Not over a panel or a screen: it sat over the craft wheel's top and showed through the
        // run summary.
        const auto up = [](const engine::Control* c) { return c && c->is_visible(); };
        const bool covered = up(boon_panel) || up(summary_panel) || up(surv_panel) || up(revive_panel) ||
                             (hud && hud->any_panel_open());
        // The button appears when choices are waiting, such as after Later, and only during a live
        // run with nothing open on top.
        const bool show = main && !main->boon_choices.empty() && !covered && main->run_over_t < 0.0 && !main->in_menu;
        boon_btn->set_visible(show);
        // A slow pulse: the sine moves at 6 radians a second, roughly one beat per second, and the
        // alpha swings between 0.75 and 1. The clock also runs while the tree is paused.
        if (show) boon_btn->modulate.a = static_cast<float>(0.75 + 0.25 * (0.5 + 0.5 * std::sin(0.006 * _clock * 1000.0)));
    }
}

}  // namespace game
