/*
 * Forwards the game's questions and settings to the renderer and the rumble device passed in at
 * construction, neither of which it owns. Either pointer may be null, and a renderer may have no
 * device yet. Getters then give an empty text, zero, false or a neutral default, and setters do
 * nothing, so callers need no checks of their own.
 */
#include "game/services/desktop_platform.h"

#include <string_view>

#include "engine/render/image.h"
#include "engine/render/render_scale.h"
#include "engine/render/renderer.h"
#include "engine/platform/rumble.h"

namespace game {

std::string DesktopPlatform::gpu_name() const {
    const engine::RenderDevice* d = _renderer ? _renderer->get_device() : nullptr;
    return d ? d->get_gpu_name() : std::string();
}

std::string DesktopPlatform::render_method() const {
    // Without a renderer the base class names the method.
    return _renderer ? _renderer->get_method_name() : Platform::render_method();
}

bool DesktopPlatform::is_compat() const { return _renderer && _renderer->is_compat(); }

double DesktopPlatform::gpu_ms() const { return _renderer ? _renderer->get_stats().gpu_ms : 0.0; }

void DesktopPlatform::set_render_scale(float scale) {
    // The clamped value is what gets stored, so render_scale() may return something other than
    // what was asked for.
    if (_renderer) _renderer->settings.render_scale = engine::clamp_render_scale(scale);
}

bool DesktopPlatform::can_vibrate() const { return _rumble && _rumble->available(); }

void DesktopPlatform::vibrate(int ms, double amplitude) {
    if (_rumble) _rumble->play(ms, amplitude);
}

int DesktopPlatform::draw_calls() const {
    const engine::RenderDevice* d = _renderer ? _renderer->get_device() : nullptr;
    // The device counts 3D and canvas draws apart; the sum covers the whole frame, interface
    // included.
    return d ? static_cast<int>(d->get_stats().draw_calls + d->get_stats().canvas_draw_calls) : 0;
}

int DesktopPlatform::objects_drawn() const {
    const engine::RenderDevice* d = _renderer ? _renderer->get_device() : nullptr;
    return d ? static_cast<int>(d->get_stats().objects) : 0;
}

double DesktopPlatform::render_cpu_ms() const {
    const engine::RenderDevice* d = _renderer ? _renderer->get_device() : nullptr;
    return d ? d->get_stats().cpu_ms : 0.0;
}

uint64_t DesktopPlatform::primitives() const {
    const engine::RenderDevice* d = _renderer ? _renderer->get_device() : nullptr;
    return d ? d->get_stats().primitives + d->get_stats().canvas_primitives : 0;
}

engine::RenderStats DesktopPlatform::render_stats() const {
    const engine::RenderDevice* d = _renderer ? _renderer->get_device() : nullptr;
    return d ? d->get_stats() : engine::RenderStats{};
}

double DesktopPlatform::video_memory_mb() const {
    const engine::RenderDevice* d = _renderer ? _renderer->get_device() : nullptr;
    return d ? d->get_stats().vram_mb() : 0.0;
}

bool DesktopPlatform::draws_frames() const {
    const engine::RenderDevice* d = _renderer ? _renderer->get_device() : nullptr;
    // The view compares the text and not the pointers. A device named "null" exists and answers
    // the other getters, but counts as drawing nothing.
    return d && std::string_view(d->get_name()) != "null";
}

void DesktopPlatform::capture_next_frame(std::function<void(const engine::Image&)> done) {
    // With nothing drawn, the base class handles the request. The return matters, because `done`
    // has been moved from by then.
    if (!_renderer || !draws_frames()) {
        Platform::capture_next_frame(std::move(done));
        return;
    }
    _renderer->capture_next_frame(std::move(done));
}

void DesktopPlatform::set_draw_3d(bool on) {
    if (_renderer) _renderer->draw_3d = on;
}

float DesktopPlatform::render_scale() const { return _renderer ? _renderer->settings.render_scale : 1.0f; }

}  // namespace game
