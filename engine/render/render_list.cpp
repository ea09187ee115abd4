#include "engine/render/render_list.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/render/camera_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/shader.h"
#include "engine/scene/scene_tree.h"

namespace engine {

void RenderList::clear() {
    has_camera = false;
    opaque.clear();
    transparent.clear();
    shadow_casters.clear();
    opaque_batches.clear();
    shadow_batches.clear();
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

// A material whose draws of one mesh look the same drawn as instances of one call: its shader
// reads no per-node built-in, and it tests and writes depth (so the order of its opaque draws
// among themselves, which batching changes, cannot show).
bool material_batchable(const Material* m) {
    if (!m) return true;
    if (m->kind() == MaterialKind::Standard) {
        const auto* sm = static_cast<const StandardMaterial*>(m);
        return !sm->no_depth_test && sm->depth_draw_mode != DepthDrawMode::Disabled;
    }
    const Shader* sh = static_cast<const ShaderMaterial*>(m)->shader.get();
    return sh && sh->draws_alike_batched() && !sh->draw_modes().depth_test_disabled && !sh->draw_modes().depth_draw_never;
}

// What a shadow caster's depth pass needs of its material (DrawItem::depth_class): 0 for its own
// program, else 1 + its cull mode when its depth is what the default vertex path writes — no
// vertex() of its own, no billboard or world-space vertices, nothing that discards (a cut-out, a
// dithered distance fade, `discard`), the usual depth test and writes.
uint8_t depth_class(const Material* m) {
    if (!material_batchable(m)) return 0;
    if (!m) return uint8_t(1 + int(CullMode::Back));
    if (m->kind() == MaterialKind::Standard) {
        const auto* sm = static_cast<const StandardMaterial*>(m);
        if (sm->transparency == Transparency::AlphaScissor || sm->billboard_mode != BillboardMode::Disabled ||
            sm->distance_fade_mode == DistanceFadeMode::PixelDither || sm->distance_fade_mode == DistanceFadeMode::ObjectDither)
            return 0;
        return uint8_t(1 + int(sm->cull_mode));
    }
    const Shader* sh = static_cast<const ShaderMaterial*>(m)->shader.get();
    if (!sh->writes_default_depth()) return 0;
    const CullMode cull = sh->draw_modes().cull_disabled ? CullMode::Disabled
                          : sh->draw_modes().cull_front  ? CullMode::Front
                                                         : CullMode::Back;
    return uint8_t(1 + int(cull));
}

// Orders two opaque items by what must be equal for one draw; ties are one batch.
int compare_opaque_key(const DrawItem& a, const DrawItem& b) {
    auto cmp = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
    if (int c = cmp(a.priority, b.priority)) return c;
    if (int c = cmp(a.overlay, b.overlay)) return c;
    if (int c = cmp(a.material ? a.material->rid() : 0, b.material ? b.material->rid() : 0)) return c;
    if (int c = cmp(a.mesh->rid(), b.mesh->rid())) return c;
    if (int c = cmp(a.surface, b.surface)) return c;
    if (int c = cmp(a.opacity, b.opacity)) return c;
    if (int c = cmp(a.light_count, b.light_count)) return c;
    for (int k = 0; k < a.light_count; ++k)
        if (int c = cmp(a.lights[size_t(k)], b.lights[size_t(k)])) return c;
    return 0;
}

// Gathers the batchable opaque items of one key at the place of the nearest of them (the list is
// already sorted by priority, material, then front to back), keeping every other item where it
// was, and records the runs.
void batch_opaque(RenderList& out, bool batching) {
    std::vector<DrawItem>& items = out.opaque;
    const size_t n = items.size();
    if (!batching || n < 2) {
        out.opaque_batches.resize(n);
        for (size_t i = 0; i < n; ++i) out.opaque_batches[i] = {uint32_t(i), 1};
        return;
    }
    thread_local std::vector<uint32_t> by_key, rank;
    thread_local std::vector<DrawItem> sorted;
    by_key.resize(n);
    rank.resize(n);
    for (size_t i = 0; i < n; ++i) by_key[i] = uint32_t(i);
    std::sort(by_key.begin(), by_key.end(), [&items](uint32_t a, uint32_t b) {
        const DrawItem &x = items[a], &y = items[b];
        if (x.batchable != y.batchable) return x.batchable;
        if (x.batchable) {
            if (int c = compare_opaque_key(x, y)) return c < 0;
        }
        return a < b;
    });
    for (size_t k = 0; k < n; ++k) {
        const uint32_t i = by_key[k];
        const bool joins = k > 0 && items[i].batchable && items[by_key[k - 1]].batchable &&
                           compare_opaque_key(items[i], items[by_key[k - 1]]) == 0;
        rank[i] = joins ? rank[by_key[k - 1]] : i;  // the position of the run's first item
    }
    std::sort(by_key.begin(), by_key.end(), [](uint32_t a, uint32_t b) {
        return rank[a] != rank[b] ? rank[a] < rank[b] : a < b;
    });
    sorted.clear();
    out.opaque_batches.clear();
    for (size_t k = 0; k < n; ++k) {
        const uint32_t i = by_key[k];
        if (k > 0 && rank[i] == rank[by_key[k - 1]])
            ++out.opaque_batches.back().count;
        else
            out.opaque_batches.push_back({uint32_t(k), 1});
        sorted.push_back(items[i]);
    }
    items.swap(sorted);
}

// Shadow casters are drawn into depth only, in any order: sorted by what one draw shares, each run
// of batchable casters of one key is one draw.
void batch_shadows(RenderList& out, bool batching) {
    std::vector<DrawItem>& items = out.shadow_casters;
    auto key = [](const DrawItem& a, const DrawItem& b) {
        auto cmp = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
        if (int c = cmp(!a.batchable, !b.batchable)) return c;
        if (!a.batchable) return cmp(a.order, b.order);
        // Casters whose materials write the same depth batch by their depth class, not material.
        if (int c = cmp(a.depth_class, b.depth_class)) return c;
        if (a.depth_class == 0)
            if (int c = cmp(a.material ? a.material->rid() : 0, b.material ? b.material->rid() : 0)) return c;
        if (int c = cmp(a.mesh->rid(), b.mesh->rid())) return c;
        if (int c = cmp(a.surface, b.surface)) return c;
        if (int c = cmp(a.double_sided_shadow, b.double_sided_shadow)) return c;
        return cmp(a.opacity, b.opacity);
    };
    if (batching)
        std::sort(items.begin(), items.end(), [&key](const DrawItem& a, const DrawItem& b) {
            const int c = key(a, b);
            return c != 0 ? c < 0 : a.order < b.order;
        });
    out.shadow_batches.clear();
    for (size_t i = 0; i < items.size(); ++i) {
        if (batching && i > 0 && items[i].batchable && key(items[i], items[i - 1]) == 0)
            ++out.shadow_batches.back().count;
        else
            out.shadow_batches.push_back({uint32_t(i), 1});
    }
}

}  // namespace

uint64_t item_primitives(const DrawItem& item) {
    if (!item.mesh) return 0;
    if (item.surface != DrawItem::WHOLE_MESH) {
        const Surface& s = item.mesh->surface(item.surface);
        return s.arrays.primitive_count(s.primitive);
    }
    uint64_t n = 0;
    for (int i = 0; i < item.mesh->get_surface_count(); ++i) {
        const Surface& s = item.mesh->surface(i);
        if (!s.skip && s.primitive == PrimitiveType::Triangles && !s.arrays.positions.empty())
            n += s.arrays.primitive_count(s.primitive);
    }
    return n;
}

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
        if ((g->layers & cam.cull_mask) == 0) {
            g->_left_out();
            continue;
        }

