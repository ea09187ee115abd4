/*
 * Draws a scene tree through a render device, one frame for each call of the tree's render hook.
 * attach stores the device and installs the hook; render_frame then does any due reflection
 * captures, draws the sub-viewports, builds the main list, hands it to the device and finally
 * answers capture requests. That order matters, since a capture reads back what was drawn last.
 */
#include "engine/render/renderer.h"

#include <chrono>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/os.h"
#include "engine/render/camera_3d.h"
#include "engine/render/gl_device.h"
#include "engine/render/reflection_probe.h"
#include "engine/render/shader_globals.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/world_environment.h"
#include "engine/scene/scene_tree.h"

namespace engine {

// The hook holds a pointer to this renderer, so it has to be cleared here. The tree must still be
// alive at that point, unless detach was called earlier.
Renderer::~Renderer() { detach(); }

bool Renderer::attach(SceneTree& tree, bool has_gl, RenderMethod method) {
    std::unique_ptr<RenderDevice> device;
    if (has_gl) {
        std::string error;
        device = create_gl_device(method == RenderMethod::Compatibility, &error);
        if (!device) log_error("Renderer: the GL device could not start (" + error + "); drawing nothing");
    }
    // Noted before the null device fills the same pointer, after which the two cases would look
    // alike.
    const bool gl = device != nullptr;
    if (!device) device = std::make_unique<NullDevice>();
    attach(tree, std::move(device));
    return gl;
}

void Renderer::attach(SceneTree& tree, std::unique_ptr<RenderDevice> device) {
    // Clears the hook of the tree used before; otherwise that tree would go on calling this
    // renderer.
    detach();
    _tree = &tree;
    _device = std::move(device);
    // NOBATCH draws every copy with its own call, to compare pictures and figures with batching.
    if (OS::env_flag("NOBATCH")) list_options.batching = false;
    // Reads the member at call time, so post_hook can be set or replaced after attaching.
    _device->post_hook = [this](RenderDevice& d, const RenderList& l) {
        if (post_hook) post_hook(d, l);
    };
    tree.render_hook = [this](const SceneTree&) { render_frame(); };
}

void Renderer::detach() {
    // The device is kept, so its statistics can still be read after detaching. A second call does
    // nothing.
    if (_tree) _tree->render_hook = nullptr;
    _tree = nullptr;
}

void Renderer::render_frame() {
    if (!_tree || !_device) return;
    const auto t0 = std::chrono::steady_clock::now();
    const Vector2i size = viewport_size ? viewport_size() : Camera3D::get_viewport_size();
    // Passes the size back to the cameras, so they work with the same size the frame is drawn at.
    Camera3D::set_viewport_size(size);
    _time += _tree->get_real_delta();
    if (ReflectionProbe::capture_due_in(_tree)) {
        // Reflection captures first (once, then on request), lit by the world's environment alone.
        EnvironmentData capture_env;
        resolve_environment(_tree, nullptr, environment, capture_env, false);
        capture_reflection_probes(_tree, *_device, capture_env, list_options);
    }
    _draw_sub_viewports();
    // Started after the sub-viewports, so list_ms covers the main list and its environment alone,
    // while ms covers the whole frame up to the end of the draw.
    const auto list_t0 = std::chrono::steady_clock::now();
    if (draw_3d) {
        build_render_list(_tree, nullptr, list_options, _list);
    } else {
        // Drops last frame's contents. The device still draws the empty list, which keeps the post
        // hook running.
        _list.clear();
    }
    resolve_environment(_tree, nullptr, environment, _list.environment);
    const double list_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - list_t0).count();
    _list.time = wrap_for_shader(_time);
    _device->settings = settings;
    _device->draw(_list, shader_globals(), size);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    _device->set_cpu_ms(ms, list_ms);  // covers building the list too
    if (!_capture_requests.empty()) {
        // Swap first: a callback may ask for another frame.
        _capture_now.swap(_capture_requests);
        // One readback serves all the waiting requests.
        const Image img = _device->capture();
        for (auto& done : _capture_now)
            if (done) done(img);
        // Needed before the next swap, which would otherwise put the served callbacks back in the
        // request queue.
        _capture_now.clear();
    }
}

// Offscreen views first, so the main frame stays in the back buffer for capture.
void Renderer::_draw_sub_viewports() {
    // Walks the registry's own vector, so nothing called in this loop may add or remove a
    // SubViewport.
    for (SubViewport* sv : render_registry().viewports.items()) {
        if (sv->get_tree() != _tree || sv->update_mode == SubViewportUpdate::Disabled) continue;
        // Skipped before the mode is touched, so a Once view without a size keeps its request
        // until it gets one.
        if (sv->size.x <= 0 || sv->size.y <= 0) continue;
        build_render_list(_tree, sv, nullptr, list_options, _sub_list);
        resolve_environment(_tree, sv, sv->environment, _sub_list.environment);
        _sub_list.time = wrap_for_shader(_time);
        sv->_store_image(_device->draw_offscreen(_sub_list, shader_globals(), sv->size, sv->transparent_bg, sv->msaa));
        if (sv->update_mode == SubViewportUpdate::Once) sv->update_mode = SubViewportUpdate::Disabled;
    }
}

const RenderStats& Renderer::get_stats() const { return _device ? _device->get_stats() : _empty_stats; }

Image Renderer::capture() const { return _device ? _device->capture() : Image(); }

void Renderer::capture_next_frame(std::function<void(const Image&)> done) { _capture_requests.push_back(std::move(done)); }

bool Renderer::save_capture(const std::string& file, int jpeg_quality) const {
    const Image img = capture();
    if (img.is_empty()) return false;
    const auto ends_with = [&file](const char* ext) {
        const std::string e(ext);
        // The length is checked first, because the subtraction would wrap round for a name shorter
        // than the extension.
        return file.size() >= e.size() && file.compare(file.size() - e.size(), e.size(), e) == 0;
    };
    if (ends_with(".jpg") || ends_with(".jpeg") || ends_with(".JPG")) return img.save_jpg(file, jpeg_quality);
    return img.save_png(file);
}

}  // namespace engine
