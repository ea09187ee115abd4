/*
 * Shows a list of plan steps and a run's achievements in one control that switches between a small
 * icon, a card with the current step, and an open panel with two tabs. New steps come in through
 * refresh(), while update() advances the clock, polls the score and folds the control away after
 * idle time. Taps and those two calls change the mode through _set_mode(), which runs _layout() to
 * set size, place and pivot. The layout measures text with the same widths and line heights that
 * the drawing code uses, so a spacing changed in one must be changed in the other.
 */
#include "game/ui/plan_card.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/format.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/font.h"
#include "engine/ui/translation.h"
#include "game/frame/main_node.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/ui/font_fallbacks.h"
#include "game/ui/hud.h"
#include "game/ui/panel_fit.h"
#include "game/ui/ui_text.h"

namespace game {

using engine::Color;
using engine::Rect2;
using engine::Vector2;

namespace {

// States of a step mark. CURRENT goes to the first undone step alone; a step finished ahead of its
// turn is DONE even though it lies behind CURRENT in the list.
constexpr int DONE = 0, CURRENT = 1, LATER = 2;
constexpr Color DARK{0.035f, 0.085f, 0.095f, 1.0f};

Color alpha(const Color& c, float a) { return engine::color_with_alpha(c, a); }
// Scales the alpha the colour already has, so a translucent colour gets fainter still; alpha()
// above replaces it instead.
Color times_alpha(const Color& c, float k) { return engine::color_with_alpha(c, c.a * k); }

// Five-pointed star built from ten corners 36° apart, starting straight up and alternating between
// the outer radius and 0.42 of it. With r = 10 the first corner is at (0, -10) and the second lies
// 4.2 from the centre.
void star(engine::Control& c, Vector2 at, float r, const Color& col) {
    std::vector<Vector2> pts;
    for (int i = 0; i < 10; ++i) {
        const float a = -std::numbers::pi_v<float> / 2.0f + std::numbers::pi_v<float> * float(i) / 5.0f;
        const float k = i % 2 ? 0.42f * r : r;
        pts.emplace_back(at.x + std::cos(a) * k, at.y + std::sin(a) * k);
    }
    c.draw_colored_polygon(pts, col);
}

// The three corners are fractions of r, so the tick keeps its shape inside a disc of another size;
// the line width w does not scale with it.
void tick(engine::Control& c, Vector2 at, float r, const Color& col, float w) {
    const Vector2 pts[] = {at + Vector2(-0.45f, 0.02f) * r, at + Vector2(-0.12f, 0.35f) * r, at + Vector2(0.48f, -0.3f) * r};
    c.draw_polyline(pts, col, w);
}

void ring(engine::Control& c, Vector2 at, float r, const Color& col, float w) {
    c.draw_arc(at, r, 0.0f, 2.0f * std::numbers::pi_v<float>, 40, col, w);
}

// Centred in a 40 px box with its baseline 0.36 × the size below the centre.
void centred(engine::Control& c, const engine::Font& f, Vector2 at, const std::string& text, int size, const Color& col) {
    // The box starts 20 px left of the centre, and both coordinates are rounded to whole units.
    // For size 15 at y = 76 the baseline is 81.4, drawn at 81.
    c.draw_string(f, {std::round(at.x - 20.0f), std::round(at.y + 0.36f * float(size))}, text, size, col,
                  engine::HAlign::Center, 40.0f);
}

}  // namespace

PlanCard::PlanCard() {
    set_name("PlanCard");
    mouse_filter = engine::MouseFilter::Stop;
}

// Index of the first undone step, or the list's size when all are done or the list is empty.
// Callers must therefore compare the result with the size before indexing. Done steps after the
// first undone one do not move it.
int PlanCard::next_of(const std::vector<PlanStep>& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (!s[i].done) return int(i);
    }
    return int(s.size());
}

// Prefers the HUD's font and falls back to the theme's. The result can be null, which _layout(),
// _draw() and tap_at() check for.
std::shared_ptr<engine::Font> PlanCard::_font() const {
    if (hud) {
        if (auto f = hud->font()) return f;
    }
    return get_theme_font();
}

// Swings between 0 and 1 about once every 2.1 seconds (2π / 3), driven by the clock that update()
// advances.
double PlanCard::_pulse() const { return 0.5 + 0.5 * std::sin(3.0 * t); }

// Without an audio service in reach the sound is simply skipped.
void PlanCard::_sound(const char* id, double db) {
    if (GameAudio* a = service<GameAudio>(this)) a->play(id, db);
}

// ---- Text ----

