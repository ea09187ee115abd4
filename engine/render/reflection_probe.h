#pragma once
// ReflectionProbe: a box in which reflections come from a capture of the surroundings taken at
// the probe, corrected by box projection so near walls line up. The capture happens once when
// the probe first draws and then only when asked (request_capture), never every frame.
//
// The data and the capture requests run headless; the renderer takes pending requests with
// take_capture_request() when it draws the probe's capture.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/scene/node_3d.h"

namespace engine {

class SceneTree;
class SubViewport;
class RenderDevice;
struct EnvironmentData;
struct RenderListOptions;

class ReflectionProbe : public Node3D {
public:
    explicit ReflectionProbe(std::string name = "ReflectionProbe");
    ~ReflectionProbe() override;
    const char* get_class() const override { return "ReflectionProbe"; }

    Vector3 size{20.0f, 20.0f, 20.0f};  // full extents of the box, metres
    Vector3 origin_offset{0.0f};        // where the capture is taken, from the node
    bool box_projection = false;
    float max_distance = 0.0f;          // capture far plane; 0 = the box's own reach
    float intensity = 1.0f;
    bool interior = false;              // interior probes ignore the sky
    bool enable_shadows = false;        // shadows in the capture
    bool ambient_from_probe = false;    // false: ambient stays the environment's
    uint32_t cull_mask = 0xFFFFFu;      // layers drawn into the capture

    // The capture is redrawn once more (the next time the renderer draws probes).
    void request_capture() { _pending = true; }
    bool is_capture_pending() const { return _pending; }
    // The renderer's side: true once per request (and for the first capture), clearing it.
    bool take_capture_request();
    uint32_t get_capture_count() const { return _captures; }

    // The box in world space (the node's transform applied to its local box).
    AABB get_world_box() const;
    // The far plane the capture uses: max_distance, or the box's half diagonal when 0.
    float get_capture_far() const;
    // Weight of this probe at a world point: 1 inside the box, 0 outside (hidden probes 0).
    float get_influence(const Vector3& world_point) const;

    // The last capture as an equirectangular panorama (null before the first drawn capture or
    // headless).
    const std::shared_ptr<Texture>& get_capture() const { return _capture; }
    void set_capture(std::shared_ptr<Texture> capture) { _capture = std::move(capture); }
    // The world point the capture is taken from.
    Vector3 get_capture_origin() const { return get_global_transform().xform(origin_offset); }

    // The probes inside `tree`, in the order they entered.
    static std::vector<ReflectionProbe*> probes_in(const SceneTree* tree);
    // A visible probe in `tree` waits for a capture (what capture_reflection_probes would draw).
    static bool capture_due_in(const SceneTree* tree);
    // The first visible probe of `world` (null: the main view) that holds a capture.
    static const ReflectionProbe* active_in(const SceneTree* tree, const SubViewport* world);

private:
    bool _pending = true;
    uint32_t _captures = 0;
    std::shared_ptr<Texture> _capture;
};

// The six capture directions: forward and up of each 90-degree face (+X, -X, +Y, -Y, +Z, -Z).
struct ProbeFace {
    Vector3 forward;
    Vector3 up;
};
const std::array<ProbeFace, 6>& probe_faces();
// Six square face images (top row first, drawn looking along probe_faces()) resampled into a
// panorama of `width` x width / 2 in the sky's layout. Missing faces read black.
Image faces_to_panorama(const std::array<Image, 6>& faces, int width);

// Draws the pending captures of the probes in `tree` with `device` (faces of `face_size`
// pixels, the probe's cull mask and reach, no shadows). Headless the requests are taken and
// nothing is stored.
void capture_reflection_probes(SceneTree* tree, RenderDevice& device, const EnvironmentData& environment,
                               const RenderListOptions& options, int face_size = 128);

}  // namespace engine
