/*
 * Plays two fixed picture sequences, each a switch on `step` run once a frame. A step usually
 * waits on `step_t`, takes the picture the step before it staged, then stages the next one, so the
 * waits give the world time to settle and the order of steps matters. The shared drives put the
 * survivor, the raft and the camera in place. State set in one step, such as the held stick, the
 * forced wires or the counter `n`, lasts until a later step changes it.
 */
#include "game/runs/capture_runs.h"

#include <cmath>

#include "engine/core/os.h"
#include "game/content/items.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/runs/raft_drives.h"
#include "game/scavenge/raft.h"
#include "game/scavenge/raft_spots.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/live_wires.h"
#include "game/threats/threats.h"
#include "game/threats/world_events.h"
#include "game/ui/craft_wheel.h"
#include "game/ui/hud.h"
#include "game/ui/map_view.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float DEG = PI / 180.0f;

}  // namespace

// ---- Shared drives ----

void CaptureRun::_start() {
    shot_rule = ShotRule::Capture;
    closing_line = false;
}

Raft* CaptureRun::raft() const { return run_raft(main); }

void CaptureRun::_cam(float yaw, float pitch_deg) {
    if (!rig) return;
    rig->yaw = yaw;
    rig->pitch = pitch_deg * DEG;
}

// The yaw is 0 toward −z, the reverse of the survivor's `facing`, which is 0 toward +z. A target 5
// m along +x gives atan2(−5, −0) = −π/2. It measures from where the survivor is now, so place the
// survivor before calling it.
float CaptureRun::yaw_toward(const engine::Vector3& target) const {
    const engine::Vector3 d = target - (p ? p->get_global_position() : engine::Vector3(0.0f));
    return std::atan2(-d.x, -d.z);
}

// The water height is read from the day cycle at the call, so a change of day has to come first.
void CaptureRun::_swim(const engine::Vector3& at) {
    p->raft_anim = {};
    p->_set_state(Player::SWIM);
    p->water_y = float(dc->level);
    _place(at);
}

void CaptureRun::_stand(const engine::Vector3& at) {
    p->raft_anim = {};
    p->_set_state(Player::LAND);
    _place(at);
}

void CaptureRun::_on_raft() { put_on_raft(*this); }

void CaptureRun::_move_raft(const engine::Vector3& at, float yaw) { move_raft(main, at, yaw); }

// Takes at most one picture a call and never resets `n`: the caller zeroes it before a new series.
// With 0.25 and 0.25 the pictures fall just after 0.25, 0.5 and so on up to 1.5 s. Once six are
// taken it keeps returning true.
bool CaptureRun::_series(const char* name, double first, double every) {
    if (n < 6 && step_t > first + every * n) {
        _shot(fmt("%s_%d", name, n));
        ++n;
    }
    return n >= 6;
}

// ---- The raft and the live wires ----

void RaftWireShots::_start() {
    CaptureRun::_start();
    only = engine::OS::get_env("SHOTS");
}

