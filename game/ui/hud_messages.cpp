// The HUD's messages: toasts, banners, achievement pills, the run-over title and the boon and
// summary screens it opens.
#include "game/ui/hud.h"

#include <algorithm>

#include "engine/ui/translation.h"
#include "game/frame/main_node.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/services/service_lookup.h"
#include "game/ui/feat_toast.h"
#include "game/ui/first_run_guide.h"
#include "game/ui/hud_parts.h"
#include "game/ui/meta_ui.h"
#include "game/ui/plan_card.h"

namespace game {

using namespace hud_parts;

// A toast_t of 0 or more means a toast is running, and _update_messages advances it. A new toast
// replaces the current one at once, and alpha 0 keeps its text unseen until the next update
// computes the fade.
void Hud::toast(const std::string& text) {
    last_toast = text;
    toast_t = 0.0;
    if (toast_label) {
        toast_label->set_text(text);
        set_alpha(toast_label, 0);
    }
}

// Holds a single message until the running toast ends. A second call before then overwrites the
// first, and an empty string cancels the wait.
void Hud::toast_next(const std::string& text) { next_toast = text; }

void Hud::banner(const std::string& title, const std::string& line) {
    last_banner = title;
    last_banner_line = line;
    banner_t = 0.0;
    if (banner_title) banner_title->set_text(title);
    if (banner_sub) banner_sub->set_text(line);
}

void Hud::feat_toast(const std::string& text, int points, bool on_escape) {
    if (Haptics* h = service<Haptics>(this)) h->pulse("achievement");
    if (feat_pill) feat_pill->push(text, points, on_escape);
}

// The title takes over from a running banner. With banner_t at -1, _update_banner returns early
// and would never fade the labels out, so their alpha is cleared here. The new title and line
// become visible through overlay_a in _update_run_over.
void Hud::run_over(const std::string& title, const std::string& line) {
    release_sticks();
    banner_t = -1.0;
    set_alpha(banner_title, 0);
    set_alpha(banner_sub, 0);
    if (drown_label) drown_label->set_text(title);
    if (drown_sub) drown_sub->set_text(line);
    run_over_shown = true;
}

void Hud::clear_run_over() {
    run_over_shown = false;
    summary_on = false;
}

// Without meta_ui there is no pick to open, so even open_now falls back to the toast.
void Hud::boon_ready(bool open_now) {
    if (open_now) {
        release_sticks();
        if (meta_ui) {
            meta_ui->open_boon_pick();
        } else {
            toast(engine::tr("Night falls: a boon is waiting"));
        }
        return;
    }
    toast(engine::tr("Night falls: a boon is waiting"));
}

void Hud::close_boon_pick() {
    if (meta_ui) meta_ui->close_boon_pick();
}

// With summary_on set, _update_run_over drops the run-over title and line to alpha 0 but leaves
// the backdrop up, and _plan_card_wanted turns false.
void Hud::show_summary() {
    summary_on = true;
    close_panels();
    if (meta_ui) meta_ui->show_summary();
    if (GameAudio* a = service<GameAudio>(this)) a->play_music(main && main->last_summary.escaped ? "music_calm" : "music_menu", 0.8);
}

// Leaves run_over_shown alone, so a run-over title that is still on comes back once summary_on is
// false.
void Hud::hide_meta() {
    summary_on = false;
    if (meta_ui) meta_ui->hide_all();
}

void Hud::_update_messages(double dt) {
    if (toast_t >= 0.0) {
        toast_t += dt;
        set_alpha(toast_label, hud::toast_alpha(toast_t));
        if (toast_t > hud::TOAST_TIME) {
            toast_t = -1.0;
            set_alpha(toast_label, 0);
        }
    }
    // Comes after the expiry step, so a waiting message starts in the same update that ends the
    // old one.
    if (toast_t < 0.0 && !next_toast.empty()) {
        toast(next_toast);
        // toast() takes next_toast by reference, so it may be cleared only after that call
        // returns.
        next_toast.clear();
    }
}

void Hud::_update_run_over(double dt) {
    // Steps by dt, so a full fade either way takes one second; halfway, at 0.5, the backdrop's
    // alpha is 0.45.
    overlay_a = approach(static_cast<float>(overlay_a), run_over_shown ? 1.0f : 0.0f, static_cast<float>(dt));
    if (run_over_backdrop) {
        run_over_backdrop->color.a = static_cast<float>(0.9 * overlay_a);
        run_over_backdrop->queue_redraw();
    }
    set_alpha(drown_label, summary_on ? 0.0 : overlay_a);
    set_alpha(drown_sub, summary_on ? 0.0 : overlay_a);
    if (bag_btn) bag_btn->set_visible(!run_over_shown);
    if (craft_btn) craft_btn->set_visible(!run_over_shown);
}

void Hud::_update_banner(double dt) {
    if (banner_t < 0.0) return;
    banner_t += dt;
    double a = hud::banner_alpha(banner_t);
    // Only the alpha is forced to 0. The clock above keeps running, so a banner can run out unseen
    // behind a panel.
    if (any_panel_open() || (plan_card && plan_card->open() && plan_card->is_visible())) a = 0.0;
    set_alpha(banner_title, a);
    set_alpha(banner_sub, a);
    const float root_w = root->get_size().x > 0.0f ? root->get_size().x : _last_viewport.x;
    engine::Rect2 card;
    // Only a visible, closed card is handed to banner_span; otherwise the rectangle stays empty.
    if (plan_card && plan_card->is_visible() && !plan_card->open()) card = {plan_card->get_position(), plan_card->get_size()};
    hud::BannerSpan at = hud::banner_span(root_w, card);
    const float title_h = banner_title->get_combined_minimum_size().y;
    // Under a first-run tip rather than across it: as wide as the tip card, below it and below
    // the status line when that dropped under the card too.
    if (guide && !guide->hidden()) {
        const engine::Rect2 tip = guide->_footprint();
        const float sub_h = std::max(24.0f, banner_sub->get_combined_minimum_size().y);
        // The tested height is the stack placed at the end: title, 2 gap, then a second line of at
        // least 24. A title of 30 and a line of 20 give 56.
        if (tip.intersects(engine::Rect2(at.x, at.top, at.w, title_h + 2.0f + sub_h))) {
            float top = tip.end().y;
            if (status_label && status_label->is_visible()) {
                const engine::Rect2 line(status_label->get_position(), status_label->get_size());
                if (line.position.y >= tip.position.y && line.position.x < tip.end().x && line.end().x > tip.position.x)
                    top = std::max(top, line.end().y);
            }
            at = {tip.position.x, top + 8.0f, tip.size.x};
        }
    }
    // The column is taken as 306 wide around the centre, so at root_w 1000 it spans 347 to 653. A
    // banner sharing any of that width starts at least 8 below it; one already lower stays put.
    if (column.bottom > 0.0f && at.x < root_w / 2.0f + 153.0f && at.x + at.w > root_w / 2.0f - 153.0f)
        at.top = std::max(at.top, column.bottom + 8.0f);
    // Pushed down as far as the move stick, it starts right of the stick.
    const float stick_right = JOY_REST.x + JOY_RADIUS + 12.0f;
    if (at.top + title_h + 26.0f > JOY_REST.y - JOY_RADIUS && at.x < stick_right) {
        // Keeps the right edge where it was, unless that would leave less than BANNER_MIN_W beside
        // the stick.
        const float right = std::max(at.x + at.w, stick_right + hud::BANNER_MIN_W);
        at = {stick_right, at.top, right - stick_right};
    }
    place(banner_title, 0, 0, at.x, at.top, at.w, title_h);
    place(banner_sub, 0, 0, at.x, at.top + title_h + 2, at.w, std::max(24.0f, banner_sub->get_combined_minimum_size().y));
    // Both alphas are cleared here because the early return skips every later update.
    if (banner_t > hud::BANNER_TIME) {
        banner_t = -1.0;
        set_alpha(banner_title, 0);
        set_alpha(banner_sub, 0);
    }
}

void Hud::_update_hint(double dt) {
    if (!hint) return;
    if (hint_time > 0.0) hint_time = std::max(0.0, hint_time - dt);
    // The clamp turns the last second into the fade: 3 seconds left gives alpha 1, 0.4 left gives
    // 0.4.
    set_alpha(hint, std::clamp(hint_time, 0.0, 1.0));
    hint->set_visible(hint_time > 0.0 && !any_panel_open() && !(plan_card && plan_card->open()) && !(main && main->map_on));
}


}  // namespace game
