#include "engine/render/render_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/render/camera_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/render_device.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/shader_globals.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_tree.h"

namespace engine {
namespace {

// A tree with a camera at the origin looking down -z, 16:9, near 0.1, far 400.
class RenderListTest : public ::testing::Test {
protected:
    SceneTree tree;
    Node* root = nullptr;
    Camera3D* camera = nullptr;
    RenderList list;

    void SetUp() override {
        Camera3D::set_viewport_size({1280, 720});
        root = tree.get_root()->add_child(std::make_unique<Node3D>("World"));
        camera = root->add_child(std::make_unique<Camera3D>("Cam"));
        camera->fov = 60.0f;
        camera->near = 0.1f;
        camera->far = 400.0f;
    }

    MeshInstance3D* box_at(Vector3 p, const char* name = "Box") {
        auto* m = root->add_child(std::make_unique<MeshInstance3D>(name));
        m->mesh = BoxMesh::make();
        m->set_position(p);
        return m;
    }

    void build() { build_render_list(&tree, nullptr, {}, list); }
};

TEST_F(RenderListTest, FrustumAndRangeCulling) {
    box_at({0, 0, -10}, "Ahead");
    box_at({0, 0, 10}, "Behind");
    auto* far_box = box_at({0, 0, -100}, "Far");
    far_box->visibility_range.end = 70.0f;
    auto* hidden = box_at({1, 0, -10}, "Hidden");
    hidden->hide();
    build();
    ASSERT_EQ(list.opaque.size(), 1u);
    EXPECT_EQ(list.opaque[0].owner->get_name(), "Ahead");
    EXPECT_EQ(list.culled_frustum, 1u);
    EXPECT_EQ(list.culled_range, 1u);
    EXPECT_EQ(list.considered, 3u);  // the hidden one is not considered
}

TEST_F(RenderListTest, RangeIsMeasuredToTheNearestPointOfTheBounds) {
    // A long batch whose centre is 100 m away but whose near end is 20 m away.
    auto* batch = root->add_child(std::make_unique<MeshInstance3D>("Batch"));
    batch->mesh = BoxMesh::make({.size = {4, 4, 160}});
    batch->set_position({0, 0, -100});
    batch->visibility_range.end = 45.0f;
    build();
    EXPECT_EQ(list.opaque.size(), 1u);
    batch->visibility_range.end = 15.0f;
    build();
    EXPECT_EQ(list.opaque.size(), 0u);
}

TEST_F(RenderListTest, SelfFadeGivesDitherOpacity) {
    auto* b = box_at({0, 0, -54.5f});  // near face at 54 m
    b->visibility_range = {.end = 50.0f, .end_margin = 8.0f, .fade = VisibilityFade::Self};
    build();
    ASSERT_EQ(list.opaque.size(), 1u);
    EXPECT_NEAR(list.opaque[0].opacity, 0.5f, 1e-4f);
}

TEST_F(RenderListTest, MultimeshAtOriginWithFarInstancesIsCulledByItsInstances) {
    auto mm = std::make_shared<MultiMesh>();
    mm->mesh = BoxMesh::make();
    mm->set_instance_count(2);
    mm->set_instance_transform(0, Transform3D(Basis(1.0f), {60, 0, 60}));
    mm->set_instance_transform(1, Transform3D(Basis(1.0f), {62, 0, 60}));
    auto* node = root->add_child(std::make_unique<MultiMeshInstance3D>("Cell"));
    node->multimesh = mm;
    build();
    EXPECT_EQ(list.opaque.size(), 0u) << "the set lies behind-right of the camera";
    camera->look_at({61, 0, 60});
    build();
    ASSERT_EQ(list.opaque.size(), 1u);
    EXPECT_EQ(list.opaque[0].multimesh, mm.get());
    mm->set_visible_instance_count(0);
    build();
    EXPECT_EQ(list.opaque.size(), 0u);
}

TEST_F(RenderListTest, LayersShadowsOnlyAndSkippedSurfaces) {
    auto* sun = root->add_child(std::make_unique<DirectionalLight3D>("Sun"));
    sun->shadow_enabled = true;
    auto* sky = box_at({0, 0, -10}, "Sky");
    sky->layers = 2;
    camera->cull_mask = 1;
    auto* proxy = box_at({0, 0, -12}, "Proxy");
    proxy->cast_shadow = ShadowCasting::ShadowsOnly;
    auto* no_shadow = box_at({2, 0, -12}, "NoShadow");
    no_shadow->cast_shadow = ShadowCasting::Off;
    auto* hair = box_at({-2, 0, -12}, "Hair");
    hair->mesh = hair->mesh->duplicate_with_materials({});
    hair->mesh->surface_set_skip(0, true);
    build();
    ASSERT_EQ(list.opaque.size(), 1u);
    EXPECT_EQ(list.opaque[0].owner, no_shadow);
    ASSERT_EQ(list.shadow_casters.size(), 1u);  // the sky box is masked out, hair skipped
    EXPECT_EQ(list.shadow_casters[0].owner, proxy);
    ASSERT_EQ(list.directional.size(), 1u);
    EXPECT_TRUE(list.directional[0].shadow);
}

TEST_F(RenderListTest, MaterialSlotPrecedence) {
    auto mesh_mat = std::make_shared<StandardMaterial>();
    auto surface_mat = std::make_shared<StandardMaterial>();
    auto node_mat = std::make_shared<StandardMaterial>();
    auto* m = box_at({0, 0, -10});
    std::static_pointer_cast<BoxMesh>(m->mesh)->set_material(mesh_mat);
    EXPECT_EQ(m->get_active_material(0), mesh_mat);
    m->set_surface_override_material(0, surface_mat);
    EXPECT_EQ(m->get_active_material(0), surface_mat);
    m->material_override = node_mat;
    EXPECT_EQ(m->get_active_material(0), node_mat);
    m->material_override = nullptr;
    m->set_surface_override_material(0, nullptr);
    EXPECT_EQ(m->get_active_material(0), mesh_mat);
    m->set_surface_override_material(5, node_mat);  // no such surface: ignored
    EXPECT_EQ(m->get_surface_override_material(5), nullptr);
    EXPECT_EQ(m->get_active_material(1), nullptr);

    // The overlay and a next pass each add one item, drawn after the base.
    auto overlay = std::make_shared<StandardMaterial>();
    overlay->transparency = Transparency::Alpha;
    m->material_overlay = overlay;
    auto pass2 = std::make_shared<StandardMaterial>();
    mesh_mat->next_pass = pass2;
    build();
    ASSERT_EQ(list.opaque.size(), 2u);
    EXPECT_EQ(list.opaque[0].material, mesh_mat.get());
    EXPECT_EQ(list.opaque[1].material, pass2.get());
    ASSERT_EQ(list.transparent.size(), 1u);
    EXPECT_EQ(list.transparent[0].material, overlay.get());
}

TEST_F(RenderListTest, TransparentSortAndPriority) {
    auto glass = std::make_shared<StandardMaterial>();
    glass->transparency = Transparency::Alpha;
    auto first = std::make_shared<StandardMaterial>();
    first->transparency = Transparency::Alpha;
    first->render_priority = -10;
    auto* near_q = box_at({0, 0, -5}, "Near");
    near_q->material_override = glass;
    auto* far_q = box_at({0, 0, -20}, "Far");
    far_q->material_override = glass;
    auto* early = box_at({0, 0, -2}, "Early");
    early->material_override = first;
    build();
    ASSERT_EQ(list.transparent.size(), 3u);
    EXPECT_EQ(list.transparent[0].owner, early);  // lower priority first, whatever its depth
    EXPECT_EQ(list.transparent[1].owner, far_q);  // then back to front
    EXPECT_EQ(list.transparent[2].owner, near_q);
}

// Opaque draws batch by material in the order the materials were made, not by where they sit in
// memory: surfaces that meet at one depth must come out the same at every run (icons, captures).
TEST_F(RenderListTest, OpaqueOrderFollowsMaterialsNotTheirAddresses) {
    // Freed blocks are handed out again newest first, so materials made in order get falling
    // addresses here.
    std::vector<std::shared_ptr<StandardMaterial>> spare(12), mats;
    for (auto& m : spare) m = std::make_shared<StandardMaterial>();
    for (auto& m : spare) m.reset();
    std::vector<MeshInstance3D*> boxes;
    for (int i = 0; i < 12; ++i) {
        mats.push_back(std::make_shared<StandardMaterial>());
        boxes.push_back(box_at({0, 0, -10}));
        boxes.back()->material_override = mats.back();
    }
    build();
    ASSERT_EQ(list.opaque.size(), 12u);
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(list.opaque[i].owner, boxes[i]) << i;
}

TEST_F(RenderListTest, NearestEightLightsPerDraw) {
    auto* b = box_at({0, 0, -10});
    for (int i = 0; i < 12; ++i) {
        auto* l = root->add_child(std::make_unique<OmniLight3D>("L" + std::to_string(i)));
        l->range = 50.0f;
        l->set_position({float(i) * 2.0f + 1.0f, 0, -10});
    }
    auto* out_of_range = root->add_child(std::make_unique<OmniLight3D>("Short"));
    out_of_range->range = 1.0f;
    out_of_range->set_position({0, 5, -10});
    build();
    ASSERT_EQ(list.opaque.size(), 1u);
    const DrawItem& d = list.opaque[0];
    EXPECT_EQ(d.owner, b);
    ASSERT_EQ(d.light_count, MAX_LIGHTS_PER_DRAW);
    for (int k = 0; k < MAX_LIGHTS_PER_DRAW; ++k) {
        const LightData& l = list.lights[d.lights[size_t(k)]];
        EXPECT_LT(l.position.x, 16.0f) << "light " << k << " is not among the nearest";
    }
    EXPECT_LE(list.lights[d.lights[0]].position.x, list.lights[d.lights[7]].position.x);
}

// World boxes are kept between frames: a move of the node or of a parent, a new mesh, or a hide
// above it shows in the next list.
TEST_F(RenderListTest, KeptBoundsAndVisibilityFollowMovesMeshesAndHides) {
    auto* holder = root->add_child(std::make_unique<Node3D>("Holder"));
    auto* b = holder->add_child(std::make_unique<MeshInstance3D>("Box"));
    b->mesh = BoxMesh::make();
    b->set_position({0, 0, -10});
    build();
    ASSERT_EQ(list.opaque.size(), 1u);
    EXPECT_FLOAT_EQ(list.opaque[0].world_aabb.get_center().z, -10.0f);
    holder->set_position({0, 0, 20});  // the parent carries it behind the camera
    build();
    EXPECT_EQ(list.opaque.size(), 0u);
    EXPECT_EQ(list.culled_frustum, 1u);
    holder->set_position({0, 0, 0});
    build();
    ASSERT_EQ(list.opaque.size(), 1u);
    EXPECT_FLOAT_EQ(list.opaque[0].world_aabb.get_center().z, -10.0f);
    auto box = BoxMesh::make();
    b->mesh = box;
    box->set_params({Vector3(2.0f)});  // edited in place
    build();
    ASSERT_EQ(list.opaque.size(), 1u);
    EXPECT_FLOAT_EQ(list.opaque[0].world_aabb.size.x, 2.0f);
    b->mesh = BoxMesh::make({Vector3(6.0f)});
    build();
    ASSERT_EQ(list.opaque.size(), 1u);
    EXPECT_FLOAT_EQ(list.opaque[0].world_aabb.size.x, 6.0f);
    EXPECT_FLOAT_EQ(list.opaque[0].world.operator[](3).z, -10.0f);
    holder->hide();
    build();
    EXPECT_EQ(list.considered, 0u);
    holder->show();
    build();
    EXPECT_EQ(list.considered, 1u);
}

TEST_F(RenderListTest, FreedNodesLeaveTheList) {
    auto* b = box_at({0, 0, -10});
    build();
    ASSERT_EQ(list.opaque.size(), 1u);
    root->remove_child(b);  // destroyed here
    build();
    EXPECT_EQ(list.opaque.size(), 0u);
}

TEST_F(RenderListTest, SubViewportKeepsItsOwnWorld) {
    box_at({0, 0, -10}, "MainBox");
    auto* sv = root->add_child(std::make_unique<SubViewport>("Icon"));
    sv->size = {192, 96};
    auto* icon_cam = sv->add_child(std::make_unique<Camera3D>("IconCam"));
    icon_cam->fov = 30.0f;
    auto* icon_box = sv->add_child(std::make_unique<MeshInstance3D>("IconBox"));
    icon_box->mesh = BoxMesh::make();
    icon_box->set_position({0, 0, -10});
    sv->add_child(std::make_unique<OmniLight3D>("IconLamp"))->range = 50.0f;

    build();  // the main view
    ASSERT_EQ(list.opaque.size(), 1u);
    EXPECT_EQ(list.opaque[0].owner->get_name(), "MainBox");
    EXPECT_TRUE(list.lights.empty());
    EXPECT_TRUE(camera->is_current());
    EXPECT_TRUE(icon_cam->is_current());  // current in its own world
    EXPECT_FLOAT_EQ(icon_cam->get_aspect(), 2.0f);

    RenderList icon;
    build_render_list(&tree, sv, nullptr, {}, icon);
    ASSERT_EQ(icon.opaque.size(), 1u);
    EXPECT_EQ(icon.opaque[0].owner, icon_box);
    EXPECT_EQ(icon.lights.size(), 1u);
    EXPECT_FLOAT_EQ(icon.camera.fov, 30.0f);

    Renderer r;
    r.attach(tree, false);
    tree.process_frame(1.0 / 60.0);
    EXPECT_EQ(sv->get_draw_count(), 1u);
    EXPECT_TRUE(sv->get_image().is_empty());  // headless
    sv->update_mode = SubViewportUpdate::Once;
    tree.process_frame(1.0 / 60.0);
    tree.process_frame(1.0 / 60.0);
    EXPECT_EQ(sv->get_draw_count(), 2u);
    EXPECT_EQ(sv->update_mode, SubViewportUpdate::Disabled);
}

TEST_F(RenderListTest, VisualBoundsOfASubtreeAndTheGameFrustumTest) {
    auto* holder = root->add_child(std::make_unique<Node3D>("Holder"));
    holder->set_position({10, 0, 0});
    auto* a = holder->add_child(std::make_unique<MeshInstance3D>("A"));
    a->mesh = BoxMesh::make({.size = {2, 2, 2}});
    auto* b = holder->add_child(std::make_unique<MeshInstance3D>("B"));
    b->mesh = BoxMesh::make();
    b->set_position({0, 5, 0});
    b->set_scale({1, 4, 1});
    auto* hidden = holder->add_child(std::make_unique<MeshInstance3D>("Hidden"));
    hidden->mesh = BoxMesh::make({.size = {100, 100, 100}});
    hidden->hide();
    const AABB box = visual_aabb_of(holder);
    EXPECT_EQ(box.position, Vector3(9, -1, -1));
    EXPECT_EQ(box.end(), Vector3(11, 7, 1));
    EXPECT_TRUE(visual_aabb_of(nullptr).is_empty());

    camera->look_at({-10, 0, 0});
    build();
    EXPECT_FALSE(geometry_in_view(*a, list.camera));  // behind the camera
    camera->look_at({10, 0, 0});
    build();
    float opacity = 0.0f;
    EXPECT_TRUE(geometry_in_view(*a, list.camera, &opacity));
    EXPECT_EQ(opacity, 1.0f);
    a->layers = 1u << 25;  // cameras draw layers 1-20 by default
    EXPECT_FALSE(geometry_in_view(*a, list.camera));  // outside the camera's cull mask
}

// Copies of one mesh and material become one draw; what a copy must keep of its own splits it
// off. Each case changes the middle one of three copies in a row ahead of the camera.
TEST_F(RenderListTest, CopiesOfOneMeshAndMaterialShareADraw) {
    struct Case {
        const char* what;
        std::function<void(MeshInstance3D&, Node& world)> change;
        size_t opaque_batches;  // batches of the opaque pass
        bool middle_alone;      // the changed copy is a draw of its own
    };
    const Case cases[] = {
        {"three plain copies", [](MeshInstance3D&, Node&) {}, 1, false},
        {"another material", [](MeshInstance3D& m, Node&) { m.material_override = std::make_shared<StandardMaterial>(); }, 2, true},
        {"a blended material",
         [](MeshInstance3D& m, Node&) {
             auto glass = std::make_shared<StandardMaterial>();
             glass->transparency = Transparency::Alpha;
             m.material_override = glass;
         },
         1, true},
        {"its own shader value", [](MeshInstance3D& m, Node&) { m.set_instance_shader_parameter("age", 1.0f); }, 2, true},
        {"bones", [](MeshInstance3D& m, Node&) { m.bone_matrices.assign(2, glm::mat4(1.0f)); }, 2, true},
        {"another mesh", [](MeshInstance3D& m, Node&) { m.mesh = BoxMesh::make(); }, 2, true},
        {"a fading copy", [](MeshInstance3D& m, Node&) { m.visibility_range = {.end = 8.5f, .end_margin = 2.0f, .fade = VisibilityFade::Self}; }, 2, true},
        {"a lamp only it is near",
         [](MeshInstance3D& m, Node& world) {
             auto* lamp = world.add_child(std::make_unique<OmniLight3D>("Lamp"));
             lamp->range = 1.0f;
             lamp->set_position(m.get_position() + Vector3(0, 1.2f, 0));
         },
         2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Node* n : root->get_children())
            if (n != camera) n->queue_free();
        tree.process_frame(1.0 / 60.0);
        auto mesh = BoxMesh::make();
        auto mat = std::make_shared<StandardMaterial>();
        MeshInstance3D* copies[3];
        for (int i = 0; i < 3; ++i) {
            copies[i] = box_at({float(i - 1) * 3.0f, 0, -10}, "Copy");
            copies[i]->mesh = mesh;
            copies[i]->material_override = mat;
        }
        c.change(*copies[1], *root);
        build();
        ASSERT_EQ(list.opaque_batches.size(), c.opaque_batches);
        uint32_t covered = 0;
        for (const DrawBatch& b : list.opaque_batches) {
            EXPECT_EQ(b.first, covered);
            covered += b.count;
            for (uint32_t i = b.first + 1; i < b.first + b.count; ++i) {
                EXPECT_EQ(list.opaque[i].mesh, list.opaque[b.first].mesh);
                EXPECT_EQ(list.opaque[i].material, list.opaque[b.first].material);
            }
        }
        EXPECT_EQ(covered, list.opaque.size());
        bool alone = list.transparent.size() == 1 && list.transparent[0].owner == copies[1];
        for (const DrawBatch& b : list.opaque_batches)
            if (b.count == 1 && list.opaque[b.first].owner == copies[1]) alone = true;
        EXPECT_EQ(alone, c.middle_alone);
    }
}

// A batched draw's fragments see the identity as MODEL_MATRIX, and each copy its own INSTANCE_ID;
// the vertex stage's MODEL_MATRIX is each copy's own.
TEST_F(RenderListTest, ShaderReadingTheNodeMatrixInItsFragmentsOrTheInstanceIdIsNotBatched) {
    auto mesh = BoxMesh::make();
    struct Case {
        const char* code;
        bool batched;
    };
    for (const Case& c : {Case{"void fragment() { ALBEDO = MODEL_MATRIX[3].xyz; }", false},
                          Case{"vec3 at() { return MODEL_MATRIX[3].xyz; }\nvoid fragment() { ALBEDO = at(); }", false},
                          Case{"void vertex() { VERTEX.y += float(INSTANCE_ID); }", false},
                          Case{"varying vec3 w;\nvoid vertex() { w = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz; }\n"
                               "void fragment() { ALBEDO = fract(w); }", true},
                          Case{"// MODEL_MATRIX is not read here\nvoid fragment() { ALBEDO = vec3(0.5); }", true}}) {
        SCOPED_TRACE(c.code);
        for (Node* n : root->get_children())
            if (n != camera) n->queue_free();
        tree.process_frame(1.0 / 60.0);
        auto mat = std::make_shared<ShaderMaterial>();
        mat->shader = std::make_shared<Shader>(c.code);
        for (int i = 0; i < 2; ++i) {
            auto* m = box_at({float(i) * 3.0f, 0, -10});
            m->mesh = mesh;
            m->material_override = mat;
        }
        build();
        EXPECT_EQ(mat->shader->draws_alike_batched(), c.batched);
        EXPECT_EQ(list.opaque_batches.size(), c.batched ? 1u : 2u);
    }
}

// A batch takes the place of its nearest copy; other draws of the material keep their order.
// Shadow casters batch too, out of view ones included, and the null device counts draws by
// batch and objects by item.
TEST_F(RenderListTest, BatchesKeepTheOpaqueOrderAndCountOneDrawEach) {
    auto* sun = root->add_child(std::make_unique<DirectionalLight3D>("Sun"));
    sun->shadow_enabled = true;
    auto mat = std::make_shared<StandardMaterial>();
    auto crate = BoxMesh::make();
    auto place = [&](std::shared_ptr<Mesh> mesh, float z, float x = 0.0f) {
        auto* m = box_at({x, 0, z});
        m->mesh = std::move(mesh);
        m->material_override = mat;
        return m;
    };
    MeshInstance3D* far_crate = place(crate, -40);
    MeshInstance3D* lone = place(BoxMesh::make(), -20);
    MeshInstance3D* near_crate = place(crate, -8);
    MeshInstance3D* mid_crate = place(crate, -30);
    MeshInstance3D* behind = place(crate, 12);  // out of view, still a caster
    build();
    ASSERT_EQ(list.opaque.size(), 4u);
    ASSERT_EQ(list.opaque_batches.size(), 2u);
    EXPECT_EQ(list.opaque_batches[0].count, 3u);
    EXPECT_EQ(list.opaque[0].owner, near_crate);
    EXPECT_EQ(list.opaque[1].owner, mid_crate);
    EXPECT_EQ(list.opaque[2].owner, far_crate);
    EXPECT_EQ(list.opaque[3].owner, lone);
    ASSERT_EQ(list.shadow_casters.size(), 5u);
    ASSERT_EQ(list.shadow_batches.size(), 2u);
    size_t crate_casters = 0;
    for (const DrawBatch& b : list.shadow_batches)
        if (b.count > 1) {
            crate_casters = b.count;
            bool has_behind = false;
            for (uint32_t i = b.first; i < b.first + b.count; ++i) has_behind = has_behind || list.shadow_casters[i].owner == behind;
            EXPECT_TRUE(has_behind);
        }
    EXPECT_EQ(crate_casters, 4u);

    NullDevice device;
    device.draw(list, shader_globals(), {1280, 720});
    EXPECT_EQ(device.get_stats().objects, 4u);
    EXPECT_EQ(device.get_stats().shadow_draw_calls, 2u * 2u);
    EXPECT_EQ(device.get_stats().draw_calls, 2u + 4u);

    RenderListOptions plain;
    plain.batching = false;
    build_render_list(&tree, nullptr, plain, list);
    EXPECT_EQ(list.opaque_batches.size(), 4u);
    EXPECT_EQ(list.shadow_batches.size(), 5u);
    EXPECT_EQ(list.opaque[0].owner, near_crate);
    EXPECT_EQ(list.opaque[1].owner, lone);  // front to back without batches
    device.draw(list, shader_globals(), {1280, 720});
    EXPECT_EQ(device.get_stats().draw_calls, 4u + 5u * 2u);
}

// Instanced sets of one mesh and material (a cell's worth each) join one draw with each other and
// with plain copies; a set with its own material, or whose shader reads INSTANCE_ID (an index that
// would run on across the sets), draws on its own. The null device counts one draw per batch and
// every set's instances as primitives.
TEST_F(RenderListTest, InstancedSetsOfOneMeshAndMaterialShareADraw) {
    auto* sun = root->add_child(std::make_unique<DirectionalLight3D>("Sun"));
    sun->shadow_enabled = true;
    auto mesh = BoxMesh::make();
    auto mat = std::make_shared<StandardMaterial>();
    auto indexed = std::make_shared<ShaderMaterial>();
    indexed->shader = std::make_shared<Shader>("void vertex() { VERTEX.y += float(INSTANCE_ID); }");
    auto cell = [&](float x, int count, std::shared_ptr<Material> m) {
        auto mm = std::make_shared<MultiMesh>();
        mm->mesh = mesh;
        mm->set_instance_count(count);
        for (int i = 0; i < count; ++i) mm->set_instance_transform(i, Transform3D(Basis(1.0f), Vector3(float(i), 0, 0)));
        auto* set = root->add_child(std::make_unique<MultiMeshInstance3D>("Cell"));
        set->multimesh = mm;
        set->material_override = std::move(m);
        set->set_position({x, 0, -20});
        return set;
    };
    cell(-12, 3, mat);
    cell(-4, 4, mat);
    cell(4, 2, mat)->multimesh->set_visible_instance_count(1);
    auto* plain = box_at({0, 3, -20});
    plain->mesh = mesh;
    plain->material_override = mat;
    auto* own = cell(10, 2, std::make_shared<StandardMaterial>());
    auto* by_index = cell(-20, 2, indexed);
    build();
    ASSERT_EQ(list.opaque.size(), 6u);
    ASSERT_EQ(list.opaque_batches.size(), 3u);
    size_t shared = 0;
    for (const DrawBatch& b : list.opaque_batches) {
        if (b.count == 1) {
            const GeometryInstance3D* o = list.opaque[b.first].owner;
            EXPECT_TRUE(o == own || o == by_index);
            continue;
        }
        shared = b.count;
        for (uint32_t i = b.first; i < b.first + b.count; ++i) EXPECT_EQ(list.opaque[i].material, mat.get());
    }
    EXPECT_EQ(shared, 4u);
    // The set of its own plain material writes the same depth as the shared ones: one shadow batch.
    EXPECT_EQ(list.shadow_batches.size(), 2u);

    NullDevice device;
    device.draw(list, shader_globals(), {1280, 720});
    EXPECT_EQ(device.get_stats().objects, 6u);
    EXPECT_EQ(device.get_stats().primitives, 12u * (3 + 4 + 1 + 1 + 2 + 2));
    EXPECT_EQ(device.get_stats().draw_calls, 3u + 2u * 2u);

    RenderListOptions plain_options;
    plain_options.batching = false;
    build_render_list(&tree, nullptr, plain_options, list);
    device.draw(list, shader_globals(), {1280, 720});
    EXPECT_EQ(device.get_stats().primitives, 12u * (3 + 4 + 1 + 1 + 2 + 2));
    EXPECT_EQ(device.get_stats().draw_calls, 6u + 6u * 2u);
}

// The depth pass writes the same depth for every material that keeps the default vertex path and
// cannot discard, so two copies of one mesh share a shadow batch when the second's material only
// colours it differently; a material that moves vertices, cuts out, dithers, billboards or culls
// otherwise, or a copy cast double-sided, keeps its own batch. The colour pass still draws each
// material on its own.
TEST_F(RenderListTest, CastersOfOneMeshBatchByTheDepthTheirMaterialsWrite) {
    auto shader = [](const char* code) {
        auto m = std::make_shared<ShaderMaterial>();
        m->shader = std::make_shared<Shader>(code);
        return m;
    };
    auto standard = [](const std::function<void(StandardMaterial&)>& set) {
        auto m = std::make_shared<StandardMaterial>();
        set(*m);
        return m;
    };
    struct Case {
        const char* what;
        std::shared_ptr<Material> second;
        ShadowCasting cast = ShadowCasting::On;
        size_t shadow_batches;
    };
    const Case cases[] = {
        {"another colour and roughness",
         standard([](StandardMaterial& m) {
             m.albedo_color = Color(0.8f, 0.1f, 0.1f, 1.0f);
             m.roughness = 0.3f;
             m.vertex_color_use_as_albedo = true;
         }),
         ShadowCasting::On, 1},
        {"a shader that only colours", shader("uniform vec4 tint;\nvoid fragment() { ALBEDO = tint.rgb; }"), ShadowCasting::On, 1},
        {"a cut-out", standard([](StandardMaterial& m) { m.transparency = Transparency::AlphaScissor; }), ShadowCasting::On, 2},
        {"a shader that discards", shader("void fragment() { if (UV.x > 0.5) discard; }"), ShadowCasting::On, 2},
        {"a shader cutting by threshold", shader("void fragment() { ALPHA = UV.x; ALPHA_SCISSOR_THRESHOLD = 0.5; }"),
         ShadowCasting::On, 2},
        {"a vertex() of its own", shader("void vertex() { VERTEX.y += 0.5; }"), ShadowCasting::On, 2},
        {"a billboard", standard([](StandardMaterial& m) { m.billboard_mode = BillboardMode::Enabled; }), ShadowCasting::On, 2},
        {"a dithered distance fade", standard([](StandardMaterial& m) { m.distance_fade_mode = DistanceFadeMode::PixelDither; }),
         ShadowCasting::On, 2},
        {"front faces culled", standard([](StandardMaterial& m) { m.cull_mode = CullMode::Front; }), ShadowCasting::On, 2},
        {"cast double-sided", std::make_shared<StandardMaterial>(), ShadowCasting::DoubleSided, 2},
    };
    auto* sun = root->add_child(std::make_unique<DirectionalLight3D>("Sun"));
    sun->shadow_enabled = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Node* n : root->get_children())
            if (n != camera && n != sun) n->queue_free();
        tree.process_frame(1.0 / 60.0);
        auto mesh = BoxMesh::make();
        MeshInstance3D* first = box_at({-2, 0, -10});
        first->mesh = mesh;
        first->material_override = std::make_shared<StandardMaterial>();
        MeshInstance3D* second = box_at({2, 0, -10});
        second->mesh = mesh;
        second->material_override = c.second;
        second->cast_shadow = c.cast;
        build();
        ASSERT_EQ(list.shadow_casters.size(), 2u);
        EXPECT_EQ(list.shadow_batches.size(), c.shadow_batches);
        EXPECT_EQ(list.opaque_batches.size() + list.transparent.size(), 2u);
        NullDevice device;
        device.draw(list, shader_globals(), {1280, 720});
        EXPECT_EQ(device.get_stats().shadow_draw_calls, c.shadow_batches * 2u);

