/*
 * Keeps a list of all live probes and redraws the captures that are waiting. For each visible
 * probe with a request, capture_reflection_probes hangs a temporary camera under it, draws six
 * square 90-degree views, has faces_to_panorama merge them into one image and stores that on the
 * probe, where active_in finds it. The camera setup and the resampling both read probe_faces(), so
 * the two agree on how each face is turned.
 */
#include "engine/render/reflection_probe.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera_3d.h"
#include "engine/render/render_device.h"
#include "engine/render/render_list.h"
#include "engine/render/shader_globals.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_tree.h"

namespace engine {

namespace {

// The pointers don't own the probes: the constructor adds one and the destructor takes it out. The
// list is made on first use, so a probe with static lifetime finds it ready and is destroyed
// before it. There is no lock, so probes must be created, destroyed and searched on one thread.
std::vector<ReflectionProbe*>& _probes() {
    static std::vector<ReflectionProbe*> list;
    return list;
}

}  // namespace

ReflectionProbe::ReflectionProbe(std::string name) : Node3D(std::move(name)) { _probes().push_back(this); }

ReflectionProbe::~ReflectionProbe() {
    auto& v = _probes();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// The request counts as a capture when it is taken, not when something is drawn, so the count
// rises headless as well.
bool ReflectionProbe::take_capture_request() {
    if (!_pending) return false;
    _pending = false;
    ++_captures;
    return true;
}

AABB ReflectionProbe::get_world_box() const {
    const Vector3 s = glm::abs(size);
    // Negative extents have been made positive above, and an infinite or NaN axis shrinks to 0
    // here: (inf, 1, 1) becomes (0, 1, 1). Otherwise one bad value would spoil the whole
    // transformed box.
    const Vector3 safe(std::isfinite(s.x) ? s.x : 0.0f, std::isfinite(s.y) ? s.y : 0.0f, std::isfinite(s.z) ? s.z : 0.0f);
    return AABB(-safe * 0.5f, safe).transformed(get_global_transform());
}

float ReflectionProbe::get_capture_far() const {
    // A zero, negative, infinite or NaN max_distance falls through to the box. A size of (240, 70,
    // 240) then gives about 173.3, and a box without a usable diagonal gives 1.
    if (std::isfinite(max_distance) && max_distance > 0.0f) return max_distance;
    const Vector3 s = glm::abs(size);
    const float half_diagonal = 0.5f * glm::length(s);
    return std::isfinite(half_diagonal) && half_diagonal > 0.0f ? half_diagonal : 1.0f;
}

float ReflectionProbe::get_influence(const Vector3& world_point) const {
    if (!is_visible_in_tree()) return 0.0f;
    return get_world_box().contains(world_point) ? 1.0f : 0.0f;
}

std::vector<ReflectionProbe*> ReflectionProbe::probes_in(const SceneTree* tree) {
    std::vector<ReflectionProbe*> out;
    // Without this check a null tree would match every probe whose get_tree() is null.
    if (!tree) return out;
    for (ReflectionProbe* p : _probes())
        if (p->get_tree() == tree) out.push_back(p);
    return out;
}

// Tests the same conditions as the capture loop but leaves the request in place, so asking has no
// effect on it.
bool ReflectionProbe::capture_due_in(const SceneTree* tree) {
    for (const ReflectionProbe* p : _probes())
        if (tree && p->get_tree() == tree && p->_pending && p->is_visible_in_tree()) return true;
    return false;
}

// Where several probes qualify, the one constructed first wins, since the list keeps that order.
const ReflectionProbe* ReflectionProbe::active_in(const SceneTree* tree, const SubViewport* world) {
    if (!tree) return nullptr;
    for (const ReflectionProbe* p : _probes())
        if (p->get_tree() == tree && p->_capture && p->is_visible_in_tree() && world_owner_of(p) == world) return p;
    return nullptr;
}

const std::array<ProbeFace, 6>& probe_faces() {
    // Each up must be perpendicular to its forward, as right is their cross product. The two
    // vertical faces therefore take theirs from Z.
    static const std::array<ProbeFace, 6> faces = {{{{1, 0, 0}, {0, 1, 0}},
                                                    {{-1, 0, 0}, {0, 1, 0}},
                                                    {{0, 1, 0}, {0, 0, 1}},
                                                    {{0, -1, 0}, {0, 0, -1}},
                                                    {{0, 0, 1}, {0, 1, 0}},
                                                    {{0, 0, -1}, {0, 1, 0}}}};
    return faces;
}

Image faces_to_panorama(const std::array<Image, 6>& faces, int width) {
    width = std::clamp(width, 4, 4096);
    const int height = width / 2;
    Image out(width, height, ImageFormat::RGBA8);
    const auto& dirs = probe_faces();
    for (int y = 0; y < height; ++y) {
        const float theta = (float(y) + 0.5f) / float(height) * float(M_PI);  // from straight up
        for (int x = 0; x < width; ++x) {
            // The inverse of the sky's lookup: u = 0.5 looks along -Z, u grows towards +X.
            const float phi = ((float(x) + 0.5f) / float(width) - 0.5f) * 2.0f * float(M_PI);
            const Vector3 d(std::sin(theta) * std::sin(phi), std::cos(theta), -std::sin(theta) * std::cos(phi));
            int best = 0;
            // Lower than any cosine, so the first face is always accepted; on a tie the earlier
            // face stays.
            float best_dot = -2.0f;
            for (int f = 0; f < 6; ++f) {
                const float k = glm::dot(d, dirs[size_t(f)].forward);
                if (k > best_dot) best_dot = k, best = f;
            }
            const Image& face = faces[size_t(best)];
            // The largest component of a unit direction is at least 0.577, so the division below
            // is well away from zero. A skipped pixel keeps the new image's initial value.
            if (face.is_empty() || best_dot <= 1e-6f) continue;
            const ProbeFace& pf = dirs[size_t(best)];
            const Vector3 right = glm::cross(pf.forward, pf.up);
            // Dividing by the forward part projects onto the face, where a 90-degree view spans
            // -1..1. For (0.3, 0, -1) on the -Z face, sx is 0.65, which is column 10 of 16.
            const float sx = 0.5f + 0.5f * glm::dot(d, right) / best_dot;
            const float sy = 0.5f - 0.5f * glm::dot(d, pf.up) / best_dot;
            // A direction on the very edge gives sx = 1, one column too far without the clamp.
            const int px = std::clamp(int(sx * float(face.get_width())), 0, face.get_width() - 1);
            const int py = std::clamp(int(sy * float(face.get_height())), 0, face.get_height() - 1);
            out.set_pixel(x, y, face.get_pixel(px, py));
        }
    }
    return out;
}

void capture_reflection_probes(SceneTree* tree, RenderDevice& device, const EnvironmentData& environment,
                               const RenderListOptions& options, int face_size) {
    if (!tree) return;
    face_size = std::clamp(face_size, 8, 1024);
    RenderListOptions no_shadows = options;
    no_shadows.shadows = false;
    RenderList list;
    for (ReflectionProbe* probe : ReflectionProbe::probes_in(tree)) {
        // Visibility is tested first, so a hidden probe's request isn't taken and waits until it
        // shows.
        if (!probe->is_visible_in_tree() || !probe->take_capture_request()) continue;
        // A camera of its own for the capture, under the probe only while the faces are drawn
        // (the scene's own camera, made current or entered first, stays the current one).
        auto* cam = probe->add_child(std::make_unique<Camera3D>("ProbeCapture"));
        if (!cam) continue;
        // The viewport size is shared by all cameras, so it is saved here and must be put back
        // before the loop goes on.
        const Vector2i screen = Camera3D::get_viewport_size();
        Camera3D::set_viewport_size(Vector2i(face_size, face_size));
        cam->fov = 90.0f;
        cam->near = 0.1f;
        cam->far = probe->get_capture_far();
        cam->cull_mask = probe->cull_mask;
        std::array<Image, 6> faces;
        for (size_t f = 0; f < 6; ++f) {
            const ProbeFace& pf = probe_faces()[f];
            // Looking along -Z of a basis whose -Z is the face's forward.
            const Vector3 z = -pf.forward, y = pf.up, x = glm::cross(y, z);
            Transform3D world(Basis(x, y, z), probe->get_capture_origin());
            // The camera is a child of the probe, so the inverse cancels the probe's own rotation
            // and scale. The faces stay aligned to the world axes, as the panorama requires.
            cam->set_transform(probe->get_global_transform().affine_inverse() * world);
            cam->reset_physics_interpolation();
            build_render_list(tree, world_owner_of(probe), cam, no_shadows, list);
            list.environment = environment;
            faces[f] = device.draw_offscreen(list, shader_globals(), Vector2i(face_size), false, 0);
        }
        Camera3D::set_viewport_size(screen);
        probe->remove_child(cam);
        // Comes after the viewport and the tree are restored. An earlier capture stays in place
        // when nothing was drawn.
        if (faces[0].is_empty()) continue;  // headless: nothing drawn
        auto tex = Texture::from_image(faces_to_panorama(faces, face_size * 4));
        // The left and right edges are the same direction, +Z, so sampling has to wrap there.
        tex->repeat = true;
        probe->set_capture(std::move(tex));
    }
}

}  // namespace engine
