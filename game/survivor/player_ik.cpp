// Reaching: the two-bone solve every posing routine uses, the hands on the rungs and the feet on
// them up a ladder and over the parapet, and the kneeling survivor's hands on the paddle or on the
// deck edge while boarding the raft.
#include <algorithm>
#include <cmath>

#include "engine/anim/skeleton_3d.h"
#include "engine/core/math.h"
#include "game/scavenge/raft.h"
#include "game/survivor/hand_grip.h"
#include "game/survivor/player.h"

namespace game {

using engine::Vector3;

namespace {

constexpr float PI_F = 3.14159265f;
const Vector3 UP(0.0f, 1.0f, 0.0f);

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
float round_half_away(float v) { return v < 0.0f ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f); }

}  // namespace

// The chain runs from shoulder to hand in the order _ik takes it; s above zero is the left side. A
// negative index in it makes _ik leave that limb as it was posed.
std::array<int, 3> Player::_arm(int s) const {
    return s > 0 ? std::array<int, 3>{bone("L UpperArm"), bone("L Forearm"), bone("L Hand")}
                 : std::array<int, 3>{bone("R UpperArm"), bone("R Forearm"), bone("R Hand")};
}

std::array<int, 3> Player::_leg(int s) const {
    return s > 0 ? std::array<int, 3>{bone("L Thigh"), bone("L Calf"), bone("L Foot")}
                 : std::array<int, 3>{bone("R Thigh"), bone("R Calf"), bone("R Foot")};
}

// Bends a two-bone limb so its end reaches the target, by the law of cosines. Target and pole must
// be in skeleton space, because they are measured against bone poses read from the skeleton;
// callers holding world values pass them through the skeleton's inverse transform first. The pole
// only chooses which way the elbow or knee points. Bad bones, non-finite input or a zero-length
// bone leave the pose untouched.
void Player::_ik(int upper, int lower, int end, const Vector3& target, const Vector3& pole) {
    if (!skel || upper < 0 || lower < 0 || end < 0) return;
    const int n = skel->get_bone_count();
    if (upper >= n || lower >= n || end >= n || !engine::is_finite(target) || !engine::is_finite(pole)) return;
    const Vector3 s = skel->get_bone_global_pose(upper).origin;
    const float a = glm::length(_child_off(upper, lower)), b = glm::length(_child_off(lower, end));
    if (a < 1e-5f || b < 1e-5f) return;
    const Vector3 dir = engine::safe_normalize(target - s);
    // A target lying on the root joint gives no direction to reach in, so the limb keeps its pose.
    if (glm::length(dir) < 0.5f) return;
    // Out of reach, the limb points at the target and stops at 99.9% of its length. With two 0.3
    // bones d stops at 0.5994, which still leaves the joint about 0.013 off the line, so the limb
    // never locks quite straight.
    const float d = engine::clampf(glm::length(target - s), 0.001f, 0.999f * (a + b));
    // x is how far along the reach the middle joint sits and h how far off it. Bones of 0.3 and
    // 0.3 with d 0.4 give x 0.2 and h about 0.224.
    const float x = (a * a - b * b + d * d) / (2.0f * d);
    // With unequal bones a very near target has no triangle: 0.3 and 0.2 at d 0.05 give x 0.525,
    // longer than the upper bone. The floor at zero keeps the square root real.
    const float h = std::sqrt(std::max(a * a - x * x, 0.0f));
    // Only the part of the pole square to the reach counts. A pole along the reach leaves nothing,
    // and up takes its place.
    Vector3 bend = pole - dir * glm::dot(pole, dir);
    bend = glm::length(bend) < 1e-5f ? UP : glm::normalize(bend);
    const Vector3 mid = s + dir * x + bend * h;
    _aim(upper, lower, mid - s);
    // Read again after the upper bone has turned, since that turn moved this joint. The lower bone
    // aims at the clamped end point, not at the raw target.
    const Vector3 p = skel->get_bone_global_pose(lower).origin;
    _aim(lower, end, s + dir * d - p);
}

