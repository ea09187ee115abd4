// The HUD's drawn pieces: the move stick, the need rings, the water gauge, the stamina bar and
// breath disc, the waypoint pin or edge arrow and the build label.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/os.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/translation.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/build_mode.h"
#include "game/ui/hud.h"
#include "game/ui/ui_icons.h"
#include "game/ui/ui_text.h"

namespace game {

namespace {

using engine::Color;
using engine::Vector2;
constexpr float PI = std::numbers::pi_v<float>;
// Screen y points down, so angles grow clockwise and minus a quarter turn is twelve o'clock.
constexpr float TOP_ANGLE = -PI / 2.0f;

Color alpha(Color c, float a) { return engine::color_with_alpha(c, a); }

// A filled pie from the top, clockwise over `f` of a turn.
void pie(engine::Control& c, Vector2 centre, float r, float f, int segs, Color col) {
    // The centre comes first, then segs + 1 points along the rim. With f = 0.25 the rim runs from
    // twelve to three o'clock, and the polygon closes back through the centre. segs must be above
    // zero, as it is the divisor.
    std::vector<Vector2> pts{centre};
    for (int i = 0; i <= segs; ++i) {
        const float a = TOP_ANGLE + 2.0f * PI * f * static_cast<float>(i) / static_cast<float>(segs);
        pts.emplace_back(centre.x + std::cos(a) * r, centre.y + std::sin(a) * r);
    }
    c.draw_colored_polygon(pts, col);
}

}  // namespace

// Each gauge style measures from this line, so the 46 px step down while the frame rate is shown
// moves the whole gauge at once.
float Hud::_gauge_top() const { return show_fps ? 150.0f : 104.0f; }

void Hud::_draw_stick(engine::Control& c) {
    // One base opacity drives all the parts: with a finger on the stick the rim is at 0.55, idle
    // it is at 0.37, and the disc is at half the base.
    const float a = joy_index >= 0 ? 0.4f : 0.22f;
    const Color pale(0.93f, 0.92f, 0.9f, 1.0f);
    c.draw_circle(joy_center, JOY_RADIUS, alpha(pale, a * 0.5f));
    c.draw_arc(joy_center, JOY_RADIUS, 0.0f, 2.0f * PI, 48, alpha(pale, a + 0.15f), 2.0f);
    const Color knob = hud::stick_runs(joy_vec) ? alpha(AMBER, 0.85f) : alpha(pale, a + 0.3f);
    // joy_vec is in units of the radius, so a length of 1 puts the knob's centre exactly on the
    // rim.
    c.draw_circle(joy_center + joy_vec * JOY_RADIUS, 30.0f, knob);
}

void Hud::_draw_rings(engine::Control& c) {
    const Survival* s = main ? main->survival : nullptr;
    if (!s || !root) return;
    const float w = root->get_size().x;
    struct Ring {
        double value;
        Color col;
        const char* icon;
    };
    // The array order is the order on screen from left to right. Cold and sick swap both colour
    // and icon, so the state can be read without relying on colour alone.
    const Ring rings[4] = {
        {s->hunger, AMBER, "food"},
        {s->thirst, AQUA, "water"},
        {s->warmth, s->is_cold() ? ICE : HEAT, s->is_cold() ? "cold" : "warmth"},
        {s->health, s->is_sick() ? SICK_GREEN : RED, s->is_sick() ? "sick" : "health"},
    };
    const double ms = static_cast<double>(engine::OS::ticks_msec());
    for (int k = 0; k < 4; ++k) {
        const Ring& r = rings[k];
        // Placed from the right edge: the centres lie 332, 268, 204 and 140 px left of it,
        // whatever the screen's width.
        const Vector2 centre(w - 332.0f + 64.0f * static_cast<float>(k), 42.0f);
        const float f = static_cast<float>(std::clamp(r.value / 100.0, 0.0, 1.0));
        const bool low = f < 0.3f;
        c.draw_circle(centre, 26, Color(0.03f, 0.09f, 0.1f, 0.55f));
        c.draw_circle(centre, 23, Color(0.06f, 0.13f, 0.14f, 0.92f));
        c.draw_arc(centre, 23, 0, 2 * PI, 40, alpha(RIM, 0.35f), 1.5f);
        if (f > 0.0f) {
            // The sine is mapped to 0..1 and then to an opacity between 0.55 and 1.0, so a low
            // ring pulses about every 785 ms (2 pi / 0.008) but does not vanish.
            const float a = low ? static_cast<float>(0.55 + 0.45 * (0.5 + 0.5 * std::sin(ms * 0.008))) : 0.95f;
            // Segments follow the arc's length, with a floor of 6 to keep short arcs round: a need
            // of 16 gives 48 * 0.16 = 7.68, so 7.
            const int segs = std::max(6, static_cast<int>(48.0f * f));
            c.draw_arc(centre, 23, TOP_ANGLE, TOP_ANGLE + 2 * PI * f, segs, alpha(r.col, a), 3.5f);
        }
        const Color icon = low ? engine::color_lightened(r.col, 0.25f) : alpha(LIGHT_TEXT, 0.9f);
        UiIcons::draw(c, r.icon, centre + Vector2(0, 1), 0.62f, icon, 2.0f);
    }
}

// Takes one reading and draws it in the chosen style: 3 is a slim scale with chips, 1 a dial, 2 a
// flat bar, and every other value falls through to the tube. Without a day cycle or a font nothing
// is drawn.
void Hud::_draw_gauge(engine::Control& c) {
    if (!main || !main->day) return;
    const hud::GaugeInfo g = hud::gauge_info(*main->day, body());
    const std::shared_ptr<engine::Font> f = font();
    if (!f) return;
    const float top = _gauge_top();
    const Color safe_col = WHITE_TEXT, danger = engine::color_lightened(RED, 0.25f);
    if (gauge_style == 3) {
        const float x = 14, h = 150;
        // Maps 0..24 m onto the scale from bottom to top; heights outside stick to the ends. With
        // top at 104, a level of 8 m gives 254 - 50 = 204.
        auto y_of = [&](double m) { return top + h - static_cast<float>(std::clamp(m / 24.0, 0.0, 1.0)) * h; };
        c.draw_style_box(*_style(Color(0.02f, 0.07f, 0.08f, 0.7f), 4, alpha(RIM, 0.5f), 1), {{x, top}, {8, h}});
        // A tick every 3 m, with the longer ones at multiples of 6.
        for (int m = 0; m <= 24; m += 3) {
            const float y = y_of(m);
            c.draw_line({x + 8, y}, {x + 8 + (m % 6 == 0 ? 6.0f : 3.0f), y}, alpha(LIGHT_TEXT, 0.5f), 1);
        }
        const float wy = y_of(g.level);
        c.draw_rect({{x + 1, wy}, {6, top + h - wy}}, alpha(AQUA, 0.9f));
        struct Chip {
            // true_y stays at the real height for the leader line, while y may be pushed down to
            // make room for the text.
            float true_y, y;
            std::string text;
            Color col;
        };
        std::vector<Chip> chips;
        if (g.has_next) chips.push_back({y_of(g.next), y_of(g.next), hud::gauge_next_text(g), AMBER});
        // Being in the water is not shown as danger here, even when the spot is not safe.
        chips.push_back({y_of(g.you), y_of(g.you), hud::gauge_you_text(g), g.safe || g.in_water ? safe_col : danger});
        // Sorted from top to bottom because the loop below only pushes chips downwards; out of
        // order, a high chip would be dragged under a low one.
        std::sort(chips.begin(), chips.end(), [](const Chip& a, const Chip& b) { return a.y < b.y; });
        float prev = -100;
        const int size = UiText::px(14);
        for (Chip& ch : chips) {
            // Chips are 24 px high and kept at least 30 apart: heights of 200 and 210 become 200
            // and 230. The starting prev of -100 leaves the first chip where it is.
            ch.y = std::max(ch.y, prev + 30);
            prev = ch.y;
            const float tw = engine::text_width(*f, ch.text, size);
            const float cx = x + 26;
            c.draw_line({x + 8, ch.true_y}, {cx, ch.y}, alpha(ch.col, 0.8f), 1.5f);
            c.draw_style_box(*_style(alpha(GLASS, 0.78f), 10, alpha(ch.col, 0.6f), 1), {{cx, ch.y - 12}, {tw + 16, 24}});
            // The text is placed by its baseline, so half the ascent below the middle centres it
            // in the chip.
            c.draw_string(*f, {cx + 8, ch.y + f->get_ascent(size) * 0.5f - 1}, ch.text, size, ch.col);
        }
    } else if (gauge_style == 1) {
        const Vector2 centre(78, top + 52);
        const float r = 46;
        const Color col = g.safe || g.in_water ? AQUA : engine::color_lightened(RED, 0.15f);
        c.draw_circle(centre, 54, alpha(GLASS, 0.72f));
        c.draw_arc(centre, 54, 0, 2 * PI, 48, RIM, 1);
        c.draw_arc(centre, r, 0, 2 * PI, 48, Color(0.02f, 0.06f, 0.07f, 0.9f), 7);
        // A full turn stands for 12 m above the water, so 3 m fills a quarter. A negative height
        // clamps to an empty ring.
        const float share = static_cast<float>(std::clamp(g.above / 12.0, 0.0, 1.0));
        if (share > 0.01f) c.draw_arc(centre, r, TOP_ANGLE, TOP_ANGLE + 2 * PI * share, 48, col, 7);
        if (g.has_next) {
            // The tick uses the arc's scale, but for the rise still to come: a rise of 3 m puts it
            // at three o'clock. A falling level clamps to the top.
            const float a = TOP_ANGLE + 2 * PI * static_cast<float>(std::clamp((g.next - g.level) / 12.0, 0.0, 1.0));
            const Vector2 d(std::cos(a), std::sin(a));
            c.draw_line(centre + d * (r - 8), centre + d * (r + 8), AMBER, 3);
        }
        if (g.in_water) {
            _shadow_text(c, centre + Vector2(-40, 4), engine::tr_noop("IN WATER"), 14, WHITE_TEXT, engine::HAlign::Center, 80);
        } else {
            // The 80 px text box starts 40 px left of the centre, so centred text lands in the
            // middle of the dial. The plus flag prints the sign, so 4.3 reads "+4 m".
            _shadow_text(c, centre + Vector2(-40, 6), engine::format("%+.0f m", {g.above}), 24, WHITE_TEXT, engine::HAlign::Center, 80);
        }
        _shadow_text(c, centre + Vector2(-40, 22), engine::tr_noop("above water"), 11, alpha(LIGHT_TEXT, 0.8f), engine::HAlign::Center, 80);
        if (g.has_next) {
            _shadow_text(c, {24, top + 130}, hud::gauge_next_text(g), 14, AMBER);
            _shadow_text(c, {24, top + 150}, g.safe ? engine::tr_noop("Your roof stays dry") : engine::tr_noop("Your spot floods at dawn"), 13,
                         g.safe ? AQUA : danger);
        }
    } else if (gauge_style == 2) {
        const float x = 22, w = 250;
        // The same 0..24 m scale laid sideways: 12 m lands at 22 + 125 = 147.
        auto x_of = [&](double m) { return x + static_cast<float>(std::clamp(m / 24.0, 0.0, 1.0)) * w; };
        c.draw_style_box(*_style(alpha(GLASS, 0.7f), 12), {{x - 10, top - 10}, {w + 20, 80}});
        c.draw_rect({{x, top}, {w, 12}}, Color(0.02f, 0.06f, 0.07f, 0.9f));
        // At least 4 px stay filled, so the bar still shows some water at level 0.
        c.draw_rect({{x, top}, {std::max(4.0f, x_of(g.level) - x), 12}}, AQUA);
        if (g.has_next) c.draw_line({x_of(g.next), top - 3}, {x_of(g.next), top + 15}, AMBER, 2.5f);
        // The dark disc goes first and shows as a rim around the white one, which keeps the dot
        // readable over the water.
        c.draw_circle({x_of(g.you), top + 6}, 6, Color(0.02f, 0.05f, 0.06f, 1));
        c.draw_circle({x_of(g.you), top + 6}, 4.5f, WHITE_TEXT);
        std::string l1 = engine::tr_format("Water %.0f m", {g.level});
        if (g.has_next) l1 += engine::tr_format("  →  %.0f m at dawn", {g.next});
        c.draw_string(*f, {x, top + 36}, l1, UiText::px(14), engine::color_lightened(AQUA, 0.15f));
        std::string l2 = g.in_water ? engine::tr("In the water") : engine::tr_format("You %+.0f m", {g.above});
        // Out of the water exactly one of these two endings is added; in the water neither is.
        // Each piece is translated on its own, so the leading spaces and the dot are part of its
        // key.
        if (g.safe && !g.in_water) l2 += engine::tr("  ·  safe at dawn");
        if (!g.safe && !g.in_water) l2 += engine::tr("  ·  floods at dawn");
        c.draw_string(*f, {x, top + 58}, l2, UiText::px(14), g.safe || g.in_water ? safe_col : danger);
    } else {
        const float tt = top - 4;  // the tube sits 4 px higher
        const float x = 38, h = 164;
        // Here 12 m is halfway up: with tt at 100 that is 264 - 82 = 182.
        auto y_of = [&](double m) { return tt + h - static_cast<float>(std::clamp(m / 24.0, 0.0, 1.0)) * h; };
        c.draw_style_box(*_style(alpha(GLASS, 0.62f), 16), {{x - 20, tt - 16}, {168, 196}});
        c.draw_rect({{x, tt}, {14, h}}, Color(0.02f, 0.06f, 0.07f, 0.9f));
        for (int m = 0; m <= 24; m += 6) c.draw_line({x - 5, y_of(m)}, {x, y_of(m)}, alpha(LIGHT_TEXT, 0.5f), 1);
        const float wy = y_of(g.level);
        // Below about 0.3 m the fill would be 2 px or less, so both it and its surface line are
        // left out.
        if (tt + h - wy > 2) {
            c.draw_rect({{x, wy}, {14, tt + h - wy}}, alpha(AQUA, 0.9f));
            c.draw_line({x, wy}, {x + 14, wy}, alpha(WHITE_TEXT, 0.8f), 1.5f);
        }
        struct Mark {
            float y;
            std::string text;
            Color col;
        };
        std::vector<Mark> marks;
        const DayCycle& d = *main->day;
        // The forecast stays up through the last day, when its label changes to the final surge,
        // and goes once that surge is done.
        if (d.day < DayCycle::DAYS || !d.final_done) {
            const float ny = y_of(d.tomorrow_level());
            c.draw_line({x - 3, ny}, {x + 17, ny}, AMBER, 2);
            marks.push_back({ny, d.day >= DayCycle::DAYS ? engine::tr_format("Final surge  %.0f m", {d.tomorrow_level()})
                                                          : engine::tr_format("Tomorrow  %.0f m", {d.tomorrow_level()}),
                             AMBER});
        }
        marks.push_back({wy, engine::tr_format("Water  %.0f m", {g.level}), engine::color_lightened(AQUA, 0.15f)});
        // At -50 or lower the player gets neither dot nor label; otherwise the clamp would pin
        // them to the bottom of the tube.
        if (g.you > -50.0) {
            c.draw_circle({x + 7, y_of(g.you)}, 4, LIGHT_TEXT);
            marks.push_back({y_of(g.you), engine::tr_format("You  %.0f m", {g.you}), LIGHT_TEXT});
        }
        std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.y < b.y; });
        float prev = -1e9f;
        for (const Mark& m : marks) {
            // Rows are kept 17 px apart going down: marks at 180 and 184 get baselines 185 and
            // 202. The cap at tt + 170 wins over the spacing, because the panel ends at tt + 180.
            const float base = std::min(std::max(m.y + 5, prev + 17), tt + 170);
            prev = base;
            _shadow_text(c, {x + 24, base}, m.text, 14, m.col);
        }
    }
}

