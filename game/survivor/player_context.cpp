// The labels of the HUD's two action buttons, what a press does, and the timed acts.
#include <array>
#include <cmath>

#include "engine/core/math.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/translation.h"
#include "game/frame/survival.h"
#include "game/survivor/player.h"
#include "game/survivor/player_world.h"

namespace game {

using engine::Vector3;

// True when nothing solid lies between the chest, 0.9 m above the origin, and a point 0.3 m above
// the water. A chest at or above the surface counts as open, and so does a missing physics world.
// With the origin at 0 and water at 10 the ray runs from 0.8 to 10.3.
bool Player::_open_above() const {
    const Vector3 from = get_global_position() + Vector3(0.0f, 0.9f, 0.0f);
    if (from.y >= water_y) return true;
    engine::PhysicsWorld* w = get_world();
    if (!w) return true;
    // The ray starts a little under the chest point: a swimmer pressed against a slab has the top
    // of the capsule on its underside, and a ray that starts on a face does not see it.
    const std::array<engine::BodyId, 1> self = {get_body_id()};
    return !w->intersect_ray(from - Vector3(0.0f, 0.1f, 0.0f), Vector3(from.x, water_y + 0.3f, from.z), {.exclude = self}).hit;
}

// Rebuilds both labels and the targets that do_context later uses, so a label and its target come
// from the same pass. Within a state, a later assignment overrides an earlier one. _bridge is not
// cleared here, but PLACE BRIDGE is set only just after _bridge has been looked up.
void Player::_update_context() {
    context_action.clear();
    alt_action.clear();
    _jump_spot = {};
    _ladder = {};
    _interact = {};
    if (!world || frozen) return;
    if (state == RAFT) {
        _update_raft_context();
        return;
    }
    const bool free_state = state == LAND || state == WADE || state == SWIM || state == DIVE;
    const Vector3 pos = get_global_position();
    if (free_state) _interact = world->best_interaction(*this);
    if (state == LAND || state == WADE || state == SWIM) _jump_spot = world->jump_spot(pos);
    if (state == LAND) {
        if (world->has_threats() && world->can_fire_flare()) {
            context_action = engine::tr_noop("FIRE FLARE");
        } else if (!_interact.empty()) {
            context_action = _interact.action;
        } else {
            _bridge = world->bridge_spot(pos, facing);
            // Bridge mode ends once the spot in front has another key than the one it was entered
            // for. With too few planks the mode stays on but the label stays empty, so the raft
            // and the jump below can still claim the button.
            if (world->bridge_mode()) {
                if (world->bridge_key(_bridge) != world->bridge_mode_key()) {
                    world->exit_bridge_mode();
                } else if (survival && survival->count("plank") >= world->bridge_cost()) {
                    context_action = engine::tr_noop("PLACE BRIDGE");
                }
            }
            if (context_action.empty() && _raft_boardable()) context_action = engine::tr_noop("BOARD RAFT");
            if (context_action.empty() && !_jump_spot.empty()) context_action = engine::tr_noop("JUMP IN");
        }
    }
    if (world->bridge_mode() && state != LAND) world->exit_bridge_mode();
    if (free_state) alt_action = world->alt_action_for(*this);
    // Build mode replaces whatever was chosen above, in every state that gets this far, leaping
    // and climbing included. alt_action is already set by then and is kept.
    if (world->has_build_mode() && world->build_active()) {
        context_action = engine::tr_noop("PLACE");
        return;
    }
    // While a timed deed (a search, a chop, a blow) is under way a press starts nothing, so the
    // button offers nothing until it is done: a fighter presses HIT again when it shows again.
    if (state == LAND) {
        if (!act.empty()) context_action.clear();
        return;
    }
    if (state == SWIM || state == WADE) {
        _ladder = world->nearest_ladder(pos, 1.7f);
        if (!_ladder.empty()) context_action = engine::tr_noop("CLIMB");
        // A ladder and a raft can both be offered here; the raft wins only when it is nearer than
        // 1.2 m. At 1.0 m the label is BOARD RAFT, at 1.5 m it stays CLIMB.
        if (_raft_boardable() && (_ladder.empty() || _raft_dist() < 1.2f)) context_action = engine::tr_noop("BOARD RAFT");
    }
    // This overwrites CLIMB and BOARD RAFT. The offers after it only fill a label that is still
    // empty.
    if ((state == SWIM || state == DIVE) && world->has_events() && world->can_jab()) context_action = engine::tr_noop("JAB");
    if (context_action.empty()) {
        if (!_interact.empty()) {
            context_action = _interact.action;
        } else if (!_jump_spot.empty()) {
            context_action = engine::tr_noop("JUMP IN");
        } else if (state == SWIM && depth > DIVE_MIN_DEPTH && stamina > 0.0f) {
            context_action = engine::tr_noop("DIVE");
        } else if (state == DIVE && !auto_surface && _open_above()) {
            context_action = engine::tr_noop("SURFACE");
        }
    }
    if (!act.empty()) context_action.clear();
}

// Carries out the label chosen by the last _update_context, matched by its untranslated text. A
// label that is none of the fixed ones is taken as the action of _interact.
void Player::do_context() {
    if (!act.empty()) return;
    const std::string label = context_action;
    if (label.empty()) return;
    if (label == engine::tr_noop("FIRE FLARE")) {
        if (world) {
            const std::string msg = world->fire_flare();
            world->toast(msg);
        }
    } else if (label == engine::tr_noop("PLACE")) {
        if (world && world->has_build_mode()) world->build_confirm();
    } else if (label == engine::tr_noop("PLACE BRIDGE")) {
        if (world) {
            world->place_bridge(_bridge);
            // The result of placing is not looked at: the mode ends either way.
            world->exit_bridge_mode();
        }
    } else if (label == engine::tr_noop("BOARD RAFT")) {
        _board_raft();
    } else if (label == engine::tr_noop("JUMP IN")) {
        _start_leap();
    } else if (label == engine::tr_noop("CLIMB")) {
        _start_climb();
    } else if (label == engine::tr_noop("JAB")) {
        if (world) world->jab();
    } else if (label == engine::tr_noop("DIVE")) {
        _start_dive();
    } else if (label == engine::tr_noop("SURFACE")) {
        auto_surface = true;
    } else if (label == engine::tr_noop("STEP OFF")) {
        if (!_step_spot.empty()) _raft_hop("step", _step_spot.to, _step_spot.peak);
    } else if (label == engine::tr_noop("JUMP OFF")) {
        _jump_off_raft();
    } else if (!_interact.empty() && world) {
        // On foot or wading, an action known to find_act becomes a timed deed, and _update_act
        // calls interact at its last hit. Anything else, such as a SEARCH while swimming, happens
        // at once.
        engine::Node3D* node = _interact.node.get();
        const Act* a = find_act(label);
        if (a && (state == LAND || state == WADE)) {
            act = {};
            act.action = label;
            act.node = node;
            act.dur = a->dur;
            act.hits.assign(a->hits.begin(), a->hits.begin() + a->hit_count);
            context_action.clear();
            if (node) {
                const Vector3 d = node->get_global_position() - get_global_position();
                // Facing 0 looks along +z, so a target straight along +x gives atan2(1, 0), a
                // quarter turn. Within 0.2 m the direction means little and the old facing is
                // kept.
                if (std::hypot(d.x, d.z) > 0.2f) facing = std::atan2(d.x, d.z);
            }
            return;
        }
        world->interact(label, node);
    }
}

// Copies the body's values for the HUD. States without a case of their own, such as LEAP, read as
// Other, and the labels are those of the last _update_context.
BodyReading Player::hud_reading() const {
    BodyReading r;
    switch (state) {
        case LAND: r.state = BodyState::Walk; break;
        case WADE: r.state = BodyState::Wade; break;
        case SWIM: r.state = BodyState::Swim; break;
        case CLIMB: r.state = BodyState::Climb; break;
        case DIVE: r.state = BodyState::Dive; break;
        case RAFT: r.state = BodyState::Raft; break;
        case DROWN: r.state = BodyState::Drown; break;
        default: r.state = BodyState::Other; break;
    }
    r.stamina = stamina;
    r.stamina_max = STAMINA_MAX;
    r.breath = breath;
    r.breath_max = breath_max;
    r.ground_y = ground_y;
    r.head_under = head_under;
    r.position = get_global_position();
    r.context_action = context_action;
    r.alt_action = alt_action;
    return r;
}

void Player::do_alt() {
    if (!alt_action.empty() && world) world->alt_interact(alt_action, *this);
}

// Advances the timed deed. Each hit but the last plays a sound and a pulse, and the last one calls
// interact, so a deed with a single hit gives no pulse here. Freezing drops the deed without its
// interaction.
void Player::_update_act(double delta) {
    if (act.empty()) return;
    if (frozen) {
        act = {};
        return;
    }
    act.t += delta;
    for (int i = 0; i < int(act.hits.size()); ++i) {
        // Stopping at the first hit that is not due relies on the hit times being in ascending
        // order. A long step can play several hits at once.
        if (act.t < act.hits[size_t(i)]) break;
        bool done = false;
        // The loop starts from the first hit every step, so the indices in fired keep a hit from
        // playing twice.
        for (int f : act.fired) done = done || f == i;
        if (done) continue;
        act.fired.push_back(i);
        // The node is looked up again for each hit, as it may be gone by now. Earlier hits then
        // sound at the survivor and the last one does nothing.
        engine::Node3D* target = act.node.get();
        if (i + 1 < int(act.hits.size())) {
            const Vector3 at = (target ? target->get_global_position() : get_global_position()) + Vector3(0.0f, 0.4f, 0.0f);
            _sound("chop", at, -4.0, 25.0, 0.1);
            _pulse("hit", 0.6);
        } else if (target && world && (state == LAND || state == WADE)) {
            // Copied because interact may clear act, and the name is still needed afterwards for
            // the HIT test.
            const std::string action = act.action;
            world->interact(action, target);
            if (action == engine::tr_noop("HIT")) _hit_stop();
            if (act.empty()) return;  // the interaction changed the state
        }
    }
    if (act.t >= act.dur) act = {};
}

// Slows the whole scene for HIT_STOP_S of real time. The timer ignores the time scale, which would
// otherwise stretch its own wait, and it runs on while paused. A clock that is already slowed is
// left alone, so hits close together start no second timer.
void Player::_hit_stop() {
    engine::SceneTree* tree = get_tree();
    if (!tree || tree->get_time_scale() < 0.99) return;
    tree->set_time_scale(HIT_STOP_SCALE);
    auto timer = tree->create_timer(HIT_STOP_S, {.process_always = true, .ignore_time_scale = true});
    timer->timeout.connect([tree] { tree->set_time_scale(1.0); });
}

}  // namespace game