float PlanCard::line_h(double size) { return float(UiText::px(size)) * 1.28f; }

// Greedy wrap at blanks, used for both measuring and drawing. It takes the untranslated text and a
// size already converted by UiText::px(). Empty text gives no lines, hence no height.
std::vector<std::string> PlanCard::wrap(const engine::Font& f, const std::string& text, int px, float width) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    // Translating before measuring makes the breaks follow the words actually shown.
    const std::string shown = engine::tr(text);
    std::string line;
    size_t start = 0;
    // The <= matters for text ending in a blank, where start equals the size and one last empty
    // word is read. In "a b" (size 3) the words end at 1 and 3, start becomes 4 and the loop
    // stops.
    while (start <= shown.size()) {
        size_t end = shown.find(' ', start);
        if (end == std::string::npos) end = shown.size();
        const std::string word = shown.substr(start, end - start);
        // The width is tested only when the line already holds something, so a single word wider
        // than the limit gets a line of its own and runs over instead of leaving an empty line
        // before it. Text without blanks stays on one line.
        if (!line.empty() && engine::text_width(f, line + " " + word, px) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = line.empty() ? word : line + " " + word;
        }
        start = end + 1;
    }
    lines.push_back(line);
    return lines;
}

// Draws wrapped text with its first baseline at at.y and returns the height used, so the caller
// can place what follows. The height is the line count times line_h(), the same sum the height
// methods make.
float PlanCard::_text(const engine::Font& f, Vector2 at, const std::string& text, double size, float width, const Color& c) {
    const int px = UiText::px(size);
    const std::vector<std::string> lines = wrap(f, text, px, width);
    float y = at.y;
    for (const std::string& l : lines) {
        draw_string(f, {at.x, y}, l, px, c);
        y += line_h(size);
    }
    return float(lines.size()) * line_h(size);
}

std::string PlanCard::sub_line(const FeatEntry& e) {
    const std::string how = e.state == "todo" ? e.how : std::string();
    // The instruction is translated here because wrap() will look up only the joined string as a
    // whole. Progress "2/5" with an instruction becomes "2/5  ·  " and the translated instruction.
    if (!e.prog.empty() && e.label != engine::tr_noop("Days survived")) return how.empty() ? e.prog : e.prog + "  ·  " + engine::tr(how);
    if (e.state == "escape") return engine::tr_noop("counts when you escape");
    return how;
}

// ---- Heights and places ----

float PlanCard::card_height(const engine::Font& f) const {
    const int next = next_of(steps);
    // With no step left the card shows one closing message, so a fixed height does.
    if (next >= int(steps.size())) return 112.0f;
    const PlanStep& s = steps[size_t(next)];
    // Must equal the inner - 44 text width in _draw_card(), or the text could wrap to more lines
    // than were measured.
    const float w = W_SMALL - 2.0f * PAD - 44.0f;
    return 84.0f + float(wrap(f, s.title, UiText::px(18), w).size()) * line_h(18) +
           float(wrap(f, s.how, UiText::px(14), w).size()) * line_h(14) + line_h(13) + 10.0f;
}

// Reads w_open, which _layout() has to set first. The sums mirror the y steps of _draw_plan_tab()
// and _draw_score_tab().
float PlanCard::open_height(const engine::Font& f) const {
    if (tab == 0) {
        const float colw = (w_open - 54.0f) / 2.0f;
        const int next = next_of(steps);
        auto stage_h = [&](const Stage& st) {
            // The 34 is the 18 below the stage heading plus the 16 after its last row in
            // _draw_plan_tab().
            float h = 34.0f;
            for (int i = st.first; i < st.end && i < int(steps.size()); ++i) {
                h += std::max(28.0f, line_h(17) + 6.0f);
                // Only undone steps show their instructions, so the panel gets shorter as steps
                // are finished.
                if (!steps[size_t(i)].done)
                    h += float(wrap(f, steps[size_t(i)].how, UiText::px(14), colw - 52.0f).size()) * line_h(14) + 4.0f;
            }
            (void)next;
            return h;
        };
        // Stages 0 and 2 are stacked in the left column and stage 1 fills the right one, matching
        // the columns table in _draw_plan_tab(). The taller column sets the height.
        const float left = stage_h(STAGES[0]) + stage_h(STAGES[2]);
        const float right = stage_h(STAGES[1]);
        return 96.0f + std::max(left, right) + 24.0f;
    }
    const float acw = (w_open - 72.0f) / 3.0f;
    float tallest = 0.0f;
    // Before the first score poll there are no rows to measure and the height is 140 + 40 = 180.
    // update() lays the tab out again once data arrives.
    if (has_live) {
        for (const char* g : GROUPS) {
            float h = 30.0f;
            for (const FeatEntry& e : live.feats) {
                if (e.group != g) continue;
                // The label shares its row with the right-aligned points, so their width and a gap
                // of 10 come off first. The second line sits below the points and may use the full
                // acw - 40.
                const float lw = acw - 40.0f - engine::text_width(f, engine::format("+%d", {int64_t(e.pts)}), UiText::px(14)) - 10.0f;
                const std::string sub = sub_line(e);
                float rh = float(wrap(f, e.label, UiText::px(15), lw).size()) * line_h(15) + 12.0f;
                if (!sub.empty()) rh += float(wrap(f, sub, UiText::px(13), acw - 40.0f).size()) * line_h(13);
                h += std::max(32.0f, rh);
            }
            tallest = std::max(tallest, h);
        }
    }
    return 140.0f + tallest + 40.0f;
}