        const AABB world = g->get_world_aabb();
        if (world.is_empty()) continue;
        const VisibilityResult vis = evaluate_visibility(g->visibility_range, visibility_distance(world, cam.position));
        if (!vis.visible) {
            ++out.culled_range;
            g->_left_out();
            continue;
        }
        const AABB cull_box = g->extra_cull_margin > 0.0f ? world.grow(g->extra_cull_margin) : world;
        const bool in_view = cam.frustum.intersects_aabb(cull_box);
        const bool casts = want_shadows && g->cast_shadow != ShadowCasting::Off;
        if (!in_view) ++out.culled_frustum;
        if (!in_view && !casts) {
            g->_left_out();
            continue;
        }
        g->_about_to_draw();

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
        const auto* mi = dynamic_cast<const MeshInstance3D*>(g);
        // A multimesh batches too: its instances join the draw, each under the set's transform.
        base.batchable = g->get_instance_shader_parameters().empty() &&
                         !(mi && (!mi->bone_matrices.empty() || mi->has_active_blend_shapes()));
        const bool drawn = in_view && g->cast_shadow != ShadowCasting::ShadowsOnly;
        bool lights_picked = false;
        // A mesh of several surfaces that all write the default depth casts as one item; a skinned
        // one too, in a call of its own (its depth copy carries every surface's bones).
        bool whole_caster = false;
        const bool skinned = mi && !mi->bone_matrices.empty();
        const bool whole_ok = base.batchable || (skinned && !mi->has_active_blend_shapes() &&
                                                 g->get_instance_shader_parameters().empty());
        if (casts && options.batching && whole_ok && mesh->get_surface_count() > 1) {
            uint8_t cls = 0;
            int surfaces = 0;
            for (int s = 0; s < mesh->get_surface_count(); ++s) {
                const Surface& surf = mesh->surface(s);
                if (surf.skip || surf.arrays.positions.empty()) continue;
                uint8_t c = surf.primitive == PrimitiveType::Triangles ? depth_class(g->get_render_material(s).get()) : 0;
                if (skinned && surf.arrays.bones.size() != surf.arrays.positions.size()) c = 0;
                if (c == 0 || (cls != 0 && c != cls)) {
                    cls = 0;
                    break;
                }
                cls = c;
                ++surfaces;
            }
            if (cls != 0 && surfaces > 1) {
                DrawItem item = base;
                item.surface = DrawItem::WHOLE_MESH;
                item.depth_class = cls;
                item.order = uint32_t(out.shadow_casters.size());
                out.shadow_casters.push_back(item);
                whole_caster = true;
            }
        }