        RenderListOptions plain;
        plain.batching = false;
        build_render_list(&tree, nullptr, plain, list);
        EXPECT_EQ(list.shadow_batches.size(), 2u);
    }
}

// Boxes stacked one metre apart, a surface each in the given material.
std::shared_ptr<Mesh> stacked_boxes(const std::vector<std::shared_ptr<Material>>& materials) {
    auto mesh = std::make_shared<Mesh>();
    for (size_t i = 0; i < materials.size(); ++i) {
        SurfaceArrays a = BoxMesh::make()->surface_get_arrays(0);
        for (Vector3& p : a.positions) p.y += float(i);
        mesh->add_surface(std::move(a), materials[i]);
    }
    return mesh;
}

// A mesh whose drawn surfaces all write the default depth casts as one item covering the whole
// mesh (its copies one batch); a surface that needs its own depth program, lines, bones or batching
// turned off keep one caster per surface; a skipped surface is not counted, so a mesh left with one
// drawn surface casts that surface.
TEST_F(RenderListTest, AMeshOfPlainSurfacesCastsAsOneItem) {
    auto* sun = root->add_child(std::make_unique<DirectionalLight3D>("Sun"));
    sun->shadow_enabled = true;
    auto colour = [](float r) {
        auto m = std::make_shared<StandardMaterial>();
        m->albedo_color = Color(r, 0.5f, 0.5f, 1.0f);
        return m;
    };
    auto cut = std::make_shared<StandardMaterial>();
    cut->transparency = Transparency::AlphaScissor;
    struct Case {
        const char* what;
        std::function<void(Mesh&, MeshInstance3D& second, RenderListOptions&)> change;
        size_t casters, shadow_batches;
        int whole;  // casters of the whole mesh
        uint64_t shadow_tris;  // what the two copies cast into both cascades (a line counts as one)
    };
    const Case cases[] = {
        {"three colours", [](Mesh&, MeshInstance3D&, RenderListOptions&) {}, 2, 1, 2, 144},
        {"one of three skipped", [](Mesh& m, MeshInstance3D&, RenderListOptions&) { m.surface_set_skip(1, true); }, 2, 1, 2, 96},
        {"one of two left", [](Mesh& m, MeshInstance3D&, RenderListOptions&) { m.surface_set_skip(1, true), m.surface_set_skip(2, true); },
         2, 1, 0, 48},
        {"a cut-out surface", [&cut](Mesh& m, MeshInstance3D&, RenderListOptions&) { m.surface_set_material(2, cut); }, 6, 3, 0, 144},
        {"a cut-out on one copy",
         [&cut](Mesh&, MeshInstance3D& second, RenderListOptions&) { second.set_surface_override_material(0, cut); }, 4, 4, 1, 144},
        {"a line surface",
         [](Mesh& m, MeshInstance3D&, RenderListOptions&) {
             m.add_surface(m.surface_get_arrays(0), nullptr, "rope", PrimitiveType::Lines);
         },
         8, 4, 0, 144 + 72},
        {"bones", [](Mesh&, MeshInstance3D& second, RenderListOptions&) { second.bone_matrices.assign(2, glm::mat4(1.0f)); }, 4, 4, 1, 144},
        {"batching off", [](Mesh&, MeshInstance3D&, RenderListOptions& o) { o.batching = false; }, 6, 6, 0, 144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Node* n : root->get_children())
            if (n != camera && n != sun) n->queue_free();
        tree.process_frame(1.0 / 60.0);
        auto mesh = stacked_boxes({colour(0.1f), colour(0.5f), colour(0.9f)});
        box_at({-2, 0, -10})->mesh = mesh;
        MeshInstance3D* second = box_at({2, 0, -10});
        second->mesh = mesh;
        RenderListOptions options;
        c.change(*mesh, *second, options);
        build_render_list(&tree, nullptr, options, list);
        EXPECT_EQ(list.shadow_casters.size(), c.casters);
        EXPECT_EQ(list.shadow_batches.size(), c.shadow_batches);
        int whole = 0;
        for (const DrawItem& d : list.shadow_casters) whole += d.surface == DrawItem::WHOLE_MESH ? 1 : 0;
        EXPECT_EQ(whole, c.whole);
        NullDevice device;
        device.draw(list, shader_globals(), {1280, 720});
        EXPECT_EQ(device.get_stats().shadow_draw_calls, c.shadow_batches * 2u);
        EXPECT_EQ(device.get_stats().shadow_primitives, c.shadow_tris);
    }
}

