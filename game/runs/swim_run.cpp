/*
 * Plays a scripted swim from the camp roof to the new run after a drowning, and records a named
 * check at each stage. The frame update is a switch on the step number: a step places or steers
 * the survivor, watches his state or the offered action, then moves on when the goal is met or its
 * time runs out. Steering goes through the virtual stick and the camera together, since the stick
 * is read relative to the camera's yaw. Later steps start from what earlier ones left behind, such
 * as soak, stamina and place, so their order matters.
 */
#include "game/runs/swim_run.h"

#include <cmath>

#include "engine/anim/skeleton_3d.h"
#include "game/city/ladders.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/services/platform.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float DEG = PI / 180.0f;

}  // namespace

// The pointer reaches into the given list, so it holds only while that list is unchanged; the
// update asks for it again each frame. Null for an empty list is what makes the swim step report a
// missing ladder.
const LadderRecord* far_ladder(const std::vector<LadderRecord>& ladders) {
    if (ladders.empty()) return nullptr;
    return ladders.size() <= 2 ? &ladders[0] : &ladders[2];
}

// A plain rotation by the yaw, so the length is kept. At yaw PI/2 the camera looks along -x, and
// the world direction (-1, 0) comes out as (0, -1), which is the stick pushed forward.
engine::Vector2 stick_toward(float dx, float dz, float yaw) {
    const float c = std::cos(yaw), s = std::sin(yaw);
    return {dx * c - dz * s, dx * s + dz * c};
}

// Works out the ground direction to the goal, ignoring height, and turns it into stick input for
// the present yaw. The rest zone of 5 cm also keeps the division by the distance away from zero.
// Without a survivor it returns 0, which callers would read as arrived.
double SwimRun::_steer_to(const engine::Vector3& goal, float magnitude) {
    if (!p) return 0.0;
    const engine::Vector3 pos = p->get_global_position();
    const float dx = goal.x - pos.x, dz = goal.z - pos.z;
    const float d = std::hypot(dx, dz);
    if (d < 0.05f) {
        _stick({0.0f, 0.0f});
        return d;
    }
    const float yaw = rig ? rig->yaw : 0.0f;
    _stick(stick_toward(dx / d, dz / d, yaw) * magnitude);
    if (rig) {
        // Ease 5% of the way round, the short way.
        const float want = std::atan2(-dx, -dz);
        // The remainder brings the difference into -PI to PI. With a wanted yaw of 3.0 and a
        // present one of -3.0 the raw 6.0 becomes about -0.28, so the camera moves by -0.014
        // instead of going the long way round.
        float diff = std::remainder(want - rig->yaw, 2.0f * PI);
        rig->yaw += diff * 0.05f;
    }
    return d;
}

void SwimRun::_shot_here(const std::string& name) {
    if (!p) return;
    const Platform& pf = Platform::get();
    _shot(name, " state=" + std::string(state_name()) + " pos=" + vec_text(p->get_global_position(), 0.01) +
                    fmt(" draws=%d prims=%llu", pf.draw_calls(), static_cast<unsigned long long>(pf.primitives())));
}

void SwimRun::_start() {
    if (dc) {
        // Step 10 expects day 1, so starting on day 2 lets it tell a real new run from the one set
        // up here.
        dc->set_day(2);
        dc->paused = true;
    }
}

