// The game-feel run's group 4: searching, diving and threats. A search that gives all its finds or
// none, the diving pose, the looter's wind-up, the shark's line, the raft and the camera following.
#include "game/runs/feel_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/physics/character_body_3d.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/runs/feel_kit.h"
#include "game/scavenge/raft.h"
#include "game/scavenge/scavenge_hooks.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/hand_grip.h"
#include "game/survivor/looter_swing.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"
#include "game/threats/world_events.h"

namespace game {

using namespace feel_kit;

// Puts him beside the nearest searchable thing, presses the button once and follows the next
// second: no rope at first, exactly one at the end, and a hand that drops on the way.
bool FeelRun::g4_search() {
    if (_setup()) {
        _back_on_roof();
        sv->bag.clear();
        const engine::Vector3 at = p->get_global_position();
        engine::Node3D* best = _nearest_searchable();
        if (!best) {
            _check("found something to search", false);
            return true;
        }
        mark["found"] = 1.0;
        _target = best;
        const engine::Vector3 tp = best->get_global_position();
        engine::Vector3 dir = flat(at - tp);
        // If he already stands on the thing there is no direction to normalise, so +X is used. He
        // ends up 0.9 m away, on the side he came from.
        dir = glm::length(dir) > 0.01f ? glm::normalize(dir) : engine::Vector3(1.0f, 0.0f, 0.0f);
        _place({tp.x + dir.x * 0.9f, p->spawn_point.y, tp.z + dir.z * 0.9f});
        p->reset_physics_interpolation();
        // Replaces whatever the thing would give with one sure rope, so the count at the end can
        // be exact.
        best->set_meta("give", engine::Array{engine::Array{"rope", int64_t(1), 1.0}});
        say(fmt("  searching %s at y %.2f (feet %.2f)", best->get_meta("prop", "?").as_string().c_str(), tp.y,
                p->spawn_point.y));
        return false;
    }
    engine::Node3D* thing = _target.get();
    if (ct > 0.3 && _once("press")) {
        engine::Vector3 hand(0.0f);
        mark["hand0"] = bone_at(*p, "R Hand", hand) ? hand.y : p->get_global_position().y + 1.0;
        // The choice is set by hand before pressing, so the action goes to this thing even if
        // something else is in reach.
        p->_interact = InteractionChoice{"SEARCH", thing};
        p->context_action = "SEARCH";
        p->do_context();
        // Read after the press: a find paid out at once would already be in this number, and the
        // later check for one more would fail.
        mark["rope0"] = sv->count("rope");
        mark["low"] = 99.0;
        mark["press_t"] = ct;
    }
    if (!mark.count("press_t")) return false;
    const double dt = ct - mark["press_t"];
    // A value of -1000 or below means the action gives no hand height, so the hand bone is used
    // instead. With neither, the frame is left out.
    double hy = p->act_hand_y;
    engine::Vector3 hand(0.0f);
    if (hy <= -1000.0 && bone_at(*p, "R Hand", hand)) hy = hand.y;
    if (hy > -1000.0) mark["low"] = std::min(mark["low"], hy);
    // Taken once, on the first frame between 0.15 and 0.3 s after the press, while the action must
    // still be running.
    if (dt > 0.15 && dt < 0.3 && _once("mid"))
        _check("searching takes a moment (nothing yet at 0.2 s)", sv->count("rope") == int(mark["rope0"]) && !p->act.empty(),
               fmt("rope %d", sv->count("rope")));
    if (dt <= 1.0) return false;
    _check("...then the find lands", sv->count("rope") == int(mark["rope0"]) + 1 && p->act.empty(),
           fmt("rope %d", sv->count("rope")));
    say(fmt("  overlay runs %d, hand_grip %s, rig_as %s, pre valid %s", p->overlay_runs,
            p->hand_grip ? p->hand_grip->get_path().c_str() : "null", p->rig_as ? "true" : "false",
            p->hand_grip ? (p->hand_grip->pre ? "true" : "false") : "-"));
    _check("he bends and reaches in (hand drops)", mark["low"] < mark["hand0"] - 0.12,
           fmt("hand %.2f -> %.2f", mark["hand0"], mark["low"]));
    sv->bag.clear();
    return true;
}

// Breath is refilled and the pitch levelled on every frame, so he neither runs out of air nor tips
// the pose during the 4 s. Sampling starts at 1.5 s, once the stroke is under way.
bool FeelRun::g4_dive_pose() {
    if (_setup()) {
        _put_dive();
        p->breath = p->breath_max;
        mark["worst"] = -99.0;
        return false;
    }
    p->breath = p->breath_max;
    _stick({0.0f, -1.0f});
    rig->pitch = 0.0f;
    if (ct >= 1.5) {
        engine::Vector3 chest(0.0f), hand(0.0f);
        if (bone_at(*p, "Spine2", chest))
            for (const char* h : {"L Hand", "R Hand"})
                if (bone_at(*p, h, hand)) mark["worst"] = std::max(mark["worst"], double(chest.y - hand.y));
    }
    if (ct <= 4.0) return false;
    if (mark["worst"] <= -99.0) {
        _missing("diving: the arms stroke ahead and round, not hanging down", "the chest and hand bones");
    } else {
        _check("diving: the arms stroke ahead and round, not hanging down", mark["worst"] < 0.45,
               fmt("lowest hand %.2f m below the chest", mark["worst"]));
    }
    _stick({0.0f, 0.0f});
    _back_on_roof();
    return true;
}

// Follows one swing: wait for the wind-up, check 0.12 s in that it shows but hasn't hurt, step
// back, then check at 0.9 s that health is still the same. With no wind-up in 6 s the step fails.
bool FeelRun::g4_looter() {
    Threats* th = main->threats;
    if (!th) {
        _missing("the looter winds up before he hits (no damage yet)", "the looter raid");
        return true;
    }
    if (_setup()) {
        _back_on_roof();
        sv->health = 100.0;
        engine::CharacterBody3D* l = _bring_looter();
        if (!l) {
            _missing("the looter winds up before he hits (no damage yet)", "the looter");
            return true;
        }
        l->teleport(p->get_global_position() + engine::Vector3(1.0f, 0.0f, 0.0f));
        l->reset_physics_interpolation();
        // Puts him straight into the fight with no cooldown left. A negative wind means no swing
        // has begun, so the test below sees the next one start.
        th->looter_state = "fight";
        th->looter_hit_cd = 0.0;
        th->looter_wind = -1.0;
        return false;
    }
    if (th->looter_wind >= 0.0 && _once("wind")) {
        mark["wind_t"] = ct;
        mark["hp"] = sv->health;
    }
    if (mark.count("wind_t")) {
        const double into = ct - mark["wind_t"];
        if (into > 0.12 && _once("wound")) {
            const LooterSwing* sw = th->looter_swing.get();
            _check("the looter winds up before he hits (no damage yet)",
                   sv->health == mark["hp"] && sw && sw->wind > 0.05f,
                   fmt("hp %.0f wind %.2f", sv->health, sw ? double(sw->wind) : -1.0));
            const engine::Vector3 pp = p->get_global_position();
            engine::Vector3 away = flat(pp - th->looter_body()->get_global_position());
            // The looter was placed on the +X side, so -X still leads away from him if the two
            // positions coincide.
            away = glm::length(away) > 1e-4f ? glm::normalize(away) : engine::Vector3(-1.0f, 0.0f, 0.0f);
            // Adds 1.2 m to the gap, which started at about 1 m.
            _place(pp + away * 1.2f);
            p->reset_physics_interpolation();
        }
        if (into > 0.9) {
            _check("stepping back makes him miss", sv->health == mark["hp"], fmt("hp %.0f", sv->health));
            th->_remove_looter();
            th->looter_state.clear();
            return true;
        }
    }
    if (ct <= 6.0) return false;
    _check("the looter winds up", false, fmt("state %s", th->looter_state.c_str()));
    return true;
}

bool FeelRun::g4_shark_miss() {
    // If the shark can't be brought, the step ends here. Otherwise it gets 2.5 s, after which
    // health must be untouched and the shark leaving or gone.
    if (_setup()) return !_bring_shark("the shark misses if you're clear of it", {40.0f, -1.0f, 0.0f});
    if (ct <= 2.5) return false;
    const WorldEvents* ev = main->events;
    _check("the shark misses if you're clear of it",
           sv->health == 100.0 && (ev->shark_state == "leave" || ev->shark_state.empty()),
           fmt("hp %.0f state %s", sv->health, ev->shark_state.c_str()));
    _send_shark_off();
    return true;
}

// Paddles to one side for 3 s. The raft must turn more than 0.8 rad, about 46 degrees, either way,
// and never slide sideways at 0.5 m/s or more.
bool FeelRun::g4_raft() {
    if (_setup()) {
        if (!_board_raft()) {
            _missing("the raft turns its bow to where you paddle (doesn't slide sideways)", "the raft");
            return true;
        }
        mark["slip"] = 0.0;
        return false;
    }
    auto* raft = dynamic_cast<Raft*>(main->raft.get());
    if (!raft) {
        _missing("the raft turns its bow to where you paddle (doesn't slide sideways)", "the raft");
        return true;
    }
    // Held every frame, so the same stick keeps meaning the same direction even if the camera
    // would turn.
    rig->yaw = float(PI);
    _stick({1.0f, 0.0f});
    const engine::Vector3 side = glm::cross(raft->forward(), engine::Vector3(0.0f, 1.0f, 0.0f));
    const float len = glm::length(side);
    // The part of the velocity across the bow: facing +Z and moving at (1, 0, 1), the slip is 1
    // m/s. The length test avoids dividing by zero when the bow points straight up or down.
    if (len > 1e-4f) mark["slip"] = std::max(mark["slip"], double(std::abs(glm::dot(raft->velocity, side / len))));
    if (ct <= 3.0) return false;
    _check("the raft turns its bow to where you paddle (doesn't slide sideways)",
           mark["slip"] < 0.5 && std::abs(raft->yaw) > 0.8f, fmt("side slip %.2f m/s, yaw %.2f", mark["slip"], raft->yaw));
    _stick({0.0f, 0.0f});
    _back_on_roof();
    return true;
}

// Turns him to the side for 0.6 s and then walks him on, with the follow setting on, until 4.5 s.
// The setting is switched off again at the end, as it belongs to the shared settings and not to
// this step.
bool FeelRun::g4_follow() {
    GameAudio* settings = service<GameAudio>(this);
    if (!settings) {
        _missing("camera follow (setting): the view comes round behind you", "the settings");
        return true;
    }
    if (_setup()) {
        _back_on_roof();
        settings->cam_follow = true;
        rig->yaw = 0.0f;
        return false;
    }
    _stick(ct < 0.6 ? engine::Vector2(1.0f, 0.0f) : engine::Vector2(0.0f, -0.8f));
    if (ct <= 4.5) return false;
    // The view is right behind him when the camera's yaw is his facing less PI. Wrapping matters:
    // facing -3.0 with yaw 0.1 gives -6.24, which is really just 0.04 rad off.
    const double off = std::abs(wrap_pi(p->facing - PI - rig->yaw));
    _check("camera follow (setting): the view comes round behind you", off < 0.5, fmt("%.2f rad off", off));
    settings->cam_follow = false;
    _stick({0.0f, 0.0f});
    _back_on_roof();
    return true;
}

}  // namespace game
