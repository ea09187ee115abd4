// The survivor's poses in the water and in the roof-edge leap: treading, the surface breaststroke,
// the underwater stroke, the streamlined dive, and the leap's key poses, its wind-up, its flight
// and the pose of each phase. Directions are in the body frame (x left, y up, z forward); the
// right side mirrors the left (x negated).
#include <cmath>

#include "engine/core/math.h"
#include "game/survivor/player.h"

namespace game {

using engine::Vector3;

namespace {

constexpr float PI_F = 3.14159265f;

// Gives 0 up to but not including 1, for negative input too: -0.25 becomes 0.75.
float frac(float x) { return x - std::floor(x); }
Vector3 mirror(const Vector3& v) { return {-v.x, v.y, v.z}; }

}  // namespace

// One surface stroke for the left side, with phases rising from 0 to 1. The first and last rows
// must stay equal or the body would jump when the stroke wraps. The legs stay straight until 0.3,
// fold by 0.55 and are together again at 1.
const std::array<Player::StrokeKey, 5> Player::BREAST_KEYS = {{
    {0.0f, {0.15f, 0.78f, 0.62f}, {0.08f, 0.8f, 0.6f}, {0.06f, -1.0f, 0.0f}, {0.05f, -1.0f, -0.05f}},
    {0.3f, {0.75f, 0.55f, 0.6f}, {0.6f, 0.6f, 0.55f}, {0.06f, -1.0f, 0.0f}, {0.05f, -1.0f, -0.05f}},
    {0.55f, {0.6f, -0.1f, 0.9f}, {-0.35f, 0.35f, 0.95f}, {0.35f, -0.75f, 0.55f}, {0.15f, -0.35f, -0.95f}},
    {0.78f, {0.2f, 0.35f, 0.95f}, {-0.1f, 0.7f, 0.75f}, {0.4f, -0.95f, 0.25f}, {0.45f, -1.0f, -0.2f}},
    {1.0f, {0.15f, 0.78f, 0.62f}, {0.08f, 0.8f, 0.6f}, {0.06f, -1.0f, 0.0f}, {0.05f, -1.0f, -0.05f}},
}};

// The same layout and the same closing rule as the surface stroke, with the beats slightly earlier
// and the arms starting closer to the body's line.
const std::array<Player::StrokeKey, 5> Player::DIVE_KEYS = {{
    {0.0f, {0.12f, 1.0f, 0.05f}, {0.05f, 1.0f, 0.0f}, {0.06f, -1.0f, 0.0f}, {0.05f, -1.0f, -0.05f}},
    {0.28f, {0.8f, 0.6f, 0.12f}, {0.7f, 0.62f, 0.18f}, {0.06f, -1.0f, 0.0f}, {0.05f, -1.0f, -0.05f}},
    {0.5f, {0.75f, 0.05f, 0.45f}, {-0.3f, 0.35f, 0.55f}, {0.35f, -0.7f, 0.4f}, {0.2f, -0.3f, -0.9f}},
    {0.72f, {0.22f, 0.45f, 0.55f}, {-0.05f, 0.9f, 0.3f}, {0.42f, -0.95f, 0.12f}, {0.5f, -1.0f, -0.1f}},
    {1.0f, {0.12f, 1.0f, 0.05f}, {0.05f, 1.0f, 0.0f}, {0.06f, -1.0f, 0.0f}, {0.05f, -1.0f, -0.05f}},
}};

// ---- In the water ----

PoseRecord Player::_pose_breast(const std::array<StrokeKey, 5>& keys) const {
    // Finds the two rows around the stroke's fraction and blends them; if none matches, the last
    // pair is used. On a shared boundary the earlier pair wins, with the same result.
    const float c = frac(stroke);
    size_t i = 0;
    while (i + 2 < keys.size() && !(keys[i].phase <= c && c <= keys[i + 1].phase)) ++i;
    const StrokeKey& a = keys[i];
    const StrokeKey& b = keys[i + 1];
    // The easing slows the limbs at each row. A fraction of 0.425 on the surface lies halfway from
    // 0.3 to 0.55, so k is 0.5.
    const float k = engine::smoothstep(0.0f, 1.0f, (c - a.phase) / std::max(b.phase - a.phase, 0.001f));
    const Vector3 ua = engine::lerp(a.ua, b.ua, k), fa = engine::lerp(a.fa, b.fa, k);
    const Vector3 th = engine::lerp(a.th, b.th, k), ca = engine::lerp(a.ca, b.ca, k);
    const Vector3 ft(0.0f, -1.0f, -0.3f);
    PoseRecord p;
    p.keys = {{"ua_l", ua},         {"fa_l", fa},         {"th_l", th},         {"ca_l", ca}, {"ft_l", ft},
              {"ua_r", mirror(ua)}, {"fa_r", mirror(fa)}, {"th_r", mirror(th)}, {"ca_r", mirror(ca)},
              {"ft_r", ft},         {"neck", {0.0f, 1.0f, -0.75f}}};
    return p;
}

// Driven by the wall clock alone, so it keeps moving while swim_blend or a leap fades it in or
// out, and needs no stored phase.
PoseRecord Player::_pose_tread() const {
    const float w = float(wall_time());
    PoseRecord p;
    for (int side = 0; side < 2; ++side) {
        const float s = side == 0 ? 1.0f : -1.0f;
        // Half a cycle apart, so one arm and one leg go forward while the others go back.
        const float off = side == 0 ? 0.0f : PI_F;
        const bool l = side == 0;
        p.keys.emplace_back(l ? "ua_l" : "ua_r", Vector3(0.85f * s, -0.45f, 0.35f + 0.25f * std::sin(2.6f * w + off)));
        p.keys.emplace_back(l ? "fa_l" : "fa_r", Vector3(0.35f * s, -0.3f, 0.9f));
        p.keys.emplace_back(l ? "th_l" : "th_r", Vector3(0.18f * s, -1.0f, 0.35f + 0.25f * std::sin(2.0f * w + off)));
        // The lower leg trails the thigh by 0.8 rad, which at 2 rad per second is 0.4 s, and gives
        // the kick its whip.
        p.keys.emplace_back(l ? "ca_l" : "ca_r", Vector3(0.1f * s, -1.0f, -0.1f + 0.3f * std::sin(2.0f * w - 0.8f + off)));
        p.keys.emplace_back(l ? "ft_l" : "ft_r", Vector3(0.0f, -0.5f, 1.0f));
    }
    p.keys.emplace_back("neck", Vector3(0.0f, 1.0f, 0.1f));
    return p;
}

// A fixed streamlined pose with the arms overhead. A headfirst leap blends into it and later out
// of it.
PoseRecord Player::_pose_dive() {
    const Vector3 ua(0.12f, 1.0f, 0.1f), fa(0.04f, 1.0f, 0.05f), th(0.06f, -1.0f, -0.05f), ca(0.05f, -1.0f, -0.1f);
    const Vector3 ft(0.0f, -1.0f, -0.4f);
    PoseRecord p;
    p.keys = {{"ua_l", ua},         {"fa_l", fa},         {"th_l", th},         {"ca_l", ca}, {"ft_l", ft},
              {"ua_r", mirror(ua)}, {"fa_r", mirror(fa)}, {"th_r", mirror(th)}, {"ca_r", mirror(ca)},
              {"ft_r", ft},         {"neck", {0.0f, 1.0f, 0.25f}}};
    return p;
}

// ---- The leap's key poses ----

PoseRecord Player::_jp_stand() {
    return _sym({0.14f, -1, 0.04f}, {0.07f, -1, 0.14f}, {0.07f, -1, 0.02f}, {0.05f, -1, -0.04f}, {0, -0.3f, 1}, {0, 1, 0.08f});
}

// Legs exactly as in _jp_stand, so moving between the two shifts just the arms and the head, which
// bends forward.
PoseRecord Player::_jp_top() {
    return _sym({0.42f, -0.9f, 0.12f}, {0.3f, -0.85f, 0.35f}, {0.08f, -1, 0.02f}, {0.05f, -1, -0.04f}, {0, -0.3f, 1},
                {0, 0.82f, 0.58f});
}

// _sym first gives both legs the standing pose; the right leg is then overridden with the thigh
// raised level. These values are for the right side already, hence the negative x.
PoseRecord Player::_jp_step_a() {
    PoseRecord p = _sym({0.2f, -0.5f, 0.85f}, {0.1f, -0.85f, 0.5f}, {0.07f, -1, 0.02f}, {0.05f, -1, -0.05f}, {0, -0.3f, 1},
                        {0, 0.9f, 0.45f});
    p.set("th_r", {-0.1f, 0.1f, 1.0f});
    p.set("ca_r", {-0.05f, -1.0f, 0.05f});
    p.set("ft_r", {0, -0.2f, 1});
    return p;
}

// The right leg is in front and the left trails with its calf folded back, which carries on the
// step begun in _jp_step_a.
PoseRecord Player::_jp_step_b() {
    PoseRecord p = _sym({0.25f, -0.92f, 0.3f}, {0.12f, -1, 0.04f}, {0.08f, -0.9f, -0.38f}, {0.05f, -0.45f, -0.9f},
                        {0, -0.8f, 0.5f}, {0, 0.9f, 0.4f});
    p.set("th_r", {-0.08f, -0.65f, 0.75f});
    p.set("ca_r", {-0.05f, -0.92f, -0.35f});
    p.set("ft_r", {0, -0.25f, 1});
    return p;
}

// The arms swing back while the knees fold, so the push that follows throws them forward and up.
PoseRecord Player::_jp_crouch() {
    return _sym({0.16f, -0.72f, -0.68f}, {0.1f, -0.85f, -0.5f}, {0.08f, -0.7f, 0.72f}, {0.05f, -0.92f, -0.38f},
                {0, -0.35f, 1}, {0, 1, 0.35f});
}

// The pose at take-off, and also the one the flight blends away from. Both variants share straight
// legs and pointed toes; headfirst puts the arms overhead.
PoseRecord Player::_jp_push(bool head) {
    if (head) return _sym({0.1f, 1, 0.3f}, {0.05f, 1, 0.2f}, {0.06f, -1, -0.06f}, {0.04f, -1, -0.1f}, {0, -1, 0.3f}, {0, 1, 0.25f});
    return _sym({0.3f, 0.45f, 0.85f}, {0.25f, 0.7f, 0.65f}, {0.06f, -1, -0.06f}, {0.04f, -1, -0.1f}, {0, -1, 0.3f},
                {0, 1, 0.12f});
}

PoseRecord Player::_jp_pencil() {
    return _sym({0.06f, -1, 0.0f}, {0.03f, -1, 0.05f}, {0.03f, -1, 0.0f}, {0.02f, -1, -0.02f}, {0, -1, -0.12f}, {0, 1, 0.1f});
}

PoseRecord Player::_jp_spread() {
    return _sym({0.95f, 0.15f, 0.25f}, {0.85f, 0.4f, 0.3f}, {0.38f, -0.92f, 0.08f}, {0.32f, -0.94f, -0.1f}, {0, -0.5f, 1},
                {0, 1, -0.3f});
}

PoseRecord Player::_jp_thrown() {
    return _sym({0.3f, 1.0f, 0.15f}, {0.25f, 1.0f, 0.0f}, {0.05f, -1, 0.05f}, {0.03f, -1, -0.15f}, {0, -1, -0.1f}, {0, 1, 0.0f});
}

PoseRecord Player::_jp_look_down() {
    PoseRecord p = _jp_top();
    p.set("neck", {0.05f, 0.8f, 0.6f});
    p.set("ua_r", {-0.3f, -0.9f, -0.1f});
    return p;
}

// The wind-up on one timeline starting at 0. The times are running sums of the phase lengths, and
// _pose_leap adds up the same constants, so the two must change together. Standing is listed twice
// to hold it through the walk; with a walk of 0 both keys share time 0.
TimedKeys Player::_windup_keys(bool head, float walk) {
    const float w = walk;
    return {{0.0f, _jp_stand()},
            {w, _jp_stand()},
            {w + 0.42f * LEAP_STEP, _jp_step_a()},
            {w + 0.75f * LEAP_STEP, _jp_step_b()},
            {w + LEAP_STEP, _jp_top()},
            {w + LEAP_STEP + LEAP_SET, _jp_look_down()},
            {w + LEAP_STEP + LEAP_SET + LEAP_CROUCH, _jp_crouch()},
            {w + LEAP_STEP + LEAP_SET + LEAP_CROUCH + LEAP_PUSH, _jp_push(head)}};
}

PoseRecord Player::_jp_flight(float t, float T, float sgn, int style, float seed) {
    // Weight of the flailing arms, 1 at take-off. With T = 1 it fades from 0.25 to 0.62; with T =
    // 0.6 it fades from 0.15 to 0.45, since the fade is kept at 0.3 s or longer so that short
    // flights do not snap.
    const float early = 1.0f - engine::smoothstep(0.25f * T, std::max(0.62f * T, 0.25f * T + 0.3f), t);
    // The legs settle sooner than the arms: with T = 1, from 0.2 to 0.5.
    const float legs_early = 1.0f - engine::smoothstep(0.2f * T, std::max(0.5f * T, 0.2f * T + 0.25f), t);
    PoseRecord p;
    for (int side = 0; side < 2; ++side) {
        const bool l = side == 0;
        const float s = l ? 1.0f : -1.0f;
        const float off = l ? 0.0f : 1.3f;
        const Vector3 f_ua(0.75f * s, 0.35f + 0.5f * _nz(1.3f * t, seed + off), 0.35f + 0.55f * _nz(1.1f * t, seed + off + 2.0f));
        const Vector3 f_fa = f_ua + Vector3(-0.1f * s, 0.4f, 0.3f);
        Vector3 s_ua, s_fa;
        if (style == 2) {
            s_ua = {0.35f * s, 1.0f, 0.12f};
            s_fa = {0.2f * s, 1.0f, 0.05f};
        } else if (style == 1) {
            // In style 1 the sign picks which arm is lifted: the right for a positive sgn, the
            // left for a negative one. The other arm lies across the body.
            const bool raised = (!l && sgn > 0.0f) || (l && sgn < 0.0f);
            if (raised) {
                s_ua = {0.25f * s, -0.35f, 0.9f};
                s_fa = {-0.45f * s, 0.85f, 0.3f};
            } else {
                s_ua = {0.2f * s, -0.75f, 0.55f};
                s_fa = {-0.95f * s, 0.15f, 0.3f};
            }
        } else {
            s_ua = {0.16f * s, -1.0f, 0.06f};
            s_fa = {0.08f * s, -1.0f, 0.18f};
        }
        // The legs run in the air half a cycle apart, and sgn decides which one leads. The calf
        // bends further while its thigh swings forward.
        const float stride = std::sin(5.0f * t + (l ? 0.0f : PI_F) + (sgn > 0.0f ? 0.0f : PI_F));
        const Vector3 r_th(0.07f * s, -0.9f, 0.42f * stride), r_ca(0.04f * s, -0.9f, -0.3f - 0.25f * std::max(0.0f, stride));
        const Vector3 c_th(0.03f * s, -1.0f, 0.07f), c_ca(0.02f * s, -1.0f, -0.13f);
        p.set(l ? "ua_l" : "ua_r", engine::lerp(s_ua, f_ua, early));
        p.set(l ? "fa_l" : "fa_r", engine::lerp(s_fa, f_fa, early));
        p.set(l ? "th_l" : "th_r", engine::lerp(c_th, r_th, legs_early));
        p.set(l ? "ca_l" : "ca_r", engine::lerp(c_ca, r_ca, legs_early));
        p.set(l ? "ft_l" : "ft_r", engine::lerp(Vector3(0, -1, 0.25f), Vector3(0, -1, -0.1f), 1.0f - legs_early));
    }
    p.set("neck", {0.05f * _nz(t, seed + 9.0f), 1.0f, 0.3f - 0.15f * (1.0f - early)});
    return p;
}

// Picks the pose for the leap's phase: up to 4 the wind-up, 5 the flight, 6 the plunge, beyond
// that the return to treading. Without a valid leap it gives the start of the wind-up, standing.
PoseRecord Player::_pose_leap() const {
    const LeapState& L = leap;
    const int ph = L.valid ? L.ph : 0;
    const float t = L.valid ? L.t : 0.0f;
    const bool head = L.valid && L.head;
    const float seed = L.valid && ph >= 5 ? L.seed : 1.0f;
    if (ph <= 4) {
        float tw = t;
        // L.t counts from the start of the phase, so the lengths of the earlier phases are added.
        // In phase 3, tw is t plus the walk, LEAP_STEP and LEAP_SET.
        if (ph >= 1) tw += L.walk;
        if (ph >= 2) tw += LEAP_STEP;
        if (ph >= 3) tw += LEAP_SET;
        if (ph >= 4) tw += LEAP_CROUCH;
        PoseRecord p = _spline_overlap(_windup_keys(head, L.valid ? L.walk : 0.0f), tw);
        return _jitter(p, tw, 0.35f, 1.0f);
    }
    if (ph == 5) {
        const PoseRecord push = _jp_push(head);
        if (head) {
            PoseRecord dive = _pose_dive();
            _jitter(dive, t, 0.25f, seed);
            const float k = engine::smoothstep(0.0f, 0.35f, t);
            PoseRecord p = _blend(push, dive, k);
            // Swings the thighs forward midway and back again. The sine is 0 at both ends and adds
            // 0.35 at k = 0.5, which is t = 0.175, so neither end pose is disturbed.
            for (std::string_view key : {"th_l", "th_r"})
                if (const Vector3* d = p.find(key)) p.set(key, *d + Vector3(0.0f, 0.0f, 0.35f * std::sin(k * PI_F)));
            return p;
        }
        const float T = L.T > 0.0f ? L.T : 1.0f;
        // A sign of 0 is taken as 1; otherwise style 1 would lift neither arm. The first 0.16 s
        // blend out of the push, so the flight does not start with a jump.
        return _blend(push, _jp_flight(t, T, L.sign == 0.0f ? 1.0f : L.sign, L.style, seed), engine::smoothstep(0.0f, 0.16f, t));
    }
    if (ph == 6) {
        if (head) return _pose_dive();
        // The water throws the arms up within 0.14 s of entry.
        const PoseRecord into = _blend(_jp_pencil(), _jp_thrown(), engine::smoothstep(0.0f, 0.14f, t));
        const float vin = L.vin > 0.0f ? L.vin : 1.0f;
        // The edges run from high to low, so the body opens up as it slows: nothing above 55
        // percent of the entry speed, half at 35 percent, fully spread below 15 percent.
        return _blend(into, _jp_spread(), engine::smoothstep(0.55f, 0.15f, glm::length(L.v) / std::max(0.1f, vin)));
    }
    PoseRecord tread = _pose_tread();
    tread.set("neck", {0.0f, 1.0f, -0.3f});
    // Starts from the pose the plunge ends in, so the change of phase does not show; feet first,
    // it starts from the spread instead.
    if (head) return _blend(_pose_dive(), tread, engine::smoothstep(0.0f, 0.9f, t));
    return _blend(_jp_spread(), tread, engine::smoothstep(0.2f, 0.7f, t));
}

}  // namespace game
