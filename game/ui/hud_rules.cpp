/*
 * Turns survival, day-cycle and body readings into the texts, opacities and positions the HUD
 * shows. The results depend on the arguments, apart from hud_margin, which also reads the
 * environment, and Heartbeat and Stick, which keep a phase and a centre from one call to the next.
 * The wording functions are chains of tests in which the first match wins, so their order is the
 * priority. gauge_info has to run before the two gauge texts, since they format the GaugeInfo it
 * fills, and stamina_line builds on state_word in the same way.
 */
#include "game/ui/hud_rules.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/os.h"
#include "engine/ui/translation.h"
#include "game/frame/day_cycle.h"
#include "game/frame/survival.h"

namespace game::hud {

namespace {
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
// Changes A to Z alone, so the bytes of a multi-byte character such as "·" pass through untouched.
std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}
// Whole seconds as m:ss.
std::string clock_text(std::string_view line, const std::string& head, int64_t secs) {
    // Expects secs of 0 or more: 200 gives 3 and 20, but -5 would give 0 and -5. phase_line passes
    // positive or clamped counts.
    return engine::tr_format(line, {head, secs / 60, secs % 60});
}
}  // namespace

std::string status_text(const Survival& s, double torch_left, std::string_view demo) {
    std::string text;
    // Order is priority: needs at 0 and sickness come before the warnings under 20. With hunger 10
    // and thirst 15 the thirst line shows.
    if (s.thirst <= 0.0) {
        text = engine::tr("Dehydrated!");
    } else if (s.warmth <= 0.0) {
        text = engine::tr("Freezing! Get to a fire");
    } else if (s.is_sick()) {
        // Rounded up, so 61.2 s reads 1:02 and a last fraction of a second reads 0:01 instead of
        // 0:00.
        const int64_t secs = static_cast<int64_t>(std::ceil(s.sick_t));
        text = engine::tr_format("Sick %d:%02d · losing health", {secs / 60, secs % 60});
    } else if (s.hunger <= 0.0) {
        text = engine::tr("Starving!");
    } else if (s.thirst < 20.0) {
        text = engine::tr("Thirsty: drink something");
    } else if (s.hunger < 20.0) {
        text = engine::tr("Hungry: eat something");
    } else if (s.rest_rate > 0.0 && s.health < 100.0) {
        // At full health this branch is passed over, which lets the cold and warming lines below
        // have their turn.
        text = engine::tr("Resting by the fire");
        if (s.rest_rate > 0.6) text += engine::tr(" (lean-to)");
    } else if (s.is_cold()) {
        text = engine::tr("Cold: shivering");
    } else if (s.warm_rate > 1.0 && s.warmth < 99.0) {
        text = engine::tr("Warming up by the fire");
    }
    // Replaces the need text but comes before the torch step, so a burning torch is still put in
    // front of a demo line.
    if (!demo.empty()) text = std::string(demo);
    if (torch_left > 0.0) {
        // The cast drops the fraction: 42.7 reads 42, and the last second reads 0.
        std::string torch = engine::tr_format("Torch %d s", {static_cast<int64_t>(torch_left)});
        if (!text.empty()) torch += "  ·  " + text;
        text = std::move(torch);
    }
    return text;
}

int status_ring(std::string_view text) {
    // Works on the wording, not on Survival, and ignores case because the lines start with
    // capitals. A torch prefix does no harm: "Torch 9 s  ·  Starving!" still gives 0. Text with
    // none of the fragments gives 3.
    const std::string t = lower_ascii(text);
    auto has = [&t](const char* w) { return t.find(w) != std::string::npos; };
    if (has("starv") || has("hungry")) return 0;
    if (has("dehydr") || has("thirst")) return 1;
    if (has("cold") || has("freez") || has("warm")) return 2;
    return 3;
}

std::string state_word(const BodyReading& b) {
    // Swim and Dive change to a warning once stamina or breath is used up. States without a case
    // return an empty string, which stamina_line reads as "no word".
    switch (b.state) {
        case BodyState::Swim: return b.stamina <= 0.0 ? engine::tr("Exhausted — sinking!") : engine::tr("Swimming");
        case BodyState::Wade: return engine::tr("Wading");
        case BodyState::Climb: return engine::tr("Climbing");
        case BodyState::Dive: return b.breath <= 0.0 ? engine::tr("Out of air!") : engine::tr("Diving");
        case BodyState::Raft: return engine::tr("On the raft");
        default: return {};
    }
}