// Shared by drawing and tap_at(), so the target is where the title is seen. Both titles are
// measured at the selected tab's size, which keeps the rectangles still when the selection
// changes. At the minimum width of 188 the second tab starts at 14 + 188 + 8 = 210; longer
// translations push it right.
Rect2 PlanCard::tab_rect(const engine::Font& f, int which) const {
    const int px = UiText::px(24);
    const float w0 = std::max(188.0f, engine::text_width(f, engine::tr("ESCAPE PLAN"), px) + 20.0f);
    if (which == 0) return {{14.0f, 12.0f}, {w0, 44.0f}};
    const float w1 = std::max(230.0f, engine::text_width(f, engine::tr("ACHIEVEMENTS"), px) + 20.0f);
    return {{14.0f + w0 + 8.0f, 12.0f}, {w1, 44.0f}};
}

// Sets size, position and pivot for the current mode, in the parent's space or the viewport's when
// the parent is not a control. Without a font nothing can be measured, so the old geometry stays.
void PlanCard::_layout() {
    const std::shared_ptr<engine::Font> f = _font();
    if (!f) return;
    const auto* parent = dynamic_cast<const engine::Control*>(get_parent());
    const Vector2 vp = parent ? parent->get_size() : ui_viewport(*this);
    fit_k = 1.0f;
    custom_minimum_size = Vector2(0.0f);  // the size below is this mode's own, smaller or not
    if (mode == ICON) {
        set_size({ICON_D, ICON_D});
        set_position({vp.x - 70.0f, 140.0f});
        // The pivot is the point that stays put while update() scales the control: top centre for
        // the icon, top right corner for the card, the middle for the open panel.
        pivot_offset = {ICON_D / 2.0f, 0.0f};
    } else if (mode == CARD) {
        set_size({W_SMALL, card_height(*f)});
        set_position({vp.x - W_SMALL - 160.0f, 130.0f});
        pivot_offset = {W_SMALL, 0.0f};
    } else {
        // On a narrow screen the lower limit W_OPEN wins, so the panel may be wider than its
        // parent; fit_k then shrinks it.
        w_open = std::clamp(vp.x - 80.0f, W_OPEN, W_OPEN_MAX);
        const float h = open_height(*f);
        // The size stays unscaled and update() multiplies this factor into the scale. If height is
        // the tighter side, h = 880 on a 720 high parent gives 704 / 880 = 0.8.
        fit_k = std::min({1.0f, (vp.y - 16.0f) / h, (vp.x - 16.0f) / w_open});
        float top = std::max(70.0f, (vp.y - h) * 0.45f);
        // A panel that does not fit below the 70 px top margin is centred instead. With h = 880
        // and a height of 720, top is -80; scaled by 0.8 about its middle the panel spans 8 to
        // 712.
        if (h > vp.y - 70.0f) top = (vp.y - h) * 0.5f;
        set_size({w_open, h});
        set_position({std::floor((vp.x - w_open) / 2.0f), std::floor(top)});
        pivot_offset = Vector2(w_open, h) * 0.5f;
    }
    queue_redraw();
}

// ---- Modes and taps ----

void PlanCard::refresh(const std::vector<PlanStep>& s) {
    steps = s;
    const int next = next_of(steps);
    if (next != _seen_next) {
        // A change of the current step brings the icon out as a card, while an open panel stays
        // open; both get a fresh idle time. On the first list, when _seen_next is -1, only an icon
        // is unfolded.
        if (_seen_next != -1 || mode == ICON) _set_mode(mode == OPEN ? OPEN : CARD);
        _seen_next = next;
    }
    // Fingerprint of the shown state. While it stays the same, refresh() can be called often
    // without measuring all the text again.
    std::string key = engine::format("%d|%d|%d|%d|", {int64_t(mode), int64_t(tab), int64_t(has_live ? live.banked : 0),
                                                      int64_t(has_live ? live.if_escape : 0)});
    // The \x1f separator marks where a title ends, so neighbouring titles cannot run together into
    // the same key.
    for (const PlanStep& p : steps) key += (p.done ? "1" : "0") + p.title + "\x1f";
    if (key == _key) return;
    _key = key;
    _layout();
}

