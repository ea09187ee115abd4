/*
 * Plays a queue of short film shots and saves their frames as numbered pictures. _start fills the
 * queue from ORDER, and _update takes one shot at a time: _set_up builds its starting scene once,
 * then _pose runs once per update with the frame counter f and sets water, weather, survivor and
 * camera for that frame. The camera moves follow f alone, so they do not depend on how fast the
 * machine draws. home, remembered and current carry a shot's anchor points and name from _set_up
 * to _pose, so _set_up must run first.
 */
#include "game/runs/trailer_run.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/os.h"
#include "engine/render/camera_3d.h"
#include "engine/render/image.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/runs/capture_kit.h"
#include "game/services/platform.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/threats.h"
#include "game/threats/world_events.h"
#include "game/ui/hud.h"

namespace game {

namespace {

constexpr engine::Vector3 UP{0.0f, 1.0f, 0.0f};
constexpr float PI = 3.14159265358979f;

engine::Vector3 lerp3(const engine::Vector3& a, const engine::Vector3& b, float t) { return a + (b - a) * t; }

// Eases from 0 at a to 1 at b with zero slope at both ends; x outside the range is clamped. For a
// = 0, b = 1 and x = 0.25 it gives 0.0625 * 2.5 = 0.156. a and b must differ, since their
// difference is the divisor.
float smooth(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

// The numbers are lengths in frames: 1293 in all, or 43.1 seconds at 30 a second. The names double
// as folder names and as the keys that _set_up and _pose compare, so a renamed shot has to change
// there too.
const std::vector<TrailerRun::Shot>& TrailerRun::ORDER() {
    static const std::vector<Shot> order = {
        {"rise1", 84}, {"rise2", 72}, {"rise3", 72},  {"rise4", 66},  {"rise5", 60},    {"rise6", 60},   {"rise7", 96},
        {"b_run", 66}, {"b_swim", 60}, {"b_storm", 72}, {"b_dive", 60}, {"b_raft", 60}, {"b_looter", 60}, {"b_shark", 75},
        {"end", 330},
    };
    return order;
}

void TrailerRun::_start() {
    exempt_from_pausing();
    shot_rule = ShotRule::Silent;
    jpeg_shots = true;
    const std::string only = engine::OS::get_env("ONLY");
    std::vector<std::string> names;
    // Splits ONLY at commas. For "b_run,end" the first comma is at 5, giving "b_run"; the next
    // search finds none, so the size 9 stands in, "end" is taken and from becomes 10, which ends
    // the loop. Spaces are not trimmed.
    for (size_t from = 0; !only.empty() && from <= only.size();) {
        const size_t comma = std::min(only.find(',', from), only.size());
        names.push_back(only.substr(from, comma - from));
        from = comma + 1;
    }
    // Walking ORDER rather than the names keeps the film order however ONLY lists them; a name
    // that matches no shot adds nothing.
    for (const Shot& s : ORDER())
        if (names.empty() || std::find(names.begin(), names.end(), s.name) != names.end()) queue.push_back(s);
    const std::string ev = engine::OS::get_env("EVERY");
    // atoi gives 0 for text that is no number, and the floor of 1 keeps the modulo in _update from
    // dividing by zero.
    every = std::max(1, ev.empty() ? 1 : std::atoi(ev.c_str()));
}

void TrailerRun::_cam(const engine::Vector3& from, const engine::Vector3& to, float fov) {
    engine::Camera3D* c = rig ? rig->camera : nullptr;
    if (!c) return;
    c->fov = fov;
    c->set_global_position(from);
    // Two points that coincide give no direction to look in, so the camera then keeps its old
    // rotation.
    if (glm::length(to - from) > 1e-4f) c->look_at(to, UP);
}

// o is measured in the survivor's own axes: x to the right, y up, z ahead. With forward (1, 0, 0),
// right comes out as (0, 0, 1). The camera aims at the bone "Spine2", so it stays on the body as
// the pose moves.
void TrailerRun::_follow(const engine::Vector3& o, float fov) {
    const engine::Vector3 fwd = body_forward(*p);
    const engine::Vector3 right(-fwd.z, 0.0f, fwd.x);
    _cam(p->get_global_position() + right * o.x + UP * o.y + fwd * o.z, bone_world(*p, "Spine2"), fov);
}

// Runs once per shot, before its first warm-up pose. It clears the weather, motion and hiding that
// the previous shot may have left, then the branch for the shot's name sets day, place and state.
void TrailerRun::_set_up() {
    std::error_code ec;
    if (!out_dir.empty()) std::filesystem::create_directories(std::filesystem::path(out_dir) / current, ec);
    say("TRAILER shot " + current);
    dc->storm = 0.0;
    dc->fog_extra = 0.0;
    p->velocity = engine::Vector3(0.0f);
    p->move_input = engine::Vector2(0.0f);
    p->show();
    const std::string& s = current;
    Threats* th = main->threats;
    if (s.starts_with("rise")) {
        // The day is the last character of the name, so "rise7" gives 7; this works for single
        // digits.
        const int d = s.back() - '0';
        dc->set_day(d, d == 7 ? 0.45 : 0.3);
        p->hide();
    } else if (s == "b_run") {
        dc->set_day(1, 0.3);
        p->_set_state(Player::LAND);
        _place(home);
        p->facing = p->vis_yaw = PI / 2.0f;
    } else if (s == "b_swim" || s == "b_dive") {
        const bool swim = s == "b_swim";
        dc->set_day(swim ? 2 : 4, 0.3);
        const float L = float(dc->level);
        _place({20.0f, L - (swim ? 0.2f : 1.8f), -10.0f});
        p->water_y = L;
        p->_set_state(swim ? Player::SWIM : Player::DIVE);
    } else if (s == "b_storm") {
        dc->set_day(3, 0.45);
        p->hide();
    } else if (s == "b_raft") {
        dc->set_day(5, 0.3);
        if (!board_raft(*main, *p, {20.0f, float(dc->surface()), -6.0f})) say("TRAILER no raft for " + s);
    } else if (s == "b_looter") {
        dc->set_day(6, 0.4);
        // Subtracting (3, 0, -1) moves the spot 3 back along x and 1 forward along z. _pose pins
        // the survivor to this point through remembered.
        const engine::Vector3 P = p->spawn_point + Main::MENU_SPOT - engine::Vector3(3.0f, 0.0f, -1.0f);
        p->_set_state(Player::LAND);
        _place(P);
        p->facing = p->vis_yaw = PI / 2.0f;
        // With facing at PI / 2 this is (1, 0, 0) but for rounding, so the looter stands 1.5 along
        // x, face to face with the survivor's spot.
        const engine::Vector3 fw(std::sin(p->facing), 0.0f, std::cos(p->facing));
        if (th) {
            if (engine::Node3D* l = looter_in_world(*main)) l->set_global_position(P + fw * 1.5f);
            th->looter_state = "fight";
            th->looter_hit_cd = 0.6;
        }
        remembered = P;
    } else if (s == "b_shark") {
        dc->set_day(6, 0.4);
        if (th) th->storm_t = -1.0;
        WorldEvents* ev = main->events;
        if (ev) ev->fog_k = 0.0;
        const float L = float(dc->level);
        p->_set_state(Player::SWIM);
        _place({20.0f, L - Player::SWIM_ORIGIN, 30.0f});
        p->water_y = L;
        p->facing = p->vis_yaw = 0.0f;
        p->reset_physics_interpolation();
        if (ev) {
            ev->forced = true;
            ev->start_shark();
            ev->shark_state = "circle";
            ev->shark_t = 7.0;
            ev->shark_ang = PI - 1.5;
            // The radius seven twelfths of the way from 11 to 3.2, matching shark_t = 7: 11 - 7.8
            // * 7 / 12 = 6.45. With the angle PI - 1.5 the shark is placed about 6.43 along x and
            // -0.46 along z from the survivor, keeping its own height.
            ev->shark_r = 11.0 + (3.2 - 11.0) * 7.0 / 12.0;
            if (engine::Node3D* sh = ev->shark.get()) {
                const engine::Vector3 at = p->get_global_position();
                sh->set_global_position({at.x + float(std::sin(ev->shark_ang) * ev->shark_r), sh->get_global_position().y,
                                         at.z + float(std::cos(ev->shark_ang) * ev->shark_r)});
            }
        }
        remembered = p->get_global_position();
    } else if (s == "end") {
        dc->set_day(7, 0.76);
        const engine::Vector3 c0 = th ? th->lz.center : home;
        p->_set_state(Player::LAND);
        _place(c0 + engine::Vector3(0.6f, 0.0f, 1.2f));
        p->facing = p->vis_yaw = PI;
        if (sv) sv->add("flare", 1, true);
        if (th) {
            // Any earlier helicopter goes first, so the shot starts with a newly spawned one. It
            // is then moved 55 out from the landing zone and 32 up, about (19.9, 32, 51.3) from
            // the centre.
            th->_remove_heli();
            th->spawn_heli();
            th->heli_t = 6.0;
            if (engine::Node3D* h = th->heli.get())
                h->set_global_position(c0 + engine::Vector3(55.0f * std::cos(1.2f), 32.0f, 55.0f * std::sin(1.2f)));
        }
    }
    dc->speed = 0.0;
}

// fi runs from -30 up to length - 1 and s stays 0 through the warm-up, so moves timed by s begin
// with the first saved frame. Values the game may change by itself, such as breath, are written
// again on each call.
void TrailerRun::_pose(int fi, double s) {
    const std::string& shot = current;
    Threats* th = main->threats;
    const float sf = float(s);
    if (shot.starts_with("rise")) {
        const int d = shot.back() - '0';
        const float k = std::clamp(float(fi) / float(length), 0.0f, 1.0f);
        const double top = DayCycle::level_for_day(d) + (d == 7 ? DayCycle::FINAL_SURGE : 0.0);
        const double from = top - (d == 7 ? 2.6 : 1.0);
        // A cubic ease-out over 1.4 seconds: at 0.7 s, e is 1 - 0.125 = 0.875, and from frame 42
        // the water stands at top. The rise covers the last 2.6 on day 7 and the last 1.0 on the
        // others.
        const double e = 1.0 - std::pow(1.0 - std::clamp(s / 1.4, 0.0, 1.0), 3.0);
        dc->_set_level(from + (top - from) * e);
        dc->chop = d >= 5 ? 0.6 * (1.0 - e) : 0.0;
        dc->storm = d == 3 ? 1.0 : d == 7 ? 0.5 : 0.0;
        dc->fog_extra = d == 6 ? 0.012 : 0.0;
        // f grows by one per pose, so an exact frame number strikes once.
        if (d == 3 && (fi == 8 || fi == 40) && th) {
            th->_bolt(170.0);
            dc->flash = 0.9;
        }
        // One camera move is shared by the seven rising shots: each covers a seventh of u and
        // starts where the one before it ends. Halfway through rise4, u is 3.5 / 7 = 0.5 and the
        // field of view 49.
        const float u = (float(d) - 1.0f + k) / 7.0f;
        _cam(home + lerp3({-2.0f, 6.0f, 6.0f}, {-3.4f, 5.4f, 9.5f}, u), home + lerp3({-14.0f, 0.5f, 30.0f}, {-13.0f, 1.5f, 30.0f}, u),
             52.0f + (46.0f - 52.0f) * u);
    } else if (shot == "b_run") {
        p->move_input = {0.0f, -1.0f};
        if (rig) rig->yaw = PI / 2.0f + PI;
        _follow({2.4f, 1.0f, 0.6f - 0.3f * sf}, 48.0f);
    } else if (shot == "b_swim") {
        p->move_input = {0.0f, -0.8f};
        p->breath = p->breath_max;
        _follow({1.9f, 1.3f, 0.8f - 0.2f * sf}, 50.0f);
    } else if (shot == "b_storm") {
        dc->storm = 1.0;
        if ((fi == 4 || fi == 30 || fi == 52) && th) {
            th->_bolt(150.0);
            dc->flash = 0.9;
        }
        _cam(home + engine::Vector3(-2.0f, 2.4f, 6.0f + 0.25f * sf), home + engine::Vector3(-14.0f + 1.2f * sf, 4.0f, 30.0f), 50.0f);
    } else if (shot == "b_dive") {
        p->move_input = {0.0f, -0.8f};
        p->breath = p->breath_max;
        _follow({1.5f, 0.35f, 1.1f - 0.25f * sf}, 52.0f);
    } else if (shot == "b_raft") {
        p->move_input = {0.0f, -1.0f};
        _follow({2.6f - 0.2f * sf, 1.3f, 0.9f}, 50.0f);
    } else if (shot == "b_looter") {
        dc->fog_extra = 0.012;
        const engine::Vector3 P = remembered;
        engine::Vector3 at = p->get_global_position();
        // Holds the survivor on the spot in x and z while leaving the height to the game, so the
        // framing computed from P stays right.
        p->set_global_position({P.x, at.y, P.z});
        const engine::Vector3 fw(std::sin(p->facing), 0.0f, std::cos(p->facing)), side = glm::cross(fw, UP);
        // The blow is aimed at a plain node put where the looter stands at frame 6, not at the
        // looter himself. Its 99 seconds far outlast the 2-second shot. The node is made once and
        // used again.
        if (fi == 6) {
            if (!_target) _target = add_child(std::make_unique<engine::Node3D>("TrailerTarget"));
            if (engine::Node3D* l = th ? th->looter.get() : nullptr) _target->set_global_position(l->get_global_position());
            TimedAction act;
            act.action = "HIT";
            act.node = engine::NodeRef<engine::Node3D>(_target);
            act.dur = 99.0;
            p->act = act;
        }
        _cam(P + fw * 0.75f - side * (3.4f - 0.35f * sf) + UP * 1.45f, P + fw * 0.75f + UP * 1.1f, 50.0f);
    } else if (shot == "b_shark") {
        p->move_input = engine::Vector2(0.0f);
        p->breath = p->breath_max;
        p->stamina = Player::STAMINA_MAX;
        dc->fog_extra = 0.004;
        // Whenever the shark leaves its circling, it is put back with the same timer as in
        // _set_up.
        if (WorldEvents* ev = main->events; ev && ev->shark_state != "circle") {
            ev->shark_state = "circle";
            ev->shark_t = 7.0;
        }
        _cam(remembered + engine::Vector3(0.7f - 0.12f * sf, 1.75f, 2.7f - 0.2f * sf), remembered + engine::Vector3(0.6f, 0.55f, -4.0f), 52.0f);
    } else if (shot == "end") {
        if (fi == 40 && th) say("TRAILER flare " + th->fire_flare());
        dc->storm = 0.35;
        const engine::Vector3 c0 = th ? th->lz.center : home;
        const float up = std::clamp((sf - 1.0f) / 3.0f, 0.0f, 1.0f);
        engine::Node3D* h = th ? th->heli.get() : nullptr;
        // The aim lies 35 % of the way from the helicopter to a point 4 above the landing zone: at
        // 32 up, it is 32 - 9.8 = 22.2 up. The view tilts towards it between seconds 1 and 4.
        const engine::Vector3 far = h ? lerp3(h->get_global_position(), c0 + engine::Vector3(0.0f, 4.0f, 0.0f), 0.35f)
                                      : c0 + engine::Vector3(0.0f, 20.0f, -30.0f);
        _cam(c0 + engine::Vector3(2.4f, 1.1f + 0.4f * up, 5.2f), lerp3(c0 + engine::Vector3(0.0f, 1.4f, -6.0f), far, smooth(0.0f, 1.0f, up)), 55.0f);
    }
}

void TrailerRun::_update(double /*delta*/) {
    if (!main || !p || !dc) {
        if (get_tree()) get_tree()->quit(0);
        return;
    }
    if (main->hud && main->hud->root) main->hud->root->hide();
    if (engine::Node3D* fh = main->_far_heli.get()) fh->hide();
    if (sv) {
        sv->health = 100.0;
        sv->hunger = 100.0;
    }
    if (!booted) {
        if (t < 1.0) return;
        booted = true;
        // home is read one second in and then kept, so later shots that move the survivor do not
        // shift the framing built on it.
        home = p->get_global_position();
        dc->speed = 0.0;
    }
    if (current.empty()) {
        if (queue.empty()) {
            if (get_tree()) get_tree()->quit(0);
            return;
        }
        current = std::string(queue.front().name);
        length = queue.front().frames;
        queue.pop_front();
        f = -WARM;
        _set_up();
    }
    // The rig's own processing is switched off, so it does not move the camera that _cam places.
    if (rig) {
        rig->set_process(false);
        rig->set_physics_process(false);
    }
    // Saves the pose of the previous update, before _pose changes it, hence f - 1. The first
    // picture is 0000 at f = 1, and a shot of 84 frames ends with 0083 at f = 84. With EVERY at 3
    // the numbers run 0000, 0003, 0006.
    if (f > 0 && (f - 1) % every == 0) _shot(current + "/" + fmt("%04d", f - 1));
    if (f >= length) {
        say("TRAILER done " + current);
        current.clear();
        return;
    }
    _pose(f, std::max(0.0, double(f) / FPS));
    ++f;
}

}  // namespace game
