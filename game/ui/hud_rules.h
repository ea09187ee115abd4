#pragma once
// The HUD's rules as plain functions of the state they read: the status and state lines, the phase
// line, the water gauge's reading, the message fades, the heartbeat of the air overlay, the move
// stick, the hurt overlay, the waypoint's edge arrow, the safe-area inset and panel fitting. The
// `Hud` node applies them every frame; tests call them on made-up state.
#include <string>
#include <string_view>

#include "engine/core/math_types.h"
#include "engine/core/rect2.h"
#include "game/ui/hud_links.h"

namespace game {

class DayCycle;
class Survival;

namespace hud {

// ---- Status line (need priorities) and state line ----
std::string status_text(const Survival& s, double torch_left, std::string_view demo = {});
// The status line's ring in style 1: food 0, water 1, warmth 2, anything else health 3.
int status_ring(std::string_view text);
// The state word for the stamina line ("" for none).
std::string state_word(const BodyReading& b);
// "Stamina  ·  <word>", "Stamina" alone while shown without a word, else "".
std::string stamina_line(const BodyReading& b, double stamina_shown);

// ---- Day and phase lines ----
std::string day_line(const DayCycle& d);
std::string phase_line(const DayCycle& d, double heli_at_fraction);

// ---- Water gauge ----
struct GaugeInfo {
    double level = 0.0;
    bool has_next = false;
    double next = 0.0;
    bool final = false;
    double you = 0.0;
    double above = 0.0;
    bool safe = false;
    bool in_water = false;
};
GaugeInfo gauge_info(const DayCycle& d, const BodyReading& b);
// The chip texts of the staff.
std::string gauge_next_text(const GaugeInfo& g);
std::string gauge_you_text(const GaugeInfo& g);

// ---- Message fades ----
// The first-screen controls hint: thumbs on a touch screen, keys and the mouse without one.
std::string_view controls_hint(bool touch_screen);

double toast_alpha(double t);   // in 0.2 s, out by 2.2 s
double banner_alpha(double t);  // in 0.6 s, out by 4.5 s
constexpr double TOAST_TIME = 2.2;
constexpr double BANNER_TIME = 4.5;

// Where the two banner lines go in the HUD root (width `root_w`): from x 200 to 24 px short of the
// right edge at a top of 120, or, while the plan card shows at the top right (`card`, empty when it
// is hidden or open), to 16 px before the card. When that leaves less than the banner's 260 px (a
// 4:3 screen) the lines go under the card instead, between the move stick and the card's right
// edge, so the card never covers the announcement.
struct BannerSpan {
    float x = 0.0f, top = 0.0f, w = 0.0f;
};
BannerSpan banner_span(float root_w, const engine::Rect2& card);
constexpr float BANNER_LEFT = 200.0f;
constexpr float BANNER_MIN_W = 260.0f;

// ---- Air overlay heartbeat ----
// The phase advances by dt × bpm / 60 each frame, so a changing rate bends the beat smoothly
// instead of jumping with the session time.
struct Heartbeat {
    double phase = 0.0;  // 0..1
    // Advances and returns the beat 0..1 (a double thump near phase 0.08 and 0.3).
    double step(double dt, double bpm);
    static double beat_at(double phase);
};
double air_gasp(const BodyReading& b);  // 0..1: how short of air the survivor is
double air_bpm(double air_fx_k);       // 70 .. 130

// ---- Move stick ----
constexpr float JOY_RADIUS = 78.0f;
constexpr engine::Vector2 JOY_REST{170.0f, 430.0f};  // the stick's centre while no thumb holds it
constexpr float JOY_FOLLOW = 1.6f;  // the finger may go this many radii off before the centre follows
struct Stick {
    engine::Vector2 center;
    engine::Vector2 vec{0.0f};
    // The finger moved to `p`: the centre follows past JOY_FOLLOW radii; `vec` is the deflection.
    void drag(engine::Vector2 p);
};
bool stick_runs(engine::Vector2 vec);  // the amber run cue (|vec| > 0.9)

// ---- Hurt, hit and sleep ----
double hit_flash(double amount);   // at least this much flash after a blow
double hit_shake(double amount);   // at least this much camera shake
// The low-health throb (0 at 25 health and above, when dead or in the menu).
double low_health_strength(double health, bool dead, bool in_menu, double seconds);

// ---- Waypoint arrow ----
struct EdgeArrow {
    engine::Vector2 at;   // the disc's centre
    engine::Vector2 dir;  // unit direction from the screen centre
};
// Where the off-screen arrow sits for a projected point `s` (root coordinates): on the rectangle
// centred on `centre` with half sizes `half`, in the point's direction (reversed when the point is
// behind the camera; straight up when the point is at the centre).
EdgeArrow edge_arrow(engine::Vector2 s, bool behind, engine::Vector2 centre, engine::Vector2 half);
// An arrow disc of radius `r` that would sit on the resting move stick slides up to just above it.
engine::Vector2 clear_of_stick(engine::Vector2 at, float r);

// ---- The top-centre column ----
// The stamina bar with its state line, the breath disc and the boon pill share the top centre of
// the screen. They keep their places (bar 58, line 74, disc centre 122, pill 112) unless something
// pushes them: `shift` moves the whole column down (a first-run tip card above it), and each piece
// shown stays under the ones shown above it. `bottom` is the lowest edge of what is shown (0 when
// nothing is), for the banner to stay under.
struct TopColumn {
    float stamina_y = 58.0f;
    float state_y = 74.0f;
    float breath_cy = 122.0f;
    float boon_y = 112.0f;
    float bottom = 0.0f;
};
constexpr float STATE_LINE_H = 24.0f;
constexpr float BREATH_R = 29.0f;
constexpr float BOON_H = 48.0f;
TopColumn top_column(float shift, bool stamina, bool breath, bool boon);

// ---- Screen layout ----
struct Insets {
    float left = 0, top = 0, right = 0, bottom = 0;
};
// `safe`: the display's safe area in window px (position, size; width 0 = none); `window` px;
// `viewport` units; `margin` the HUD margin.
Insets safe_insets(engine::Vector2 safe_pos, engine::Vector2 safe_size, engine::Vector2 window, engine::Vector2 viewport,
                   double margin);
// The HUD margin: HUDMARGIN when set (prefix parse), else the setting; never below 0.
double hud_margin(double setting);
// The scale that fits a panel of `size` into `viewport` with 8 px all round (at most 1).
float fit_scale(engine::Vector2 size, engine::Vector2 viewport);

}  // namespace hud
}  // namespace game
