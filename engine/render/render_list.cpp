#include "engine/render/render_list.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/render/camera_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/scene/scene_tree.h"

namespace engine {

void RenderList::clear() {
    has_camera = false;
    opaque.clear();
    transparent.clear();
    shadow_casters.clear();
    lights.clear();
    directional.clear();
    considered = culled_frustum = culled_range = 0;
}

namespace {

CameraData camera_data(const Camera3D& c) {
    CameraData d;
    d.transform = c.get_camera_transform();
    d.position = d.transform.origin;
    d.view = c.get_view_matrix();
    d.projection = c.get_projection_matrix();
    d.near = c.near;
    d.far = c.far;
    d.fov = c.fov;
    d.cull_mask = c.cull_mask;
    d.frustum = Frustum::from_matrix(d.projection * d.view);
    return d;
}

LightData light_data(const Light3D& l) {
    LightData d;
    d.type = l.get_type();
    d.color = l.color;
    d.energy = l.energy;
    d.position = l.get_global_position();
    d.direction = l.get_direction();
    d.cull_mask = l.cull_mask;
    if (const auto* o = dynamic_cast<const OmniLight3D*>(&l)) {
        d.range = o->range;
        d.attenuation = o->attenuation;
    } else if (const auto* s = dynamic_cast<const SpotLight3D*>(&l)) {
        d.range = s->range;
        d.attenuation = s->attenuation;
        d.spot_angle = s->spot_angle;
        d.spot_attenuation = s->spot_angle_attenuation;
    } else if (const auto* dl = dynamic_cast<const DirectionalLight3D*>(&l)) {
        d.shadow = l.shadow_enabled;
        d.shadow_max_distance = dl->shadow_max_distance;
        d.shadow_split = dl->shadow_split;
        d.shadow_blur = dl->shadow_blur;
        d.shadow_opacity = dl->shadow_opacity;
        d.shadow_bias = dl->shadow_bias;
    }
    return d;
}

// The nearest omni/spot lights whose range reaches the box.
void pick_lights(const std::vector<LightData>& lights, DrawItem& item) {
    struct Pick {
        float d2;
        uint16_t index;
    };
    std::array<Pick, MAX_LIGHTS_PER_DRAW> best{};
    int count = 0;
    for (size_t i = 0; i < lights.size() && i < 0xFFFF; ++i) {
        const LightData& l = lights[i];
        if ((l.cull_mask & item.layers) == 0 || l.energy <= 0.0f) continue;
        const float d = item.world_aabb.distance_to(l.position);
        if (d > l.range) continue;
        const Pick p{d * d, uint16_t(i)};
        if (count < MAX_LIGHTS_PER_DRAW) {
            best[size_t(count++)] = p;
        } else {
            // Replace the furthest when this one is nearer.
            int worst = 0;
            for (int k = 1; k < count; ++k)
                if (best[size_t(k)].d2 > best[size_t(worst)].d2) worst = k;
            if (p.d2 < best[size_t(worst)].d2) best[size_t(worst)] = p;
        }
    }
    // Nearest first; at most eight entries, so a plain insertion sort.
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && best[size_t(j)].d2 < best[size_t(j - 1)].d2; --j) std::swap(best[size_t(j)], best[size_t(j - 1)]);
    item.light_count = uint8_t(count);
    for (int k = 0; k < count; ++k) item.lights[size_t(k)] = best[size_t(k)].index;
}

}  // namespace

bool geometry_in_view(const GeometryInstance3D& g, const CameraData& cam, float* opacity_out) {
    if ((g.layers & cam.cull_mask) == 0) return false;
    const AABB world = g.get_world_aabb();
    if (world.is_empty()) return false;
    const AABB cull_box = g.extra_cull_margin > 0.0f ? world.grow(g.extra_cull_margin) : world;
    if (!cam.frustum.intersects_aabb(cull_box)) return false;
    const VisibilityResult v = evaluate_visibility(g.visibility_range, visibility_distance(world, cam.position));
    if (opacity_out) *opacity_out = v.opacity;
    return v.visible;
}

void build_render_list(const SceneTree* tree, const Camera3D* camera, const RenderListOptions& options,
                       RenderList& out) {
    build_render_list(tree, nullptr, camera, options, out);
}

