#pragma once
// What the services need of the device and the renderer, behind one small interface: the GPU's
// name and memory, whether this is a phone, the system language, the rendering method in use,
// the 3D view's measured GPU time and render scale, and a vibration motor. The desktop backend
// (DesktopPlatform) answers from the engine; tests install a fake with Platform::set.
//
// The phone's outside services (analytics with crash reports, the games service) come through
// the platform too: a platform without them answers null, and each service then runs its own
// logic and sends nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/variant.h"
#include "engine/render/render_device.h"

namespace engine {
class Image;
}

namespace game {

class GamesBackend;

// The analytics and crash-report service's glue: events with parameters, crash-log lines, crash
// keys, user properties, non-fatal errors and a test crash.
class AnalyticsBackend {
public:
    virtual ~AnalyticsBackend() = default;
    virtual void set_crash_key(const std::string& name, const std::string& text) = 0;
    virtual void set_user_property(const std::string& name, const std::string& text) = 0;
    virtual void log_event(const std::string& name, const engine::Dictionary& params) = 0;
    virtual void crash_log(const std::string& text) = 0;
    virtual void record_error(const std::string& text) = 0;
    virtual void test_crash() = 0;
};

class Platform {
public:
    virtual ~Platform() = default;

    virtual bool is_mobile() const;
    virtual bool is_android() const;
    virtual bool has_touch_screen() const;  // a phone, or a desktop with a touch screen
    virtual uint64_t ram_bytes() const;       // 0 = not reported
    virtual std::string language_code() const;  // "en", "id", ... from the system locale
    virtual std::string gpu_name() const { return {}; }
    virtual std::string render_method() const { return "default"; }  // or "compatibility"
    virtual bool is_compat() const { return false; }
    virtual double gpu_ms() const { return 0.0; }  // the 3D view's last GPU time; 0 = not measured
    virtual void set_render_scale(float /*scale*/) {}
    virtual float render_scale() const { return 1.0f; }
    virtual int draw_calls() const { return 0; }         // of the last frame, 3D and 2D passes
    virtual int objects_drawn() const { return 0; }      // draw items of the last frame's colour passes
    virtual double render_cpu_ms() const { return 0.0; }  // CPU time building and sending the last frame
    virtual uint64_t primitives() const { return 0; }     // triangles of the last frame, 3D and 2D passes
    virtual double video_memory_mb() const { return 0.0; }  // the renderer's tally of its buffers and textures
    // The last frame's whole statistics: calls and triangles of the colour and shadow passes apart,
    // and of the 2D layer (empty without a renderer).
    virtual engine::RenderStats render_stats() const { return {}; }
    // Whether frames are really drawn (false headless, on the null device).
    virtual bool draws_frames() const { return false; }
    // Hands the next drawn frame (3D view and UI) to `done`; an empty image where nothing is drawn.
    virtual void capture_next_frame(std::function<void(const engine::Image&)> done);
    // Switches the 3D view's drawing off and on again (the UI is still drawn): for frames no one
    // looks at, such as the settling frames of a capture run that keeps only its last.
    virtual void set_draw_3d(bool /*on*/) {}
    virtual bool can_vibrate() const { return false; }
    virtual void vibrate(int /*ms*/, double /*amplitude*/) {}
    // The analytics glue and the games service, or null where the platform has none (the plain
    // backend; the desktop answers with a local analytics glue and a games service that is absent).
    virtual AnalyticsBackend* analytics() { return nullptr; }
    virtual GamesBackend* games() { return nullptr; }

    // The backend in use: a plain desktop one (no renderer, no motor) until the game sets its own.
    static Platform& get();
    // Installs a backend; null goes back to the plain one.
    static void set(std::unique_ptr<Platform> platform);
};

}  // namespace game