// Where a hand holds things, in world space, as the skeleton is posed at the moment of the call,
// so it has to be called after the arm solve. It falls back from the palm's grip point to the hand
// bone, then to a point at pivot height above the body.
Vector3 Player::grip_world(int side) const {
    if (!skel) return get_global_position() + Vector3(0.0f, PIVOT_H, 0.0f);
    const int s = side > 0 ? 0 : 1;
    if (hand_grip && hand_grip->palm[size_t(s)][0] >= 0)
        return skel->get_global_transform().xform(hand_grip->grip_point(*skel, s));
    const int hand = side > 0 ? bone("L Hand") : bone("R Hand");
    if (hand < 0) return get_global_position() + Vector3(0.0f, PIVOT_H, 0.0f);
    return skel->get_global_transform().xform(skel->get_bone_global_pose(hand).origin);
}

// Carries a world transform from the skeleton's current pose to its interpolated one, keeping its
// offset from the skeleton. If the skeleton is drawn 0.05 behind its current place, the result
// shifts back by the same 0.05, so a held prop stays in the hands.
engine::Transform3D Player::as_drawn(const engine::Transform3D& t) const {
    if (!skel) return t;
    return skel->get_global_transform_interpolated() * skel->get_global_transform().affine_inverse() * t;
}

// ---- The ladder ----

void Player::_apply_climb_ik(double /*delta*/) {
    if (!skel || climb.empty()) return;
    _aim(bone("Neck"), bone("Head"), body_to_skel * Vector3(0.0f, 1.0f, 0.25f));
    const engine::Transform3D g = skel->get_global_transform();
    const engine::Transform3D gi = g.affine_inverse();
    const LadderRecord& L = climb.ladder;
    const Vector3 wall = L.wall, n = L.n, tan = L.tan;
    // Going over the parapet has its own solve, which starts from the limb targets the code below
    // stored on earlier calls.
    if (climb.phase == 2) {
        _apply_over_ik(g, gi, wall, n, tan);
        return;
    }
    // The floor keeps the divisions by the rung spacing finite.
    const float step = std::max(L.step, 0.05f);
    // The starting rungs are chosen once and kept, or the holds would shift as the body rises.
    // With rung0 0.3, step 0.3 and oy 1.0, the left hand takes rung 6 and the left foot rung 2
    // (2.17 rounded); the right limbs start one rung higher.
    if (!climb.has_base) {
        const float oy = climb.phase >= 1 ? climb.y0 : climb.from.y + climb.rise;
        const int hl = int(round_half_away((oy + 1.1f - L.rung0) / step));
        const int fl = int(round_half_away((oy - 0.05f - L.rung0) / step));
        climb.base_hl = hl;
        climb.base_hr = hl + 1;
        climb.base_fl = fl;
        climb.base_fr = fl + 1;
        climb.has_base = true;
    }
    // The highest rung a hand may take lies at least 0.1 under the top: top_y 3.0, rung0 0.3 and
    // step 0.3 give rung 8. The feet have no such limit.
    const float max_rung = std::floor((L.top_y - 0.1f - L.rung0) / step);
    // The whole part of cyc counts finished half cycles and the fraction is progress through the
    // current one. Even counts move the left hand and foot, odd ones the right. At 3.25 the right
    // side is moving, the left has finished two moves and the right one, so they stand 4 and 2
    // rungs above their bases.
    const float m = std::floor(climb.cyc), x = climb.cyc - m;
    const bool left_moves = int(m) % 2 == 0;
    const float done_l = std::floor((m + 1.0f) / 2.0f), done_r = std::floor(m / 2.0f);
    const Vector3 down = -UP;
    for (int limb = 0; limb < 4; ++limb) {
        const bool hand = limb < 2;
        const int s = limb % 2 == 0 ? 1 : -1;
        const bool moving = climb.phase == 1 && ((s > 0) == left_moves);
        // The hand leads and the foot follows. Both arrive before the half cycle ends, so all four
        // limbs are on rungs when the other side starts. Outside phase 1 nothing swings.
        const float sw = !moving ? 0.0f : hand ? engine::smoothstep(0.0f, 0.5f, x) : engine::smoothstep(0.12f, 0.62f, x);
        const int base = hand ? (s > 0 ? climb.base_hl : climb.base_hr) : (s > 0 ? climb.base_fl : climb.base_fr);
        // A move covers two rungs, so each side passes the other. The swing ends exactly where the
        // raised done count places the limb in the next half cycle, which keeps the motion
        // continuous.
        float r = float(base) + 2.0f * (s > 0 ? done_l : done_r) + 2.0f * sw;
        if (hand) r = std::min(r, max_rung);
        const float y = L.rung0 + r * step;
        const float lift = std::sin(sw * PI_F) * (hand ? 0.1f : 0.09f);
        const Vector3 target = wall + n * (L.out + (hand ? 0.05f : 0.11f) + lift) +
                               tan * (float(s) * (hand ? 0.92f * L.rail : 0.12f)) + UP * (y + (hand ? 0.02f : 0.07f));
        const size_t side = s > 0 ? 0 : 1;
        if (hand) {
            // Kept in world space as the point the hand leaves from when the climb turns into the
            // step over the parapet.
            climb.hands_w[side] = target;
            _grip_ik(s, target - n * 0.02f, tan, gi.basis * (down * 0.7f + tan * (float(s) * 0.5f) + n * 0.4f));
            // The fingers open in mid-swing, down to 0.25 at the halfway point, and are fully
            // closed again on arrival.
            const float grip = 1.0f - 0.75f * std::sin(sw * PI_F);
            if (hand_grip) (s > 0 ? hand_grip->grip_l : hand_grip->grip_r) = grip;
        } else {
            climb.feet_w[side] = target;
            const std::array<int, 3> leg = _leg(s);
            _ik(leg[0], leg[1], leg[2], gi.xform(target), gi.basis * (-n + UP * 0.3f));
        }
    }
    climb.has_limbs = true;
    // The toes are aimed last, because the leg solves turn the calves and carry the feet with
    // them.
    for (int s : {1, -1}) {
        const int foot = s > 0 ? bone("L Foot") : bone("R Foot");
        const int toe = s > 0 ? bone("L Toe0") : bone("R Toe0");
        _aim(foot, toe, gi.basis * (-n + down * 0.15f));
    }
}

