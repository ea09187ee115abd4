#include "game/runs/week_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/os.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/day_cycle.h"
#include "game/frame/lifecycle_rules.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/survivor/player.h"

namespace game {

namespace {

constexpr double STEP_HZ = 60.0;
constexpr double TOP_UP_BELOW = 40.0;  // a need this low is filled, as a player drinks or eats

}  // namespace

int WeekRun::steps_per_frame_from(const char* text) {
    if (!text || !*text) return MAX_STEPS_PER_FRAME;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || v < 1 || v > MAX_STEPS_PER_FRAME) return MAX_STEPS_PER_FRAME;
    return int(v);
}

std::string WeekRun::day_line(int day, const DayFigures& f) {
    const double per_s = f.wall_s > 0.0 ? double(f.steps) / f.wall_s : 0.0;
    const double times_real = f.wall_s > 0.0 ? f.game_s / f.wall_s : 0.0;
    const double mean_us = f.frames > 0 ? f.cpu_s / f.frames * 1e6 : 0.0;
    const double cpu_times_real = f.cpu_s > 0.0 ? f.game_s / f.cpu_s : 0.0;
    return fmt("WEEK day %d: %llu steps, %.1f s game in %.2f s wall: %.0f steps/s, %.1fx real time "
               "(%.1fx by the main thread's CPU), frame CPU mean %.0f us, max %.0f us over %d frames",
               day, static_cast<unsigned long long>(f.steps), f.game_s, f.wall_s, per_s, times_real, cpu_times_real,
               mean_us, f.cpu_max_s * 1e6, f.frames);
}

bool WeekRun::steps_unpaced(const std::vector<std::string>& engine_args) {
    for (size_t i = 0; i + 1 < engine_args.size(); ++i)
        if (engine_args[i] == "--fixed-fps" && engine_args[i + 1] == "60") return true;
    return false;
}

void WeekRun::_start() {
    // Without a fixed step the loop waits out each frame as a played game does, and the week
    // takes its 35 minutes of real time: no day line would come for four and a half minutes.
    if (!steps_unpaced(engine::OS::engine_args())) {
        _check("the week steps at 1/60 s a frame, as fast as it can", false,
               "start the game with --fixed-fps 60 (and --headless)");
        _close();
        return;
    }
    _steps_per_frame = steps_per_frame_from(std::getenv("WEEKSTEPS"));
    if (engine::SceneTree* tree = get_tree()) tree->set_time_scale(double(_steps_per_frame));
    say(fmt("WEEK start: %d days of %.0f s, %d steps of 1/%.0f s a frame", DayCycle::DAYS, DayCycle::DAY_LENGTH,
            _steps_per_frame, STEP_HZ));
}

void WeekRun::_keep_alive() {
    for (double* need : {&sv->thirst, &sv->hunger, &sv->warmth, &sv->health})
        if (*need < TOP_UP_BELOW) *need = 100.0;
    if (p) p->stamina = Player::STAMINA_MAX;
}

void WeekRun::_end_day(int day) {
    _cur.steps = get_tree()->get_physics_frame() - _step0;
    _cur.wall_s = engine::OS::ticks_sec() - _wall0;
    say(day_line(day, _cur));
    // Every day of the run plays whole at the 60 Hz step: day 1 from the start's hour, the others
    // from dawn, so a quicker clock (or a coarser step) shows as too few steps for the day.
    // The last day ends with the run, when the helicopter leaves or the clock runs out.
    const bool last = day == DayCycle::DAYS;
    const double want_game = day == 1 ? DayCycle::DAY_LENGTH - _day_t0 : DayCycle::DAY_LENGTH;
    const double want_steps = _cur.game_s * STEP_HZ;
    const bool whole = last ? _cur.game_s > 0.5 * DayCycle::DAY_LENGTH : std::abs(_cur.game_s - want_game) < 0.5;
    _check(fmt(last ? "day %d played to the run's end at the 60 Hz step" : "day %d played whole at the 60 Hz step", day),
           whole && std::abs(double(_cur.steps) - want_steps) <= 2.0 + 0.002 * want_steps,
           fmt("%.1f s of %.0f, %llu steps for %.0f", _cur.game_s, want_game, static_cast<unsigned long long>(_cur.steps),
               want_steps));
    ++_days_done;
}

void WeekRun::_update(double /*delta*/) {
    if (closing() || _steps_per_frame == 0) return;
    if (!dc || !sv || !main || !get_tree()) {
        _missing("the week runs out after day 7", "day cycle or survival");
        _close();
        return;
    }
    const double cpu = engine::OS::thread_cpu_sec();
    if (_day == 0) {
        _day = dc->day;
        _day_t0 = dc->t;
        _step0 = get_tree()->get_physics_frame();
        _wall0 = engine::OS::ticks_sec();
        _cpu_last = cpu;
        dc->run_complete.connect(*this, [this] { _complete = true; });
        return;
    }
    const double frame_cpu = cpu - _cpu_last;
    _cpu_last = cpu;
    _cur.cpu_s += frame_cpu;
    _cur.cpu_max_s = std::max(_cur.cpu_max_s, frame_cpu);
    ++_cur.frames;
    _keep_alive();

    // The week is over on day 7 when the clock runs out or the rescue helicopter leaves without
    // the survivor (nobody fired a flare from the landing zone): the game's own ends of a week.
    const bool ended = _complete || main->run_over_t >= 0.0;
    if (ended) {
        const bool week_end = _day == DayCycle::DAYS && !sv->dead && (_complete || main->run_result == HELI_LEFT);
        if (week_end) {
            _cur.game_s = (_complete ? DayCycle::DAY_LENGTH : dc->t) - _day_t0;
            _end_day(_day);
        }
        _check("the week runs out on day 7", week_end && _days_done == DayCycle::DAYS,
               fmt("the run ended on day %d after %d days: %s", dc->day, _days_done,
                   sv->dead ? "the survivor died" : main->run_result.c_str()));
        _close();
        return;
    }
    if (dc->day != _day) {
        _cur.game_s = DayCycle::DAY_LENGTH - _day_t0 + dc->t;
        _end_day(_day);
        _day = dc->day;
        _day_t0 = dc->t;
        _step0 = get_tree()->get_physics_frame();
        _wall0 = engine::OS::ticks_sec();
        _cur = DayFigures{};
    }
}

}  // namespace game
