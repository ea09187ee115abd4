/*
 * Turns authored font sizes into drawn ones, from a floor, a scale and a switch held in statics
 * that every call shares. `setup` may replace the floor and the scale from the environment;
 * widgets sized before such a change keep their old size until `reapply` runs. `watch` passes
 * joining controls to `apply`, which records the authored size as metadata on the control, and
 * `reapply` works from those records alone.
 */
#include "game/ui/ui_text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/os.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"
#include "engine/ui/translation.h"

namespace game {

namespace {

std::string base_key(std::string_view key) { return "base_" + std::string(key); }

}  // namespace

int UiText::px(double n) {
    if (!enabled) return std::max(1, static_cast<int>(n));
    // The floor comes before the scale, so a scale below 1 can go under it: 11 becomes 15, and 15
    // × 0.9 = 13.5 gives 14.
    double v = std::max(n, static_cast<double>(min_px)) * scale;
    if (!std::isfinite(v)) v = n;
    const double r = std::round(v);  // halves away from zero
    // The range is cut while the value is still a double, as a huge one would not fit the int
    // cast.
    return r < 1.0 ? 1 : (r > 4096.0 ? 4096 : static_cast<int>(r));
}

void UiText::apply(engine::Node* node) {
    auto* c = dynamic_cast<engine::Control*>(node);
    if (!c) return;
    for (const char* key : KEYS) {
        if (!c->has_theme_override(engine::ThemeItem::FontSize, key)) continue;
        const std::string base = base_key(key);
        // Only the first call records the base. Sizes are computed from it, never from the current
        // override, or repeated calls would compound the scale: 22 at 1.3 gives 29, and 29 would
        // give 38.
        if (!c->has_meta(base)) c->set_meta(base, static_cast<int64_t>(c->get_theme_font_size_override(key)));
        const int want = px(static_cast<double>(c->get_meta(base).to_int(DEFAULT_PX)));
        if (c->get_theme_font_size_override(key) != want) c->add_theme_font_size_override(key, want);
    }
    if (engine::is_text_widget(c) && !c->has_theme_override(engine::ThemeItem::FontSize, "font_size") &&
        !c->has_meta("base_font_size")) {
        c->set_meta("base_font_size", static_cast<int64_t>(DEFAULT_PX));
        c->set_meta("ui_text_default", true);
        c->add_theme_font_size_override("font_size", px(DEFAULT_PX));
    }
}

void UiText::reapply(engine::Node* top) {
    if (!top) return;
    for (engine::Control* c : engine::Gui::get_controls_under(top)) {
        bool sized = false;
        for (const char* key : KEYS) {
            const std::string base = base_key(key);
            if (!c->has_meta(base)) continue;
            c->add_theme_font_size_override(key, px(static_cast<double>(c->get_meta(base).to_int(DEFAULT_PX))));
            sized = true;
        }
        // A new font size changes the room the text needs, so the layout minimum is refreshed
        // along with the drawing.
        if (sized) {
            c->update_minimum_size();
            c->queue_redraw();
        }
    }
    if (auto* c = dynamic_cast<engine::Control*>(top); c && c->has_meta("base_font_size")) {
        // get_controls_under lists what lies below; the top itself is sized too.
        c->add_theme_font_size_override("font_size", px(static_cast<double>(c->get_meta("base_font_size").to_int(DEFAULT_PX))));
        c->queue_redraw();
    }
}

std::string UiText::pl(long long n, std::string_view line) {
    if (n == 1) return {};
    return engine::has_translation(line) ? std::string() : std::string("s");
}

void UiText::setup() {
    if (engine::OS::env_nonempty("TEXTMIN")) {
        // Clamped as 64 bits before narrowing to int; "-40" becomes a floor of 1.
        const int64_t v = engine::parse_int_prefix(engine::OS::get_env("TEXTMIN"));
        min_px = static_cast<int>(std::clamp<int64_t>(v, 1, 4096));
    }
    if (engine::OS::env_nonempty("TEXTSCALE")) {
        scale = engine::parse_real_prefix(engine::OS::get_env("TEXTSCALE"));
    }
}

void UiText::watch(engine::SceneTree& tree) {
    auto* gui = tree.get_service<engine::Gui>();
    if (!gui || gui->has_meta("ui_text_watch")) return;
    gui->set_meta("ui_text_watch", true);
    engine::SceneTree* t = &tree;
    gui->control_added.connect(*gui, [t](engine::Control* c) {
        // Deferred so that a size set in the same frame, after the control joined, still counts as
        // the authored one.
        t->call_deferred(c, [c] { UiText::apply(c); });
    });
}

}  // namespace game
