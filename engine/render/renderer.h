#pragma once
// Renderer: ties a scene tree to a render device. attach() installs the tree's render hook; each
// frame it builds the RenderList from the tree's current camera and hands it to the device.
//
//     engine::Renderer renderer;
//     renderer.viewport_size = [&app] { return app.viewport_size(); };
//     renderer.attach(tree, app.has_gl_context());        // GL device, or the null device
//
// The method is "default" or "compatibility" (the same GLES 3.0 path with HDR, shadows and MSAA
// off), chosen at attach time.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/render_device.h"
#include "engine/render/render_list.h"

namespace engine {

class SceneTree;

enum class RenderMethod : uint8_t { Default, Compatibility };

class Renderer {
public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Uses the GL device when `has_gl` (a current GLES 3.0 context on this thread), else the null
    // device; a GL device that fails to start falls back to the null device (logged). Returns
    // true when a GL device is in use.
    bool attach(SceneTree& tree, bool has_gl, RenderMethod method = RenderMethod::Default);
    // Attaches with a device of the caller's choosing (tests).
    void attach(SceneTree& tree, std::unique_ptr<RenderDevice> device);
    // Removes the hook; the tree keeps running without drawing.
    void detach();
    bool is_attached() const { return _tree != nullptr; }

    // Builds and draws one frame now (the render hook calls this).
    void render_frame();

    RenderDevice* get_device() const { return _device.get(); }
    const RenderStats& get_stats() const;
    const RenderList& get_last_list() const { return _list; }
    std::string get_method_name() const { return is_compat() ? "compatibility" : "default"; }
    bool is_compat() const { return _device && _device->is_compat(); }

    // The frame drawn last, read back now (empty headless). Valid only between the draw and the
    // window's buffer swap, i.e. inside the render hook: from game code use capture_next_frame.
    Image capture() const;
    // Calls `done` with the next frame once it is drawn (3D and the 2D layer), before it is shown.
    // Headless `done` gets an empty image. Requests queue in order.
    void capture_next_frame(std::function<void(const Image&)> done);
    // Saves the last drawn frame; ".jpg"/".jpeg" writes JPEG at `jpeg_quality`, anything else PNG.
    // Headless nothing is written and false is returned.
    bool save_capture(const std::string& file, int jpeg_quality = 94) const;

    // The size to draw at; defaults to the camera's viewport size (1280 x 720 until set).
    std::function<Vector2i()> viewport_size;
    // Everything the environment decides: background, ambient, fog (filled by the environment node).
    EnvironmentData environment;
    RenderListOptions list_options;
    // Render scale of the 3D view and its multisampling (the presets and the governor set these);
    // handed to the device every frame.
    DeviceSettings settings;
    // When false the 3D pass is skipped (a covering 2D screen); the post hook still runs.
    bool draw_3d = true;
    // Drawn after the 3D view each frame, whichever device is attached (the UI's 2D layer).
    std::function<void(RenderDevice&, const RenderList&)> post_hook;

private:
    SceneTree* _tree = nullptr;
    std::unique_ptr<RenderDevice> _device;
    RenderList _list;
    RenderList _sub_list;
    std::vector<std::function<void(const Image&)>> _capture_requests;
    std::vector<std::function<void(const Image&)>> _capture_now;
    void _draw_sub_viewports();
    double _time = 0.0;
    mutable RenderStats _empty_stats;
};

}  // namespace engine