std::string stamina_line(const BodyReading& b, double stamina_shown) {
    const std::string word = state_word(b);
    // A state word brings the line up whatever stamina_shown is; the bare label needs it above
    // 0.05.
    if (!word.empty()) return engine::tr_format("Stamina  ·  %s", {word});
    return stamina_shown > 0.05 ? engine::tr("Stamina") : std::string();
}

std::string day_line(const DayCycle& d) { return engine::tr_format("DAY %d / %d", {int64_t(d.day), int64_t(DayCycle::DAYS)}); }

std::string phase_line(const DayCycle& d, double heli_at_fraction) {
    if (d.surging) return engine::tr("The water is rising!");
    if (d.day >= DayCycle::DAYS) {
        // Both counts are floored, so an event less than a second away already counts as 0 and the
        // tests below move on to the next message.
        const auto to_surge = static_cast<int64_t>(std::floor(DayCycle::DAY_LENGTH * DayCycle::FINAL_SURGE_AT - d.t));
        const auto to_heli = static_cast<int64_t>(std::floor(DayCycle::DAY_LENGTH * heli_at_fraction - d.t));
        // A final_t of 0 or more marks the final surge as running, and that has to win over both
        // countdowns.
        if (d.final_t >= 0.0) return engine::tr("FINAL SURGE: get high!");
        if (!d.final_done && to_surge > 0) return clock_text(engine::tr_noop("%s  ·  final surge in %d:%02d"), d.phase_name(), to_surge);
        if (to_heli > 0) return clock_text(engine::tr_noop("%s  ·  rescue flight in %d:%02d"), d.phase_name(), to_heli);
        return engine::tr("Rescue helicopter over the tower");
    }
    // Held at 0 so that a time past dawn cannot reach clock_text as a negative count.
    const auto secs = static_cast<int64_t>(std::max(0.0, d.seconds_to_dawn()));
    return clock_text(engine::tr_noop("%s  ·  dawn surge in %d:%02d"), d.phase_name(), secs);
}

GaugeInfo gauge_info(const DayCycle& d, const BodyReading& b) {
    GaugeInfo g;
    g.level = d.level;
    // Once the final surge is done there is no further rise, so next falls back to the present
    // level and safe then compares with the water as it stands.
    g.has_next = d.day < DayCycle::DAYS || !d.final_done;
    g.next = g.has_next ? d.tomorrow_level() : g.level;
    g.final = d.day >= DayCycle::DAYS;
    g.in_water = b.state == BodyState::Swim || b.state == BodyState::Dive;
    // A swimmer is at the water level, so above comes out as 0. A diver uses the body's height,
    // which gives a negative value below the surface; other states use the ground height.
    g.you = b.state == BodyState::Swim ? d.level : (b.state == BodyState::Dive ? b.position.y : b.ground_y);
    g.above = g.you - g.level;
    // Needs more than 0.4 of clearance: with next at 10, a spot at 10.3 is not safe and one at
    // 12.3 is.
    g.safe = g.you > g.next + 0.4;
    return g;
}

std::string gauge_next_text(const GaugeInfo& g) {
    return g.final ? engine::tr_format("Final surge: %.0f m", {g.next}) : engine::tr_format("Dawn: water to %.0f m", {g.next});
}

std::string gauge_you_text(const GaugeInfo& g) {
    return g.in_water ? engine::tr("You  in water") : engine::tr_format("You  %+.0f m", {g.above});
}

std::string_view controls_hint(bool touch_screen) {
    if (touch_screen) {
        return engine::tr_noop("Left thumb: move (push to the edge to run)   \u00b7   Right thumb: look   \u00b7   Roof edge "
                               "facing a gap: BRIDGE   \u00b7   MAP: plan a route   \u00b7   Deep water: DIVE");
    }
    return engine::tr_noop("W A S D: move (Shift to run)   \u00b7   Right mouse button held: look   \u00b7   E or Space: "
                           "action   \u00b7   F: second action   \u00b7   B: bag   \u00b7   C: craft   \u00b7   Roof edge facing a "
                           "gap: BRIDGE   \u00b7   Deep water: DIVE");
}

