#pragma once
// What the services need of the device and the renderer, behind one small interface: the GPU's
// name and memory, whether this is a phone, the system language, the rendering method in use,
// the 3D view's measured GPU time and render scale, and a vibration motor. The desktop backend
// (DesktopPlatform) answers from the engine; tests install a fake with Platform::set.
#include <cstdint>
#include <memory>
#include <string>

namespace game {

class Platform {
public:
    virtual ~Platform() = default;

    virtual bool is_mobile() const;
    virtual bool is_android() const;
    virtual uint64_t ram_bytes() const;       // 0 = not reported
    virtual std::string language_code() const;  // "en", "id", ... from the system locale
    virtual std::string gpu_name() const { return {}; }
    virtual std::string render_method() const { return "default"; }  // or "compatibility"
    virtual bool is_compat() const { return false; }
    virtual double gpu_ms() const { return 0.0; }  // the 3D view's last GPU time; 0 = not measured
    virtual void set_render_scale(float /*scale*/) {}
    virtual float render_scale() const { return 1.0f; }
    virtual bool can_vibrate() const { return false; }
    virtual void vibrate(int /*ms*/, double /*amplitude*/) {}

    // The backend in use: a plain desktop one (no renderer, no motor) until the game sets its own.
    static Platform& get();
    // Installs a backend; null goes back to the plain one.
    static void set(std::unique_ptr<Platform> platform);
};

}  // namespace game
