// Riding the raft: boarding from the water or a roof, paddling, stepping off onto a roof and
// jumping off into the water. Between hops the survivor drives the raft and kneels on its deck.
#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/ui/translation.h"
#include "game/frame/survival.h"
#include "game/scavenge/raft.h"
#include "game/survivor/ground_plane.h"
#include "game/survivor/player.h"
#include "game/survivor/player_world.h"

namespace game {

using engine::Vector2;
using engine::Vector3;

namespace {

// The length of a hop in seconds. A kind not listed here falls through to 0.7.
double hop_duration(const std::string& kind) {
    if (kind == "board_water") return 1.5;
    if (kind == "board_roof" || kind == "step") return 0.75;
    if (kind == "off") return 0.6;
    return 0.7;
}
}  // namespace

// The other raft methods reach the raft through this. A raft queued for deletion counts as no
// raft, so nobody boards or drives one that is about to go.
Raft* Player::_raft() const {
    Raft* r = world ? world->raft() : nullptr;
    return (r && !r->is_queued_for_deletion()) ? r : nullptr;
}

// Horizontal distance only, so a survivor on a roof is measured like one in the water. With no
// raft the huge result fails the range check in _raft_boardable(), which is what keeps that method
// from dereferencing null.
float Player::_raft_dist() const {
    const Raft* r = _raft();
    if (!r) return 1e9f;
    return glm::length(ground(r->get_global_position() - get_global_position()));
}

bool Player::_raft_boardable() const {
    const float d = _raft_dist();
    if (d > 2.4f) return false;
    const float deck = _raft()->deck_point().y;
    const float y = get_global_position().y;
    if (state == SWIM || state == WADE) return d < 2.0f && stamina > 0.0f;
    // The deck may be up to 1.6 m below the feet or 0.5 m above them, both limits excluded. With
    // the feet at 7.0 it must lie between 5.4 and 7.5.
    if (state == LAND) return y - 1.6f < deck && deck < y + 0.5f;
    return false;
}

void Player::_board_raft() {
    Raft* r = _raft();
    if (!r) return;
    if (world->bridge_mode()) world->exit_bridge_mode();
    const Vector3 to = r->deck_point();
    // The hop kind depends on the state the survivor comes from, so this has to run before
    // _set_state(RAFT); afterwards even a roof boarding would pick the water climb.
    if (state == LAND) {
        _raft_hop("board_roof", to, get_global_position().y + 1.3f);
    } else {
        _raft_hop("board_water", to, to.y + 0.25f);
    }
    _set_state(RAFT);
}

void Player::_raft_hop(const std::string& kind, const Vector3& to, float peak) {
    const Vector3 from = get_global_position();
    RaftHop h;
    h.kind = kind;
    h.dur = hop_duration(kind);
    h.from = from;
    h.to = to;
    // The flight adds arc * 4k(1 - k) to a straight line, which is the full arc at k = 0.5. From 7
    // to 6 with peak 8.3 the arc is 8.3 - 6.5 = 1.8, so the body is at 8.3 halfway. A peak below
    // the middle is clamped to a straight line.
    h.arc = std::max(0.0f, peak - (from.y + to.y) * 0.5f);
    raft_anim = h;
    velocity = Vector3(0.0f);
    if (kind == "step" || kind == "off") {
        const Vector3 d = ground(to - from);
        // A nearly vertical hop has no usable heading, so the old facing is kept.
        if (glm::length(d) > 0.2f) facing = std::atan2(d.x, d.z);
    }
}

void Player::_jump_off_raft() {
    Raft* r = _raft();
    if (!r) return;
    const Vector3 left(std::cos(facing), 0.0f, -std::sin(facing));
    const Vector3 o = r->get_global_position();
    // Landing behind the raft is the fallback, kept when both sides lie inside buildings. The loop
    // tries the right side first, then the left.
    Vector3 land = o - r->forward() * 1.8f;
    for (const Vector3& c : {o + left * -1.5f, o + left * 1.5f}) {
        if (!world->inside_building(ground(c), 0.5f)) {
            land = c;
            break;
        }
    }
    // The candidates carry the raft's height, so the height is set last, to where a swimmer's
    // origin floats.
    land.y = water_y - SWIM_ORIGIN;
    _raft_hop("off", land, r->deck_point().y + 0.35f);
}

// The side of the raft the survivor climbs over. It is worked out from the hop's starting point
// and stored in the hop, so it cannot swing round while the body or the raft moves. Outside a hop
// nothing is stored. Within 5 cm of the centre there is no direction to normalize, so the back is
// used.
Vector3 Player::_board_side(Raft& raft) {
    if (raft_anim.has_side) return raft_anim.side;
    const Vector3 from = raft_anim.empty() ? get_global_position() : raft_anim.from;
    const Vector3 d = ground(from - raft.get_global_position());
    const Vector3 side = glm::length(d) > 0.05f ? glm::normalize(d) : -raft.forward();
    if (!raft_anim.empty()) {
        raft_anim.side = side;
        raft_anim.has_side = true;
    }
    return side;
}

void Player::_update_raft_context() {
    _step_spot = {};
    _ladder = world->nearest_ladder(get_global_position(), 2.4f);
    alt_action = world->alt_action_for(*this);
    // During a hop the ladder and the alternative action are still refreshed, but no main action
    // is chosen here.
    if (!raft_anim.empty()) return;
    _interact = world->best_interaction(*this);
    if (world->has_events() && world->can_jab()) {
        context_action = engine::tr_noop("JAB");
    } else if (!_interact.empty()) {
        context_action = _interact.action;
    } else if (!_ladder.empty()) {
        context_action = engine::tr_noop("CLIMB");
    } else {
        // Searched for only when nothing of higher rank is on offer; otherwise the spot stays
        // empty from the reset above.
        _step_spot = world->raft_step_spot(get_global_position());
        context_action = _step_spot.empty() ? engine::tr_noop("JUMP OFF") : engine::tr_noop("STEP OFF");
    }
}

// One tick aboard: either the hop advances or the stick drives the raft. Without a raft the hop is
// dropped and the survivor swims.
void Player::_physics_raft(double delta) {
    Raft* r = _raft();
    if (!r) {
        raft_anim = {};
        _set_state(SWIM);
        return;
    }
    const float dt = float(delta);
    ground_y = water_y;
    depth = 0.0f;
    const Vector2 inp = _input_vec();
    const float mag = engine::clampf(glm::length(inp), 0.0f, 1.0f);
    // Holding the stick during a hop costs nothing, and stamina recovers meanwhile.
    if (mag > 0.1f && raft_anim.empty()) {
        stamina = std::max(0.0f, stamina - 0.5f * dt);
    } else {
        stamina = std::min(STAMINA_MAX, stamina + REGEN_WADE * _regen_mult() * dt);
    }

    if (!raft_anim.empty()) {
        r->drive = Vector3(0.0f);
        // The raft moves before the body is placed, so deck_point() below is already this tick's.
        r->step(delta);
        RaftHop& h = raft_anim;
        h.t += delta;
        const float k = engine::clampf(float(h.t / std::max(h.dur, 1e-3)), 0.0f, 1.0f);
        const bool boarding = h.kind == "board_water" || h.kind == "board_roof";
        // Boarding chases the live deck, since the raft can still move; leaving aims at the fixed
        // point chosen at the start.
        const Vector3 target = boarding ? r->deck_point() : h.to;
        if (h.kind == "board_water") {
            const Vector3 u = _board_side(*r);
            const Vector3 c = r->deck_point();
            const float sy = h.from.y;
            // Three legs over 1.5 s: level through the water to 1.15 m from the centre (until 0.45
            // s), up to 0.45 m from it (until 1.05 s), then to the centre. Each leg starts where
            // the previous one ends, so the body never jumps.
            const Vector3 out_pt = c + u * 1.15f, in_pt = c + u * 0.45f;
            Vector3 p;
            if (k < 0.3f) {
                p = engine::lerp(Vector3(h.from.x, sy, h.from.z), Vector3(out_pt.x, sy, out_pt.z), engine::smoothstep(0.0f, 0.3f, k));
            } else if (k < 0.7f) {
                const float e = engine::smoothstep(0.3f, 0.7f, k);
                p = engine::lerp(Vector3(out_pt.x, sy, out_pt.z), in_pt, e);
            } else {
                p = engine::lerp(in_pt, c, engine::smoothstep(0.7f, 1.0f, k));
            }
            _place(p);
            facing = engine::lerp_angle(std::atan2(-u.x, -u.z), r->yaw, engine::smoothstep(0.75f, 1.0f, k));
            if (k >= 1.0f) {
                raft_anim = {};
                _sound("wood_hit", get_global_position(), -10.0, 20.0);
            }
            return;
        }
        Vector3 p = engine::lerp(ground(h.from), ground(target), engine::smoothstep(0.0f, 1.0f, k));
        p.y = engine::lerp(h.from.y, target.y, k) + h.arc * 4.0f * k * (1.0f - k);
        _place(p);
        if (h.kind == "board_roof") facing = engine::lerp_angle(facing, r->yaw, engine::exp_decay(6.0f, dt));
        if (k >= 1.0f) {
            // h refers to raft_anim, so the kind must be copied before the hop is cleared.
            // "board_roof" needs no branch below because _board_raft() has already set RAFT.
            const std::string kind = h.kind;
            raft_anim = {};
            if (kind == "step") {
                velocity = Vector3(0.0f);
                _set_state(LAND);
            } else if (kind == "off") {
                const Vector3 q = get_global_position();
                splashed.emit(Vector3(q.x, water_y, q.z), true);
                _sound("splash_small", q + Vector3(0.0f, 1.0f, 0.0f), -6.0, 25.0);
                _set_state(SWIM);
            }
        }
        return;
    }

    const Vector3 drive = mag > 0.1f ? engine::safe_normalize(_world_dir(inp)) * mag : Vector3(0.0f);
    r->drive = drive;
    r->stroke = paddle_c;
    r->step(delta);
    _place(r->deck_point() - r->forward() * 0.15f);
    velocity = r->velocity;
    facing = r->yaw;
    paddle_k = engine::move_toward(paddle_k, mag > 0.1f ? 1.0f : 0.0f, 2.5f * dt);
    // The stroke runs at 0.85 a second at full stick and about 0.72 at half stick, and stops once
    // paddle_k has faded to 0. The raft was given the value from before this update.
    paddle_c += dt * engine::lerp(0.0f, 0.85f, paddle_k) * (0.7f + 0.3f * mag);
}

}  // namespace game