void PlanCard::_set_mode(int m) {
    // The pop animation restarts only on a real mode change. Setting the same mode again just
    // restarts the idle time and lays out anew.
    if (m != mode) pop = 0.0;
    mode = m;
    idle = 0.0;
    // Clearing the key makes the next refresh() lay out again even if the steps are the same.
    _key.clear();
    _layout();
}

void PlanCard::tap_at(Vector2 at) {
    // Drops a second tap that follows within TAP_GAP. Without this a quick double tap on the icon
    // would go through the card straight to the open panel.
    if (t - _last_tap < TAP_GAP) return;
    _last_tap = t;
    if (mode == ICON) {
        _set_mode(CARD);
        _sound("ui_open", -8.0);
    } else if (mode == CARD) {
        // The fold target is the whole 52 by 46 corner, larger than the disc of radius 14 drawn
        // inside it. A tap elsewhere on the card opens the panel.
        const Rect2 fold({get_size().x - 52.0f, 0.0f}, {52.0f, 46.0f});
        if (fold.has_point(at)) {
            _set_mode(ICON);
            _sound("ui_close", -8.0);
        } else {
            _set_mode(OPEN);
            _sound("ui_open", -8.0);
        }
    } else if (const std::shared_ptr<engine::Font> f = _font()) {
        // Tabs are tested before the closing tap below. A tap on the tab already chosen returns
        // without effect, so it does not close the panel.
        for (int i = 0; i < 2; ++i) {
            if (!tab_rect(*f, i).has_point(at)) continue;
            if (i != tab) {
                tab = i;
                idle = 0.0;
                _key.clear();
                _layout();
                _sound("ui_open", -10.0);
            }
            return;
        }
        _set_mode(ICON);
        _sound("ui_close", -8.0);
    }
}

void PlanCard::_gui_input(const engine::InputEvent& e) {
    if (e.type != engine::InputType::MouseButton || e.button != engine::MouseButton::Left) return;
    // Press and release of the left button are both consumed, but only the release acts. Letting
    // go more than 6 px outside the control cancels the tap.
    accept_event();
    if (!e.pressed && Rect2({0, 0}, get_size()).grow(6.0f).has_point(e.position)) tap_at(e.position);
}

void PlanCard::update(double dt) {
    // The clock runs before the early return, so tap spacing and pulse keep time while the control
    // is hidden. Idle time, pop and score polling stand still then.
    t += dt;
    if (!is_visible_in_tree() || steps.empty()) return;
    if (mode == OPEN) {
        // Keeps the open panel the last child, hence drawn over its siblings. The test avoids
        // reordering the children when it is already last.
        if (engine::Node* p = get_parent(); p && p->get_child_count() > 0 && p->get_child(p->get_child_count() - 1) != this)
            move_to_front();
    }
    _live_t -= dt;
    // The score is polled twice a second. While there is no score to read, the timer stays below
    // zero, so the first poll happens as soon as one exists.
    if (_live_t <= 0.0 && hud && hud->main && hud->main->score) {
        _live_t = 0.5;
        live = hud->main->score->live();
        has_live = true;
        // Row heights on the achievements tab depend on the fresh data, so the panel is measured
        // again.
        if (mode == OPEN && tab == 1) _layout();
    }
    // The pop takes a sixth of a second and eases out. At pop = 0.5, e is 0.875 and the scale 0.86
    // + 0.14 * 0.875 = 0.9825, times fit_k. The same e fades the control in.
    pop = std::min(1.0, pop + 6.0 * dt);
    const double e = 1.0 - std::pow(1.0 - pop, 3.0);
    const float k = float(0.86 + 0.14 * e) * fit_k;
    scale = {k, k};
    modulate.a = float(e);
    idle += dt;
    // Card and open panel have their own idle limits and both fold to the icon, which has none.
    if ((mode == CARD && idle > CARD_SECS) || (mode == OPEN && idle > OPEN_SECS)) _set_mode(ICON);
    // The pop needs a redraw on each update; afterwards twelve a second are enough for the slow
    // pulse.
    if (pop < 1.0) {
        queue_redraw();
    } else {
        _rd_t -= dt;
        if (_rd_t <= 0.0) {
            _rd_t = 1.0 / 12.0;
            queue_redraw();
        }
    }
}