// Measures the climbing pose from bone positions in world space, relative to the shoulder, the
// hips and the ladder's own axes. The four check names are set first so that a missing skeleton or
// bone still reports each of them.
void SwimRun::_hand_and_foot_checks() {
    const char* reach = "climb IK: one hand reaching high, the other pulling at chest height";
    const char* feet = "climb IK: feet below the hips on rungs";
    const char* rails = "climb IK: hands on opposite rails, at the ladder";
    const char* rungs = "climb IK: feet on the rungs";
    if (!p->skel) {
        for (const char* n : {reach, feet, rails, rungs}) _missing(n, "skeleton");
        return;
    }
    const engine::Transform3D sk = p->skel->get_global_transform();
    // A bone that isn't found clears the shared flag and yields the origin; the flag is tested
    // once after all five lookups, before a position is used.
    auto bone = [&](const char* game_name, bool& ok) {
        const int i = p->skel->find_bone(p->bone_name(game_name));
        if (i < 0) {
            ok = false;
            return engine::Vector3(0.0f);
        }
        return (sk * p->skel->get_bone_global_pose(i)).origin;
    };
    bool ok = true;
    const engine::Vector3 hl = bone("L Hand", ok), hr = bone("R Hand", ok), fl = bone("L Foot", ok);
    const engine::Vector3 sh = bone("L UpperArm", ok), hip = bone("Pelvis", ok);
    if (!ok) {
        for (const char* n : {reach, feet, rails, rungs}) _missing(n, "hand, foot, shoulder or pelvis bone");
        return;
    }
    const LadderRecord& l = p->climb.ladder;
    // The ladder's extra distance from the wall beyond the usual 0.16 m. With an out of 0.30 this
    // is 0.14, and the hands are then expected at 0.35 m instead of 0.21; an invalid ladder gives
    // 0.
    const float lo = (l.valid ? l.out : 0.16f) - 0.16f;
    // The hands swap roles as he climbs, so the check takes the higher and the lower one rather
    // than left and right.
    const float high = std::max(hl.y, hr.y), low = std::min(hl.y, hr.y);
    _check(reach, high > sh.y - 0.1f && low > sh.y - 0.6f, fmt("L %+.2f R %+.2f m vs shoulder", hl.y - sh.y, hr.y - sh.y));
    _check(feet, fl.y < hip.y - 0.5f, fmt("foot %+.2f m vs hip", fl.y - hip.y));
    const float off_l = glm::dot(hl - l.wall, l.tan), off_r = glm::dot(hr - l.wall, l.tan);
    const float out_l = glm::dot(hl - l.wall, l.n);
    // Offsets along the ladder's width have opposite signs when the hands are on different rails,
    // so their product is negative. Each must also lie 0.18 to 0.30 m from the middle.
    _check(rails,
           off_l * off_r < 0.0f && std::abs(std::abs(off_l) - 0.24f) < 0.06f && std::abs(out_l - 0.21f - lo) < 0.13f,
           fmt("left %.2f right %.2f out %.2f", off_l, off_r, out_l));
    const float fdist = glm::dot(fl - l.wall, l.n);
    _check(rungs, std::abs(fdist - 0.27f - lo) < 0.13f, fmt("foot out %.2f", fdist));
}

