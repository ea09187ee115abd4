/*
 * Each frame `update` hides the pill, takes the next entry from `queue` into `cur`, or moves the
 * shared clock `t` on. `_draw` then paints `cur`, with its fade and slide taken from `t` through
 * `alpha_at` and `slide_at`. `push` merely appends, so it can be called at any moment, even while
 * another screen holds the pill back. Nothing is painted without a `hud`, which supplies the font.
 */
#include "game/ui/feat_toast.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/format.h"
#include "engine/ui/font.h"
#include "engine/ui/translation.h"
#include "game/frame/main_node.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/ui/hud.h"
#include "game/ui/plan_card.h"
#include "game/ui/ui_text.h"

namespace game {

FeatToast::FeatToast() {
    set_name("FeatToast");
    set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    mouse_filter = engine::MouseFilter::Ignore;
    hide();
}

void FeatToast::push(const std::string& text, int points, bool on_escape) { queue.push_back({text, points, on_escape}); }

// Without a `hud` the answer is false, so the queue still runs down although `_draw` then paints
// nothing.
bool FeatToast::held() const {
    if (!hud) return false;
    if (hud->summary_on || hud->any_panel_open()) return true;
    if (hud->plan_card && hud->plan_card->open() && hud->plan_card->is_visible()) return true;
    return hud->main && (hud->main->in_menu || hud->main->map_on);
}

// Two clamped ramps multiplied: in over the first 0.25 s, out over the last 0.4 s. At t = 3.2 the
// second is (3.4 - 3.2) / 0.4 = 0.5, so the pill is half faded.
double FeatToast::alpha_at(double t) { return std::clamp(t / 0.25, 0.0, 1.0) * std::clamp((SHOW - t) / 0.4, 0.0, 1.0); }
double FeatToast::slide_at(double t) { return -14.0 * (1.0 - std::clamp(t / 0.3, 0.0, 1.0)); }

std::string FeatToast::points_text() const {
    if (!cur) return {};
    std::string s = engine::format("+%d", {int64_t(cur->points)});
    if (cur->on_escape) s += engine::tr("  on escape");
    return s;
}

void FeatToast::update(double dt) {
    if (held()) {
        hide();
        return;
    }
    if (!cur) {
        if (queue.empty()) {
            hide();
            return;
        }
        cur = queue.front();
        queue.pop_front();
        t = 0.0;
        ++sounds_played;
        if (GameAudio* a = service<GameAudio>(this)) a->play("ui_boon", -10.0);
    }
    show();
    t += dt;
    // The node stays shown for this frame. The next update takes another entry or, with the queue
    // empty, hides it.
    if (t > SHOW) {
        cur.reset();
    } else {
        queue_redraw();
    }
}

void FeatToast::_draw() {
    if (!cur || !hud) return;
    const std::shared_ptr<engine::Font> f = hud->font();
    if (!f) return;
    const float a = static_cast<float>(alpha_at(t));
    const std::string label = engine::tr("ACHIEVEMENT");
    const std::string text = engine::tr(cur->text);
    const std::string pts = points_text();
    const int s_label = UiText::px(13), s_text = UiText::px(19), s_pts = UiText::px(16);
    const float w_label = engine::text_width(*f, label, s_label);
    const float w_text = engine::text_width(*f, text, s_text);
    const float w_pts = engine::text_width(*f, pts, s_pts);
    // These gaps must match the steps of `x` below. Texts 100, 120 and 40 wide give 58 + 100 + 14
    // + 120 + 22 + 40 + 26 = 380.
    const float w = 58 + w_label + 14 + w_text + 22 + w_pts + 26;
    const float left = std::floor((get_size().x - w) / 2.0f);
    const float top = 64.0f + static_cast<float>(slide_at(t));
    auto box = Hud::_style(engine::Color(0.035f, 0.085f, 0.095f, 0.9f * a), 25, engine::color_with_alpha(Hud::AMBER, 0.45f * a), 1);
    box->shadow_color = engine::Color(0, 0, 0, 0.3f * a);
    box->shadow_size = 10;
    draw_style_box(*box, {{left, top}, {w, 50}});
    std::vector<engine::Vector2> star;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart, starting straight up, alternate between radius 11 and 4.6
        // to make a five-pointed star.
        const float ang = -std::numbers::pi_v<float> / 2 + std::numbers::pi_v<float> * static_cast<float>(i) / 5.0f;
        const float r = i % 2 ? 4.6f : 11.0f;
        star.emplace_back(left + 36 + std::cos(ang) * r, top + 25 + std::sin(ang) * r);
    }
    draw_colored_polygon(star, engine::color_with_alpha(Hud::AMBER, a));
    float x = left + 58;
    draw_string(*f, {x, top + 31}, label, s_label, engine::color_with_alpha(Hud::AMBER, 0.95f * a));
    x += w_label + 14;
    draw_string(*f, {x, top + 32}, text, s_text, engine::Color(0.95f, 0.94f, 0.9f, a));
    x += w_text + 22;
    draw_string(*f, {x, top + 31}, pts, s_pts, engine::color_with_alpha(engine::color_lightened(Hud::AQUA, 0.15f), a));
}

}  // namespace game