// Hands and feet going over the parapet, all driven by over_t: hands onto the top from 0, feet up
// from 0.7, hands letting go from 1.3, feet down to the roof from 1.55 to 2.05. The right hand
// trails the left. n points from the wall to the climber's side, so minus n leads toward the roof.
void Player::_apply_over_ik(const engine::Transform3D& /*g*/, const engine::Transform3D& gi, const Vector3& wall,
                            const Vector3& n, const Vector3& tan) {
    const LadderRecord& L = climb.ladder;
    const float ot = climb.over_t;
    // The parapet's top is taken as 0.93 above the inside landing point; hand and foot targets sit
    // slightly higher.
    const float pt = L.inside.y + 0.93f;
    const float feet_t = engine::smoothstep(0.7f, 1.5f, ot);
    const float t3 = engine::clampf((ot - 1.55f) / 0.5f, 0.0f, 1.0f);
    const float out = L.out > 0.0f ? L.out : 0.16f;
    const float step = std::max(L.step, 0.05f);
    const Vector3 down = -UP;
    const engine::Transform3D g = skel->get_global_transform();
    for (int s : {1, -1}) {
        const size_t side = s > 0 ? 0 : 1;
        const float fs = float(s);
        // The hand onto the parapet, then letting go.
        Vector3 grip = wall - n * 0.1f + tan * (fs * 0.34f) + UP * (pt + 0.06f);
        // Blending from the last ladder target keeps the hand from jumping when the phase changes.
        // With no stored targets the hand starts on the parapet.
        if (climb.has_limbs) {
            const float k = engine::smoothstep(0.0f, 0.3f, ot - (s > 0 ? 0.0f : 0.12f));
            grip = engine::lerp(climb.hands_w[side], grip, k) + n * (std::sin(k * PI_F) * 0.12f);
        }
        const std::array<int, 3> arm = _arm(s);
        const Vector3 shoulder = arm[0] >= 0 ? g.xform(skel->get_bone_global_pose(arm[0]).origin) : get_global_position();
        // A relaxed arm: the hand hangs below the shoulder as currently posed, so it follows the
        // body while letting go.
        const Vector3 hang = shoulder + down * 0.56f - n * 0.04f + tan * (fs * 0.07f);
        const float rel = engine::smoothstep(1.3f, 1.75f, ot - (s > 0 ? 0.0f : 0.08f));
        const Vector3 hand_t = engine::lerp(grip, hang, rel) + UP * (std::sin(rel * PI_F) * 0.08f);
        _ik(arm[0], arm[1], arm[2], gi.xform(hand_t),
            gi.basis * (down * 0.4f + tan * (fs * 0.6f) + n * engine::lerp(0.5f, 0.2f, rel)));
        // The foot onto the parapet, then onto the roof.
        Vector3 start;
        if (climb.has_limbs) {
            start = climb.feet_w[side];
        } else {
            // Without stored feet, the start is the rung at or below 0.75 under the body's
            // starting height: height 3.0, rung0 0.3 and step 0.3 give rung 6, at 2.1.
            const float rung_y = L.rung0 + std::floor((climb.over_from.y - 0.75f - L.rung0) / step) * step;
            start = wall + n * (out + 0.11f) + tan * (fs * 0.12f) + UP * (rung_y + 0.07f);
        }
        const Vector3 foot_top = wall - n * 0.18f + tan * (fs * 0.14f) + UP * (pt + 0.07f);
        const Vector3 foot_roof = Vector3(L.inside.x, L.inside.y + 0.07f, L.inside.z) + n * 0.2f + tan * (fs * 0.13f);
        const float ft = engine::clampf(feet_t - (s > 0 ? 0.0f : 0.12f), 0.0f, 1.0f);
        Vector3 target = engine::lerp(start, foot_top, ft) + UP * (std::sin(ft * PI_F) * 0.35f) + n * (std::sin(ft * PI_F) * 0.15f);
        // From here the step down replaces the step up. At over_t 1.8, t3 is 0.5: the left foot is
        // about 93% of the way to the roof and the right about 14%.
        if (t3 > 0.0f) {
            const float d = s > 0 ? engine::smoothstep(0.0f, 0.6f, t3) : engine::smoothstep(0.35f, 1.0f, t3);
            target = engine::lerp(foot_top, foot_roof, d) + UP * (std::sin(d * PI_F) * 0.12f);
        }
        const std::array<int, 3> leg = _leg(s);
        _ik(leg[0], leg[1], leg[2], gi.xform(target), gi.basis * (-n + UP * 0.4f));
    }
}

