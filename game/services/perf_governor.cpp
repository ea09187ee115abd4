#include "game/services/perf_governor.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_tree.h"
#include "game/frame/main_node.h"
#include "game/services/platform.h"

namespace game {

namespace {

// Scales are kept on a 0.01 grid so repeated steps never drift.
float snap(double v) { return static_cast<float>(std::round(v * 100.0) / 100.0); }

}  // namespace

PerfGovernor::PerfGovernor() { set_name("PerfGovernor"); }

double PerfGovernor::floor_scale() const { return std::max(MIN_SCALE, double(ceiling) * FLOOR_K); }

void PerfGovernor::_clear_window() {
    _gpu_sum = _frame_sum = _win = 0.0;
    _frames = 0;
}

void PerfGovernor::_apply() { Platform::get().set_render_scale(scale); }

void PerfGovernor::reset() {
    ceiling = Quality::preset(Quality::current).render_scale;
    up_block = 0.0;
    last_up = -100.0;
    scale = ceiling;
    settle = SETTLE_S;
    _clear_window();
    _apply();
}

void PerfGovernor::set_enabled(bool on) {
    enabled = on;
    reset();
}

void PerfGovernor::_ready() { set_process_mode(engine::ProcessMode::Always); }

void PerfGovernor::_process(double delta) {
    const engine::SceneTree* tree = get_tree();
    const bool measuring = !(main && main->in_menu) && !(tree && tree->is_paused());
    feed(delta, Platform::get().gpu_ms(), measuring);
}

void PerfGovernor::feed(double delta, double gpu_frame_ms, bool measuring) {
    clock += delta;
    if (settle > 0.0 || !measuring) {
        settle -= delta;
        _clear_window();
        return;
    }
    _gpu_sum += gpu_frame_ms;
    _frame_sum += delta;
    ++_frames;
    _win += delta;
    if (_win < WINDOW) return;
    gpu_ms = _gpu_sum / _frames;
    frame_ms = 1000.0 * _frame_sum / _frames;
    _clear_window();
    up_block = std::max(0.0, up_block - WINDOW);
    if (enabled) decide();
}

void PerfGovernor::decide() {
    // Slow means the GPU is the bottleneck: its own time says so, or, without a GPU measurement,
    // the frame time does. A slow frame with a fast GPU is the processor's and is left alone.
    const bool measured = gpu_ms > 0.0;
    const bool slow = gpu_ms > GPU_SLOW_MS || (!measured && frame_ms > SLOW_MS);
    const bool room = measured ? (gpu_ms < ROOM_MS && frame_ms < ROOM_FRAME_MS) : frame_ms < ROOM_FRAME_NO_GPU_MS;
    const double floor = floor_scale();
    if (slow && scale > floor + 0.001) {
        if (clock - last_up < UP_FAIL_S) up_block = UP_BLOCK_S;
        scale = static_cast<float>(std::max(floor, double(snap(scale - STEP))));
        _apply();
    } else if (!slow && room && scale < ceiling - 0.001 && up_block <= 0.0) {
        scale = static_cast<float>(std::min(double(ceiling), double(snap(scale + STEP))));
        last_up = clock;
        _apply();
    }
}

}  // namespace game
