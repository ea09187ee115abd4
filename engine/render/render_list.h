#pragma once
// RenderList: the plain per-frame data a device draws, built from the tree's drawables, lights
// and current camera. Devices (GL and null) only read it; nothing in it calls the GPU.
//
// The pointers inside are valid for the frame the list was built in only: the list is built and
// drawn in the same render step and cleared (keeping its capacity) before the next one.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/render/aabb.h"
#include "engine/render/frustum.h"
#include "engine/render/light_3d.h"

namespace engine {

class SceneTree;
class Mesh;
class Material;
class MultiMesh;
class GeometryInstance3D;
class Camera3D;
class SubViewport;
struct Surface;

struct CameraData {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    Transform3D transform;
    Vector3 position{0.0f};
    float near = 0.05f;
    float far = 4000.0f;
    float fov = 75.0f;
    uint32_t cull_mask = 0xFFFFFu;
    Frustum frustum;
};

struct LightData {
    LightType type = LightType::Omni;
    Color color{1, 1, 1, 1};
    float energy = 1.0f;
    Vector3 position{0.0f};
    Vector3 direction{0.0f, 0.0f, -1.0f};
    float range = 5.0f;
    float attenuation = 1.0f;
    float spot_angle = 45.0f;
    float spot_attenuation = 1.0f;
    uint32_t cull_mask = 0xFFFFFFFFu;
    // Directional shadows.
    bool shadow = false;
    float shadow_max_distance = 40.0f;
    float shadow_split = 0.3f;
    float shadow_blur = 1.0f;
    float shadow_opacity = 1.0f;
    float shadow_bias = 0.05f;
};

// One surface of one geometry (or a whole multimesh surface) to draw.
struct DrawItem {
    // A shadow caster's `surface` for every drawn surface of its mesh at once: the depth pass draws
    // them as one call from a position-only copy of the mesh (see `depth_class`).
    static constexpr int WHOLE_MESH = -1;

    const Mesh* mesh = nullptr;
    int surface = 0;
    const Material* material = nullptr;  // null draws with the engine's default material
    const MultiMesh* multimesh = nullptr;
    const GeometryInstance3D* owner = nullptr;  // per-instance shader values, bone matrices
    glm::mat4 world{1.0f};
    AABB world_aabb;
    float depth = 0.0f;    // view-space distance along the camera's forward, for sorting
    float opacity = 1.0f;  // visibility-range self fade (dithered)
    uint32_t layers = 1;
    int priority = 0;
    bool transparent = false;
    bool cast_shadow = false;
    bool double_sided_shadow = false;
    bool overlay = false;  // an overlay or next-pass material over the same geometry
    uint32_t order = 0;    // position in which the item was collected: the last sort key
    // A copy (a plain mesh, or a multimesh set's instances) that may share one instanced draw with
    // others of the same mesh surface and material: no skin, blend shapes or per-node shader
    // values, and a material whose shader reads no per-node built-in.
    bool batchable = false;
    // Shadow casters: 0 when the depth pass needs the material's own program (a vertex() of its own,
    // a cut-out, discards, billboards), else 1 + the material's cull mode. Casters of one mesh surface
    // with equal non-zero values write the same depth whatever their colour materials, so they
    // share a shadow batch and are drawn with the default material's depth program. A mesh whose
    // drawn surfaces (two or more triangle surfaces, `skip` ones left out) are all of one such class
    // casts as one WHOLE_MESH item.
    uint8_t depth_class = 0;
    uint8_t light_count = 0;
    std::array<uint16_t, MAX_LIGHTS_PER_DRAW> lights{};  // indices into RenderList::lights
};

// The triangles one copy of an item submits: its surface's, or for a WHOLE_MESH caster those of
// every drawn triangle surface of its mesh.
uint64_t item_primitives(const DrawItem& item);

// Fog as the environment sets it (exponential by distance, plus height fog); off by default.
struct FogData {
    bool enabled = false;
    Color color{0.5f, 0.6f, 0.7f, 1.0f};
    float density = 0.01f;          // exponential fog by distance
    float height = 0.0f;            // height fog: below this the fog thickens
    float height_density = 0.0f;    // 0 = no height fog
    float sun_scatter = 0.0f;
};

// The water body under a level plane as the environment sets it; off by default.
struct WaterTintData {
    bool enabled = false;
    float level = 0.0f;
    Color color{0.1f, 0.11f, 0.08f, 1.0f};
    float density = 0.6f;
};

// The slot the environment (sky, ambient, tone mapping, glow: a later part) fills.
struct EnvironmentData {
    Color background{0.05f, 0.09f, 0.12f, 1.0f};
    Color ambient_color{0.3f, 0.3f, 0.35f, 1.0f};
    float ambient_energy = 1.0f;
    float exposure = 1.0f;
    FogData fog;
    WaterTintData water;
    // Anything a later environment needs to carry to its own device code.
    std::shared_ptr<const void> extension;
};

// A run of items of one list drawn with one call: `count` > 1 items sharing mesh, surface,
// material and render state, each item's world transform one instance of the draw (a multimesh
// item: each of its drawn instances, under the item's transform).
struct DrawBatch {
    uint32_t first = 0;
    uint32_t count = 1;
};

struct RenderList {
    CameraData camera;
    bool has_camera = false;
    std::vector<DrawItem> opaque;       // sorted: priority, then material, then front to back
    std::vector<DrawItem> transparent;  // sorted: priority, then back to front
    std::vector<DrawItem> shadow_casters;
    // The draws of the opaque pass and of each shadow cascade: runs of `opaque` and
    // `shadow_casters` in order, covering them whole. A list made by hand may leave them empty:
    // then every item is its own draw. Transparent items are always drawn one by one, back to
    // front.
    std::vector<DrawBatch> opaque_batches;
    std::vector<DrawBatch> shadow_batches;
    std::vector<LightData> lights;      // omni and spot
    std::vector<LightData> directional; // the first with shadows casts them (at most one)
    EnvironmentData environment;
    double time = 0.0;  // seconds for TIME, reduced by its period

    // Objects considered and culled this frame (statistics).
    uint32_t considered = 0;
    uint32_t culled_frustum = 0;
    uint32_t culled_range = 0;

    void clear();  // keeps the vectors' capacity
};

struct RenderListOptions {
    bool shadows = true;        // collect shadow casters
    int max_directional = 3;    // 1 shadowed + 2 plain
    bool batching = true;       // draw copies of one mesh surface and material in one call
};

// Fills `out` from every drawable, light and camera of `tree` (the tree's current camera, or
// `camera` when given). Without a camera the list has no items.
void build_render_list(const SceneTree* tree, const Camera3D* camera, const RenderListOptions& options,
                       RenderList& out);
// The same for the world of a SubViewport (null: the main view).
void build_render_list(const SceneTree* tree, const SubViewport* world, const Camera3D* camera,
                       const RenderListOptions& options, RenderList& out);

// Culling and sorting for one geometry against a camera: exposed for the game's own frustum
// tests and for tests.
bool geometry_in_view(const GeometryInstance3D& g, const CameraData& cam, float* opacity_out = nullptr);

}  // namespace engine