// Without one of these nodes the run says so and closes, since the steps below use them unchecked.
void RaftWireShots::_update(double /*delta*/) {
    if (!main || !p || !dc || !sv || !main->wires) {
        say("  p2shots: no survivor, day, needs or live wires");
        _close();
        return;
    }
    LiveWires& w = *main->wires;
    // A world short of cables or a generator still gets its pictures: the second cable falls back
    // to the first, and the first to the survivor's own place.
    const engine::Vector3 end0 = w.cables.empty() ? p->get_global_position() : w.end_point(w.cables.front());
    const engine::Vector3 end1 = w.cables.size() < 2 ? end0 : w.end_point(w.cables[1]);
    const engine::Vector3 gen = w.gen.get() ? w.gen.get()->get_global_position() : end0;
    const float swim_y = float(dc->level) - Player::SWIM_ORIGIN;
    switch (step) {
        case 0:
            if (step_t < 0.5) return;
            if (only == "raft") {
                step = 3;
                step_t = 1.1;  // step 3 acts next frame, on whatever the camera shows then
                return;
            }
            dc->set_day(3, 0.5);
            dc->paused = false;
            dc->speed = 0.01;
            w.forced = true;
            _swim({end0.x - 6.5f, swim_y, end0.z - 2.0f});
            // The swimmer is 6.5 short of the cable's end in x and 2 short in z, so atan2(6.5, 2)
            // turns the body straight at it, about 1.27 rad.
            p->facing = std::atan2(6.5f, 2.0f);
            _cam(yaw_toward(end0), -8.0f);
            _next();
            return;
        case 1:
            if (step_t < 1.6) return;
            _shot("a_live_wire_approach");
            // Only x and z change; the height the swimmer has now is kept.
            _place({end1.x - 2.0f, p->get_global_position().y, end1.z - 5.5f});
            _cam(yaw_toward(end1), -10.0f);
            _next();
            return;
        case 2:
            if (step_t < 1.3) return;
            _shot("b_live_wire_alley");
            _stand(gen + engine::Vector3(-2.6f, 0.05f, -1.6f));
            _cam(yaw_toward(gen), -18.0f);
            _next();
            return;
        case 3:
            if (step_t < 1.0) return;
            _shot("c_generator");
            if (only == "wire") {
                _close();
                return;
            }
            w.forced = false;
            w.switched_off = true;
            dc->set_day(1, 0.3);
            // Set here too, because _swim, which also sets it, is skipped when no raft is found.
            p->water_y = float(dc->level);
            spawn_raft(*main, {20.0f, 3.0f, -14.0f}, 0.3f);
            if (Raft* r = raft()) _swim(r->get_global_position() + engine::Vector3(1.6f, -0.6f, 0.4f));
            _cam(PI / 2.0f + 0.9f, -12.0f);
            _next();
            return;
        case 4:
            if (step_t < 0.4) return;
            press_main();  // BOARD RAFT
            // Readies the counter for the boarding series in the next step.
            n = 0;
            _next();
            return;
        case 5:
            // The result is not needed: the sixth picture falls due after 1.5 s, well before the
            // 2.2 s this step waits.
            _series("d_board", 0.25, 0.25);
            if (step_t < 2.2) return;
            // The stick stays pushed until step 9 lets it go, so the raft is under way in all the
            // paddling pictures.
            _stick({0.0f, -1.0f});
            if (Raft* r = raft()) _cam(r->yaw + PI + 0.4f, -14.0f);
            _next();
            return;
        case 6:
            if (step_t < 3.0) return;
            _shot("e_paddle_0");
            _next();
            return;
        case 7:
            if (step_t < 0.4) return;
            _shot("e_paddle_1");
            if (Raft* r = raft()) _cam(r->yaw - PI / 2.0f, -6.0f);
            _next();
            return;
        case 8:
            if (step_t < 0.4) return;
            _shot("e_paddle_side");
            n = 0;
            _next();
            return;
        case 9:
            // Aimed again every frame, because the raft moves while the series runs.
            if (Raft* r = raft()) _cam(r->yaw, -8.0f);
            if (_series("e_paddle_front", 0.2, 0.2)) {
                _stick({0.0f, 0.0f});
                _next();
            }
            return;
        case 10: {
            if (step_t < 1.6) return;
            _shot("f_raft_idle");
            const engine::Vector3 bottom = ladder_foot_near(p, {11.6f, 3.0f, -2.0f}, 2.0f);
            // The raft moves first and the survivor is put on it after, so that both end up by the
            // ladder.
            _move_raft({bottom.x + 0.95f, float(dc->surface()), bottom.z}, 0.0f);
            _on_raft();
            _cam(PI / 2.0f + 0.5f, -10.0f);
            _next();
            return;
        }
        case 11: {
            if (step_t < 0.6) return;
            _shot("g_raft_at_ladder");
            Hud* hud = main->hud;
            if (hud && hud->craft_panel) {
                hud->_toggle(hud->craft_panel);
                const std::vector<engine::Node*> kids = hud->craft_panel->get_children();
                // The wheel is expected as the panel's first child. An empty panel or another kind
                // of node gives null, and the selection is left alone.
                if (auto* wheel = kids.empty() ? nullptr : dynamic_cast<CraftWheel*>(kids.front())) {
                    wheel->selected = int(Items::RECIPES.size()) - 1;
                    // The selection is written directly, so the redraw has to be asked for.
                    wheel->queue_redraw();
                }
            }
            _next();
            return;
        }
        case 12:
            if (step_t < 0.5) return;
            _shot("h_craft_wheel");
            if (main->hud) main->hud->close_panels();
            sv->warmth = 18.0;
            _next();
            return;
        case 13:
            if (step_t < 0.4) return;
            _shot("i_hud_cold");
            _close();
            return;
        default:
            _close();
    }
}

// ---- The map and the shark ----

void MapSharkShots::_start() {
    CaptureRun::_start();
    // The open map pauses the game; a run paused with it could never take the picture or close the
    // map again.
    exempt_from_pausing();
}

