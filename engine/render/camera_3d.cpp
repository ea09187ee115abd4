/*
 * Chooses the current camera of a view and converts between world space and pixels. Cameras join
 * the shared render registry when they enter the tree and leave it on detach; current_camera scans
 * that registry and compares serials drawn from one counter. The view and projection matrices come
 * from the interpolated transform, the lens fields and the view size, and the frustum and screen
 * conversions build on them.
 */
#include "engine/render/camera_3d.h"

#include <algorithm>
#include <cmath>

#include "engine/render/sub_viewport.h"

namespace engine {
namespace {
// Incremented before use, so the first serial handed out is 1 and 0 stays free to mean "not asked
// to be current".
uint64_t g_serial = 0;
Vector2i g_viewport{1280, 720};
}  // namespace

// A camera that was detached earlier reaches remove a second time here, so remove must accept a
// slot that is already released.
Camera3D::~Camera3D() { render_registry().cameras.remove(_registry_slot); }

void Camera3D::_on_tree_attach() {
    Node3D::_on_tree_attach();
    // Re-entering the tree takes a new serial, which puts the camera behind those that stayed when
    // the first-entered rule decides.
    _entered_serial = ++g_serial;
    _world = world_owner_of(this);
    render_registry().cameras.add(this, _registry_slot);
}

void Camera3D::_on_tree_detach() {
    render_registry().cameras.remove(_registry_slot);
    Node3D::_on_tree_detach();
}

// The highest serial wins, so no other camera has to be cleared. If A holds 5 and B takes 6, B is
// current; after B clears, A is current again.
void Camera3D::make_current() { _current_serial = ++g_serial; }
void Camera3D::clear_current() { _current_serial = 0; }
// Also true for a camera that is current only by the first-entered fallback.
bool Camera3D::is_current() const { return is_inside_tree() && current_camera(get_tree(), _world) == this; }

Camera3D* current_camera(const SceneTree* tree, const SubViewport* world) {
    Camera3D* best_current = nullptr;
    Camera3D* first = nullptr;
    for (Camera3D* c : render_registry().cameras.items()) {
        if (c->get_tree() != tree || c->_world != world) continue;
        if (c->_current_serial && (!best_current || c->_current_serial > best_current->_current_serial)) best_current = c;
        if (!first || c->_entered_serial < first->_entered_serial) first = c;
    }
    return best_current ? best_current : first;
}

Vector2i Camera3D::get_viewport_size() { return g_viewport; }
void Camera3D::set_viewport_size(Vector2i s) {
    // A zero or negative size is ignored and the last usable one stays.
    if (s.x > 0 && s.y > 0) g_viewport = s;
}

Vector2i Camera3D::_view_size() const { return _world ? _world->size : g_viewport; }

float Camera3D::get_aspect() const {
    const Vector2i s = _view_size();
    // Both sides are raised to at least 1, since a SubViewport's size is not checked here and a
    // zero height would divide by zero.
    return float(std::max(s.x, 1)) / float(std::max(s.y, 1));
}

glm::mat4 Camera3D::get_view_matrix() const { return get_camera_transform().affine_inverse().to_mat4(); }

glm::mat4 Camera3D::get_projection_matrix() const {
    if (projection == CameraProjection::Orthogonal) return orthographic_projection(size, get_aspect(), near, far);
    return perspective_projection(fov, get_aspect(), near, far);
}

Frustum Camera3D::get_frustum() const { return Frustum::from_matrix(get_projection_matrix() * get_view_matrix()); }

bool Camera3D::is_position_in_frustum(const Vector3& world) const { return get_frustum().contains_point(world); }

Vector3 Camera3D::get_forward() const { return safe_normalize(-get_camera_transform().basis[2]); }

float Camera3D::get_yaw() const {
    const Vector3 f = get_forward();
    // Forward (0, 0, 1) gives yaw 0 and (1, 0, 0) gives pi/2.
    return std::atan2(f.x, f.z);
}

bool Camera3D::is_position_behind(const Vector3& world) const {
    const Transform3D t = get_camera_transform();
    // Compares distance along the view axis, so a point in front of the eye but closer than near
    // also counts as behind.
    return glm::dot(world - t.origin, get_forward()) < near;
}

Vector2 Camera3D::unproject_position(const Vector3& world) const {
    const glm::vec4 clip = get_projection_matrix() * get_view_matrix() * glm::vec4(world, 1.0f);
    if (clip.w == 0.0f) return Vector2(0.0f);
    const Vector2 ndc(clip.x / clip.w, clip.y / clip.w);
    const Vector2i vp = _view_size();
    // NDC y points up and pixel y down, hence the flip: NDC (0.5, 0.5) in a 1280 x 720 view lands
    // on pixel (960, 180).
    return {(ndc.x * 0.5f + 0.5f) * float(vp.x), (0.5f - ndc.y * 0.5f) * float(vp.y)};
}

namespace {
// The world point under a pixel at the given NDC depth.
Vector3 unproject(const Camera3D& c, const Vector2& screen, float ndc_z) {
    const Vector2i vp = c.get_view_size();
    const glm::vec4 ndc(2.0f * screen.x / float(vp.x) - 1.0f, 1.0f - 2.0f * screen.y / float(vp.y), ndc_z, 1.0f);
    const glm::vec4 w = glm::inverse(c.get_projection_matrix() * c.get_view_matrix()) * ndc;
    return w.w != 0.0f ? Vector3(w) / w.w : Vector3(0.0f);
}
}  // namespace

Vector3 Camera3D::project_ray_origin(const Vector2& screen) const {
    // Orthographic rays are parallel, so each pixel needs its own start point; perspective rays
    // all start at the eye.
    if (projection == CameraProjection::Orthogonal) return unproject(*this, screen, -1.0f);
    return get_camera_transform().origin;
}

Vector3 Camera3D::project_ray_normal(const Vector2& screen) const {
    if (projection == CameraProjection::Orthogonal) return get_forward();
    return safe_normalize(unproject(*this, screen, 0.5f) - get_camera_transform().origin);
}

Vector3 Camera3D::project_position(const Vector2& screen, float depth) const {
    const Vector3 dir = project_ray_normal(screen);
    const float along = glm::dot(dir, get_forward());
    // Depth runs along the view axis, not along the ray. A ray 60 degrees off axis has along =
    // 0.5, so depth 10 means travelling 20 along it.
    return project_ray_origin(screen) + dir * (along > 1e-6f ? depth / along : depth);
}

}  // namespace engine