void SwimRun::_update(double delta) {
    if (!p || !dc || !main) {
        _missing("jump offered at the roof edge", "survivor or day");
        _close();
        return;
    }
    log_t += delta;
    const engine::Vector3 pos = p->get_global_position();
    if (log_t > 1.0) {
        log_t = 0.0;
        say(fmt("t=%.0f step=%d state=%s pos=%s stamina=%.0f ctx=%s", t, step, state_name(), vec_text(pos, 0.1).c_str(),
                double(p->stamina), ctx().c_str()));
    }
    const LadderRecord* far = far_ladder(main->ladders);
    // Ladders are looked up by place in the list, so a change to the order of the town's ladders
    // changes where this run swims.
    const LadderRecord* camp = main->ladders.size() >= 2 ? &main->ladders[1] : nullptr;
    switch (step) {
        case 0: {
            // Placing him again each frame for the first half second holds him still before the
            // walk to the edge begins.
            if (step_t < 0.5) {
                _place({9.4f, 13.2f, -2.0f}, -PI / 2);
                return;
            }
            const double d = _steer_to({10.6f, 13.2f, -2.0f}, 0.5f);
            // The time limit also leads to the check and the press, so a blocked walk shows up as
            // a failed offer instead of a hang.
            if (d < 0.2 || step_t > 3.0) {
                _stick({0.0f, 0.0f});
                _check("jump offered at the roof edge", ctx() == "JUMP IN", ctx());
                _shot_here("01_edge");
                press_main();
                _next();
            }
            return;
        }
        case 1:
            if (step_t > 0.45) _shot_here("02_leap");
            if (p->state == Player::SWIM) {
                _check("dive lands in the water and swims", true);
                // This is checked only once he swims; if the dive times out, just the landing is
                // reported as failed.
                _check("swimming soaks him all over (wet shader on his clothes)", p->soak_h >= 1.8f && p->_wet_sh.size() >= 5,
                       fmt("soak %.2f, %d shader mats", double(p->soak_h), int(p->_wet_sh.size())));
                _next();
            } else if (step_t > 9.0) {
                _check("dive lands in the water and swims", false, state_name());
                _next();
            }
            return;
        case 2: {
            if (!far) {
                _missing("swam the avenue to the far ladder", "ladder");
                // Without the far ladder the climb has nothing to test, so step 3 is skipped too.
                // The step timer must be cleared by hand here, because the next step places him by
                // it.
                step = 4;
                step_t = 0.0;
                return;
            }
            if (step_t < 1.5) {
                _stick({0.0f, 0.0f});
                if (rig) rig->yaw = -PI / 2 + 0.4f;
                if (step_t > 1.2) _shot_here("03_tread");
            } else {
                last_dist = _steer_to(ladder_bottom(*far), 0.7f);
                if (step_t > 5.0) _shot_here("04_crawl");
                // Four shots 0.32 s apart, from 6.0 to 6.96 s, catch different parts of the
                // stroke.
                for (int k = 0; k < 4; ++k)
                    if (step_t > 6.0 + 0.32 * k) _shot_here(fmt("04_stroke_%d", k));
            }
            if (ctx() == "CLIMB") {
                _check("swam the avenue to the far ladder", true, fmt("%.1fs, stamina %.0f", step_t, double(p->stamina)));
                _stick({0.0f, 0.0f});
                press_main();
                _next();
            } else if (step_t > 60.0) {
                _check("swam the avenue to the far ladder", false, fmt("dist %.1f", last_dist));
                _next();
            }
            return;
        }
        case 3: {
            if (step_t > 1.6) _shot_here("05_climb");
            const engine::Vector3 n = p->climb.ladder.n;
            if (p->state == Player::CLIMB && p->climb.phase == 1) {
                if (rig) {
                    // This yaw looks against the ladder's outward normal, straight at the wall;
                    // the added 0.45 rad swings the view to the side so that hands and feet can be
                    // seen.
                    rig->yaw = std::atan2(n.x, n.z) + 0.45f;
                    rig->pitch = 8.0f * DEG;
                }
                for (int k = 0; k < 4; ++k)
                    if (step_t > 2.2 + 0.35 * k) _shot_here(fmt("05_climb_side_%d", k));
                // The pose is measured once, after 2.5 s, when the climb is under way; the mark
                // keeps later frames from repeating the checks.
                if (step_t > 2.5 && !mark.count("ik")) {
                    mark["ik"] = 1;
                    _hand_and_foot_checks();
                }
            } else if (p->state == Player::CLIMB && p->climb.phase == 2) {
                if (rig) {
                    rig->yaw = std::atan2(n.x, n.z) + 0.9f;
                    rig->pitch = -5.0f * DEG;
                }
                // The climb over the edge is timed by the survivor's own script clock, since the
                // step timer also holds the time spent on the rungs.
                for (int k = 0; k < 3; ++k)
                    if (p->script_t > 0.25 + 0.5 * k) _shot_here(fmt("05_over_%d", k));
            }
            if (p->state == Player::LAND) {
                // The x limit proves he crossed the street: he set off from x of about 10, so a
                // landing back on that side doesn't pass.
                const bool ok = far && std::abs(pos.y - far->inside.y) < 0.5f && pos.x > 28.0f;
                _check("climbed onto the other roof", ok, vec_text(pos, 0.1));
                _next();
            } else if (step_t > 20.0) {
                _check("climbed onto the other roof", false, state_name());
                _next();
            }
            return;
        }
        case 4: {
            if (step_t < 0.3) {
                _place({-5.0f, 13.2f, 7.6f}, 0.0f);
                return;
            }
            const double d = _steer_to({-5.0f, 13.2f, 8.7f}, 0.5f);
            if (d < 0.2 || step_t > 3.0) {
                _stick({0.0f, 0.0f});
                _check("jump offered on the south edge", ctx() == "JUMP IN");
                press_main();
                _next();
            }
            return;
        }
        case 5: {
            // The huge start value keeps the distance test from passing while he is still in the
            // air, when no steering is done.
            double d = 1e9;
            if (p->state != Player::LEAP) d = _steer_to({-1.0f, 6.0f, 17.0f}, 0.7f);
            if (d < 1.0 || step_t > 25.0) {
                _stick({0.0f, 0.0f});
                _check("wading on the sunken car park", p->state == Player::WADE, state_name());
                // Clears the soaking from the earlier swim, so that the next step measures only
                // what wading adds.
                p->soak_h = 0.0f;
                p->wet = 0.15f;
                _shot_here("06_wade");
                p->stamina = 35.0f;
                // Kept for step 6, which wants more than 10 points gained in 3 s, so above 45 from
                // this start.
                target = 35.0f;
                _next();
            }
            return;
        }
        case 6:
            _stick({0.0f, 0.0f});
            if (step_t > 3.0) {
                _check("stamina recovers while wading", p->stamina > target + 10.0f || p->stamina >= 99.0f,
                       fmt("%.0f -> %.0f", double(target), double(p->stamina)));
                _check("wading wets him only up to the water (soak line below the chest)",
                       p->soak_h > 0.1f && p->soak_h < 1.3f, fmt("soak %.2f", double(p->soak_h)));
                _next();
            }
            return;
        case 7:
            if (!camp) {
                _missing("reached the camp ladder", "ladder");
                // Step 8 waits for the end of a climb, so it is skipped together with this one.
                step = 9;
                step_t = 0.0;
                return;
            }
            _steer_to(ladder_bottom(*camp), 0.7f);
            if (ctx() == "CLIMB") {
                _stick({0.0f, 0.0f});
                press_main();
                _next();
            } else if (step_t > 30.0) {
                _check("reached the camp ladder", false);
                _next();
            }
            return;
        case 8:
            if (p->state == Player::LAND) {
                // Height alone would accept another roof of the same level, so the landing must
                // also lie within the camp roof's 22 by 18 m.
                const bool ok = std::abs(pos.y - 13.12f) < 0.4f && pos.x >= -11.0f && pos.x <= 11.0f && pos.z >= -9.0f &&
                                pos.z <= 9.0f;
                _check("climbed back onto the camp roof", ok, vec_text(pos, 0.1));
                _next();
            } else if (step_t > 20.0) {
                _check("climbed back onto the camp roof", false);
                _next();
            }
            return;
        case 9:
            if (step_t < 0.2) {
                _place({20.0f, 5.0f, -30.0f}, 0.0f);
                return;
            }
            if (step_t < 0.6) return;
            if (p->state == Player::SWIM) {
                // Applied each frame as a cap, so stamina may fall to nothing but can't climb back
                // above 2. The goal 30 m off keeps him swimming meanwhile.
                p->stamina = std::min(p->stamina, 2.0f);
                if (p->sink > 0.4f) _shot_here("07_sinking");
            }
            _steer_to({20.0f, 5.0f, -60.0f}, 0.7f);
            if (p->state == Player::DROWN) {
                _check("out of stamina -> sinks -> drowns", true, fmt("%.1fs", step_t));
                _stick({0.0f, 0.0f});
                _next();
            } else if (step_t > 30.0) {
                _check("out of stamina -> sinks -> drowns", false, state_name());
                _next();
            }
            return;
        case 10: {
            if (step_t > 1.5) _shot_here("08_drowned");
            // Place, stamina, day and water level must all be back at their starting values; one
            // alone could match by chance.
            const bool fresh = glm::distance(pos, p->spawn_point) < 0.6f &&
                               p->stamina >= 99.0f && dc->day == 1 && std::abs(dc->level - 3.0) < 0.05;
            const char* name = "drowning ends the run; new run at camp, day 1, full stamina";
            // The wait of a second comes with the land state, so the values are read after the new
            // run has had time to begin.
            if (p->state == Player::LAND && step_t > 1.0) {
                _check(name, fresh, fmt("pos %s stamina %.0f day %d level %.2f", vec_text(pos, 0.1).c_str(),
                                        double(p->stamina), dc->day, dc->level));
                _next();
            } else if (step_t > 8.0) {
                _check(name, false, state_name());
                _next();
            }
            return;
        }
        default:
            _close();
            return;
    }
}

}  // namespace game