// ---- Drawing ----

void PlanCard::_step_mark(const engine::Font& f, Vector2 c, float r, int state, int number) {
    const float p = float(_pulse());
    // A done step shows a tick and ignores the number, which is why _draw_card() can pass 0.
    if (state == DONE) {
        draw_circle(c, r, alpha(Hud::AQUA, 0.95f));
        tick(*this, c, r, DARK, 2.2f);
    } else if (state == CURRENT) {
        // The glow breathes with the pulse: for r = 11 its radius goes from 15 to 17 while its
        // alpha goes from 0.12 to 0.22.
        draw_circle(c, r + 4.0f + 2.0f * p, alpha(Hud::AMBER, 0.12f + 0.1f * p));
        draw_circle(c, r, DARK);
        ring(*this, c, r, Hud::AMBER, 2.4f);
        centred(*this, f, c, std::to_string(number), UiText::px(15), engine::color_lightened(Hud::AMBER, 0.2f));
    } else {
        ring(*this, c, r, Color(1, 1, 1, 0.22f), 1.5f);
        centred(*this, f, c, std::to_string(number), UiText::px(14), Color(1, 1, 1, 0.4f));
    }
}

void PlanCard::_feat_mark(Vector2 c, const std::string& state) {
    if (state == "got") {
        draw_circle(c, 10.0f, Hud::AQUA);
        tick(*this, c, 10.0f, DARK, 2.0f);
    } else if (state == "escape") {
        ring(*this, c, 10.0f, Hud::AMBER, 2.0f);
        tick(*this, c, 10.0f, Hud::AMBER, 2.0f);
    } else if (state == "lost") {
        const Color red(0.85f, 0.4f, 0.33f, 0.6f);
        ring(*this, c, 10.0f, red, 2.0f);
        draw_line(c + Vector2(-4, -4), c + Vector2(4, 4), red, 2.0f);
        draw_line(c + Vector2(-4, 4), c + Vector2(4, -4), red, 2.0f);
    } else {
        ring(*this, c, 10.0f, Color(1, 1, 1, 0.22f), 1.5f);
    }
}

void PlanCard::_draw() {
    // This return also protects _draw_icon(), which divides the circle by the number of steps.
    if (steps.empty()) return;
    const std::shared_ptr<engine::Font> f = _font();
    if (!f) return;
    if (mode == ICON) {
        _draw_icon(*f);
        return;
    }
    auto box = Hud::_style(engine::color_with_alpha(DARK, mode == OPEN ? 0.9f : 0.82f), 18, Color(1, 1, 1, 0.1f), 1);
    box->shadow_color = Color(0, 0, 0, 0.35f);
    box->shadow_size = 14;
    draw_style_box(*box, {{0, 0}, get_size()});
    if (mode == CARD) {
        _draw_card(*f);
    } else {
        _draw_open(*f);
    }
}

void PlanCard::_draw_icon(const engine::Font& f) {
    const Vector2 c(ICON_D / 2.0f, ICON_D / 2.0f);
    const float p = float(_pulse());
    draw_circle(c + Vector2(0, 3), 24.0f, Color(0, 0, 0, 0.28f));
    draw_circle(c, 24.0f, Color(0.035f, 0.085f, 0.095f, 0.86f));
    ring(*this, c, 24.0f, Color(1, 1, 1, 0.12f), 1.0f);
    const int n = int(steps.size());
    const int next = next_of(steps);
    const float gap = 0.16f, full = 2.0f * std::numbers::pi_v<float>;
    // One arc per step, clockwise from the top, with a gap of 0.16 radians between neighbours.
    // With eight steps a share is 0.785 and the visible arc 0.625.
    const float seg = full / float(n);
    for (int i = 0; i < n; ++i) {
        const float a0 = -std::numbers::pi_v<float> / 2.0f + seg * float(i) + gap / 2.0f;
        const Color col = i < next && steps[size_t(i)].done ? alpha(Hud::AQUA, 0.95f)
                          : i == next                       ? alpha(Hud::AMBER, 0.6f + 0.4f * p)
                                                            : Color(1, 1, 1, 0.16f);
        // The done test here also colours steps finished ahead of the current one, which the
        // choice above leaves faint.
        draw_arc(c, 19.5f, a0, a0 + seg - gap, 8, steps[size_t(i)].done ? alpha(Hud::AQUA, 0.95f) : col, 3.2f);
    }
    draw_string(f, {0.0f, c.y - 3.0f}, engine::tr("PLAN"), 11, Hud::AMBER, engine::HAlign::Center, ICON_D);
    int done = 0;
    for (const PlanStep& s : steps) done += s.done ? 1 : 0;
    // The count is capped at 17 px so a larger text setting cannot make it outgrow the icon.
    draw_string(f, {0.0f, c.y + 12.0f}, engine::format("%d/%d", {int64_t(done), int64_t(n)}), std::min(UiText::px(14), 17), INK,
                engine::HAlign::Center, ICON_D);
    // When all steps are done, a pulsing dot sits on the disc's rim at the upper right.
    if (next >= n) draw_circle(c + Vector2(0.72f, -0.72f) * 24.0f, 5.0f + 1.2f * p, Hud::AQUA);
}