// ---- The raft ----

const std::array<std::array<float, 7>, 5> Player::PADDLE_KEYS = {{
    {0.0f, 0.46f, 0.5f, -0.06f, 0.52f, 0.32f, 0.42f},
    {0.45f, -0.02f, 0.5f, -0.12f, 0.42f, 0.34f, 0.3f},
    {0.6f, -0.08f, 0.48f, 0.06f, 0.4f, 0.3f, 0.42f},
    {0.85f, 0.36f, 0.48f, 0.08f, 0.5f, 0.28f, 0.48f},
    {1.0f, 0.46f, 0.5f, -0.06f, 0.52f, 0.32f, 0.42f},
}};

namespace {

// The paddle's direction from the lower hand down the shaft (`down`, world), turned outward just
// enough that the shaft passes outside the deck where it comes down through it: outside the
// outermost plank at the deck's top and outside the cross beams' ends at their underside, by the
// shaft's radius and a little air. `deck` is the raft's drawn frame (y up, x across the planks).
Vector3 shaft_clear_of_deck(const engine::Transform3D& deck, const Vector3& grip, const Vector3& down) {
    constexpr float AIR = 0.045f;  // the shaft's radius, the planks' slight turn and a gap
    // Solved in the deck's own frame, so the raft's heading and tilt drop out and the deck's edges
    // are plain x and z limits.
    const engine::Transform3D inv = deck.affine_inverse();
    const Vector3 g = inv.xform(grip);
    Vector3 d = engine::safe_normalize(inv.basis * down);
    if (d.y > -0.05f) return down;  // a shaft that does not come down does not reach the deck
    // The shaft is pushed to the side the hand is on. Near the centre line the hand cannot decide,
    // so the shaft's own lean does.
    const float side = std::abs(g.x) > 0.01f ? (g.x > 0.0f ? 1.0f : -1.0f) : (d.x >= 0.0f ? 1.0f : -1.0f);
    bool turned = false;
    // The second height sees the direction already turned by the first. A turn only moves the
    // shaft further outward, so the clearance won at the deck's top is kept.
    for (const auto& [depth, half] : {std::pair{0.0f, Raft::DECK_HALF_W}, std::pair{Raft::BEAM_DEPTH, Raft::BEAM_HALF_W}}) {
        const float s = (g.y - (Raft::DECK - depth)) / -d.y;  // along d down to this height
        // A hand already at or below this height has no shaft passing down through it.
        if (s <= 0.0f) continue;
        const float need = half + AIR;
        // No turn is needed where the shaft is already outside, or where it passes beyond the
        // deck's front or back end.
        if ((g.x + d.x * s) * side >= need || std::abs(g.z + d.z * s) > Raft::DECK_HALF_L) continue;
        // Sets x so the shaft meets the needed width at this height: need 0.9, hand at 0.7 and s
        // 0.5 give d.x 0.4. d.y is left alone, so s stays true; the length is restored on return.
        d.x = (side * need - g.x) / s;
        turned = true;
    }
    return turned ? glm::normalize(deck.basis * d) : down;
}

}  // namespace