void Hud::_draw_body(engine::Control& c) {
    if (!root) return;
    const BodyReading b = body();
    const float cx = root->get_size().x / 2.0f;
    const double ms = static_cast<double>(engine::OS::ticks_msec());
    // breath_shown is used as the disc's opacity and scales each colour below, so the parts fade
    // together; under 0.01 the drawing is skipped.
    if (breath_shown > 0.01) {
        const float a = static_cast<float>(breath_shown);
        const Vector2 centre(cx, column.breath_cy);
        // The floor of 1 under breath_max avoids a division by zero, and the clamp keeps the pie
        // within one turn.
        const float f = static_cast<float>(std::clamp(b.breath / std::max(b.breath_max, 1.0), 0.0, 1.0));
        c.draw_circle(centre, 29, Color(0.03f, 0.09f, 0.1f, 0.7f * a));
        c.draw_circle(centre, 26, Color(0.13f, 0.21f, 0.22f, 0.9f * a));
        c.draw_arc(centre, 27, 0, 2 * PI, 40, alpha(RIM, RIM.a * a), 1.5f);
        Color fill = alpha(engine::color_lightened(AQUA, 0.18f), a);
        if (f < 0.25f) {
            fill = alpha(RED.lerp(engine::color_lightened(RED, 0.3f), static_cast<float>(0.5 + 0.5 * std::sin(ms * 0.012))), a);
        }
        // A full disc is drawn as a circle, since a pie of a whole turn would end on its own first
        // rim point and leave a seam at the top.
        if (f >= 0.999f) {
            c.draw_circle(centre, 26, fill);
        } else if (f > 0.0f) {
            pie(c, centre, 26, f, std::max(3, static_cast<int>(64.0f * f)), fill);
        }
    }
    if (stamina_shown > 0.01) {
        const float a = static_cast<float>(stamina_shown);
        const engine::Rect2 bar({cx - 150, column.stamina_y}, {300, 12});
        c.draw_rect({bar.position - Vector2(3, 3), bar.size + Vector2(6, 6)}, Color(0.04f, 0.12f, 0.14f, 0.75f * a));
        const float f = static_cast<float>(std::clamp(b.stamina / std::max(b.stamina_max, 1.0), 0.0, 1.0));
        Color col = AQUA;
        // The checks run from the wider range to the narrower, and the later one wins: red below
        // 0.3, then at 0.15 or less a paler red in every other quarter of a second.
        if (f < 0.3f) col = RED;
        if (f <= 0.15f && (static_cast<int64_t>(ms) / 250) % 2) col = Color(1.0f, 0.6f, 0.5f, 1);
        if (f > 0.0f) c.draw_rect({bar.position, {bar.size.x * f, bar.size.y}}, alpha(col, a));
    }
}