void MapSharkShots::_update(double /*delta*/) {
    if (!main || !p || !dc) {
        say("  p3shots: no survivor or day");
        _close();
        return;
    }
    WorldEvents* ev = main->events;
    switch (step) {
        case 0:
            if (step_t < 0.5) return;
            dc->set_day(3, 0.55);
            dc->paused = false;
            dc->speed = 0.01;
            if (main->wires) main->wires->forced = true;
            spawn_raft(*main, {20.0f, 8.0f, -20.0f}, 0.0f);
            _stand({4.0f, 13.15f, 2.0f});
            p->facing = PI / 2.0f;
            main->set_waypoint(engine::Vector3(-19.5f, 0.0f, -20.0f), "PHARMACY");
            _next();
            return;
        case 1:
            if (step_t < 1.0) return;
            toggle_map(*main);
            _next();
            return;
        case 2:
            if (step_t < 0.5) return;
            _shot("a_map");
            // The same call that opened the map closes it, so the two have to stay paired.
            toggle_map(*main);
            _cam(PI / 2.0f + 0.6f, -6.0f);
            _next();
            return;
        case 3:
            if (step_t < 1.0) return;
            _shot("b_waypoint_marker");
            // From (4, 2) the waypoint at (−19.5, −20) lies at yaw atan2(23.5, 22), about 0.82.
            // This yaw of 4.71 is some 137° away from it, so the waypoint is behind the camera.
            // The rig holds its pitch in radians and _cam takes degrees, hence the division that
            // keeps the pitch as it is.
            _cam(3.0f * PI / 2.0f, rig ? rig->pitch / DEG : -6.0f);
            _next();
            return;
        case 4:
            if (step_t < 0.6) return;
            _shot("c_waypoint_offscreen");
            // The marker, the wires, the storm and the fog are cleared so that they don't carry
            // over into the shark pictures.
            main->set_waypoint(std::nullopt, "");
            if (main->wires) {
                main->wires->forced = false;
                main->wires->switched_off = true;
            }
            if (main->threats) {
                main->threats->storm_t = -1.0;
                main->threats->_end_storm_fx();
            }
            dc->set_day(6, 0.4);
            if (ev) ev->fog_k = 0.0;
            _swim({20.0f, float(dc->level) - 0.6f, 30.0f});
            if (ev) {
                ev->forced = true;
                ev->start_shark();
            }
            _next();
            return;
        case 5: {
            engine::Node3D* shark = ev ? ev->shark.get() : nullptr;
            // Follows the shark every frame from 2 s on; without a shark the camera stays put and
            // the pictures are still taken.
            if (step_t > 2.0 && shark) _cam(yaw_toward(shark->get_global_position()), -10.0f);
            // This step runs on until 11 s, so the mark keeps the first picture from being taken
            // again each frame.
            if (step_t > 8.0 && !mark.count("s1")) {
                mark["s1"] = 1;
                _shot("d_shark_1");
            }
            if (step_t < 11.0) return;
            _shot("d_shark_2");
            if (ev) {
                ev->forced = false;
                ev->_end_shark(true);
            }
            dc->set_day(1, 0.3);
            _stand({9.5f, 13.15f, -7.0f});
            // _stand leaves the water height alone, so it is brought to the new day's level here.
            p->water_y = float(dc->level);
            // The sum of yaw_toward written out for a point at x 38, z −20 seen from (9.5, −7):
            // atan2(−28.5, 13), about −1.14.
            _cam(std::atan2(-(38.0f - 9.5f), -(-20.0f + 7.0f)), -14.0f);
            n = 0;
            _next();
            return;
        }
        case 6:
            if (step_t < 1.0) return;
            _shot("e_windows");
            _move_raft({20.0f, float(dc->surface()), -14.0f}, 0.0f);
            _on_raft();
            _cam(PI, rig ? rig->pitch / DEG : -14.0f);
            _stick({0.0f, -1.0f});
            _next();
            return;
        case 7:
            // The camera swings to the side half a second before the series starts, then keeps up
            // with the raft. The sixth picture, due after 4 s, ends the run.
            if (step_t > 2.5)
                if (Raft* r = raft()) _cam(r->yaw - PI / 2.0f, -4.0f);
            if (step_t > 3.0 && _series("f_paddle_right", 3.0, 0.2)) _close();
            return;
        default:
            _close();
    }
}

}  // namespace game
