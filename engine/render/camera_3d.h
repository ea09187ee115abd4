#pragma once
// Camera3D: the view the renderer draws from. Perspective with a vertical field of view in
// degrees (or orthographic by size); looks down its local -Z. One camera per tree is current:
// the one last made current, else the first that entered the tree.
//
// Screen conversions use the viewport size the renderer last drew (the virtual size headless).
#include <cstdint>

#include "engine/render/frustum.h"
#include "engine/render/render_registry.h"
#include "engine/scene/node_3d.h"

namespace engine {

enum class CameraProjection : uint8_t { Perspective, Orthogonal };

class Camera3D : public Node3D {
public:
    Camera3D() = default;
    explicit Camera3D(std::string name) : Node3D(std::move(name)) {}
    ~Camera3D() override;
    const char* get_class() const override { return "Camera3D"; }

    CameraProjection projection = CameraProjection::Perspective;
    float fov = 75.0f;   // vertical, degrees
    float size = 1.0f;   // orthographic height, metres
    float near = 0.05f;  // metres
    float far = 4000.0f;
    uint32_t cull_mask = 0xFFFFFu;  // draws geometry whose layers share a bit

    void make_current();
    void clear_current();
    bool is_current() const;

    // The viewport the renderer draws into (set each frame by the renderer; 1280 x 720 before).
    static Vector2i get_viewport_size();
    static void set_viewport_size(Vector2i size);
    // Width over height of the view this camera draws (its SubViewport's, else the main view's).
    float get_aspect() const;
    const SubViewport* get_world_owner() const { return _world; }

    Transform3D get_camera_transform() const { return get_global_transform_interpolated(); }
    glm::mat4 get_view_matrix() const;
    glm::mat4 get_projection_matrix() const;
    Frustum get_frustum() const;
    bool is_position_in_frustum(const Vector3& world) const;
    // True when the point lies behind the camera's near plane (its screen position is meaningless).
    bool is_position_behind(const Vector3& world) const;
    // Pixels from the viewport's top-left corner.
    Vector2 unproject_position(const Vector3& world) const;
    Vector3 project_ray_origin(const Vector2& screen) const;
    Vector3 project_ray_normal(const Vector2& screen) const;
    Vector3 project_position(const Vector2& screen, float depth) const;

    Vector3 get_forward() const;
    // The yaw of the view direction on the ground plane (yaw a looks along (sin a, 0, cos a)).
    float get_yaw() const;

protected:
    void _on_tree_attach() override;
    void _on_tree_detach() override;

private:
    friend Camera3D* current_camera(const SceneTree* tree, const SubViewport* world);
    const SubViewport* _world = nullptr;
    Vector2i _view_size() const;

public:
    // The size in pixels of the view this camera draws.
    Vector2i get_view_size() const { return _view_size(); }
    size_t _registry_slot = NodeRegistry<Camera3D>::NONE;
    uint64_t _entered_serial = 0;
    uint64_t _current_serial = 0;  // 0 = not asked to be current
};

// The current camera of `tree`'s main view (or of a SubViewport's world), or null when it has none.
Camera3D* current_camera(const SceneTree* tree, const SubViewport* world = nullptr);

}  // namespace engine
