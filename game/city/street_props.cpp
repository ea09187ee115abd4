/*
 * Builds the street dressing as two separate nodes under the main node. The trees are one
 * recursive mesh drawn as many instances; their shape, places and sizes all draw on one generator
 * in turn, so an added or removed draw changes everything after it. The rest is assembled from
 * boxes and cylinders placed by fixed tables, apart from the cars, which are loaded props. Each
 * group gets its draw distance, and the extras are merged by themselves before the final merge
 * runs over the whole holder. The parents own the nodes, and the returned pointers are borrowed.
 */
#include "game/city/street_props.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/rng.h"
#include "engine/render/label_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/sdf_font.h"
#include "engine/render/surface_tool.h"
#include "engine/resource/resource_loader.h"
#include "game/city/district.h"
#include "game/city/mesh_kit.h"
#include "game/city/props.h"
#include "game/city/small_mesh_culling.h"
#include "game/frame/main_node.h"

namespace game {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
const engine::Vector3 UP(0.0f, 1.0f, 0.0f);

engine::Node3D* holder_at(engine::Node* parent, const char* name, const engine::Vector3& pos, float yaw = 0.0f) {
    auto node = std::make_unique<engine::Node3D>(name);
    node->set_position(pos);
    node->set_rotation({0.0f, yaw, 0.0f});
    return parent->add_child(std::move(node));
}

// Replaces the whole basis, so a turn or scale set on the piece earlier is lost. The angle is in
// radians.
void turn_about(engine::Node3D* n, const engine::Vector3& axis, float angle) { n->set_basis(engine::basis_from_axis_angle(axis, angle)); }

}  // namespace

std::vector<LampSpot> lamp_spots() {
    std::vector<LampSpot> out;
    int count = 0;
    // Steps through z = -52, -35, -18, -1, 16 and 33; 50 is left out because the end is exclusive.
    for (float z = street::LAMP_FROM; z < street::LAMP_TO; z += street::LAMP_STEP, ++count) {
        // Only z = 16 falls in the crossing. It still uses up count 4, so the lamp at 33 has count
        // 5 and stands on the east side, keeping the left-right rhythm across the gap.
        if (z >= street::CROSSING_FROM && z <= street::CROSSING_TO) continue;  // the count still advances
        const bool west = count % 2 == 0;
        out.push_back({z, west ? 11.7f : 28.3f, west ? 1 : -1});
    }
    return out;
}

// The ends must differ, since a zero-length axis cannot be normalised. It writes positions and UVs
// but no normals, so the caller has to generate them once all tubes are in.
void _cyl_seg(engine::SurfaceTool& st, const engine::Vector3& a, const engine::Vector3& b, float ra, float rb, int sides) {
    const engine::Vector3 axis = glm::normalize(b - a);
    const engine::Vector3 back(0.0f, 0.0f, -1.0f);
    // A cross product with a nearly parallel vector collapses towards zero, so an axis within
    // about 26 degrees of the z line (dot product 0.9 or more) is crossed with x instead.
    const engine::Vector3 u = std::abs(glm::dot(axis, back)) >= 0.9f ? glm::normalize(glm::cross(axis, engine::Vector3(1, 0, 0)))
                                                                      : glm::normalize(glm::cross(axis, back));
    const engine::Vector3 v = glm::cross(axis, u);
    for (int i = 0; i < sides; ++i) {
        const float t0 = 2.0f * PI * float(i) / float(sides), t1 = 2.0f * PI * float(i + 1) / float(sides);
        const engine::Vector3 o0 = u * std::cos(t0) + v * std::sin(t0), o1 = u * std::cos(t1) + v * std::sin(t1);
        const engine::Vector3 a0 = a + o0 * ra, a1 = a + o1 * ra, b0 = b + o0 * rb, b1 = b + o1 * rb;
        const float u0 = float(i) / float(sides), u1 = float(i + 1) / float(sides);
        const auto put = [&](const engine::Vector3& p, float uu, float vv) {
            st.set_uv({uu, vv});
            st.add_vertex(p);
        };
        // Both triangles wind counter-clockwise seen from outside; changing the order of one would
        // turn that half of the side inwards. Corners are not shared, so a six-sided tube takes 36
        // vertices.
        put(a0, u0, 0.0f), put(b1, u1, 1.0f), put(b0, u0, 1.0f);
        put(a0, u0, 0.0f), put(a1, u1, 0.0f), put(b1, u1, 1.0f);
    }
}