// A rising ramp times a falling one: 0.5 at t 0.1, 1 in the middle, 0.5 again at 1.95 and 0 from
// 2.2 on.
double toast_alpha(double t) { return clamp01(t / 0.2) * clamp01((TOAST_TIME - t) / 0.5); }
double banner_alpha(double t) { return clamp01(t / 0.6) * clamp01((BANNER_TIME - t) / 0.8); }

BannerSpan banner_span(float root_w, const engine::Rect2& card) {
    float right = root_w - 24.0f;
    if (card.size.x > 0.0f) {
        const float before = card.position.x - 16.0f;
        // A card at x 450 leaves 434 - 200 = 234, under 260, so the lines go below it, starting at
        // x 170 + 78 + 12 = 260.
        if (before - BANNER_LEFT < BANNER_MIN_W) {
            // No room beside the card: under it, clear of the move stick on the left.
            const float left = JOY_REST.x + JOY_RADIUS + 12.0f;
            // Keeps the minimum width even when the card ends too far left to give it.
            const float r = std::max(card.position.x + card.size.x, left + BANNER_MIN_W);
            return {left, std::round(card.position.y + card.size.y + 16.0f), r - left};
        }
        right = before;
    }
    const float w = std::max(BANNER_MIN_W, right - BANNER_LEFT);
    // The shift is 0 unless the minimum width was forced. With root_w 400 the room is 176 and w is
    // 260, so x moves to 158 and the lines stay centred on that room.
    return {BANNER_LEFT + (right - BANNER_LEFT - w) / 2.0f, 120.0f, w};
}

double Heartbeat::beat_at(double p) {
    // Two bell curves, the second 0.6 as high. Their sum goes slightly over 1 at the first peak,
    // hence the clamp.
    const double a = (p - 0.08) * 14.0;
    const double b = (p - 0.3) * 14.0;
    return clamp01(std::exp(-a * a) + 0.6 * std::exp(-b * b));
}

double Heartbeat::step(double dt, double bpm) {
    // A NaN let into phase would stay there for good, so a bad dt or bpm leaves the phase alone
    // and the old beat is returned. Half a second at 60 bpm advances it by 0.5.
    if (std::isfinite(dt) && std::isfinite(bpm) && dt > 0.0) phase = std::fmod(phase + dt * bpm / 60.0, 1.0);
    return beat_at(phase);
}

double air_gasp(const BodyReading& b) {
    // Drowning counts only with the head under. The gasp starts below a breath of 5, and 2.5 gives
    // 0.5.
    const bool short_of_air = b.state == BodyState::Dive || (b.state == BodyState::Drown && b.head_under);
    return short_of_air ? 1.0 - clamp01(b.breath / 5.0) : 0.0;
}

double air_bpm(double k) { return 70.0 + 60.0 * k; }

void Stick::drag(engine::Vector2 p) {
    engine::Vector2 d = p - center;
    const float reach = JOY_FOLLOW * JOY_RADIUS;
    if (glm::length(d) > reach) {
        // Pulls the centre along to exactly 1.6 radii (124.8) behind the finger. d must be taken
        // again afterwards, or vec would use the old centre.
        center = p - glm::normalize(d) * reach;
        d = p - center;
    }
    vec = d / JOY_RADIUS;
    const float len = glm::length(vec);
    // Caps the length at 1 and keeps the direction, so a pull between 1 and 1.6 radii counts as
    // full deflection.
    if (len > 1.0f) vec /= len;
}

bool stick_runs(engine::Vector2 vec) { return glm::length(vec) > 0.9f; }

double hit_flash(double amount) { return std::clamp(0.35 + amount / 30.0, 0.35, 0.85); }
double hit_shake(double amount) { return std::clamp(0.3 + amount / 40.0, 0.3, 0.8); }

double low_health_strength(double health, bool dead, bool in_menu, double seconds) {
    // Written as a negation so that a NaN health also gives 0.
    if (!(health < 25.0) || dead || in_menu) return 0.0;
    // The sine swings the first factor between 0.18 and 0.30 about every 1.5 s. It is scaled by
    // how far health is below 25, and the 0.06 keeps the throb visible just under that limit.
    return (0.18 + 0.12 * (0.5 + 0.5 * std::sin(4.2 * seconds))) * (1.0 - health / 25.0) + 0.06;
}

