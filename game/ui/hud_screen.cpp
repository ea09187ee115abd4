// The HUD on the screen: the safe-area inset and its preview, photo mode, the FPS line's room and
// the quality switch.
#include "game/ui/hud.h"

#include <algorithm>

#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "engine/ui/translation.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/ui/hud_parts.h"
#include "game/ui/settings_panel.h"
#include "game/ui/ui_text.h"

namespace game {

using namespace hud_parts;

void Hud::apply_safe_area() {
    if (!root) return;
    // Without a Gui the window width stays 0, which safe_insets takes as no safe area, and the
    // margins alone apply.
    Vector2 window(0.0f), viewport = engine::Gui::default_viewport_size();
    if (const engine::Gui* gui = get_tree() ? get_tree()->get_service<engine::Gui>() : nullptr) {
        window = Vector2(gui->get_window_size());
        viewport = gui->get_viewport_size();
    }
    const GameAudio* audio = service<GameAudio>(this);
    const double setting = audio ? audio->hud_margin : 0.0;
    safe_inset = hud::safe_insets(display_safe_pos, display_safe_size, window, viewport, hud::hud_margin(setting));
    root->offset[0] = safe_inset.left;
    root->offset[1] = safe_inset.top;
    // The right and bottom offsets are negative so that they pull those edges inward.
    root->offset[2] = -safe_inset.right;
    root->offset[3] = -safe_inset.bottom;
    _last_viewport = viewport;
}

void Hud::preview_margin() {
    // The inset has to be renewed first, because the frame is painted from safe_inset.
    apply_safe_area();
    _margin_preview_t = 1.5;
    // The canvas is built once. Later calls restart the timer and reuse it, since paint reads the
    // inset and the time left whenever it runs.
    if (!_margin_preview) {
        _margin_preview = full(add_child(std::make_unique<HudCanvas>()));
        _margin_preview->set_name("MarginPreview");
        _margin_preview->paint = [this](engine::Control& c) {
            const Vector2 size = c.get_size();
            const engine::Rect2 r({safe_inset.left, safe_inset.top},
                                  size - Vector2(safe_inset.left + safe_inset.right, safe_inset.top + safe_inset.bottom));
            // The time left serves as the opacity: full for the first 0.5 s of the 1.5, then
            // fading over the last second.
            c.draw_rect(r, engine::color_with_alpha(AMBER, static_cast<float>(std::clamp(_margin_preview_t, 0.0, 1.0))), false, 3);
        };
    }
}

void Hud::set_photo(bool on) {
    // A second call with true would store the pauses made by photo mode itself as the earlier
    // state, and leaving would then keep the game paused.
    if (on == photo_on) return;
    photo_on = on;
    DayCycle* day = main ? main->day : nullptr;
    Survival* s = main ? main->survival : nullptr;
    if (on) {
        close_panels();
        // Stored before the flags are overwritten below; a missing day or survival counts as not
        // paused.
        _photo_day_paused = day && day->paused;
        _photo_survival_paused = s && s->paused;
        if (day) day->paused = true;
        if (s) s->paused = true;
        visible = false;
        // Built on first use, then only shown and hidden.
        if (!photo_layer) {
            photo_layer = add_child(std::make_unique<engine::CanvasLayer>(PHOTO_LAYER));
            photo_layer->set_name("PhotoLayer");
            auto* close = photo_layer->add_child(std::make_unique<engine::Button>("✕"));
            close->set_name("PhotoClose");
            _symbols(*close);
            close->add_theme_font_size_override("font_size", 22);
            place(close, 1, 0, -70, 16, 52, 52);
            auto s2 = _style(engine::color_with_alpha(GLASS, 0.5f), 26);
            for (const char* k : {"normal", "hover", "pressed"}) close->add_theme_stylebox_override(k, s2);
            close->modulate.a = 0.55f;
            // Leaves through the same function, so the button also restores the HUD and the pause
            // flags.
            close->pressed.connect(*this, [this] { set_photo(false); });
            _photo_hint = photo_layer->add_child(_label(18, Color(0.95f, 0.94f, 0.9f, 0.9f)));
            _photo_hint->set_name("PhotoHint");
            _symbols(*_photo_hint);
            _photo_hint->set_text(engine::tr_noop("PHOTO MODE  ·  move and swipe to frame  ·  ✕ to exit"));
            _photo_hint->horizontal_alignment = engine::HAlign::Center;
            place(_photo_hint, 0.5f, 0, -400, 24, 800, 26);
        }
        photo_layer->visible = true;
        _photo_hint_t = 0.0;
        set_alpha(_photo_hint, 1);
    } else {
        visible = true;
        if (photo_layer) photo_layer->visible = false;
        // Puts back the stored state rather than false, so a clock that was paused before photo
        // mode stays paused.
        if (day) day->paused = _photo_day_paused;
        if (s) s->paused = _photo_survival_paused;
    }
}

void Hud::apply_fps_visibility() {
    // Without the audio service the last known show_fps stays in force.
    if (const GameAudio* a = service<GameAudio>(this)) show_fps = a->show_fps;
    if (fps_label) fps_label->set_visible(show_fps);
    // With the FPS line hidden the day and phase lines move up by 46 into its place, the day line
    // from 64 to 18.
    const float off = show_fps ? 0.0f : -46.0f;
    if (day_label) place(day_label, 0, 0, 24, 64 + off, DAY_LINE_W, 34);
    // The gap below the day line follows the text size from UiText::px, so the two lines keep
    // apart when that size changes.
    if (phase_label) place(phase_label, 0, 0, 24, 64 + off + static_cast<float>(UiText::px(26)) * 1.31f, PHASE_LINE_W, 22);
    if (gauge_draw) gauge_draw->queue_redraw();
}

void Hud::on_quality_changed() {
    if (settings_panel) settings_panel->refresh();
}

void Hud::_update_margin_preview(double dt) {
    if (!_margin_preview || _margin_preview_t <= 0.0) return;
    // The step that reaches 0 still asks for a redraw, which paints the frame at opacity 0 and so
    // clears it; after that the early return stops further redraws.
    _margin_preview_t = std::max(0.0, _margin_preview_t - dt);
    _margin_preview->queue_redraw();
}

// Photo-mode hint: holds 2.5 s, then fades over 0.8 s.
void Hud::_update_photo_hint(double dt) {
    if (!photo_on || !_photo_hint) return;
    _photo_hint_t += dt;
    // At 2.9 s this gives 0.5, and from 3.3 s on it stays at 0.
    set_alpha(_photo_hint, std::clamp(1.0 - (_photo_hint_t - 2.5) / 0.8, 0.0, 1.0));
}


}  // namespace game