// Each segment starts where the last one ended, with the same radius, so the tubes join up. Side
// branches grow from segment ends, and depth 3 is the last level, which limits a tree to 171
// tubes: 3 + 8 + 32 + 128.
void _tree_branch(engine::SurfaceTool& st, engine::Rng& rng, const engine::Vector3& start, const engine::Vector3& dir0,
                  float length, float radius, int depth) {
    const int segments = depth == 0 ? 3 : 2;
    const float seg_len = length / float(segments);
    engine::Vector3 at = start, dir = dir0;
    float r = radius;
    for (int s = 0; s < segments; ++s) {
        // The sway has no vertical part. With an upward start and the upward push given to side
        // branches, the direction always keeps a positive y and never shrinks to zero before it is
        // normalised.
        dir = glm::normalize(dir + engine::Vector3(float(rng.randf_range(-0.18, 0.18)), 0.0f, float(rng.randf_range(-0.18, 0.18))));
        const engine::Vector3 end = at + dir * seg_len;
        const float r_end = r * 0.78f;
        _cyl_seg(st, at, end, r, r_end, depth <= 1 ? 6 : 4);
        if (depth < 3) {
            int sides = 0;
            // The trunk always forks in two at its top, without a draw, while its lower joints get
            // one branch three times in four.
            if (depth == 0) sides = s == segments - 1 ? 2 : (rng.randf() < 0.75 ? 1 : 0);
            else sides = rng.randf() < 0.5 ? 1 : 2;
            for (int k = 0; k < sides; ++k) {
                const engine::Vector3 side = glm::normalize(engine::Vector3(float(rng.randf_range(-1, 1)), 0.0f, float(rng.randf_range(-1, 1))));
                const engine::Vector3 d = glm::normalize(0.55f * dir + 0.75f * side + engine::Vector3(0.0f, float(rng.randf_range(0.25, 0.6)), 0.0f));
                // Measured from the parent's whole length, not one segment: the 5.2 m trunk gives
                // branches of about 2.3 to 3.2 m.
                const float len = length * float(rng.randf_range(0.45, 0.62));
                _tree_branch(st, rng, end, d, len, 0.62f * r_end, depth + 1);
            }
        }
        at = end;
        r = r_end;
    }
}

