/*
 * Plays a whole game with the day clock at speed 30 and judges the flood from what it saw. _start
 * connects to the day's signals and puts the survivor in place; _update then samples the water and
 * the survivor's state each frame into day_level and levels, taking a shot at chosen moments. When
 * the game reports its run over, _final_checks compares those records with the table below, and a
 * last check a little later looks at the new run. The samples have to be complete before
 * _final_checks reads them, so they are taken earlier in the same update.
 */
#include "game/runs/rise_run.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979f;

// The flood the run holds the game to, written out here rather than read from the day cycle, so a
// wrong level table in the game fails the run: 3 m at the start of day 1, the level after each
// dawn surge of days 2 to 7, and 2 m more after the final surge on the last day.
constexpr std::array<double, 8> WANT_LEVEL = {0.0, 3.0, 6.0, 8.0, 10.0, 11.5, 12.5, 15.0};
constexpr double WANT_FINAL = 17.0;
// The table is indexed by day number, so entry 0 is only filler: eight entries give a last day of
// 7.
constexpr int LAST_DAY = int(WANT_LEVEL.size()) - 1;

}  // namespace

void RiseRun::_start() {
    // The run's shots test the display only, and its day checks come from the day's own signals.
    shots_need_folder = false;
    if (!dc || !p) return;
    dc->speed = 30.0;
    // The level is stored as the signal arrives, under the day it carries, so later swell or
    // surges cannot change that day's entry.
    dc->surge_finished.connect(*this, [this](int d) { day_level[d] = dc->level; });
    dc->run_complete.connect(*this, [this] {
        // The day is read inside the handler, before a new run can set it back to 1.
        _check("run completes after the last day", dc->day == LAST_DAY, fmt("day %d", dc->day));
    });
    _place({9.0f, 13.2f, 1.0f});
    if (rig) {
        rig->yaw = -0.35f;
        rig->pitch = -20.0f * PI / 180.0f;
    }
    day_level[1] = dc->level;
}

// Called on each frame its condition holds; the key test makes the first such frame the one that
// counts and skips building the text afterwards.
void RiseRun::_shot_here(const char* key) {
    // The folder is not tested here: with an empty one the frame says the shot failed and saves
    // nothing anywhere.
    if (shots_taken.count(key) || !has_display()) return;
    _shot(key, fmt(" day=%d t=%.0f level=%.1f state=%s", dc->day, dc->t, dc->level, state_name()));
}

void RiseRun::_final_checks() {
    for (int d = 2; d <= LAST_DAY; ++d) {
        // The check's name shows whole metres, but the comparison uses the table's own value, such
        // as 11.5, within 5 cm.
        const double want = WANT_LEVEL[size_t(d)];
        const auto it = day_level.find(d);
        const bool seen = it != day_level.end();
        _check(fmt("day %d water at %.0f m", d, want), seen && std::abs(it->second - want) < 0.05,
               seen ? fmt("got %.2f", it->second) : std::string("got none"));
    }
    _check("day 1 starts at 3 m (street + 1 floor)", std::abs(day_level[1] - WANT_LEVEL[1]) < 0.05);
    const double peak = levels.count("slosh_max") ? levels["slosh_max"] : 0.0;
    const double after = levels.count("slosh_after") ? levels["slosh_after"] : 1.0;
    _check("the dawn swell runs past the new level, then settles", peak > 0.3 && std::abs(after) < 0.001,
           fmt("peak %.2f m", peak));
    const double runup = levels.count("runup") ? levels["runup"] : 0.0;
    _check("and leaves a run-up mark above the water", runup > 0.3, fmt("%.2f m", runup));
    // The raw value decides the check; the clamp to 0 below only keeps the name lookup in range
    // when no sample was taken.
    const int camp4 = levels.count("camp4") ? int(levels["camp4"]) : -1;
    _check("camp roof still dry on day 6", camp4 == Player::LAND,
           std::string(Player::STATE_NAMES[size_t(std::max(camp4, 0))]));
    _check("camp roof floods on the last day (rider swimming)", swam_day5);
    const double top = WANT_FINAL;
    // Looked up before levels is indexed, because indexing a map adds a missing key.
    const bool final_seen = levels.count("final") > 0;
    _check(fmt("final surge on the last day to %.0f m", top), final_seen && std::abs(levels["final"] - top) < 0.05,
           final_seen ? fmt("%.2f", levels["final"]) : std::string("none"));
}

void RiseRun::_update(double delta) {
    if (!dc || !p || !main) {
        _missing("run completes after the last day", "day or survivor");
        _close();
        return;
    }
    // Fraction of the day gone by, so the sampling moments below do not depend on how long a day
    // is.
    const double f = dc->t / DayCycle::DAY_LENGTH;
    const int day = dc->day;
    log_t += delta;
    if (log_t > 0.5) {
        log_t = 0.0;
        say(fmt("day=%d t=%3.0f level=%5.2f %s state=%s y=%.1f stamina=%.0f", day, dc->t, dc->level,
                dc->phase_name().c_str(), state_name(), double(p->get_global_position().y), double(p->stamina)));
    }
    // Refilled each frame, so a swim over the flooded camp does not wear stamina down from one
    // update to the next.
    if (p->state == Player::SWIM) p->stamina = Player::STAMINA_MAX;
    if (day == 1 && f > 0.3) _shot_here("r1_day1_morning");
    if (day == 2 && dc->surging && dc->t > 5.0) _shot_here("r2_dawn_surge");
    if (day == 2 && f > 0.72) _shot_here("r3_dusk");
    if (day == 2 && f > 0.88) _shot_here("r4_night");
    if (day == 6 && f > 0.3) _shot_here("r5_day6_water_at_camp");
    if (day == 7 && f > 0.3) _shot_here("r6_day7_camp_flooded");
    // Keeps the highest rise of the surface over the level; a new entry starts at 0, so a dip
    // below the level is not recorded.
    if (day == 2 && dc->surging) levels["slosh_max"] = std::max(levels["slosh_max"], dc->surface() - dc->level);
    // Taken once, on the first frame past a fifth of day 2 with the surge over; the "runup" key
    // guards both values.
    if (day == 2 && !dc->surging && f > 0.2 && !levels.count("runup")) {
        levels["runup"] = dc->runup - dc->level;
        levels["slosh_after"] = dc->slosh;
    }
    if (day == DayCycle::DAYS && !dc->surging && p->state == Player::SWIM) swam_day5 = true;
    if (day == 6 && !dc->surging && f > 0.2 && !levels.count("camp4")) levels["camp4"] = p->state;
    if (day == DayCycle::DAYS && dc->final_done && !levels.count("final")) levels["final"] = dc->level;
    // done_t is negative until the game's run ends, then counts the time since, so the final
    // checks are made once.
    if (done_t < 0.0 && main->run_over_t >= 0.0) {
        done_t = 0.0;
        _final_checks();
        return;
    }
    if (done_t >= 0.0) {
        done_t += delta;
        // The wait gives the game time to start over; this run leaves automatic restarting as it
        // finds it.
        if (done_t > 5.0 && !closing()) {
            const engine::Vector3 pos = p->get_global_position();
            _check("new run restarts at day 1, water 3 m, rider on the camp roof",
                   dc->day == 1 && std::abs(dc->level - WANT_LEVEL[1]) < 0.05 && p->state == Player::LAND &&
                       glm::distance(pos, p->spawn_point) < 1.0f,
                   fmt("day %d level %.2f state %s pos %s", dc->day, dc->level, state_name(), vec_text(pos, 0.1).c_str()));
            _close();
        }
    }
}

}  // namespace game