EdgeArrow edge_arrow(engine::Vector2 s, bool behind, engine::Vector2 centre, engine::Vector2 half) {
    engine::Vector2 d = s - centre;
    // A point on the centre has no direction to normalize. Up is chosen before the flip, so such a
    // point behind the camera ends up pointing down.
    if (glm::length(d) < 1.0f) d = {0.0f, -1.0f};
    if (behind) d = -d;
    // The smaller factor reaches the nearer side of the rectangle first. The 0.001 floor avoids
    // dividing by 0 when the point lies straight along one axis.
    const float k = std::min(half.x / std::max(std::fabs(d.x), 0.001f), half.y / std::max(std::fabs(d.y), 0.001f));
    return {centre + d * k, glm::normalize(d)};
}

engine::Vector2 clear_of_stick(engine::Vector2 at, float r) {
    constexpr float GAP = 10.0f;
    if (glm::length(at - JOY_REST) >= JOY_RADIUS + r + GAP) return at;
    // Moves y alone. With r 20 the clearance is 108, so the disc lands at y 322.
    return {at.x, JOY_REST.y - JOY_RADIUS - r - GAP};
}

TopColumn top_column(float shift, bool stamina, bool breath, bool boon) {
    TopColumn c;
    shift = std::max(0.0f, shift);
    c.stamina_y += shift;
    c.state_y += shift;
    // Running lowest edge of the pieces shown so far. With the three of them shown and no shift it
    // goes 98, 160, 214, which pushes the breath centre from 122 to 131 and the boon from 112 to
    // 166.
    float bottom = 0.0f;
    if (stamina) bottom = c.state_y + STATE_LINE_H;
    c.breath_cy = std::max(c.breath_cy + shift, bottom + 4.0f + BREATH_R);
    if (breath) bottom = c.breath_cy + BREATH_R;
    c.boon_y = std::max(c.boon_y + shift, bottom > 0.0f ? bottom + 6.0f : 0.0f);
    if (boon) bottom = c.boon_y + BOON_H;
    c.bottom = bottom;
    return c;
}

Insets safe_insets(engine::Vector2 safe_pos, engine::Vector2 safe_size, engine::Vector2 window, engine::Vector2 viewport,
                   double margin) {
    Insets in;
    // A zero window would divide by 0, and a safe area more than 1 px wider than the window is
    // ignored; either way the margins alone remain.
    if (window.x > 0.0f && safe_size.x > 0.0f && safe_size.y > 0.0f && safe_size.x <= window.x + 1.0f) {
        const float k = viewport.x / window.x;
        in.left = std::max(safe_pos.x, 0.0f) * k;
        in.top = std::max(safe_pos.y, 0.0f) * k;
        in.right = std::max(window.x - (safe_pos.x + safe_size.x), 0.0f) * k;
        in.bottom = std::max(window.y - (safe_pos.y + safe_size.y), 0.0f) * k;
    }
    const auto m = static_cast<float>(std::max(0.0, margin));
    // The margin is a minimum and is not added to the inset: a 60 px cut-out with margin 20 stays
    // 60. Top and bottom need a quarter of it.
    in.left = std::max(in.left, m);
    in.right = std::max(in.right, m);
    in.top = std::max(in.top, m * 0.25f);
    in.bottom = std::max(in.bottom, m * 0.25f);
    return in;
}

double hud_margin(double setting) {
    double m = setting;
    // A non-empty variable replaces the setting even when it parses to 0.
    if (engine::OS::env_nonempty("HUDMARGIN")) m = engine::parse_real_prefix(engine::OS::get_env("HUDMARGIN"));
    return std::isfinite(m) ? std::max(0.0, m) : 0.0;
}

float fit_scale(engine::Vector2 size, engine::Vector2 viewport) {
    // An empty size would divide by 0, so it keeps full scale.
    if (size.x <= 0.0f || size.y <= 0.0f) return 1.0f;
    return std::min({1.0f, (viewport.x - 16.0f) / size.x, (viewport.y - 16.0f) / size.y});
}

}  // namespace game::hud
