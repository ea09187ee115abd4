// The character-shot run's pose rows: the survivor standing, walking, running, swimming, diving,
// paddling, holding a torch, climbing and pulling faces, framed in the survivor's own frame; and the
// three frame sequences of the walk, the run and the swim.
#include <cmath>

#include "engine/anim/animation_player.h"
#include "engine/render/camera_3d.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/runs/capture_kit.h"
#include "game/runs/char_shot_run.h"
#include "game/scavenge/torch.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"

namespace game {

namespace {

constexpr engine::Vector3 UP{0.0f, 1.0f, 0.0f};
// The ladder nearest to this point is the one climbed. Its height is 0 because only the distance
// on the ground plan is compared.
constexpr engine::Vector3 CLIMB_FROM{10.6f, 0.0f, -2.0f};

}  // namespace

// Puts the survivor in the state, place and stick position of a pose row. False means there is no
// raft or ladder for it; the skip line is already printed and _update goes on to the next row.
bool CharShotRun::_stage_pose() {
    const ShotRow& r = row();
    const float level = float(dc->level);
    if (r.kind == "swim" || r.kind == "dive") {
        const bool swim = r.kind == "swim";
        // The height hangs on the day's water level: 0.2 under it for swimming, 1.6 for diving.
        _place({20.0f, level - (swim ? 0.2f : 1.6f), -14.0f});
        p->water_y = level;
        p->_set_state(swim ? Player::SWIM : Player::DIVE);
        p->breath = p->breath_max;
        // Forward is negative y on the stick, so an amount of 0.6 is pushed as -0.6.
        _stick({0.0f, -r.amount});
        return true;
    }
    if (r.kind == "raft") {
        if (!board_raft(*main, *p, {20.0f, float(dc->surface()), -14.0f})) {
            _skip("raft");
            return false;
        }
        _stick({0.0f, -1.0f});
        return true;
    }
    if (r.kind == "face") {
        p->_set_state(Player::LAND);
        _place(home);
        // All eight values start at 0, so an expression from the row before cannot linger and
        // "face_neutral" needs no line of its own. The overrides stay until an idle, walk, run or
        // game row clears them.
        p->face_override = {{"effort", 0.0f}, {"pant", 0.0f},   {"under", 0.0f}, {"cold", 0.0f},
                            {"hurt", 0.0f},   {"smile", 0.0f},  {"look_x", 0.0f}, {"look_y", 0.0f}};
        if (r.name == "face_effort") p->face_override["effort"] = 1.0f;
        if (r.name == "face_pant") p->face_override["pant"] = 1.0f;
        if (r.name == "face_smile") p->face_override["smile"] = 1.0f;
        if (r.name == "face_hurt") p->face_override["hurt"] = 1.0f;
        if (r.name == "face_under") p->face_override["under"] = 1.0f;
        if (r.name == "face_look") {
            p->face_override["look_x"] = 0.4f;
            p->face_override["look_y"] = 0.15f;
        }
        return true;
    }
    if (r.kind == "torch") {
        // Only when DAYAT gave a time, and once per run: the day number stays and the clock moves
        // to that time.
        if (_day_at >= 0.0 && _once("torch_day")) _set_day_stopped(int(dc->day), _day_at);  // the flame at night
        p->_set_state(Player::LAND);
        _place(home);
        // A torch still burning from an earlier row is kept; otherwise one is added to the
        // supplies before it is lit.
        if (main->torch_left <= 0.0) {
            if (sv) sv->add("torch", 1, true);
            light_torch(*main);
        }
        return true;
    }
    if (r.kind == "climb") {
        const LadderRecord* best = nullptr;
        float best_d = 0.0f;
        for (const LadderRecord& l : main->ladders) {
            // The ladder's height is dropped to match CLIMB_FROM. On equal distances the first
            // ladder in the list wins.
            const float d = glm::length(engine::Vector3(l.wall.x, 0.0f, l.wall.z) - CLIMB_FROM);
            if (!best || d < best_d) {
                best = &l;
                best_d = d;
            }
        }
        if (!best) {
            _skip("ladder");
            return false;
        }
        p->_set_state(Player::SWIM);
        // In the water 0.9 away from the wall along the ladder's n, at swimming height for this
        // level.
        _place(engine::Vector3(best->wall.x, level - Player::SWIM_ORIGIN, best->wall.z) + best->n * 0.9f);
        p->water_y = level;
        // Arms _climb_press for one press; staging the next climb row arms it again.
        mark["climb_go"] = 1.0;
        return true;
    }
    // idle, walk, run
    p->face_override.clear();
    p->_set_state(Player::LAND);
    _place(home);
    _stick(r.amount > 0.0f ? engine::Vector2(0.0f, -r.amount) : engine::Vector2(0.0f));
    return true;
}

// Presses the main button once, when the row has been held for more than 0.8 seconds. The mark
// goes before the press, so later frames do nothing. The climb row is held for 3.2 seconds, which
// leaves about 2.4 for the climb itself.
void CharShotRun::_climb_press() {
    if (!mark.count("climb_go") || step_t <= 0.8) return;
    mark.erase("climb_go");
    press_main();
    say(fmt("climb context %d", p->state));
}

// Reads the row's offset in the survivor's own frame: x to their right, y up, z ahead. "front"
// with z 2.3 looks at them from the front, "back_run" with z -2.6 from behind, whichever way they
// face.
void CharShotRun::_pose_camera() {
    const ShotRow& r = row();
    // Walks and runs are pulled back over home on every frame, so the legs move while the place
    // stays. The height is left to the physics. The probe needs the real distance covered and is
    // not pulled back.
    if ((r.kind == "walk" || r.kind == "run") && !_probe) {
        engine::Vector3 at = p->get_global_position();
        at.x = home.x;
        at.z = home.z;
        p->set_global_position(at);
    }
    const engine::Vector3 f = body_forward(*p);
    const engine::Vector3 s(-f.z, 0.0f, f.x);
    const engine::Vector3 base = p->get_global_position();
    // A look height of 0 means the camera follows the Spine2 bone, which suits bodies that lie,
    // sit or climb.
    const engine::Vector3 look = r.look > 0.0f ? base + UP * r.look : bone_world(*p, "Spine2");
    _cam(base + s * r.offset.x + UP * r.offset.y + f * r.offset.z, look);
}

// Called once per frame in place of the settle-and-take path; true ends the row.
bool CharShotRun::_sequence_frame() {
    const ShotRow& r = row();
    if (_probe && step_t > 1.0) {
        const engine::Vector3 pel = bone_world(*p, "Pelvis");
        const engine::Vector3 fl = bone_world(*p, "L Foot");
        const engine::Vector3 fr = bone_world(*p, "R Foot");
        const double pos = p->anim ? p->anim->get_current_animation_position() : 0.0;
        const double speed = p->anim ? double(p->anim->speed_scale) : 0.0;
        // The value after "anim" is the position in the animation and the one after "pos" is the
        // survivor's z, so foot movement can be set against the ground covered.
        say(fmt("PR %.3f pel %.3f %.3f %.3f fl %.3f %.3f fr %.3f %.3f anim %s pos %.3f spd %.2f", step_t, pel.x, pel.y,
                pel.z, fl.y, fl.z, fr.y, fr.z, fmt("%.3f", pos).c_str(), double(p->get_global_position().z), speed));
    }
    if (step_t <= 1.2) return false;
    // A counter that starts at 0 when first read. Even counts are shot, so 0 to 23 give twelve
    // pictures numbered 00 to 11, and the probe's 0 to 150 give 76. Without a display it still
    // counts, so the row ends.
    const int fi = int(mark["fi"]);
    if (fi % 2 == 0 && has_display()) _shot(sequence_name(r.name, fi / 2));
    const int last = _probe ? 150 : 23;
    if (fi >= last) {
        // Back to 0, or the next sequence row would start at the end of this one.
        mark["fi"] = 0.0;
        return true;
    }
    mark["fi"] = fi + 1;
    return false;
}

}  // namespace game