engine::Node3D* _build_drowned_trees(Main& m) {
    engine::Rng rng(926);
    engine::SurfaceTool st;
    _tree_branch(st, rng, engine::Vector3(0.0f), UP, 5.2f, 0.2f, 0);
    st.generate_normals();
    std::vector<engine::Vector3> kept;
    // Eleven rows from z = -60 to 50, two spots each, make 22 candidates before any are dropped.
    for (float z = -60.0f; z < 60.0f; z += 11.0f) {
        for (float x : {14.2f, 25.8f}) {
            const engine::Vector3 p(x + float(rng.randf_range(-0.4, 0.4)), -0.2f, z + float(rng.randf_range(-2.0, 2.0)));
            // A blocked spot is skipped before the keep roll, so it uses one draw fewer; moving a
            // building can therefore change the trees that come after it.
            if (_inside_building(m, {p.x, p.z}, street::TREE_PAD)) continue;
            if (rng.randf() < street::TREE_KEEP) kept.push_back(p);
        }
    }
    // Leaves before any node is made, so callers must be ready for null.
    if (kept.empty()) return nullptr;
    // The tiling is set on a duplicate, so the material handed out by `_flat` keeps its own scale.
    auto mat = _flat(m, {0.16f, 0.13f, 0.11f, 1.0f}, 0.75f)->duplicate_standard();
    mat->uv1_scale = engine::Vector3(3.0f);
    auto mm = std::make_shared<engine::MultiMesh>();
    mm->mesh = st.commit();
    mm->set_instance_count(int(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i) {
        const float sc = float(rng.randf_range(0.8, 1.15));
        const float turn = float(rng.randf_range(0.0, 2.0 * PI));
        const float tall = float(rng.randf_range(0.9, 1.1));
        engine::Basis b = engine::basis_from_axis_angle(UP, turn);
        // Scaling the columns stretches the tree along its own axes. Height combines both factors,
        // from 0.8 * 0.9 = 0.72 to 1.15 * 1.1 = 1.265 of the mesh.
        b[0] *= sc, b[1] *= sc * tall, b[2] *= sc;
        mm->set_instance_transform(int(i), engine::Transform3D(b, kept[i]));
    }
    auto node = std::make_unique<engine::MultiMeshInstance3D>("DrownedTrees");
    node->multimesh = mm;
    node->material_override = mat;
    node->cast_shadow = engine::ShadowCasting::Off;
    node->visibility_range.end = 140.0f;
    return m.add_child(std::move(node));
}

engine::Node3D* _lamp_post(Main& m, const engine::Vector3& at, int side, engine::Node* parent) {
    engine::Node3D* root = holder_at(parent, "LampPost", at);
    const auto iron = _flat(m, {0.11f, 0.12f, 0.12f, 1.0f}, 0.45f, 0.75f);
    const float s = float(side);
    // Pieces are placed by their centres: 0.5 m tall at y = 0.25 stands on the ground, and the 5.6
    // m shaft at 3.0 spans 0.2 to 5.8.
    cyl(m, 0.17f, 0.5f, {0, 0.25f, 0}, iron, false, root, 12);
    cyl(m, 0.075f, 5.6f, {0, 3.0f, 0}, iron, false, root, 10);
    cyl(m, 0.1f, 0.12f, {0, 5.8f, 0}, iron, false, root, 10);
    // The side flips both the offset and the tilt, so the outer end of the arm rises on either
    // side of the street.
    turn_about(box(m, {1.5f, 0.07f, 0.07f}, {0.72f * s, 5.85f, 0}, iron, false, root), {0, 0, 1}, 0.08f * s);
    box(m, {0.6f, 0.14f, 0.32f}, {1.42f * s, 5.78f, 0}, iron, false, root);
    box(m, {0.5f, 0.05f, 0.26f}, {1.42f * s, 5.68f, 0}, _flat(m, {0.55f, 0.57f, 0.52f, 1.0f}, 0.15f), false, root);
    return root;
}

void _build_street_extras(Main& m, engine::Node* holder) {
    engine::Node3D* extras = holder_at(holder, "StreetExtras", engine::Vector3(0.0f));
    const auto iron = _flat(m, {0.13f, 0.14f, 0.13f, 1.0f}, 0.5f, 0.7f);
    const auto galv = _flat(m, {0.42f, 0.43f, 0.42f, 1.0f}, 0.55f, 0.6f);
    const auto lens = _flat(m, {0.08f, 0.08f, 0.075f, 1.0f}, 0.2f);
    struct Light {
        float x, z;
        int s, f;
    };
    // In each row `s` points the arm towards the middle of the street and `f` is the z direction
    // the lenses face, inwards over the crossing.
    for (const Light& l : {Light{11.8f, 11.3f, 1, 1}, Light{28.2f, 11.3f, -1, 1}, Light{11.8f, 26.7f, 1, -1}, Light{28.2f, 26.7f, -1, -1}}) {
        engine::Node3D* n = holder_at(extras, "TrafficLight", {l.x, 0.18f, l.z});
        const float s = float(l.s), f = float(l.f);
        cyl(m, 0.11f, 5.4f, {0, 2.7f, 0}, galv, false, n, 10);
        turn_about(box(m, {3.6f, 0.1f, 0.1f}, {1.8f * s, 5.2f, 0}, galv, false, n), {0, 0, 1}, 0.03f * s);
        for (float hx : {1.6f * s, 3.2f * s}) {
            box(m, {0.34f, 1.0f, 0.3f}, {hx, 4.62f, 0}, iron, false, n);
            box(m, {0.46f, 1.14f, 0.03f}, {hx, 4.62f, -0.16f * f}, iron, false, n);
            // A cylinder stands upright by default; the quarter turn about x aims its flat end
            // along z. The lenses sit at 4.95, 4.63 and 4.31, on the opposite face from the back
            // plate.
            for (int k = 0; k < 3; ++k) turn_about(cyl(m, 0.1f, 0.06f, {hx, 4.95f - 0.32f * float(k), 0.17f * f}, lens, false, n, 10), {1, 0, 0}, PI / 2.0f);
        }
        box(m, {0.16f, 0.24f, 0.12f}, {0, 1.2f, 0.14f * f}, iron, false, n);
    }
    engine::Node3D* gantry = holder_at(extras, "Gantry", {20.0f, 0.18f, -78.0f});
    cyl(m, 0.16f, 7.2f, {-8.6f, 3.6f, 0}, galv, true, gantry, 10);
    cyl(m, 0.16f, 7.2f, {8.6f, 3.6f, 0}, galv, true, gantry, 10);
    box(m, {17.6f, 0.35f, 0.35f}, {0, 6.9f, 0}, galv, false, gantry);
    box(m, {17.6f, 0.1f, 0.1f}, {0, 6.45f, 0.25f}, galv, false, gantry);
    box(m, {6.4f, 1.9f, 0.1f}, {-2.5f, 7.95f, 0.12f}, _flat(m, {0.04f, 0.3f, 0.16f, 1.0f}, 0.6f), false, gantry);
    const auto stripe = _flat(m, {0.86f, 0.86f, 0.82f, 1.0f}, 0.6f);
    box(m, {6.2f, 0.06f, 0.02f}, {-2.5f, 8.8f, 0.18f}, stripe, false, gantry);
    box(m, {6.2f, 0.06f, 0.02f}, {-2.5f, 7.1f, 0.18f}, stripe, false, gantry);
    auto text = std::make_unique<engine::Label3D>("GantryText");
    text->text = "EVACUATION ROUTE  \xE2\x86\x91\nHIGH GROUND";
    text->font = engine::SdfFont::load(engine::ResourceLoader::globalize_path("assets/fonts/Barlow-SemiBold.ttf").string());
    text->font_size = 64;
    text->pixel_size = 0.0085f;
    text->modulate = {0.9f, 0.9f, 0.86f, 1.0f};
    text->shaded = true;
    text->double_sided = false;
    // The panel's front face is at 0.12 + 0.05 = 0.17, so the text floats 0.02 m clear of it.
    text->set_position({-2.5f, 7.95f, 0.19f});
    text->visibility_range.end = 140.0f;
    gantry->add_child(std::move(text));

    // The cab is at local +z, so the half turn points the truck towards -z, slightly askew.
    engine::Node3D* truck = holder_at(extras, "BoxTruck", {24.6f, 0.0f, -46.0f}, PI + 0.06f);
    box(m, {2.45f, 2.7f, 6.2f}, {0, 2.0f, -1.0f}, _flat(m, {0.72f, 0.72f, 0.69f, 1.0f}, 0.55f), true, truck);
    box(m, {2.3f, 2.2f, 1.9f}, {0, 1.35f, 3.1f}, _flat(m, {0.2f, 0.32f, 0.5f, 1.0f}, 0.45f, 0.3f), true, truck);
    box(m, {2.1f, 0.8f, 0.05f}, {0, 2.0f, 4.06f}, _flat(m, {0.05f, 0.06f, 0.07f, 1.0f}, 0.08f), false, truck);
    box(m, {2.5f, 0.12f, 6.3f}, {0, 3.38f, -1.0f}, _flat(m, {0.6f, 0.6f, 0.57f, 1.0f}, 0.6f), false, truck);
    const auto tyre = _flat(m, {0.05f, 0.05f, 0.05f, 1.0f}, 0.9f);
    for (float z : {-3.0f, 1.0f, 3.2f}) {
        for (float x : {-1.1f, 1.1f}) turn_about(cyl(m, 0.48f, 0.32f, {x, 0.48f, z}, tyre, false, truck, 14), {0, 0, 1}, PI / 2.0f);
    }
    merge_static(m, extras);
    // Set after the merge so that the range also reaches the meshes the merge creates.
    _vis_range(extras, 160.0f);
}

engine::Node3D* _build_street_props(Main& m) {
    engine::Node3D* holder = holder_at(&m, "StreetProps", engine::Vector3(0.0f));
    struct Car {
        float x, z, yaw;
    };
    for (const Car& c : {Car{15.6f, -34.0f, 0.12f}, Car{24.2f, -7.0f, PI + 0.2f}, Car{17.0f, 31.0f, 1.45f},
                         Car{23.8f, -62.0f, PI - 0.1f}, Car{-12.6f, -60.0f, 0.05f}}) {
        _vis_range(prop(m, street::CAR, {c.x, 0.0f, c.z}, c.yaw, 1.0f, holder), 45.0f);
    }
    // This range still matters when merging is switched off, because the posts then stay separate
    // pieces.
    for (const LampSpot& l : lamp_spots()) _vis_range(_lamp_post(m, {l.x, 0.18f, l.z}, l.side, holder), 90.0f);
    _build_street_extras(m, holder);
    // The lamp posts become a few merged meshes drawn to 90 m; the cars and the merged extras stay.
    merge_static(m, holder, false, 90.0f);
    return holder;
}

}  // namespace game
