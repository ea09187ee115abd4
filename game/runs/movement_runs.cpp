/*
 * Drives the survivor through ladder, jump and stride scenarios with simulated input, and measures
 * what comes of it. The ladder and jump runs are step machines: place the survivor, check the
 * offered action, press it, then film and measure until the body reaches the expected state or
 * time runs out. The stride run instead follows a fixed timetable on t, collecting the per-frame
 * advance of hips and camera, and prints the statistics at the end. Pictures are saved only with
 * both an output folder and a display, while the measuring goes on without them.
 */
#include "game/runs/movement_runs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/anim/skeleton_3d.h"
#include "engine/core/os.h"
#include "engine/render/camera_3d.h"
#include "engine/ui/control.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/services/platform.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/ui/hud.h"

namespace game {

namespace {

constexpr double PI = 3.14159265358979323846;
// Fifteen capture ticks a second. The jump run also counts its swimming time in these ticks.
constexpr double FRAME_EVERY = 1.0 / 15.0;

// A variable that is set but empty counts as unset and gives the fallback.
std::string env_or(const char* name, const char* fallback) {
    const std::string v = engine::OS::get_env(name);
    return v.empty() ? std::string(fallback) : v;
}

void hide_hud(Main* main) {
    if (main && main->hud && main->hud->root) main->hud->root->hide();
}

// Without a day cycle the water is taken to lie at height 0.
double water_level(const DayCycle* dc) { return dc ? dc->level : 0.0; }

}  // namespace

// The main node takes ownership, so the returned pointer is borrowed and must not be deleted by
// the run. The game's own view stays in use until make_current is called on this one.
engine::Camera3D* add_film_camera(Main& main, float fov, float far) {
    auto c = std::make_unique<engine::Camera3D>();
    c->set_name("RunCamera");
    c->fov = fov;
    c->far = far;
    return main.add_child(std::move(c));
}

// ---- Ladder run ----

void LadderRun::_start() {
    view = env_or("LADDERVIEW", "side");
    at_lz = engine::OS::get_env("LADDERAT") == "lz";
    if (dc) {
        dc->paused = true;
        dc->set_day(at_lz ? DayCycle::DAYS : 2);
    }
    if (main) cam = add_film_camera(*main, 40.0f, 500.0f);
}

void LadderRun::_update(double delta) {
    if (!main || !p) {
        _missing("climb offered at the ladder", "survivor");
        _close();
        return;
    }
    const double level = water_level(dc);
    switch (step) {
        case 0: {
            if (step_t < 0.6) return;
            const engine::Vector3 target = at_lz ? engine::Vector3(59.0f, 0.0f, -4.0f) : engine::Vector3(10.6f, 0.0f, -2.0f);
            const LadderRecord* best = nullptr;
            // Starts at infinity so that the first ladder is accepted at whatever distance; best
            // stays null only if no ladder gives a finite distance, as with an empty list.
            float best_d = std::numeric_limits<float>::infinity();
            for (const LadderRecord& l : main->ladders) {
                const float d = glm::length(l.wall - target);
                if (d < best_d) {
                    best_d = d;
                    best = &l;
                }
            }
            if (!best) {
                _missing("climb offered at the ladder", "ladder");
                // Jumps past the climb to the closing step. step_t is zeroed by hand so that its
                // one second wait starts now.
                step = 3;
                step_t = 0.0;
                return;
            }
            // Kept by value, so the later steps do not depend on a pointer into main->ladders.
            lad = *best;
            // Puts the survivor 0.9 m out from the wall along the ladder's normal, with the origin
            // SWIM_ORIGIN below the water line, as for a swimmer. The yaw comes from the normal:
            // (0, 0, 1) gives 0 and (1, 0, 0) a quarter turn.
            const engine::Vector3 at =
                engine::Vector3(lad.wall.x, float(level) - Player::SWIM_ORIGIN, lad.wall.z) + lad.n * 0.9f;
            _place(at, std::atan2(lad.n.x, lad.n.z));
            _next();
            return;
        }
        case 1:
            if (step_t < 1.0) return;
            // The offer is checked before the press, since pressing would use it up.
            _check("climb offered at the ladder", ctx() == "CLIMB", ctx());
            hide_hud(main);
            if (view == "side" && cam) cam->make_current();
            press_main();
            frame = 0;
            frame_t = 0.0;
            _next();
            return;
        case 2: {
            const engine::Vector3 pos = p->get_global_position();
            if (view == "side" && cam) {
                const engine::Vector3 aim = pos + engine::Vector3(0.0f, 1.0f, 0.0f);
                // The eye keeps its place beside the ladder, 1.6 m out and 3.4 m along the wall,
                // and only its height follows the climber.
                const engine::Vector3 eye =
                    engine::Vector3(lad.wall.x, aim.y + 0.4f, lad.wall.z) + lad.n * 1.6f + lad.tan * 3.4f;
                cam->set_global_position(eye);
                cam->look_at(aim);
            }
            frame_t += delta;
            if (frame_t >= FRAME_EVERY) {
                // The timer restarts from zero, so pictures are at least 1/15 s apart: with ticks
                // of 0.02 s one falls on each fourth tick, at 0.08 s.
                frame_t = 0.0;
                if (!out_dir.empty() && has_display()) {
                    shot_rule = ShotRule::Silent;
                    _shot(fmt("ladder_%s_%03d", view.c_str(), frame));
                }
                ++frame;
            }
            // The first two seconds are ignored, so a brief LAND state near the start cannot pass
            // for the end of the climb. The height test allows the origin to be up to 1.5 m below
            // the ladder's top.
            if (p->state == Player::LAND && step_t > 2.0) {
                _check("climb ends standing on the roof", pos.y > lad.top_y - 1.5f, vec_text(pos, 0.01));
                say(fmt("climb took %.1f s for %.1f m", step_t, double(lad.top_y) - level));
                _next();
            } else if (step_t > 90.0) {
                _check("climb ends standing on the roof", false, state_name());
                step = 3;
                step_t = 0.0;
            }
            return;
        }
        default:
            if (step_t > 1.0) _close();
            return;
    }
}

// ---- Jump run ----

const JumpRun::Case JumpRun::CASES[3] = {
    {"high", 2, {10.45f, 13.2f, -2.0f}, 10.6f},
    {"low", 4, {10.45f, 13.2f, -2.0f}, 10.6f},
    {"flush", 2, {10.3f, 6.3f, 58.0f}, 11.0f},
};

// Ties the step number to the leap: 0 to 2 are high, 3 to 5 low, and 7 onwards flush. Step 6 still
// reads low but does nothing with it. The case labels in _update rely on the same numbers, so both
// must change together.
const JumpRun::Case& JumpRun::_case() const {
    if (step >= 7) return CASES[2];
    if (step >= 3) return CASES[1];
    return CASES[0];
}

void JumpRun::_start() {
    view = env_or("JUMPVIEW", "side");
    if (dc) dc->paused = true;
    if (main) cam = add_film_camera(*main, 50.0f, 500.0f);
}

void JumpRun::_update(double delta) {
    if (!main || !p || !dc) {
        _missing("high: jump offered at the roof edge", "survivor or day");
        _close();
        return;
    }
    const Case& c = _case();
    const double level = dc->level;
    switch (step) {
        case 0:
        case 3:
        case 7:
            case_name = c.name;
            // The clock is paused, so the day chosen here decides the water height for the whole
            // leap.
            dc->set_day(c.day);
            if (step_t < 0.6) return;
            _place(c.start, float(-PI / 2));
            _next();
            return;
        case 1:
        case 4:
        case 8: {
            if (step_t < 0.8) return;
            _check(fmt("%s: jump offered at the roof edge", c.name), ctx() == "JUMP IN", ctx());
            if (view == "side" && cam) {
                cam->make_current();
                const float z = c.start.z;
                const engine::Vector3 mid(c.edge_x + 1.0f, float((13.2 + level) * 0.5 + 0.3), z);
                cam->fov = 34.0f;
                // The camera stands 6.5 m off to the side and is not moved again during the leap;
                // the filming step only turns it.
                cam->set_global_position(engine::Vector3(mid.x + 0.6f, mid.y + 0.8f, z + 6.5f));
                cam->look_at(mid);
            }
            hide_hud(main);
            // Taken before the press, which may change the state at once.
            before = state_name();
            press_main();
            frame = 0;
            frame_t = 0.0;
            // Each leap is measured from zero, so nothing carries over from the one before.
            air_t = max_depth = under_t = swim_t = 0.0;
            swim_ticks = 0;
            _next();
            return;
        }
        case 2:
        case 5:
        case 9: {
            const engine::Vector3 pos = p->get_global_position();
            if (view == "side" && cam) {
                // The view follows the body down but stops 0.3 m under the surface. With the water
                // at 5 and the body at 3, it looks at 4.7 rather than 3.9.
                const float look_y = std::max(pos.y + 0.9f, float(level) - 0.3f);
                cam->look_at(engine::Vector3(pos.x, look_y, pos.z));
            }
            // Set on capture ticks even when no picture can be saved, so the end of the leap does
            // not depend on a folder or display.
            bool ticked = false;
            frame_t += delta;
            if (frame_t >= FRAME_EVERY) {
                frame_t = 0.0;
                ticked = true;
                if (!out_dir.empty() && has_display()) {
                    shot_rule = ShotRule::Silent;
                    _shot(fmt("%s_%s_%03d", c.name, view.c_str(), frame));
                    ++frame;
                }
            }
            const bool swimming = p->state == Player::SWIM;
            // Counts all time above the water outside the swim state, starting at the press, so
            // moments on the roof before take-off are included.
            if (pos.y > level && !swimming) air_t += delta;
            // Depth of a point 0.9 m above the origin, positive below the surface. With the water
            // at 5 and the origin at 2.1 it is 2.0; the starting zero hides values above the
            // water.
            max_depth = std::max(max_depth, level - (double(pos.y) + 0.9));
            if (p->head_under) under_t += delta;
            if (swimming && ticked) {
                swim_t += FRAME_EVERY;
                ++swim_ticks;
            }
            // Sixteen capture ticks of swimming past the first second end the leap (fifteen are
            // not quite a second, so they are not enough).
            const bool settled = swimming && step_t > 1.0 && ticked && swim_ticks >= 16;
            // Settling passes by definition, as it requires swimming. At the nine second limit the
            // check passes or fails on the state at that moment.
            if (step_t > 9.0 || settled) {
                _check(fmt("%s: jump ends swimming at the surface", c.name), swimming, state_name());
                say(fmt("%s: state before=%s drop=%.1f m  airtime~%.2f s  deepest~%.1f m  head under %.1f s", c.name,
                        before.c_str(), 13.2 - level, air_t, max_depth, under_t));
                _next();
            }
            return;
        }
        case 6:
            // Passes straight on, so that the flush leap starts at step 7 as _case expects.
            _next();
            return;
        default:
            _close();
            return;
    }
}

// ---- Stride trace ----

const StrideRun::Shot StrideRun::SHOTS[5] = {
    {1.5, "idle"}, {4.0, "walk"}, {6.0, "run"}, {8.5, "look"}, {8.95, "vista"},
};

// Projects the step onto the horizontal direction of travel, so sideways and vertical motion drop
// out and a slip backwards comes out negative. A step of (0.03, 0, 0.04) with velocity (0, 0, 2)
// gives 0.04.
double StrideRun::advance(const engine::Vector3& from, const engine::Vector3& to, const engine::Vector3& velocity) {
    engine::Vector3 fwd(velocity.x, 0.0f, velocity.z);
    const float len = glm::length(fwd);
    // Written as a negation so that a length that is not a number also returns 0.
    if (!(len > 1e-6f)) return 0.0;
    fwd /= len;
    return double(glm::dot(to - from, fwd));
}

// Needs two passes, as deviations are taken from the finished mean. Advances of 0.05, 0.07 and
// -0.03 give a mean of 0.03, a worst deviation of 0.06 and one backwards frame. An empty list
// returns zeros and avoids dividing by none.
StrideRun::Trace StrideRun::trace(const std::vector<double>& advances) {
    Trace tr;
    tr.frames = int(advances.size());
    if (advances.empty()) return tr;
    double sum = 0.0;
    for (double a : advances) sum += a;
    tr.mean = sum / double(advances.size());
    for (double a : advances) {
        tr.worst_dev = std::max(tr.worst_dev, std::abs(a - tr.mean));
        if (a < 0.0) ++tr.backwards;
    }
    return tr;
}

void StrideRun::_start() {
    closing_name = "AUTOTEST";
    closing_counts = false;
}

// Gives the hips where they are drawn, not where physics last put them, so the trace measures what
// is seen on screen. Without a skeleton or the bone it falls back to the drawn origin of the body.
engine::Vector3 StrideRun::_hip() const {
    if (!p) return engine::Vector3(0.0f);
    const engine::Transform3D drawn = p->get_global_transform_interpolated();
    if (!p->skel) return drawn.origin;
    const int bone = p->skel->find_bone(p->bone_name("Pelvis"));
    if (bone < 0) return drawn.origin;
    // The bone in the body's frame, carried from the physics transform to the drawn one.
    const engine::Vector3 world = (p->skel->get_global_transform() * p->skel->get_bone_global_pose(bone)).origin;
    return drawn.xform(p->get_global_transform().affine_inverse().xform(world));
}

void StrideRun::_update(double) {
    if (!p || !rig) {
        say("  no survivor");
        _close();
        return;
    }
    // The stick is set again on each tick: stand, walk, run, turn the camera, stand, and finally
    // hold a fixed place.
    if (t < 2.0) {
        _stick({0.0f, 0.0f});
    } else if (t < 4.0) {
        _stick({0.15f, -0.6f});
    } else if (t < 6.0) {
        _stick({-0.3f, -1.0f});
    } else if (t < 7.0) {
        _stick({0.0f, 0.0f});
        rig->add_look({-6.0f, 0.0f});
    } else if (t < 8.6) {
        _stick({0.0f, 0.0f});
    } else {
        _stick({0.0f, 0.0f});
        // Repeated until the end, so body and camera are held still for the last picture at 8.95
        // s.
        _place({9.6f, 13.2f, 6.0f});
        rig->yaw = -0.3f;
        rig->pitch = float(-24.0 * PI / 180.0);
    }
    const engine::Vector3 hip = _hip();
    const engine::Vector3 cam = rig->camera ? rig->camera->get_global_position() : engine::Vector3(0.0f);
    // The windows open 0.6 s and 0.8 s after the stick changes, leaving the change of pace out of
    // the figures.
    const char* phase = (t > 2.6 && t < 4.0) ? "walk" : (t > 4.8 && t < 6.0) ? "run" : nullptr;
    if (phase && have_prev) {
        steps[phase].push_back(advance(prev_hip, hip, p->velocity));
        cam_steps[phase].push_back(advance(prev_cam, cam, p->velocity));
    }
    // Updated outside the windows too, so the first sample of a window spans one frame and not the
    // whole gap since the last one.
    prev_hip = hip;
    prev_cam = cam;
    have_prev = true;

    // Takes at most one shot a tick, in table order, so SHOTS must be sorted by time. The index
    // moves on before the attempt, and a failed shot is not tried again.
    if (next_shot < std::size(SHOTS) && t >= SHOTS[next_shot].at) {
        const char* name = SHOTS[next_shot].name;
        ++next_shot;
        const double fps = get_tree() && get_tree()->get_real_delta() > 0.0 ? 1.0 / get_tree()->get_real_delta() : 0.0;
        const std::string fields = " pos=" + vec_text(p->get_global_position(), 0.01) + " anim=" + p->current_anim +
                                   fmt(" fps=%.0f", fps) + frame_figures();
        // The trace's shots go wherever the folder says, display or not; without either, nothing
        // can be saved and the failure is said.
        shots_need_folder = true;
        shot_rule = ShotRule::Silent;
        if (out_dir.empty()) {
            say(std::string("SHOT FAILED ") + name + "  (no output folder)");
        } else if (!has_display()) {
            say(std::string("SHOT FAILED ") + name + "  (no display)");
        } else if (_shot(name)) {
            // The trace's line names the file it wrote, not just the shot.
            say("SHOT " + shot_file(out_dir, name).string() + fields);
        }
    }
    // Leaves a tenth of a second after the last shot is due.
    if (t > 9.05) {
        _print_traces();
        _close();
    }
}

// Prints the single steps for the hips only, but a summary for both hips and camera. A phase that
// gathered no samples is left out.
void StrideRun::_print_traces() {
    for (const char* phase : {"walk", "run"}) {
        for (int which = 0; which < 2; ++which) {
            const std::vector<double>& list = which == 0 ? steps[phase] : cam_steps[phase];
            if (list.empty()) continue;
            if (which == 0) {
                std::string line = std::string(phase) + " [";
                for (size_t i = 0; i < list.size(); ++i) line += (i ? ", " : "") + fmt("%.3f", list[i]);
                say(line + "]");
            }
            const Trace tr = trace(list);
            say(fmt("TRACE %s %s: frames=%d mean_step=%.4f m worst_dev=%.4f m backwards_frames=%d", phase,
                    which == 0 ? "hips" : "camera", tr.frames, tr.mean, tr.worst_dev, tr.backwards));
        }
    }
}

}  // namespace game
