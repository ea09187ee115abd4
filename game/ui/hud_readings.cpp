// The HUD's readings: the hurt, sleep and air overlays, the action buttons, the status line, the
// top column (stamina bar, state line, breath disc, boon pill), the day and phase lines and the
// FPS line.
#include "game/ui/hud.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/os.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/font.h"
#include "engine/ui/translation.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/build_mode.h"
#include "game/services/game_audio.h"
#include "game/services/perf_governor.h"
#include "game/services/platform.h"
#include "game/services/quality.h"
#include "game/services/service_lookup.h"
#include "game/threats/threats.h"
#include "game/ui/first_run_guide.h"
#include "game/ui/hud_parts.h"
#include "game/ui/meta_ui.h"
#include "game/ui/ui_text.h"

namespace game {

using namespace hud_parts;

void Hud::_on_hit(double amount) {
    if (!std::isfinite(amount)) return;
    hurt_flash = std::max(hurt_flash, hud::hit_flash(amount));
    if (HudRig* r = hud_rig_of(rig)) r->set_shake(std::max(r->get_shake(), hud::hit_shake(amount)));
}

void Hud::_update_overlays(double dt) {
    if (sleep_rect) {
        sleep_rect->color = Color(0, 0, 0.02f, sleep_k > 0.0 ? static_cast<float>(0.82 * std::min(sleep_k, 1.0)) : 0.0f);
        sleep_rect->queue_redraw();
    }
    hurt_flash = std::max(0.0, hurt_flash - 1.6 * dt);
    const Survival* s = main ? main->survival : nullptr;
    const double low = s ? hud::low_health_strength(s->health, s->dead, main->in_menu, seconds) : 0.0;
    set_alpha(hurt_rect, std::max(hurt_flash, low));
}

// A round button's label at its authored size, made smaller (never under the text floor) until
// its widest line fits across the circle.
void Hud::_fit_round_label(engine::Button* b, const std::string& text, int authored) {
    const int biggest = UiText::px(authored);
    const std::string key = text + "|" + std::to_string(biggest) + "|" + engine::TranslationServer::get_locale();
    if (b->get_meta("fit_key").as_string() == key) return;
    b->set_meta("fit_key", key);
    b->set_text(text);
    int size = biggest;
    const std::shared_ptr<engine::Font> f = b->get_theme_font();
    const float inner = b->custom_minimum_size.x * 0.86f;
    if (f) {
        const int smallest = std::min(biggest, UiText::px(UiText::min_px));
        for (const std::string& line : b->get_lines()) size = std::min(size, engine::fit_font_size(*f, line, smallest, biggest, inner));
    }
    b->add_theme_font_size_override("font_size", size);
}

void Hud::_update_buttons() {
    const BodyReading b = body();
    const bool player_here = hud_player_of(player) != nullptr;
    if (alt_btn) {
        const bool show = player_here && !b.alt_action.empty() && !run_over_shown;
        alt_btn->set_visible(show);
        if (show) _fit_round_label(alt_btn, b.alt_action == "DRINK" ? std::string(engine::tr_noop("DRINK\nFLOODWATER")) : b.alt_action, 16);
    }
    if (rotate_btn) rotate_btn->set_visible(main && main->build && main->build->active && !run_over_shown);
    if (action_btn) {
        const bool show = player_here && !b.context_action.empty() && b.state != BodyState::Drown;
        action_btn->set_visible(show);
        if (show) {
            std::string label = b.context_action;
            std::replace(label.begin(), label.end(), ' ', '\n');
            _fit_round_label(action_btn, label, 19);
        }
    }
}

void Hud::_place_status(const std::string& text) {
    if (!status_label || !root) return;
    const Vector2 size = status_label->get_combined_minimum_size();
    const float w = size.x, h = size.y, rw = root->get_size().x, rh = root->get_size().y;
    Vector2 at;
    if (status_style == 1) {
        const int ring = hud::status_ring(text);
        at = {std::clamp(rw - 332.0f + 64.0f * static_cast<float>(ring) - w / 2.0f, 8.0f, std::max(8.0f, rw - 84.0f - w)), 74.0f};
    } else if (status_style == 2) {
        at = {rw - 372.0f - w, 42.0f - h / 2.0f};
        // Under the FPS line where that reaches across (a narrow screen).
        if (fps_label && fps_label->is_visible()) {
            const engine::Rect2 fps(fps_label->get_position(), fps_label->get_combined_minimum_size());
            if (fps.end().x > at.x && fps.end().y > at.y) at.y = fps.end().y + 6.0f;
        }
        // Level with the rings, unless a first-run tip card is up there: then under the card.
        if (guide && !guide->hidden()) {
            const engine::Rect2 card = guide->_card_rect().grow(6.0f);
            if (card.intersects(engine::Rect2(at, {w, h}))) at.y = card.position.y + card.size.y - 6.0f + 22.0f;
        }
    } else {
        at = {(rw - w) / 2.0f, rh - 92.0f - h};
    }
    at = {std::round(at.x), std::round(at.y)};
    place(status_label, 0, 0, at.x, at.y, w, h);
}

void Hud::_place_top_column() {
    const float cx = root->get_size().x / 2.0f;
    // The column's top edge is the stamina bar's frame; what reaches below it from above pushes
    // the column down: a first-run tip card, and the status line when it dropped under the card.
    constexpr float top = 55.0f;
    float shift = 0.0f;
    auto push_below = [&](const engine::Rect2& r) {
        if (r.size.x <= 0.0f || r.position.x >= cx + 153.0f || r.end().x <= cx - 153.0f || r.end().y <= top) return;
        shift = std::max(shift, r.end().y + 8.0f - top);
    };
    if (guide && !guide->hidden()) {
        push_below(guide->_footprint());
        if (status_label && status_label->is_visible() && status_label->get_position().y >= guide->_card_rect().position.y)
            push_below({status_label->get_position(), status_label->get_size()});
    }
    const bool boon = meta_ui && meta_ui->boon_btn && meta_ui->boon_btn->is_visible();
    const hud::TopColumn c = hud::top_column(shift, stamina_shown > 0.01, breath_shown > 0.01, boon);
    if (c.state_y != column.state_y && state_label) place(state_label, 0.5f, 0, -120, c.state_y, 240, hud::STATE_LINE_H);
    if (meta_ui && meta_ui->boon_btn) {
        const float y = c.boon_y + root->get_global_position().y - meta_ui->get_global_position().y;
        meta_ui->boon_btn->offset[1] = y;
        meta_ui->boon_btn->offset[3] = y + hud::BOON_H;
    }
    column = c;
}

void Hud::_update_survival_ui() {
    const Survival* s = main ? main->survival : nullptr;
    if (slow_tick && rings_draw) rings_draw->queue_redraw();
    _update_buttons();
    const bool building = main && main->build && main->build->active;
    if (build_draw && (building || _build_was_active)) build_draw->queue_redraw();
    _build_was_active = building;
    if (!status_label) return;
    const std::string text = s ? hud::status_text(*s, main->torch_left, _statusdemo) : std::string();
    if (status_label->get_text() != text) status_label->set_text(text);
    if (status_style == 0) {
        status_label->set_visible(!summary_on);
        return;
    }
    status_label->set_visible(!text.empty() && !run_over_shown);
    const Vector2 rs = root ? root->get_size() : Vector2(0.0f);
    ++_status_frames;
    // Placed again when the text changes, a tip card comes or goes, or the build label shows.
    std::string key = text;
    if (guide && !guide->hidden()) key += "\x1f" "guide";
    if (main && main->build && main->build->active) key += "\x1f" "build";
    if (key != _status_key || rs != _status_root_size || _status_frames >= 30) {
        _status_key = key;
        _status_root_size = rs;
        _status_frames = 0;
        _place_status(text);
    }
}

void Hud::_update_body_fades(const BodyReading& b, bool player_here, double dt) {
    const bool want_stamina = player_here && (b.state == BodyState::Swim || b.state == BodyState::Wade ||
                                              b.state == BodyState::Climb || b.state == BodyState::Drown ||
                                              b.state == BodyState::Dive || b.stamina < b.stamina_max - 0.5);
    const bool want_breath = player_here && (b.state == BodyState::Dive || b.breath < b.breath_max - 0.5);
    stamina_shown = approach(static_cast<float>(stamina_shown), want_stamina ? 1.0f : 0.0f, static_cast<float>(3.0 * dt));
    breath_shown = approach(static_cast<float>(breath_shown), want_breath ? 1.0f : 0.0f, static_cast<float>(3.0 * dt));
    // The air blur with its heartbeat.
    air_fx_k = approach(static_cast<float>(air_fx_k), static_cast<float>(hud::air_gasp(b)), static_cast<float>(1.5 * dt));
    if (air_rect) {
        const bool shown = air_fx_k > 0.01;
        air_rect->set_visible(shown);
        if (shown) {
            air_beat = _heart.step(dt, hud::air_bpm(air_fx_k));
            _air_shader->set_param("strength", static_cast<float>(air_fx_k));
            _air_shader->set_param("beat", static_cast<float>(air_beat));
            air_rect->queue_redraw();
        }
    }
}

void Hud::_update_state_line(const BodyReading& b, bool player_here) {
    const bool body_shown = stamina_shown > 0.01 || breath_shown > 0.01;
    if (body_draw && (body_shown || _body_was_shown)) body_draw->queue_redraw();
    _body_was_shown = body_shown;
    if (state_label) {
        const std::string line = player_here ? hud::stamina_line(b, stamina_shown) : std::string();
        if (state_label->get_text() != line) state_label->set_text(line);
        set_alpha(state_label, stamina_shown);
    }
}

void Hud::_update_day_lines() {
    if (!main || !main->day) return;
    const std::string d = hud::day_line(*main->day);
    if (day_label->get_text() != d) day_label->set_text(d);
    const std::string p = hud::phase_line(*main->day, Threats::HELI_AT);
    if (phase_label->get_text() != p) phase_label->set_text(p);
    // In the top-left corner whatever the reading direction: each line's box is as wide as its
    // text (up to the width of its place), so a right-to-left line set flush right in its box
    // still starts at the corner instead of running into the tip card.
    for (const auto& [label, most] : {std::pair{day_label, DAY_LINE_W}, std::pair{phase_label, PHASE_LINE_W}}) {
        const float w = std::min(most, std::ceil(label->get_combined_minimum_size().x));
        label->offset[2] = label->offset[0] + w;  // the offsets `place` set, which the layout reads
    }
}

void Hud::_count_frame(double dt) {
    frame_acc += dt;
    ++frame_count;
    worst = std::max(worst, dt);
    if (frame_acc >= 1.0) {
        fps_text = engine::format("FPS %d   ·   %.1f ms   ·   worst %.0f fps",
                                  {static_cast<int64_t>(std::lround(frame_count / frame_acc)), frame_acc * 1000.0 / frame_count,
                                   1.0 / std::max(worst, 0.001)});
        frame_acc = 0.0;
        frame_count = 0;
        worst = 0.0;
    }
}

void Hud::_update_fps_line() {
    if (!show_fps || !slow_tick || !fps_label) return;
    std::string line = fps_text + "\n" + engine::tr(Quality::NAMES[static_cast<size_t>(std::clamp(Quality::current, 0, 2))]);
    line += engine::format("  ·  res %d%%", {static_cast<int64_t>(std::lround(Platform::get().render_scale() * 100.0))});
    if (const GameAudio* a = service<GameAudio>(this)) line += engine::format("  ·  cap %d", {int64_t(a->frame_cap)});
    line += engine::format("  ·  %d draws", {int64_t(Platform::get().draw_calls())});
    if (main && main->perf && main->perf->gpu_ms > 0.0) line += engine::format("  ·  gpu %.1f ms", {main->perf->gpu_ms});
    // The frame's CPU time: the last frame's physics steps and process stage, and the renderer's
    // work on it.
    double cpu = Platform::get().render_cpu_ms();
    if (const engine::SceneTree* tree = get_tree()) cpu += tree->get_frame_times().physics_ms + tree->get_frame_times().process_ms;
    line += engine::format("  ·  cpu %.1f ms", {cpu});
    line += "  ·  " + engine::OS::device_model();
    if (fps_label->get_text() != line) fps_label->set_text(line);
}


}  // namespace game