TEST(Camera3D, ProjectionAndBehind) {
    SceneTree tree;
    Camera3D::set_viewport_size({1000, 500});
    auto* cam = tree.get_root()->add_child(std::make_unique<Camera3D>("Cam"));
    cam->fov = 60.0f;
    cam->near = 0.08f;
    cam->set_position({0, 2, 0});
    cam->look_at({0, 2, -10});
    struct Row {
        Vector3 p;
        bool behind;
    };
    const Row rows[] = {{{0, 2, -5}, false}, {{0, 2, 5}, true}, {{0, 2, -0.05f}, true}, {{100, 2, -0.5f}, false}};
    for (const Row& r : rows) EXPECT_EQ(cam->is_position_behind(r.p), r.behind) << r.p.z;
    // The centre of the view lands in the middle of the viewport; up is towards row 0.
    const Vector2 centre = cam->unproject_position({0, 2, -5});
    EXPECT_NEAR(centre.x, 500.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 250.0f, 1e-3f);
    EXPECT_LT(cam->unproject_position({0, 3, -5}).y, 250.0f);
    // A point on the top edge of the 60° view.
    const Vector2 top = cam->unproject_position({0, 2 + 5 * std::tan(glm::radians(30.0f)), -5});
    EXPECT_NEAR(top.y, 0.0f, 1e-2f);
    // Screen to world and back.
    const Vector3 w = cam->project_position({700, 100}, 8.0f);
    const Vector2 s = cam->unproject_position(w);
    EXPECT_NEAR(s.x, 700.0f, 1e-2f);
    EXPECT_NEAR(s.y, 100.0f, 1e-2f);
    EXPECT_NEAR(glm::dot(w - cam->get_global_position(), cam->get_forward()), 8.0f, 1e-3f);
    EXPECT_TRUE(cam->is_position_in_frustum({0, 2, -5}));
    EXPECT_FALSE(cam->is_position_in_frustum({0, 2, 5}));
    EXPECT_NEAR(cam->get_yaw(), glm::pi<float>(), 1e-5f);  // looking down -z
    Camera3D::set_viewport_size({1280, 720});
}

