/*
 * Runs `prop` and the routines that work on its list against small models made in code.
 * `PropModel` registers a scene under the path `prop` looks in, so the ordinary loading route is
 * taken, and the fixture gives each test a new tree, holder and `Main`. Registration goes through
 * a static call and not through a `Main`, so the tests and cases use model names of their own,
 * told apart by a suffix. The asserts then read what placing left behind: the model's materials,
 * the overrides on the placed bodies, and the lists and counters in `Main`.
 */
#include "game/city/props.h"

#include <gtest/gtest.h>

#include "engine/physics/collision_object_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/texture.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/main_node.h"

namespace game {
namespace {

// A prop model made in code: a 1 m box standing on its origin (opaque, textured) with a small
// translucent second surface, registered under assets/props/<name>.
struct PropModel {
    // Held here because soaking changes these very materials in place; the tests read the soaked
    // values back through the handles.
    std::shared_ptr<engine::StandardMaterial> opaque = std::make_shared<engine::StandardMaterial>();
    std::shared_ptr<engine::StandardMaterial> glass = std::make_shared<engine::StandardMaterial>();

    PropModel(const std::string& name, engine::Vector3 size = engine::Vector3(1.0f)) {
        opaque->albedo_color = {0.5f, 0.6f, 0.7f, 1.0f};
        opaque->albedo_texture = engine::Texture::from_image(engine::Image(4, 4, engine::ImageFormat::RGBA8));
        opaque->roughness = 0.5f;
        glass->albedo_color = {1, 1, 1, 0.4f};
        glass->transparency = engine::Transparency::Alpha;
        // Both surfaces share one texture, so a texel changed through `opaque` changes the glass
        // too.
        glass->albedo_texture = opaque->albedo_texture;
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->add_surface(engine::build_primitive(engine::BoxParams{size}), opaque);
        // Half the size and on the same centre, so it lies inside the first box and adds nothing
        // to the bounds.
        mesh->add_surface(engine::build_primitive(engine::BoxParams{size * 0.5f}), glass);
        auto scene = std::make_shared<engine::PackedScene>();
        engine::SceneNodeRecord root;
        root.name = name;
        engine::SceneNodeRecord body;
        body.name = "Body";
        // An index into `scene->nodes`, so the root has to stay first in that list.
        body.parent = 0;
        body.kind = engine::SceneNodeKind::MeshInstance3D;
        body.mesh = mesh;
        // The box mesh is centred on its own origin; raising it by half its height puts its
        // underside at y = 0. A mat 0.2 m tall is raised by 0.1 m.
        body.transform.origin = {0.0f, size.y * 0.5f, 0.0f};
        scene->nodes = {root, body};
        scene->path = std::string(Main::PROPS) + name;
        engine::ResourceLoader::register_resource(scene->path, scene);
    }
};

// Null when the child is not a mesh instance. The tests use the result unchecked, so pass only
// props placed from a `PropModel`, whose mesh node has this name.
engine::MeshInstance3D* body_of(engine::Node* prop) { return dynamic_cast<engine::MeshInstance3D*>(prop->find_child("Body")); }

// `m` is declared after `tree` and so is destroyed before it, while the nodes its lists refer to
// still exist. The tree owns `holder`.
class Props : public ::testing::Test {
protected:
    // `m` itself is not added to the tree, so a prop placed without this parent would hang under a
    // node outside it.
    void SetUp() override { holder = tree.get_root()->add_child(std::make_unique<engine::Node3D>("Holder")); }
    engine::SceneTree tree;
    engine::Node3D* holder = nullptr;
    Main m;
};

// The name contains "wood", which picks the second soak rule: colour 0.72, roughness 0.7. Red goes
// from 0.5 to 0.36; soaking again at the second placement would leave 0.2592.
TEST_F(Props, CachedModelSoakedOnceAndSharedWeathering) {
    PropModel model("wooden_crate_t1");
    engine::Node3D* a = prop(m, "wooden_crate_t1", {1, 0, 2}, 0.5f, 1.0f, holder);
    engine::Node3D* b = prop(m, "wooden_crate_t1", {4, 0, 2}, 0.0f, 1.2f, holder);
    EXPECT_EQ(m.prop_cache.size(), 1u);
    EXPECT_NEAR(model.opaque->albedo_color.r, 0.5f * 0.72f, 1e-6);  // soaked once for both
    EXPECT_NEAR(model.opaque->roughness, 0.5f * 0.7f, 1e-6);
    EXPECT_EQ(model.opaque->albedo_color.a, 1.0f);
    EXPECT_EQ(a->get_meta("pname").as_string(), "wooden_crate_t1");
    ASSERT_EQ(m.all_props.size(), 2u);
    EXPECT_EQ(m.all_props[1].get(), b);
    EXPECT_EQ(b->get_position(), engine::Vector3(4, 0, 2));
    const auto wa = body_of(a)->get_surface_override_material(0), wb = body_of(b)->get_surface_override_material(0);
    ASSERT_NE(wa, nullptr);
    // Equal pointers although yaw, scale and place differ: what varies from one placement to the
    // next must not need a material of its own.
    EXPECT_EQ(wa, wb);
    EXPECT_EQ(body_of(a)->get_surface_override_material(1), nullptr);  // translucent: its own material
    // The two counters measure different things: this one rises with each weathered placement,
    // while `_pw_mats` grows only with a new pair of source material and far flag.
    EXPECT_EQ(m._pw_count, 2);
    EXPECT_EQ(m._pw_mats.size(), 1u);
}

// Every prop model file brings its own copies of the town's common materials. A copy that looks
// exactly like one already brought (after soaking, with the same palette and grain) is the same
// source material, so it shares the weathering material; any difference keeps them apart.
TEST_F(Props, ModelsWithTheSameLookShareOneSourceAndWeatheringMaterial) {
    struct Case {
        const char* first;
        const char* second;
        bool repaint_second;  // one texel of the second model's texture differs
        bool shared;
    };
    const Case cases[] = {
        {"crate_a_t5", "stool_b_t5", false, true},
        {"crate_a_t6", "trashbag_t6", false, false},  // soaked rougher
        {"crate_a_t7", "barrel_t7", false, false},    // a palette of its own
        {"crate_a_t8", "pallet_t8", false, false},    // the darker grain of wood
        {"crate_a_t9", "stool_b_t9", true, false},
    };
    // A new `Main` for each case starts with empty caches and zero counters, so the totals below
    // belong to that case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        Main fresh;
        PropModel a(c.first), b(c.second);
        // Has to come before the second model is placed, because looks are compared at that point.
        if (c.repaint_second) b.opaque->albedo_texture->image->set_pixel(2, 1, {1, 0, 0, 1});
        engine::Node3D* pa = prop(fresh, c.first, {0, 0, 0}, 0.0f, 1.0f, holder);
        engine::Node3D* pb = prop(fresh, c.second, {2, 0, 0}, 0.0f, 1.0f, holder);
        prop(fresh, c.second, {4, 0, 0}, 0.0f, 1.0f, holder, 60.0f);  // far copies weather apart from near ones
        const auto wa = body_of(pa)->get_surface_override_material(0), wb = body_of(pb)->get_surface_override_material(0);
        ASSERT_NE(wa, nullptr);
        ASSERT_NE(wb, nullptr);
        EXPECT_EQ(wa == wb, c.shared);
        // Sharing is done by putting the first model's material into the second model's mesh, so
        // the mesh itself shows whether the two were merged.
        EXPECT_EQ(body_of(pb)->mesh->surface_get_material(0) == a.opaque, c.shared);
        // Merged, there is one near and one far material. Kept apart, there are three: the first
        // model near, the second near and the second far.
        EXPECT_EQ(fresh._pw_mats.size(), c.shared ? 2u : 3u);
        EXPECT_EQ(fresh._pw_count, 3);
        EXPECT_EQ(body_of(pb)->mesh->surface_get_material(1), b.glass);  // translucent: never swapped
    }
}

// No rule text occurs in "gnome_t2", so the default applies: colour is multiplied by 1 and stays
// 0.5, roughness becomes 0.5 × 0.72 = 0.36.
TEST_F(Props, NoRuleStillRoughensAndNoWeatheringFadesByItself) {
    PropModel model("gnome_t2");
    // Level 0 turns the weathering off, and it must be set before placing: no override is put on
    // and `_pw_count` stays 0. The fade at the end of the range is then left to the mesh
    // instance's own setting.
    m.prop_var_level = 0;
    engine::Node3D* p = prop(m, "gnome_t2", {0, 0, 0}, 0.0f, 1.0f, holder, 60.0f);
    EXPECT_EQ(model.opaque->albedo_color.r, 0.5f);
    EXPECT_NEAR(model.opaque->roughness, 0.5f * 0.72f, 1e-6);
    engine::MeshInstance3D* body = body_of(p);
    EXPECT_EQ(body->get_surface_override_material(0), nullptr);
    EXPECT_EQ(body->visibility_range.end, 60.0f);
    EXPECT_EQ(body->visibility_range.end_margin, 4.0f);
    EXPECT_EQ(body->visibility_range.fade, engine::VisibilityFade::Self);
    EXPECT_TRUE(p->is_in_group("far_props"));
    EXPECT_EQ(m._pw_count, 0);
}

// The count returned covers only colliders really made. The crate gets one and the 0.2 m mat none,
// and a second pass adds nothing to either; the crate placed afterwards is the only one served by
// the third pass.
TEST_F(Props, FittedCollidersOnceAndOnlyForNewProps) {
    PropModel crate("crate_t3");
    PropModel flat("mat_t3", {1.0f, 0.2f, 1.0f});
    engine::Node3D* a = prop(m, "crate_t3", {0, 0, 0}, 0.0f, 1.0f, holder);
    engine::Node3D* low = prop(m, "mat_t3", {3, 0, 0}, 0.0f, 1.0f, holder);
    EXPECT_EQ(_solidify_roof_props(m), 1);
    EXPECT_EQ(_solidify_roof_props(m), 0);
    int bodies = 0;
    for (engine::Node* c : a->get_children()) bodies += dynamic_cast<engine::StaticBody3D*>(c) ? 1 : 0;
    EXPECT_EQ(bodies, 1);
    for (engine::Node* c : low->get_children()) EXPECT_EQ(dynamic_cast<engine::StaticBody3D*>(c), nullptr);
    prop(m, "crate_t3", {6, 0, 0}, 0.0f, 1.0f, holder);
    EXPECT_EQ(_solidify_roof_props(m), 1);
}

// Of five props, three get a shadow: the plain one, the found one and the hidden one. The
// `dive_ok` prop and the one 200 m out are passed over. Metadata is set after placing, so it is
// `_contact_shadows` that reads it.
TEST_F(Props, ContactShadowsFollowSearchableProps) {
    PropModel crate("crate_t4");
    prop(m, "crate_t4", {0, 0, 0}, 0.0f, 1.0f, holder);
    engine::Node3D* found = prop(m, "crate_t4", {2, 0, 0}, 0.0f, 1.0f, holder);
    found->set_meta("kind", "scavenge");
    engine::Node3D* drowned = prop(m, "crate_t4", {4, 0, 0}, 0.0f, 1.0f, holder);
    drowned->set_meta("kind", "scavenge");
    drowned->set_meta("dive_ok", true);
    prop(m, "crate_t4", {200, 0, 0}, 0.0f, 1.0f, holder);  // too far from the town centre
    engine::Node3D* hidden = prop(m, "crate_t4", {6, 0, 0}, 0.0f, 1.0f, holder);
    hidden->set_meta("kind", "stash");
    hidden->hide();
    EXPECT_EQ(_contact_shadows(m), 3);
    // Counts the props looked at, including those passed over, so a later call starts behind them
    // and finds nothing new.
    EXPECT_EQ(m._contact_done, 5u);
    // Only props with a `kind` are kept here, as theirs are the shadows that may be switched
    // later; the plain crate's shadow has no entry.
    ASSERT_EQ(m._cshadow.size(), 2u);
    ASSERT_TRUE(m._cshadow.count(found->get_instance_id()));
    EXPECT_FALSE(m._cshadow.count(drowned->get_instance_id()));
    const ContactShadow& s = m._cshadow.at(hidden->get_instance_id());
    engine::MultiMeshInstance3D* set = s.set.get();
    ASSERT_NE(set, nullptr);
    // The drawn instance is scaled to nothing, while `s.xform` keeps the full transform, ready for
    // when the prop is shown.
    EXPECT_EQ(set->multimesh->get_instance_transform(s.index).basis, engine::Basis(0.0f));  // hidden: no shadow shown
    // A footprint 1 m wide gives a shadow 1.45 + 0.2 = 1.65 m across, reaching past the crate on
    // both sides.
    EXPECT_NEAR(s.xform.basis[0].x, 1.45f + 0.2f, 1e-5);
    EXPECT_NEAR(s.xform.origin.y, 0.012f, 1e-5);
    EXPECT_EQ(_contact_shadows(m), 0);  // nothing new
}

// A character's contact shadow is the props' soft square, lying just over the ground at its feet
// and casting nothing; one material serves every shadow.
TEST_F(Props, CharacterShadowLiesAtTheFeet) {
    const std::unique_ptr<engine::MeshInstance3D> a = character_shadow(m, 0.8f), b = character_shadow(m, 0.9f);
    EXPECT_EQ(a->get_name(), "ContactShadow");
    EXPECT_EQ(a->mesh, contact_shadow_quad(m));
    EXPECT_EQ(a->material_override, contact_shadow_material(m));
    EXPECT_EQ(a->material_override, b->material_override);
    EXPECT_EQ(a->cast_shadow, engine::ShadowCasting::Off);
    const engine::Transform3D t = a->get_transform();
    EXPECT_NEAR(t.origin.y, 0.012f, 1e-6f);
    EXPECT_NEAR(t.origin.x * t.origin.x + t.origin.z * t.origin.z, 0.0f, 1e-12f);
    // The shared square is 1 m wide, so the length of a basis column is the shadow's width in
    // metres.
    EXPECT_NEAR(glm::length(t.basis[0]), 0.8f, 1e-6f);
    EXPECT_NEAR(glm::length(t.basis[2]), 0.8f, 1e-6f);
    const auto* mat = dynamic_cast<const engine::StandardMaterial*>(a->material_override.get());
    ASSERT_NE(mat, nullptr);
    EXPECT_TRUE(mat->is_transparent());
}

// A part the game hides (a unit's second casing) is not in the footprint: the contact shadow sits
// under what shows, and is sized by it.
TEST_F(Props, HiddenPartsLeaveTheFootprintAndItsShadow) {
    PropModel unit("unit_t5");
    engine::Node3D* p = prop(m, "unit_t5", {0, 0, 0}, 0.0f, 1.0f, holder);
    p->set_meta("kind", "scavenge");
    auto spare = std::make_unique<engine::MeshInstance3D>("Spare");
    spare->mesh = engine::BoxMesh::make(engine::BoxParams{engine::Vector3(1.0f)});
    spare->set_position({1.5f, 0.5f, 0.0f});
    engine::MeshInstance3D* shown = p->add_child(std::move(spare));
    // The body spans x from -0.5 to 0.5 and the spare part from 1 to 2, so together they reach
    // from -0.5 to 2, which is 2.5 m.
    EXPECT_NEAR(_visual_aabb(p).size.x, 2.5f, 1e-4);  // both parts while both show
    shown->hide();
    const engine::AABB b = _visual_aabb(p);
    EXPECT_NEAR(b.position.x, -0.5f, 1e-4);
    EXPECT_NEAR(b.size.x, 1.0f, 1e-4);
    // The spare part has to be hidden before this call, which measures the prop and stores the
    // result. With both parts showing, the middle of the footprint would lie at x = 0.75 and not
    // at 0.
    EXPECT_EQ(_contact_shadows(m), 1);
    const ContactShadow& s = m._cshadow.at(p->get_instance_id());
    EXPECT_NEAR(s.xform.origin.x, 0.0f, 1e-4);
    EXPECT_NEAR(s.xform.basis[0].x, 1.45f + 0.2f, 1e-4);
}

}  // namespace
}  // namespace game