// The lower and upper hand offsets for the current stroke phase. A key holds its phase, then the
// lower hand's three values, then the upper's. The first and last keys have equal positions, so
// the stroke closes without a jump when the phase wraps.
std::array<Vector3, 2> Player::_paddle_hands() const {
    const float c = paddle_c - std::floor(paddle_c);
    // The search stops at the last pair at the latest, so i + 1 stays in range. Phase 0.5 falls
    // between the keys at 0.45 and 0.6 and gives k about 0.26 after easing.
    size_t i = 0;
    while (i + 2 < PADDLE_KEYS.size() && !(PADDLE_KEYS[i][0] <= c && c <= PADDLE_KEYS[i + 1][0])) ++i;
    const auto& a = PADDLE_KEYS[i];
    const auto& b = PADDLE_KEYS[i + 1];
    const float k = engine::smoothstep(0.0f, 1.0f, (c - a[0]) / std::max(b[0] - a[0], 0.001f));
    const Vector3 lower = engine::lerp(Vector3(a[1], a[2], a[3]), Vector3(b[1], b[2], b[3]), k);
    const Vector3 upper = engine::lerp(Vector3(a[4], a[5], a[6]), Vector3(b[4], b[5], b[6]), k);
    // paddle_k fades the whole stroke in from the resting hold, so starting and stopping do not
    // snap the hands.
    const float w = engine::smoothstep(0.0f, 1.0f, paddle_k);
    return {engine::lerp(PADDLE_REST_LOWER, lower, w), engine::lerp(PADDLE_REST_UPPER, upper, w)};
}

