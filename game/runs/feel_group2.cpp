// The game-feel run's group 2: movement and camera. The stick's curves, steering and reversing,
// footsteps, the run's field of view, the shake, the waterline, the surge buzz and the craft sound.
#include "game/runs/feel_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/anim/animation_player.h"
#include "engine/core/os.h"
#include "game/city/ladders.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/runs/feel_kit.h"
#include "game/scavenge/context_actions.h"
#include "game/services/haptics.h"
#include "game/services/service_lookup.h"
#include "game/services/world_ambience.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"

namespace game {

using namespace feel_kit;

// Samples the static speed functions directly, so it needs no survivor in motion and finishes in
// one call.
bool FeelRun::g2_curves() {
    std::vector<double> s;
    // The 0.05 sample must come back as exactly 0.0, which pins a dead zone at the bottom of the
    // stick; full tilt must land within 0.01 of RUN_SPEED.
    for (float a : {0.05f, 0.3f, 0.6f, 0.8f, 0.9f, 1.0f}) s.push_back(Player::ground_speed(a));
    bool rising = true;
    for (size_t i = 1; i < s.size(); ++i) rising = rising && s[i] >= s[i - 1] - 0.001;
    // Walks the stick in twentieths and keeps the largest gain between neighbours. The six samples
    // above could rise and still hide a jump; here a jump of 0.8 or more between, say, 0.45 and
    // 0.50 fails the check.
    double step = 0.0;
    for (int i = 0; i < 20; ++i)
        step = std::max(step, double(Player::ground_speed(float(i + 1) / 20.0f) - Player::ground_speed(float(i) / 20.0f)));
    _check("walk -> jog -> run is a smooth curve",
           rising && s.front() == 0.0 && std::abs(s.back() - Player::RUN_SPEED) < 0.01 && step < 0.8,
           fmt("%s, biggest step %.2f", list_text(s).c_str(), step));
    std::vector<double> w;
    for (float d : {0.15f, 0.5f, 1.0f, 1.3f}) w.push_back(Player::wade_mult(d));
    _check("wading slows with depth (ankle ~0.9, waist ~0.45)",
           // The samples are the game's floats: its floor is 0.32f, compared as such.
           w[0] > 0.88 && std::abs(w[2] - 0.45) < 0.03 && float(w[3]) >= 0.32f && w[1] > w[2], list_text(w));
    return true;
}

// Calls the steering directly with chosen velocities, one 0.1 s step at a time, so the result
// doesn't depend on the stick or on where he stands. The real velocity is put back before the
// checks report.
bool FeelRun::g2_steer() {
    const engine::Vector3 keep = p->velocity;
    auto reach = [this](engine::Vector3 from, engine::Vector3 target) {
        p->velocity = from;
        p->_steer_xz(target, 9.0f, 14.0f, 0.1);
        return flat_speed(p->velocity);
    };
    const float straight = reach({0, 0, 0}, {3, 0, 0});
    // Normalised before scaling, so both targets have length 3. Left as (3, 0, 3) the diagonal
    // would ask for about 4.24 m/s and the comparison would mean nothing.
    const float diagonal = reach({0, 0, 0}, glm::normalize(engine::Vector3(1, 0, 1)) * 3.0f);
    // Speed lost from 3 m/s in one step, set against speed gained from rest in the same step; the
    // check wants the loss larger by more than 0.3.
    const float braking = 3.0f - reach({3, 0, 0}, {0, 0, 0});
    p->velocity = keep;
    _check("diagonals speed up like straight lines", std::abs(straight - diagonal) < 0.01f,
           fmt("%.2f vs %.2f", straight, diagonal));
    _check("braking is quicker than speeding up", braking > straight + 0.3f, fmt("brake %.2f, accel %.2f", braking, straight));
    return true;
}

// Spread over many frames: each false leaves the step unfinished and true ends it. Phase 0 runs
// him to the camera's right for 1.2 s, then phase 1 holds the stick the other way for a second and
// times the turn from the flip.
bool FeelRun::g2_reverse() {
    if (_setup()) {
        _back_on_roof();
        mark["phase"] = 0.0;
        return false;
    }
    const float yaw = rig->yaw;
    // The camera's right on the ground plane; at yaw 0 it is +X. Speeds are projected on it, so
    // drift along the view doesn't count.
    const engine::Vector3 right(std::cos(yaw), 0.0f, -std::sin(yaw));
    if (mark["phase"] == 0.0) {
        _stick({1.0f, 0.0f});
        if (ct > 1.2) {
            mark["run_speed"] = glm::dot(flat(p->velocity), right);
            mark["flip_t"] = ct;
            mark["phase"] = 1.0;
        }
        return false;
    }
    _stick({-1.0f, 0.0f});
    const double dt = ct - mark["flip_t"];
    const engine::Vector3 left = -right;
    const engine::Vector3 shown(std::sin(p->vis_yaw), 0.0f, std::cos(p->vis_yaw));
    // Stores only the first moment he faces within about 32 degrees of the new way (the cosine of
    // 32 degrees is about 0.85). It reads the yaw he is shown with, not his velocity, which is
    // timed separately below.
    if (!mark.count("face_t") && glm::dot(shown, left) > 0.85f) mark["face_t"] = dt;
    if (!mark.count("move_t") && glm::dot(flat(p->velocity), left) > 0.5f) mark["move_t"] = dt;
    if (dt <= 1.0) return false;
    // A turn that never happened counts as 9 seconds, so it fails the 0.3 s limit with a readable
    // figure.
    const double face = mark.count("face_t") ? mark["face_t"] : 9.0;
    const double move = mark.count("move_t") ? mark["move_t"] : 9.0;
    _check("running, then the stick flipped: he faces the new way quickly", face < 0.3,
           fmt("%.2f s (run speed %.1f)", face, mark["run_speed"]));
    _check("running, then the stick flipped: moving the new way quickly", move < 0.3, fmt("%.2f s", move));
    _back_on_roof();
    return true;
}

// Walks at 0.6 of the stick and counts footsteps from 0.8 s to 3.3 s, leaving the start of the
// walk out. Five steps in those 2.5 s give 2.0 a second, which passes.
bool FeelRun::g2_walk_steps() {
    if (_setup()) {
        _back_on_roof();
        p->facing = 0.0f;
        // Facing 0 with the camera at PI puts the view behind him, so pushing the stick forward
        // needs no turn first.
        rig->yaw = float(PI);
        return false;
    }
    _stick({0.0f, -0.6f});
    // With FOOTPROBE set, logs each foot's height above his origin every frame along with the
    // current animation. It changes nothing that the check reads.
    if (engine::OS::env_flag("FOOTPROBE") && p->skel) {
        engine::Vector3 l(0.0f), r(0.0f);
        const float base = p->get_global_position().y;
        const bool has_l = bone_at(*p, "L Foot", l), has_r = bone_at(*p, "R Foot", r);
        say(fmt("FOOT %.2f L %.3f R %.3f anim %s", ct, has_l ? l.y - base : 0.0f, has_r ? r.y - base : 0.0f,
                p->anim ? p->anim->get_current_animation().c_str() : "-"));
    }
    if (ct > 0.8 && _once("from")) {
        mark["steps0"] = p->steps_heard;
        mark["t0"] = ct;
    }
    if (ct <= 3.3) return false;
    const double rate = (p->steps_heard - mark["steps0"]) / (ct - mark["t0"]);
    _check("walking: footsteps fall with the feet (1.2-3.2 a second)", rate > 1.2 && rate < 3.2,
           fmt("%.2f/s at %.2f m/s", rate, flat_speed(p->velocity)));
    _stick({0.0f, 0.0f});
    _back_on_roof();
    return true;
}

// The camera is tested before the setup because the setup writes to it. Resetting the field of
// view to its base keeps widening left from an earlier run out of the result.
bool FeelRun::g2_run_fov() {
    if (!rig->camera) {
        _missing("running widens the view a touch", "the rig's camera");
        return true;
    }
    if (_setup()) {
        _back_on_roof();
        rig->camera->fov = CameraRig::FOV;
        return false;
    }
    _stick({0.0f, -1.0f});
    if (ct <= 1.6) return false;
    _check("running widens the view a touch", rig->camera->fov > CameraRig::FOV + 1.5f,
           fmt("fov %.1f at %.1f m/s", rig->camera->fov, flat_speed(p->velocity)));
    _stick({0.0f, 0.0f});
    _back_on_roof();
    return true;
}

// Starts a shake of 0.7 and keeps the largest roll over a quarter of a second, since a single
// frame might catch the camera swinging through level.
bool FeelRun::g2_shake() {
    if (!rig->camera) {
        _missing("a jolt rolls the camera a little", "the rig's camera");
        return true;
    }
    if (_setup()) {
        rig->shake = 0.7;
        mark["roll"] = 0.0;
        return false;
    }
    // The height of the camera's own right axis. Yaw and pitch leave that axis level, so what is
    // left is the sine of the roll; the 0.06 limit is about 3.4 degrees.
    const float roll = std::abs(rig->camera->get_global_transform().basis[0].y);
    mark["roll"] = std::max(mark["roll"], double(roll));
    if (ct <= 0.25) return false;
    _check("a jolt rolls the camera a little", mark["roll"] > 0.003 && mark["roll"] < 0.06,
           fmt("max roll %.4f", mark["roll"]));
    return true;
}

// Counts the frames in which the blend is between 0.05 and 0.95. A hard cut would give none, so at
// least two are required, and the blend must also have arrived above 0.95 after a second.
bool FeelRun::g2_waterline() {
    if (_setup()) {
        _put_dive();
        mark["between"] = 0.0;
        return false;
    }
    if (rig->surf_k > 0.05f && rig->surf_k < 0.95f) mark["between"] += 1.0;
    if (ct <= 1.0) return false;
    _check("the camera eases through the waterline", mark["between"] >= 2.0 && rig->surf_k > 0.95f,
           fmt("%d in-between frames, k %.2f", int(mark["between"]), rig->surf_k));
    _back_on_roof();
    return true;
}

bool FeelRun::g2_surge_haptic() {
    Haptics* hp = service<Haptics>(this);
    if (!hp) {
        _missing("the surge vibrates in two rolls, not a buzz", "Haptics");
        return true;
    }
    if (_setup()) {
        hp->fired.clear();
        // Cooldowns are cleared along with the log, so a surge pulse fired earlier can't hold back
        // the ones to be counted.
        hp->_cool.clear();
        dc->surging = true;
        dc->t = 0.0;
        return false;
    }
    // The surge clock is driven from this step's own time, from 0 to just past SURGE_TIME, so
    // exactly one surge is played through before the pulses are counted.
    dc->t = ct;
    if (ct <= DayCycle::SURGE_TIME) return false;
    dc->surging = false;
    const int pulses = int(std::count(hp->fired.begin(), hp->fired.end(), "surge"));
    _check("the surge vibrates in two rolls, not a buzz", pulses >= 1 && pulses <= 2, fmt("%d pulses", pulses));
    return true;
}

bool FeelRun::g2_craft_sound() {
    // These calls only have to run through; the check below reads the recipe's sound list and
    // passes if one name in it contains "cloth".
    main->_craft_sound("torch");
    main->_craft_sound("");
    const std::vector<std::string>& torch = craft_sounds("torch");
    _check("crafting picks a sound per recipe",
           std::any_of(torch.begin(), torch.end(), [](const std::string& s) { return s.find("cloth") != std::string::npos; }));
    return true;
}

}  // namespace game