// Projects a point 2 units above the waypoint. In view it gets a pin with its text below; outside
// the inner rect or behind the camera it gets an arrow at the edge.
void Hud::_draw_waypoint(engine::Control& c) {
    if (!main || !main->waypoint_set || run_over_shown || !root) return;
    HudRig* r = hud_rig_of(rig);
    ViewPoint vp;
    if (!r || !r->project(main->waypoint + engine::Vector3(0, 2, 0), vp)) return;
    const engine::Gui* gui = get_tree() ? get_tree()->get_service<engine::Gui>() : nullptr;
    const Vector2 view = gui ? gui->get_viewport_size() : engine::Gui::default_viewport_size();
    // vp.at is a fraction of the viewport, so it is scaled to pixels and then shifted into root's
    // own coordinates, in which all the drawing here is done.
    const Vector2 s = vp.at * view - root->get_global_position();
    const Vector2 size = root->get_size();
    // Keeps the pin off the edges by 140 px left, 170 top, 280 right and 210 bottom: on 2400 x
    // 1080 the rect runs from (140, 170) to (2120, 870).
    const engine::Rect2 inner({140, 170}, {size.x - 280 - 140, size.y - 210 - 170});
    const std::shared_ptr<engine::Font> f = font();
    if (!f) return;
    double dist = 0.0;
    if (hud_player_of(player)) {
        const engine::Vector3 p = body().position;
        // Only the ground distance counts; a waypoint straight overhead reads 0 m, and so does one
        // without a player to measure from.
        dist = std::hypot(p.x - main->waypoint.x, p.z - main->waypoint.z);
    }
    const std::string text = engine::format("%s  %d m", {main->waypoint_name, static_cast<int64_t>(dist)});
    const int ts = UiText::px(15);
    const float tw = engine::text_width(*f, text, ts);
    auto text_box = [&](Vector2 centre) {
        const engine::Rect2 box({centre.x - tw / 2 - 10, centre.y - 12}, {tw + 20, 24});
        c.draw_style_box(*_style(alpha(GLASS, 0.75f), 9, alpha(AMBER, 0.5f), 1), box);
        c.draw_string(*f, {box.position.x + 10, centre.y + f->get_ascent(ts) * 0.5f - 1}, text, ts, AMBER);
    };
    // `at` is close to the pin's point: the tip ends 2k below it and the head's centre is 14k
    // above, so the whole pin scales about that spot.
    auto small_pin = [&](Vector2 at, float k) {
        c.draw_circle(at - Vector2(0, 14 * k), 9 * k, AMBER);
        const std::vector<Vector2> tip{at - Vector2(7 * k, 10 * k), at + Vector2(7 * k, -10 * k), at + Vector2(0, 2 * k)};
        c.draw_colored_polygon(tip, AMBER);
        c.draw_circle(at - Vector2(0, 14 * k), 3.5f * k, Color(0.05f, 0.08f, 0.09f, 1));
    };
    // The flag has to be checked as well as the rect, because a point behind the camera can still
    // come out at a position inside it.
    if (!vp.behind && inner.has_point(s)) {
        small_pin(s, 1.0f);
        text_box(s + Vector2(0, 20));
        return;
    }
    const Vector2 centre = size * 0.5f;
    hud::EdgeArrow e = hud::edge_arrow(s, vp.behind, centre, inner.size * 0.5f);
    // Moved off the stick before anything is drawn, so that the disc, pin, chevron and text all
    // follow the final spot. The 20 is the disc's radius.
    e.at = hud::clear_of_stick(e.at, 20.0f);
    const float pulse = static_cast<float>(0.5 + 0.5 * std::sin(static_cast<double>(engine::OS::ticks_msec()) * 0.006));
    c.draw_circle(e.at, 20, alpha(GLASS, 0.85f));
    c.draw_arc(e.at, 20, 0, 2 * PI, 40, AMBER, 2);
    small_pin(e.at + Vector2(0, 8), 0.7f);
    // The chevron's tip swings between 29 and 32 px from the disc's centre, in step with its
    // opacity.
    const Vector2 tip = e.at + e.dir * (20 + 9 + 3 * pulse);
    // The direction turned by a quarter; the chevron's arms go 6 px back and 6 px to either side
    // along it.
    const Vector2 side(-e.dir.y, e.dir.x);
    const std::vector<Vector2> chevron{tip - e.dir * 6.0f + side * 6.0f, tip, tip - e.dir * 6.0f - side * 6.0f};
    c.draw_polyline(chevron, alpha(AMBER, 0.75f + 0.25f * pulse), 4);
    if (std::fabs(e.dir.x) > std::fabs(e.dir.y)) {
        // The text goes on the side away from the arrow, towards the middle of the screen. Its box
        // reaches 10 px past the text, so its near edge is 36 - 10 = 26 px from the centre, 6 px
        // clear of the disc.
        text_box(e.at + Vector2(e.dir.x > 0 ? -(36 + tw / 2) : (36 + tw / 2), 0));
    } else {
        text_box(e.at - e.dir * 42.0f);
    }
}