void PlanCard::_draw_card(const engine::Font& f) {
    const float w = get_size().x, h = get_size().y, inner = w - 2.0f * PAD;
    const int n = int(steps.size());
    const int next = next_of(steps);
    int done = 0;
    for (const PlanStep& s : steps) done += s.done ? 1 : 0;
    draw_string(f, {PAD, 30.0f}, engine::tr("ESCAPE PLAN"), UiText::px(13), Hud::AMBER);
    // The count is aligned to an edge 40 px short of the inner width, leaving room for the fold
    // mark.
    draw_string(f, {PAD, 30.0f}, engine::format("%d / %d", {int64_t(done), int64_t(n)}), UiText::px(13), MUTE,
                engine::HAlign::Right, inner - 40.0f);
    // The fold mark.
    const Vector2 fold = Vector2(w - 26.0f, 23.0f) + Vector2(-4.0f, 2.0f);
    draw_circle(fold, 14.0f, Color(1, 1, 1, 0.08f));
    const Vector2 chev[] = {fold + Vector2(-5, -2), fold + Vector2(0, 3), fold + Vector2(5, -2)};
    draw_polyline(chev, Color(1, 1, 1, 0.6f), 2.0f);
    // Progress.
    _progress(40.0f, inner);
    if (next >= n) {
        _step_mark(f, {32.0f, 78.0f}, 11.0f, DONE, 0);
        _text(f, {58.0f, 76.0f + float(UiText::px(16)) * 0.36f}, engine::tr_noop("All set — be on the landing zone when the helicopter comes"), 16,
              inner - 44.0f, INK);
        return;
    }
    const PlanStep& s = steps[size_t(next)];
    _step_mark(f, {32.0f, 76.0f}, 11.0f, CURRENT, next + 1);
    float y = 82.0f;
    // The title may wrap, so the instructions start below the height it actually took.
    y += _text(f, {62.0f, y}, s.title, 18, inner - 44.0f, INK);
    _text(f, {62.0f, y}, s.how, 14, inner - 44.0f, MUTE);
    const float base = h - 12.0f;
    float score_w = 0.0f;
    if (has_live) {
        const std::string pts = engine::tr_format("%d pts", {int64_t(live.banked)});
        star(*this, {PAD + 6.5f, base - 5.0f}, 6.5f, Hud::AMBER);
        draw_string(f, {PAD + 18.0f, base}, pts, UiText::px(13), INK);
        // Remembers the room taken by the star and points, so the hint on the same baseline can be
        // kept clear of them.
        score_w = 26.0f + engine::text_width(f, pts, UiText::px(13));
    }
    // The hint contains an arrow, so it is measured and drawn with the symbol font if there is
    // one.
    const std::shared_ptr<engine::Font> sym = FontFallbacks::symbol_font();
    const engine::Font& sf = sym ? *sym : f;
    std::string more = engine::tr("Tap for plan & achievements  ▾");
    // Falls back to the short hint when the long one would come within 12 px of the score.
    if (engine::text_width(sf, more, UiText::px(12)) > inner - score_w - 12.0f) more = engine::tr("More  ▾");
    draw_string(sf, {PAD, base}, more, UiText::px(12), Color(1, 1, 1, 0.35f), engine::HAlign::Right, inner);
}

void PlanCard::_progress(float y, float inner) {
    const float p = float(_pulse());
    const int n = int(steps.size());
    const int next = next_of(steps);
    // The segments share what the 5 px gaps leave: for 8 steps and an inner width of 315, (315 -
    // 35) / 8 = 35. The max() avoids dividing by zero on an empty list.
    const float seg = (inner - 5.0f * float(n - 1)) / float(std::max(n, 1));
    for (int i = 0; i < n; ++i) {
        const Color col = steps[size_t(i)].done ? alpha(Hud::AQUA, 0.95f)
                          : i == next           ? alpha(Hud::AMBER, 0.55f + 0.35f * p)
                                                : Color(1, 1, 1, 0.12f);
        draw_rect({{PAD + float(i) * (seg + 5.0f), y}, {seg, 5.0f}}, col);
    }
}

