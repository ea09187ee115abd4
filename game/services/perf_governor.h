#pragma once
// PerfGovernor: trims the 3D render scale while the game runs. It averages the frame time and the
// GPU's render time over 1.5 s windows and moves the scale by 0.05 at a time between a floor and
// the scale of the preset in force, lowering it only when the GPU is the bottleneck and backing
// off from a step up that did not hold. The main node creates it before the first build step.
#include "engine/scene/node.h"
#include "game/services/quality.h"

namespace game {

class Main;

class PerfGovernor : public engine::Node {
public:
    static constexpr double WINDOW = 1.5;        // s
    static constexpr double SLOW_MS = 33.0;      // mean frame time that is slow without a GPU time
    static constexpr double GPU_SLOW_MS = 31.5;  // mean GPU time that is slow
    static constexpr double ROOM_MS = 22.0;      // mean GPU time that leaves room to step up
    static constexpr double ROOM_FRAME_MS = 30.0;
    static constexpr double ROOM_FRAME_NO_GPU_MS = 26.0;
    static constexpr double STEP = 0.05;
    static constexpr double FLOOR_K = 0.7;
    static constexpr double MIN_SCALE = 0.5;
    static constexpr double UP_FAIL_S = 8.0;     // a step down this soon after a step up...
    static constexpr double UP_BLOCK_S = 30.0;   // ...blocks steps up this long
    static constexpr double SETTLE_S = 3.0;

    PerfGovernor();
    const char* get_class() const override { return "PerfGovernor"; }

    Main* main = nullptr;
    bool enabled = false;  // automatic render scaling on and no command-line user argument
    float ceiling = 1.0f;
    double gpu_ms = 0.0;    // means of the last window
    double frame_ms = 0.0;
    float scale = 1.0f;     // the render scale set
    double clock = 0.0;     // the sum of all frame times since creation (s)
    double settle = SETTLE_S;
    double up_block = 0.0;
    double last_up = -100.0;

    double floor_scale() const;
    void reset();
    void set_enabled(bool on);
    void decide();
    // One frame of measuring; `measuring` is false in the menu or while paused.
    void feed(double delta, double gpu_frame_ms, bool measuring = true);

    void _ready() override;
    void _process(double delta) override;

private:
    void _apply();
    void _clear_window();
    double _gpu_sum = 0.0, _frame_sum = 0.0, _win = 0.0;
    int _frames = 0;
};

}  // namespace game
