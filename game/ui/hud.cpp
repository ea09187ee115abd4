// The HUD's shell: the style routines every screen shares, the links to the survivor and the rig,
// joining the tree, and the per-frame update that steps each piece (hud_*.cpp) in turn.
#include "game/ui/hud.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_tree.h"
#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/translation.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/ui/font_fallbacks.h"
#include "game/ui/hud_parts.h"
#include "game/ui/ui_text.h"

namespace game {

using namespace hud_parts;

Hud::Hud() : engine::CanvasLayer(LAYER) { set_name("Hud"); }
Hud::~Hud() = default;

// ---------------------------------------------------------------------------------------------
// Style routines

std::shared_ptr<engine::StyleBoxFlat> Hud::_style(Color fill, float radius, Color rim, float rim_width) {
    auto s = std::make_shared<engine::StyleBoxFlat>();
    s->bg_color = fill;
    s->set_corner_radius_all(radius);
    s->border_color = rim;
    s->set_border_width_all(rim_width);
    s->shadow_color = Color(0, 0, 0, 0.3f);
    s->shadow_size = 3;
    s->anti_aliased = true;
    return s;
}

std::unique_ptr<engine::Label> Hud::_label(int size, Color colour) {
    auto l = std::make_unique<engine::Label>();
    l->add_theme_font_size_override("font_size", size);
    l->add_theme_color_override("font_color", colour);
    l->add_theme_color_override("font_shadow_color", Color(0, 0, 0, 0.6f));
    l->add_theme_constant_override("shadow_offset_x", 1);
    l->add_theme_constant_override("shadow_offset_y", 1);
    return l;
}

std::unique_ptr<engine::Button> Hud::_round_button(std::string_view text, float size, Color fill, int font_size) {
    auto b = std::make_unique<engine::Button>(std::string(text));
    b->custom_minimum_size = {size, size};
    b->set_size({size, size});
    b->add_theme_font_size_override("font_size", font_size);
    const bool light = engine::color_luminance(fill) > 0.45f;
    const Color text_col = light ? INK : LIGHT_TEXT;
    const Color rim = light ? engine::color_with_alpha(engine::color_darkened(fill, 0.35f), 0.9f) : RIM;
    for (const char* k : {"font_color", "font_pressed_color", "font_hover_color"}) b->add_theme_color_override(k, text_col);
    const float radius = std::floor(size / 2.0f);
    auto normal = _style(fill, radius, rim, 2.0f);
    b->add_theme_stylebox_override("normal", normal);
    b->add_theme_stylebox_override("hover", normal);
    b->add_theme_stylebox_override("focus", normal);
    b->add_theme_stylebox_override("pressed", _style(engine::color_lightened(fill, 0.15f), radius, rim, 2.0f));
    return b;
}

void Hud::_symbols(engine::Control& c) {
    if (auto f = FontFallbacks::symbol_font()) c.add_theme_font_override("font", f);
}

std::shared_ptr<engine::Font> Hud::font() const {
    if (day_label) {
        if (auto f = day_label->get_theme_font()) return f;
    }
    return engine::Theme::get_default_font();
}

void Hud::_shadow_text(engine::Control& canvas, Vector2 pos, std::string_view text, int size, Color colour,
                       engine::HAlign align, float width) const {
    const std::shared_ptr<engine::Font> f = font();
    if (!f) return;
    const std::string shown = engine::tr(text);
    const int px = UiText::px(size);
    canvas.draw_string(*f, pos + Vector2(1, 1), shown, px, Color(0, 0, 0, 0.55f * colour.a), align, width);
    canvas.draw_string(*f, pos, shown, px, colour, align, width);
}

// ---------------------------------------------------------------------------------------------
// Links

BodyReading Hud::body() const {
    if (HudPlayer* p = hud_player_of(player)) return p->hud_reading();
    return {};
}

double Hud::look_speed() const {
    const GameAudio* a = service<GameAudio>(this);
    return a ? std::clamp(a->look_speed, 0.4, 2.0) : 1.0;
}

bool Hud::invert_y() const {
    const GameAudio* a = service<GameAudio>(this);
    return a && a->invert_y;
}

// ---------------------------------------------------------------------------------------------
// Building

void Hud::_ready() {
    // The settings service sizes every text widget as it joins; without it the HUD does.
    if (get_tree() && !service<GameAudio>(this)) UiText::watch(*get_tree());
    _build_widgets();
    _connect_survival();
    _language.changed();  // the language the widgets were built in
    banner(engine::tr("DAY 1"), engine::tr_format("Survive %d days on the rooftops", {int64_t(DayCycle::DAYS)}));
    on_quality_changed();
    apply_fps_visibility();
}

void Hud::_connect_survival() {
    if (_survival_changed.connected() || !main || !main->survival) return;
    _survival_changed = main->survival->changed.connect(*this, [this] { _refresh_panels(); });
    _survival_hit = main->survival->hit.connect(*this, [this](double amount, const std::string&) { _on_hit(amount); });
}

// ---------------------------------------------------------------------------------------------
// Per-frame update: each piece in its file, in this order.

void Hud::update(double dt) {
    if (!root) return;
    if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
    seconds += dt;
    _connect_survival();
    if (const engine::Gui* gui = get_tree() ? get_tree()->get_service<engine::Gui>() : nullptr) {
        if (gui->get_viewport_size() != _last_viewport) apply_safe_area();
    }

    // 1. Hurt and sleep overlays.
    _update_overlays(dt);
    // 2. Bag-full flash.
    _update_bag_flash(dt);
    // 3. Panel fitting.
    _fit_panels();
    // 4. Margin preview.
    _update_margin_preview(dt);
    // 5. FPS counters.
    _count_frame(dt);
    // 6. Stamina and breath fades; 7. air blur with its heartbeat.
    const BodyReading b = body();
    const bool player_here = hud_player_of(player) != nullptr;
    _update_body_fades(b, player_here, dt);
    // 8. Toast.
    _update_messages(dt);
    // 9. Slow tick.
    slow_t += dt;
    slow_tick = slow_t >= 0.05;
    if (slow_tick) slow_t = 0.0;
    _place_top_column();
    // 10. Survival widgets.
    _update_survival_ui();
    // 11. Stamina and breath drawing, state line.
    _update_state_line(b, player_here);
    // 12. Action button (with the secondary one above): in the survival widgets.
    // 13. Run-over overlay.
    _update_run_over(dt);
    // 14. The summary hides the readings.
    for (engine::Control* c : {static_cast<engine::Control*>(rings_draw), static_cast<engine::Control*>(gauge_draw),
                               static_cast<engine::Control*>(day_label), static_cast<engine::Control*>(phase_label),
                               static_cast<engine::Control*>(gear_btn), static_cast<engine::Control*>(map_btn),
                               static_cast<engine::Control*>(body_draw), static_cast<engine::Control*>(state_label)}) {
        if (c) c->set_visible(!summary_on);
    }
    // 15. Banner: one put up before a language switch was worded in the old language and goes.
    if (_language.changed() && banner_t >= 0.0) {
        banner_t = -1.0;
        set_alpha(banner_title, 0);
        set_alpha(banner_sub, 0);
    }
    _update_banner(dt);
    // 16. Plan card.
    if (slow_tick) _update_plan_card();
    // 17. Day and phase lines.
    _update_day_lines();
    // 18. Gauge.
    if (slow_tick && gauge_draw) gauge_draw->queue_redraw();
    // 19. Waypoint.
    const bool wp = main && main->waypoint_set;
    if (waypoint_draw && (wp || _waypoint_was_set)) waypoint_draw->queue_redraw();
    _waypoint_was_set = wp;
    // 20. FPS line.
    _update_fps_line();
    // 21. Hint, and the photo-mode hint.
    _update_hint(dt);
    _update_photo_hint(dt);
}


}  // namespace game