void PlanCard::_draw_open(const engine::Font& f) {
    const float w = get_size().x, h = get_size().y;
    for (int i = 0; i < 2; ++i) {
        const Rect2 r = tab_rect(f, i);
        const std::string title = engine::tr(i == 0 ? engine::tr_noop("ESCAPE PLAN") : engine::tr_noop("ACHIEVEMENTS"));
        const Vector2 at = r.position + Vector2(6, 30);
        if (i == tab) {
            const int px = UiText::px(24);
            draw_string(f, at, title, px, INK);
            draw_rect({at + Vector2(0, 8), {engine::text_width(f, title, px), 3}}, Hud::AMBER);
        } else {
            draw_string(f, at, title, UiText::px(20), alpha(INK, 0.45f));
        }
    }
    draw_string(f, {PAD, h - 14.0f}, engine::tr("Tap to close"), UiText::px(12), Color(1, 1, 1, 0.3f), engine::HAlign::Right,
                w - 2.0f * PAD);
    const Vector2 x(w - 30.0f, 33.0f);
    draw_line(x + Vector2(-7, -7), x + Vector2(7, 7), Color(1, 1, 1, 0.6f), 2.0f);
    draw_line(x + Vector2(-7, 7), x + Vector2(7, -7), Color(1, 1, 1, 0.6f), 2.0f);
    if (tab == 0) {
        // Until the first score poll the achievements tab shows just its frame, tabs and closing
        // hints.
        _draw_plan_tab(f);
    } else if (has_live) {
        _draw_score_tab(f);
    }
}

void PlanCard::_draw_plan_tab(const engine::Font& f) {
    const float w = get_size().x, h = get_size().y, inner = w - 2.0f * PAD;
    const int n = int(steps.size());
    const int next = next_of(steps);
    int done = 0;
    for (const PlanStep& s : steps) done += s.done ? 1 : 0;
    draw_string(f, {PAD, 40.0f}, engine::tr_format("%d of %d done", {int64_t(done), int64_t(n)}), UiText::px(15), MUTE,
                engine::HAlign::Right, inner - 50.0f);
    _progress(60.0f, inner);
    const float colw = (w_open - 54.0f) / 2.0f;
    draw_line({PAD + colw + 9.0f, 84.0f}, {PAD + colw + 9.0f, h - 18.0f}, Color(1, 1, 1, 0.08f), 1.0f);
    // Stage indices per column, top to bottom; -1 is an empty place.
    const int columns[2][2] = {{0, 2}, {1, -1}};
    for (int c = 0; c < 2; ++c) {
        const float x = PAD + float(c) * (colw + 18.0f);
        float y = 96.0f;
        for (int si : columns[c]) {
            if (si < 0) continue;
            const Stage& st = STAGES[si];
            draw_string(f, {x, y}, engine::format("%d   %s", {int64_t(si + 1), engine::tr(st.name)}), UiText::px(13), Hud::AMBER);
            draw_line({x + 190.0f, y - 5.0f}, {x + colw, y - 5.0f}, Color(1, 1, 1, 0.08f), 1.0f);
            y += 18.0f;
            // The bound on n keeps a stage's range from reading past a shorter step list.
            for (int i = st.first; i < st.end && i < n; ++i) {
                const PlanStep& s = steps[size_t(i)];
                const int state = s.done ? DONE : i == next ? CURRENT : LATER;
                const float row = std::max(28.0f, line_h(17) + 6.0f);
                // Wrapped before drawing because the highlight needs the line count for its
                // height, and it has to be painted first to lie behind the text.
                const std::vector<std::string> how = s.done ? std::vector<std::string>{}
                                                            : wrap(f, s.how, UiText::px(14), colw - 52.0f);
                if (state == CURRENT) {
                    draw_style_box(*Hud::_style(alpha(Hud::AMBER, 0.08f), 10, alpha(Hud::AMBER, 0.25f), 1),
                                   {{x - 8.0f, y - 12.0f}, {colw + 16.0f, row + float(how.size()) * line_h(14)}});
                }
                _step_mark(f, {x + 14.0f, y + 6.0f}, 11.0f, state, i + 1);
                const Color title = state == DONE ? alpha(INK, 0.5f) : state == CURRENT ? INK : alpha(INK, 0.82f);
                draw_string(f, {x + 40.0f, y + 11.0f}, engine::tr(s.title), UiText::px(17), title);
                y += row;
                if (!s.done) {
                    const Color mute = state == CURRENT ? MUTE : times_alpha(MUTE, 0.6f);
                    float hy = y + 2.0f;
                    for (const std::string& l : how) {
                        draw_string(f, {x + 40.0f, hy}, l, UiText::px(14), mute);
                        hy += line_h(14);
                    }
                    y += float(how.size()) * line_h(14) + 4.0f;
                }
            }
            y += 16.0f;
        }
    }
}