void build_render_list(const SceneTree* tree, const SubViewport* world, const Camera3D* camera,
                       const RenderListOptions& options, RenderList& out) {
    out.clear();
    if (!camera) camera = current_camera(tree, world);
    if (!camera || !camera->is_inside_tree()) return;
    out.has_camera = true;
    out.camera = camera_data(*camera);
    const CameraData& cam = out.camera;
    const Vector3 forward = camera->get_forward();

    for (Light3D* l : render_registry().lights.items()) {
        if (l->get_tree() != tree || l->get_world_owner() != world || !l->is_visible_in_tree()) continue;
        if (l->get_type() == LightType::Directional) {
            if (int(out.directional.size()) < options.max_directional) out.directional.push_back(light_data(*l));
        } else {
            out.lights.push_back(light_data(*l));
        }
    }
    // Only one directional light casts shadows: the first that asks.
    bool shadowed = false;
    for (LightData& d : out.directional) {
        if (d.shadow && (shadowed || !options.shadows)) d.shadow = false;
        shadowed = shadowed || d.shadow;
    }
    const bool want_shadows = shadowed;

    for (GeometryInstance3D* g : render_registry().geometries.items()) {
        if (g->get_tree() != tree || g->get_world_owner() != world || !g->is_visible_in_tree()) continue;
        ++out.considered;
        const Mesh* mesh = g->get_render_mesh();
        const MultiMesh* mm = g->get_render_multimesh();
        if (!mesh) continue;
        if (mm && mm->get_drawn_instance_count() == 0) continue;
        if ((g->layers & cam.cull_mask) == 0) continue;

        const AABB world = g->get_world_aabb();
        if (world.is_empty()) continue;
        const VisibilityResult vis = evaluate_visibility(g->visibility_range, visibility_distance(world, cam.position));
        if (!vis.visible) {
            ++out.culled_range;
            continue;
        }
        const AABB cull_box = g->extra_cull_margin > 0.0f ? world.grow(g->extra_cull_margin) : world;
        const bool in_view = cam.frustum.intersects_aabb(cull_box);
        const bool casts = want_shadows && g->cast_shadow != ShadowCasting::Off;
        if (!in_view) ++out.culled_frustum;
        if (!in_view && !casts) continue;

        DrawItem base;
        base.mesh = mesh;
        base.multimesh = mm;
        base.owner = g;
        base.world = g->get_global_transform_interpolated().to_mat4();
        base.world_aabb = world;
        base.depth = glm::dot(world.get_center() - cam.position, forward);
        base.opacity = vis.opacity;
        base.layers = g->layers;
        base.cast_shadow = casts;
        base.double_sided_shadow = g->cast_shadow == ShadowCasting::DoubleSided;
        const bool drawn = in_view && g->cast_shadow != ShadowCasting::ShadowsOnly;
        bool lights_picked = false;

        for (int s = 0; s < mesh->get_surface_count(); ++s) {
            const Surface& surf = mesh->surface(s);
            if (surf.skip || surf.arrays.positions.empty()) continue;
            std::shared_ptr<Material> mat = g->get_render_material(s);
            DrawItem item = base;
            item.surface = s;
            item.material = mat.get();
            if (casts) out.shadow_casters.push_back(item);
            if (!drawn) continue;
            if (!lights_picked) {
                pick_lights(out.lights, base);
                lights_picked = true;
            }
            item.light_count = base.light_count;
            item.lights = base.lights;
            // The material, each of its next passes, then the overlay: one item each.
            auto push = [&out, &item](const Material* m, bool overlay) {
                DrawItem p = item;
                p.order = uint32_t(out.opaque.size() + out.transparent.size());
                p.material = m;
                p.overlay = overlay;
                p.priority = m ? m->render_priority : 0;
                p.transparent = m && m->is_transparent();
                (p.transparent ? out.transparent : out.opaque).push_back(p);
            };
            push(item.material, false);
            int passes = 0;
            for (const Material* np = item.material ? item.material->next_pass.get() : nullptr; np && passes < 8;
                 np = np->next_pass.get(), ++passes)
                push(np, true);
            if (g->material_overlay) push(g->material_overlay.get(), true);
        }
    }

    // std::sort with the collection order as the last key: deterministic like a stable sort,
    // without the temporary buffer a stable sort allocates every frame. Materials batch by their
    // serial number, not their address, so surfaces meeting at one depth draw alike at every run.
    std::sort(out.opaque.begin(), out.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.priority != b.priority) return a.priority < b.priority;
        if (a.overlay != b.overlay) return !a.overlay;
        if (a.material != b.material) {
            const uint64_t ra = a.material ? a.material->rid() : 0, rb = b.material ? b.material->rid() : 0;
            if (ra != rb) return ra < rb;
        }
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.order < b.order;
    });
    std::sort(out.transparent.begin(), out.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.priority != b.priority) return a.priority < b.priority;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.order < b.order;
    });
}

}  // namespace engine
