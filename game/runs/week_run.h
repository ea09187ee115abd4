#pragma once
// WeekRun ("--weektest="): the whole seven days of a run at the game's own day length, played
// unattended on the camp roof as fast as the machine steps it, for the cost of a long run. The
// bodies step at the game's 60 Hz; WEEKSTEPS (1..8, default 8) is how many of those steps one
// frame carries, as a slow phone's frame does (the clock and the needs take the stepped time).
// The survivor is kept fed, watered, warm and rested as a player would keep him, so the week is
// not cut short by a death. It must be started with --fixed-fps 60: a paced loop plays the week in
// real time, and the run refuses it.
//
// At the end of each day it prints one line: the steps and game time the day took, the wall
// time, the steps per second and how many times real time that is, and the frame's CPU time (the
// main thread's, so other programs on the machine do not count), mean and worst. It checks that
// every day was played at the 60 Hz step with its whole length, and that the week ended on day 7
// as an unrescued week does: the helicopter leaves without him (or the last day's clock runs out).
#include <cstdint>
#include <string>
#include <vector>

#include "game/runs/scenario_script.h"

namespace game {

class WeekRun : public ScenarioScript {
public:
    static constexpr int MAX_STEPS_PER_FRAME = 8;  // the tree's cap on physics steps in a frame

    // Whether the engine's arguments step every frame by 1/60 s without waiting ("--fixed-fps 60").
    static bool steps_unpaced(const std::vector<std::string>& engine_args);
    // Steps per frame from WEEKSTEPS's text: 1..8, the default (8) for none or anything else.
    static int steps_per_frame_from(const char* text);

    // One day's figures as the run gathers them.
    struct DayFigures {
        uint64_t steps = 0;
        double game_s = 0.0;   // the day clock's seconds the day ran
        double wall_s = 0.0;
        double cpu_s = 0.0;    // main thread, summed over the day's frames
        double cpu_max_s = 0.0;
        int frames = 0;
    };
    // The day line: "WEEK day 3: 18000 steps, 300.0 s game in 2.41 s wall: 7469 steps/s, 124.5x
    // real time (130.2x by the main thread's CPU), frame CPU mean 1024 us, max 3200 us over 2250
    // frames" (no semicolon: CTest reads the output as a CMake list).
    static std::string day_line(int day, const DayFigures& f);

protected:
    void _start() override;
    void _update(double delta) override;

private:
    void _keep_alive();
    void _end_day(int day);

    int _steps_per_frame = 0;     // 0 until the run starts, and when it refused to
    int _day = 0;                // the day being measured, 0 before the first frame
    double _day_t0 = 0.0;        // the day clock when measuring began
    uint64_t _step0 = 0;
    double _wall0 = 0.0;
    double _cpu_last = -1.0;     // the main thread's CPU clock at the last frame
    DayFigures _cur;
    int _days_done = 0;
    bool _complete = false;      // day 7's clock ran out
};

}  // namespace game