void PlanCard::_draw_score_tab(const engine::Font& f) {
    const float w = get_size().x, h = get_size().y, inner = w - 2.0f * PAD;
    star(*this, {28.0f, 86.0f}, 10.0f, Hud::AMBER);
    const std::string banked = std::to_string(live.banked);
    draw_string(f, {46.0f, 94.0f}, banked, UiText::px(26), INK);
    // The caption follows the number's measured width, so it moves right as the score gains
    // digits.
    draw_string(f, {46.0f + engine::text_width(f, banked, UiText::px(26)) + 8.0f, 94.0f}, engine::tr("points banked"),
                UiText::px(14), MUTE);
    std::string right = engine::tr_format("If you escape: %d  ·  grade %s", {int64_t(live.if_escape), live.grade});
    if (!live.next.empty()) right += "  ·  " + engine::tr(live.next);
    draw_string(f, {PAD, 94.0f}, right, UiText::px(15), Hud::AMBER, engine::HAlign::Right, inner);
    draw_line({PAD, 112.0f}, {w - PAD, 112.0f}, Color(1, 1, 1, 0.08f), 1.0f);
    const float acw = (w_open - 72.0f) / 3.0f;
    for (int g = 0; g < 3; ++g) {
        const float x = PAD + float(g) * (acw + 18.0f);
        draw_string(f, {x, 140.0f}, engine::tr(GROUPS[g]), UiText::px(13), Hud::AMBER);
        float y = 156.0f;
        for (const FeatEntry& e : live.feats) {
            // Groups are compared by their untranslated names; only the heading goes through tr().
            // Entries with a group not in GROUPS are left out here and in open_height() alike.
            if (e.group != GROUPS[g]) continue;
            const std::string pts = engine::format("+%d", {int64_t(e.pts)});
            const float lw = acw - 40.0f - engine::text_width(f, pts, UiText::px(14)) - 10.0f;
            _feat_mark({x + 11.0f, y + 8.0f}, e.state);
            const Color ink = e.state == "lost" ? alpha(INK, 0.4f) : e.state == "todo" ? alpha(INK, 0.78f) : INK;
            const float lines = _text(f, {x + 30.0f, y + float(UiText::px(15)) * 0.87f}, e.label, 15, lw, ink);
            const Color pc = e.state == "got"      ? engine::color_lightened(Hud::AQUA, 0.15f)
                             : e.state == "escape" ? Hud::AMBER
                                                   : Color(1, 1, 1, 0.3f);
            draw_string(f, {x, y + float(UiText::px(15)) * 0.87f}, pts, UiText::px(14), pc, engine::HAlign::Right, acw);
            const std::string sub = sub_line(e);
            // Same row sum as in open_height(): label lines, 12 px and the optional second line,
            // at least 32 in all.
            float rh = lines + 12.0f;
            if (!sub.empty()) {
                const Color sc = e.state == "escape" ? alpha(Hud::AMBER, 0.8f) : times_alpha(MUTE, 0.75f);
                rh += _text(f, {x + 30.0f, y + float(UiText::px(15)) * 0.87f + lines}, sub, 13, acw - 40.0f, sc);
            }
            y += std::max(32.0f, rh);
        }
    }
    const float base = h - 22.0f;
    float x = PAD + 10.0f;
    const std::pair<const char*, const char*> legend[] = {
        {"got", "banked"}, {"escape", engine::tr_noop("counts on escape")}, {"todo", engine::tr_noop("to do")}, {"lost", engine::tr_noop("lost this run")}};
    // The legend draws its marks with _feat_mark(), so it follows any change to the marks in the
    // rows. Each entry advances by its text width plus 40, which suits translations of different
    // lengths.
    for (const auto& item : legend) {
        _feat_mark({x, base - 4.0f}, item.first);
        const std::string text = engine::tr(item.second);
        draw_string(f, {x + 16.0f, base}, text, UiText::px(12), Color(1, 1, 1, 0.45f));
        x += 40.0f + engine::text_width(f, text, UiText::px(12));
    }
}

}  // namespace game