void Hud::_draw_build_label(engine::Control& c) {
    // Build mode's label over its ghost: green when it can be placed, amber with a warning, red
    // with the reason it cannot.
    if (!main || !main->build || run_over_shown || !root) return;
    // An optional pair: the text, and whether the piece can be placed.
    const auto label = main->build->label();
    HudRig* r = hud_rig_of(rig);
    ViewPoint vp;
    const float up = main->build->id == "lean_to" ? 2.3f : 1.6f;
    // The order matters: project() fills vp, so `behind` is read only after it has succeeded.
    // Unlike the waypoint, a ghost behind the camera gets no arrow.
    if (!label || !r || !r->project(main->build->spot + engine::Vector3(0.0f, up, 0.0f), vp) || vp.behind) return;
    const std::shared_ptr<engine::Font> f = font();
    if (!f) return;
    const engine::Gui* gui = get_tree() ? get_tree()->get_service<engine::Gui>() : nullptr;
    const Vector2 view = gui ? gui->get_viewport_size() : engine::Gui::default_viewport_size();
    const Vector2 at = vp.at * view - root->get_global_position();
    // The refusal is tested first, so a warning shows in amber only when the piece can be placed.
    const Color col = !label->second ? engine::color_lightened(RED, 0.25f) : main->build->warn.empty() ? SICK_GREEN : AMBER;
    const int ts = UiText::px(15);
    const float tw = engine::text_width(*f, label->first, ts);
    // The box is 10 px wider than the text on each side and centred on the projected point, so it
    // stays over the ghost whatever the text's length.
    c.draw_style_box(*_style(alpha(GLASS, 0.8f), 10, alpha(col, 0.7f), 1), {{at.x - tw * 0.5f - 10, at.y - 14}, {tw + 20, 28}});
    c.draw_string(*f, {at.x - tw * 0.5f, at.y + f->get_ascent(ts) * 0.5f - 1}, label->first, ts, col);
}

}  // namespace game