        for (int s = 0; s < mesh->get_surface_count(); ++s) {
            const Surface& surf = mesh->surface(s);
            if (surf.skip || surf.arrays.positions.empty()) continue;
            std::shared_ptr<Material> mat = g->get_render_material(s);
            DrawItem item = base;
            item.surface = s;
            item.material = mat.get();
            item.batchable = base.batchable && material_batchable(item.material);
            if (casts && !whole_caster) {
                item.order = uint32_t(out.shadow_casters.size());
                item.depth_class = options.batching && item.batchable ? depth_class(item.material) : 0;
                out.shadow_casters.push_back(item);
                item.depth_class = 0;
            }
            if (!drawn) continue;
            if (!lights_picked) {
                pick_lights(out.lights, base);
                lights_picked = true;
            }
            item.light_count = base.light_count;
            item.lights = base.lights;
            // The material, each of its next passes, then the overlay: one item each.
            auto push = [&out, &item, &base](const Material* m, bool overlay) {
                DrawItem p = item;
                p.order = uint32_t(out.opaque.size() + out.transparent.size());
                p.material = m;
                p.overlay = overlay;
                p.priority = m ? m->render_priority : 0;
                p.transparent = m && m->is_transparent();
                p.batchable = base.batchable && material_batchable(m) && !p.transparent;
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
    batch_opaque(out, options.batching);
    batch_shadows(out, options.batching && want_shadows);
}

}  // namespace engine
