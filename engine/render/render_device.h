#pragma once
// RenderDevice: what draws a RenderList. GlDevice draws with OpenGL ES 3.0; NullDevice draws
// nothing and reports what it would have drawn, so the whole tree runs headless.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/math_types.h"
#include "engine/render/image.h"

namespace engine {

struct CanvasBatch;
struct RenderList;
class ShaderGlobals;

// The GL device keeps at most this many frames unfinished by the GPU: its 2D layer, the frame's last
// pass, waits for the frame that many frames back.
inline constexpr size_t MAX_FRAMES_IN_FLIGHT = 2;

// Statistics of the last drawn frame.
struct RenderStats {
    uint32_t draw_calls = 0;    // including shadow passes
    uint32_t objects = 0;       // draw items in the colour passes
    uint64_t primitives = 0;    // triangles submitted in the colour passes (instances included)
    uint32_t shadow_draw_calls = 0;
    uint64_t shadow_primitives = 0;  // triangles submitted in the shadow passes (each cascade's own)
    uint64_t vram_bytes = 0;    // our own tally of uploaded buffers and textures
    double gpu_ms = 0.0;        // the latest measured GPU time of a frame; 0 until one is measured
    bool gpu_measured = false;  // false until a timer result has arrived (or without timer queries)
    double cpu_ms = 0.0;        // time spent building and submitting the frame
    double list_ms = 0.0;       // of it, building the draw list (culling, sorting, batching)
    // The 2D layer of the frame (draw_canvas).
    uint32_t canvas_draw_calls = 0;
    uint64_t canvas_primitives = 0;  // triangles
    uint32_t frames_in_flight = 0;   // frames the GPU has not finished yet (GL: at most 2)
    // Textures sent to the GPU since the device started, whole or a band of rows: one cache serves
    // the 3D passes and the 2D layer, so a texture both draw is sent once.
    uint64_t texture_uploads = 0;
    double vram_mb() const { return double(vram_bytes) / (1024.0 * 1024.0); }
};

// How the 3D view is drawn; the 2D layer (post hook) always draws at the full size.
struct DeviceSettings {
    float render_scale = 1.0f;  // 0.25..1: the 3D view is drawn smaller and scaled up
    int msaa = 0;               // samples: 0 (off), 2 or 4 (off in the compatibility method)
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    DeviceSettings settings;

    // "null" or "gles3".
    virtual const char* get_name() const = 0;
    // True for the compatibility method (no HDR target, shadows or MSAA).
    virtual bool is_compat() const { return false; }
    virtual std::string get_gpu_name() const { return get_name(); }

    // Draws one frame into the default framebuffer of `size` pixels.
    virtual void draw(const RenderList& list, const ShaderGlobals& globals, Vector2i size) = 0;
    // The last drawn frame, RGBA8, top row first; empty where nothing is drawn (headless).
    virtual Image capture() = 0;
    // Draws a list into an offscreen target of `size` and reads it back (RGBA8, top row first);
    // `transparent` clears to alpha 0; `msaa` samples 0, 2 or 4. Empty where nothing is drawn.
    virtual Image draw_offscreen(const RenderList& /*list*/, const ShaderGlobals& /*globals*/, Vector2i /*size*/,
                                 bool /*transparent*/, int /*msaa*/ = 0) {
        return {};
    }
    const RenderStats& get_stats() const { return _stats; }
    void set_cpu_ms(double ms, double list_ms) {
        _stats.cpu_ms = ms;
        _stats.list_ms = list_ms;
    }

    // Draws a frame's 2D layer (window pixels, top-left origin) blended over what the bound
    // framebuffer of `size` pixels holds, with the device's one texture cache. Call it once per
    // frame after draw() (or from the post hook), also with nothing to draw: on the GL device the
    // 2D layer ends the frame, keeping at most two frames in flight. This default, the null
    // device's, counts what it would draw.
    virtual void draw_canvas(const CanvasBatch& batch, Vector2i size);

    // Runs after the 3D passes, before the frame is shown: the seam for post effects and the
    // 2D layer drawn over the 3D view. On the GL device it starts with the window's framebuffer
    // bound at full size, depth test, culling and blending off, texture unit 0 active.
    std::function<void(RenderDevice&, const RenderList&)> post_hook;

protected:
    RenderStats _stats;
};

class NullDevice final : public RenderDevice {
public:
    const char* get_name() const override { return "null"; }
    void draw(const RenderList& list, const ShaderGlobals& globals, Vector2i size) override;
    Image capture() override { return {}; }
};

}  // namespace engine