// Poses both hands from the stroke, then fits the paddle to them. The right hand is the lower one
// and the stroke runs on the right. The order matters: the arm solves may fall short of their
// targets, so the shaft is taken from the solved hands.
void Player::_apply_paddle_ik() {
    if (!skel || !paddle) return;
    const Vector3 f = engine::yaw_direction(vis_yaw);
    const Vector3 left(std::cos(vis_yaw), 0.0f, -std::sin(vis_yaw));
    const Vector3 out = -left;
    const Vector3 hip = pivot->get_global_position();
    const std::array<Vector3, 2> h = _paddle_hands();
    // Offsets are forward, outward and up from the hip, so the stroke turns with the drawn
    // heading.
    const auto place = [&](const Vector3& p) { return hip + f * p.x + out * p.y + UP * p.z; };
    const Vector3 lower = place(h[0]), upper = place(h[1]);
    const Vector3 shaft = engine::safe_normalize(upper - lower);
    const engine::Basis gib = glm::inverse(skel->get_global_transform().basis);
    _grip_ik(-1, lower, shaft, gib * (-UP * 0.6f + out * 0.6f - f * 0.2f));
    _grip_ik(1, upper, shaft, gib * (-UP * 0.5f + left * 0.6f - f * 0.1f));
    _set_grip(1.0f, 1.0f);
    // The paddle where the hands really are, its shaft clear of the deck: turned about the lower
    // hand just enough to pass outside the deck's edge, the upper hand sliding onto it.
    const Vector3 gl = grip_world(-1);
    Vector3 gu = grip_world(1);
    Vector3 axis = gu - gl;
    // Hands nearly touching give no reliable shaft direction, so the shaft stands upright.
    axis = glm::length(axis) < 0.05f ? UP : glm::normalize(axis);
    if (const Raft* r = _raft()) {
        const Vector3 down = shaft_clear_of_deck(r->visual ? r->visual->get_global_transform() : r->get_global_transform(), gl, -axis);
        // Turns under about a quarter of a degree are ignored, which spares a second arm solve
        // when the shaft was already clear.
        if (glm::dot(down, -axis) < 0.99999f) {
            // The upper hand slides onto the turned shaft: to its point nearest the hand.
            axis = -down;
            _grip_ik(1, gl + axis * glm::dot(gu - gl, axis), axis, gib * (-UP * 0.5f + left * 0.6f - f * 0.1f));
        }
    }
    const Vector3 throat = gl - axis * PADDLE_THROAT;
    Vector3 x = glm::cross(axis, f);
    // The cross product's length is the sine of the angle between shaft and heading. Below 0.5 the
    // shaft is within 30 degrees of the heading line, and the body's left serves as the side axis.
    x = glm::length(x) < 0.5f ? left : glm::normalize(x);
    const Vector3 z = engine::safe_normalize(glm::cross(x, axis));
    // A non-finite result leaves the paddle at its last transform.
    if (engine::is_finite(throat) && engine::is_finite(x) && engine::is_finite(z))
        paddle->set_global_transform(as_drawn({engine::Basis(x, axis, z), throat}));
}

// Puts both hands on the deck, 0.3 to either side of the line along u. As the boarding animation
// runs from 35% to 70%, they draw in from 0.62 to 0.2 from the deck point; halfway through that
// span they are at 0.41.
void Player::_apply_board_grip_ik() {
    if (!skel) return;
    Raft* raft = _raft();
    if (!raft) return;
    const Vector3 u = _board_side(*raft);
    const Vector3 side = engine::safe_normalize(glm::cross(u, UP));
    // A zero duration counts as the start of the animation and avoids a division by zero.
    const float k = raft_anim.dur > 0.0 ? float(raft_anim.t / raft_anim.dur) : 0.0f;
    const float reach = engine::lerp(0.62f, 0.2f, engine::smoothstep(0.35f, 0.7f, k));
    const Vector3 c = raft->deck_point();
    const Vector3 left(std::cos(vis_yaw), 0.0f, -std::sin(vis_yaw));
    const engine::Transform3D gi = skel->get_global_transform().affine_inverse();
    for (int s : {1, -1}) {
        const float fs = float(s);
        const Vector3 target = c + u * reach + side * (0.3f * fs) + UP * 0.03f;
        // Each deck point goes to the arm on its own side of the body, so the arms do not cross
        // whichever way the survivor faces the raft.
        const int arm_side = glm::dot(side, left) * fs > 0.0f ? 1 : -1;
        const std::array<int, 3> arm = _arm(arm_side);
        _ik(arm[0], arm[1], arm[2], gi.xform(target), gi.basis * (-UP * 0.3f + u * 0.6f + side * (0.5f * fs)));
    }
}

}  // namespace game