TEST(Camera3D, CurrentIsTheLastMadeCurrentElseTheFirst) {
    SceneTree tree;
    auto* a = tree.get_root()->add_child(std::make_unique<Camera3D>("A"));
    auto* b = tree.get_root()->add_child(std::make_unique<Camera3D>("B"));
    EXPECT_TRUE(a->is_current());
    b->make_current();
    EXPECT_TRUE(b->is_current());
    EXPECT_FALSE(a->is_current());
    tree.get_root()->remove_child(b);
    EXPECT_TRUE(a->is_current());
}

TEST(Renderer, HeadlessRunsTheTreeAndCountsWithTheNullDevice) {
    SceneTree tree;
    Renderer r;
    EXPECT_FALSE(r.attach(tree, false));
    EXPECT_EQ(std::string(r.get_device()->get_name()), "null");
    EXPECT_EQ(r.get_method_name(), "default");
    auto* cam = tree.get_root()->add_child(std::make_unique<Camera3D>("Cam"));
    cam->set_position({0, 0, 5});
    auto* box = tree.get_root()->add_child(std::make_unique<MeshInstance3D>("Box"));
    box->mesh = BoxMesh::make();
    auto mm = std::make_shared<MultiMesh>();
    mm->mesh = BoxMesh::make();
    mm->set_instance_count(10);
    auto* set = tree.get_root()->add_child(std::make_unique<MultiMeshInstance3D>("Set"));
    set->multimesh = mm;
    tree.process_frame(1.0 / 60.0);
    EXPECT_EQ(r.get_stats().objects, 2u);
    EXPECT_EQ(r.get_stats().primitives, 12u + 12u * 10u);
    EXPECT_TRUE(r.capture().is_empty());
    EXPECT_FALSE(r.save_capture("never_written.png"));
    int layer_frames = 0;
    r.post_hook = [&layer_frames](RenderDevice&, const RenderList&) { ++layer_frames; };
    int captured = 0;
    r.capture_next_frame([&captured](const Image& img) { captured += img.is_empty() ? 1 : 100; });
    EXPECT_EQ(captured, 0);  // not before the frame is drawn
    tree.process_frame(1.0 / 60.0);
    EXPECT_EQ(captured, 1);  // headless: an empty image, still answered
    tree.process_frame(1.0 / 60.0);
    EXPECT_EQ(captured, 1);  // once per request
    r.draw_3d = false;  // a covering 2D screen: the 3D view is skipped
    tree.process_frame(1.0 / 60.0);
    EXPECT_EQ(r.get_stats().objects, 0u);
    EXPECT_EQ(layer_frames, 3);  // the 2D layer is drawn every frame, headless too
    r.detach();
    EXPECT_FALSE(bool(tree.render_hook));
}

}  // namespace
}  // namespace engine
