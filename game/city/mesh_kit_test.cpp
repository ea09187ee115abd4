#include "game/city/mesh_kit.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/audio/audio_attach.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/visibility.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/main_node.h"
#include "game/services/game_audio.h"

namespace game {
namespace {

TEST(MeshKit, MaterialCacheKeys) {
    Main m;
    const engine::Color red{0.8f, 0.1f, 0.1f};
    EXPECT_EQ(_flat(m, red), _flat(m, red, 0.85f, 0.0f));
    EXPECT_NE(_flat(m, red), _flat(m, red, 0.5f));
    EXPECT_NE(_flat(m, red), _flat(m, red, 0.85f, 0.2f));
    EXPECT_NE(_flat(m, red), _flat(m, {0.8f, 0.1f, 0.11f}));
    // Roughness is not part of a textured material's key: the first call's material is kept.
    auto first = _tex_mat(m, "concrete", 0.3f, {1, 1, 1, 1}, 0.9f);
    EXPECT_EQ(_tex_mat(m, "concrete", 0.3f, {1, 1, 1, 1}, 0.4f), first);
    EXPECT_FLOAT_EQ(first->roughness, 0.9f);
    EXPECT_NE(_tex_mat(m, "concrete", 0.4f), first);
    // A see-through colour gives a bare material (invisible collision boxes).
    auto clear = _flat(m, {1, 1, 1, 0});
    EXPECT_TRUE(clear->get_textures().empty());
    EXPECT_EQ(clear->transparency, engine::Transparency::Alpha);
    EXPECT_EQ(held_wood(m), held_wood(m));
    EXPECT_EQ(_tarp(m, red)->cull_mode, engine::CullMode::Disabled);
    // At most four sheet variants per size and sag.
    EXPECT_EQ(draped_sheet(m, {2, 1.5f}, 0.2f, 1), draped_sheet(m, {2, 1.5f}, 0.2f, 5));
    EXPECT_NE(draped_sheet(m, {2, 1.5f}, 0.2f, 1), draped_sheet(m, {2, 1.5f}, 0.2f, 2));
}

class Merge : public ::testing::Test {
protected:
    void SetUp() override { unsetenv("NOMERGE"); }
    void TearDown() override { unsetenv("NOMERGE"); }
    int meshes(engine::Node* n) {
        int c = 0;
        n->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D*) { ++c; });
        return c;
    }
    Main m;
};

TEST_F(Merge, SkipsWhatItMustAndKeepsColliders) {
    engine::Node3D* holder = m.add_child(std::make_unique<engine::Node3D>("Holder"));
    holder->set_position({10, 0, 0});
    auto mat = _flat(m, {0.5f, 0.5f, 0.5f});
    engine::MeshInstance3D* a = box(m, {1, 1, 1}, {0, 0.5f, 0}, mat, true, holder);
    box(m, {2, 1, 1}, {3, 0.5f, 0}, mat, false, holder);
    engine::MeshInstance3D* hidden = box(m, {1, 1, 1}, {6, 0, 0}, mat, false, holder);
    hidden->hide();
    engine::MeshInstance3D* bare = box(m, {1, 1, 1}, {8, 0, 0}, nullptr, false, holder);
    engine::Node3D* keep = holder->add_child(std::make_unique<engine::Node3D>("Keep"));
    keep->set_meta("no_merge", true);
    box(m, {1, 1, 1}, {0, 0, 5}, mat, false, keep);
    auto* sphere = holder->add_child(std::make_unique<engine::MeshInstance3D>("Ball"));
    sphere->mesh = engine::SphereMesh::make();
    sphere->material_override = mat;
    engine::MeshInstance3D* unlit = box(m, {1, 1, 1}, {0, 0, -3}, mat, false, holder, false);

    const engine::Vector3 collider_at = a->get_global_position();
    EXPECT_EQ(merge_static(m, holder), 2);  // shadowed and unshadowed groups of one material
    EXPECT_TRUE(hidden->get_parent() == holder);
    EXPECT_TRUE(bare->get_parent() == holder);
    EXPECT_EQ(meshes(keep), 1);
    EXPECT_TRUE(sphere->get_parent() == holder);  // spheres only with `extra`
    (void)unlit;
    int merged = 0, bodies = 0;
    for (engine::Node* c : holder->get_children()) {
        if (c->get_name().rfind("Merged", 0) == 0) {
            ++merged;
            EXPECT_TRUE(c->get_meta("merged").as_bool(false));
        }
        if (auto* b = dynamic_cast<engine::StaticBody3D*>(c)) {
            ++bodies;
            EXPECT_EQ(b->get_global_position(), collider_at);  // kept its world place
        }
    }
    EXPECT_EQ(merged, 2);
    EXPECT_EQ(bodies, 1);
}

TEST_F(Merge, MirroredPartsKeepFacingOutAndRangesUseTheWorldBox) {
    engine::Node3D* holder = m.add_child(std::make_unique<engine::Node3D>("Holder"));
    auto mat = _flat(m, {0.5f, 0.5f, 0.5f});
    engine::MeshInstance3D* left = box(m, {1, 1, 1}, {-40, 0, 0}, mat, false, holder);
    left->set_scale({-1, 1, 1});
    box(m, {1, 1, 1}, {40, 0, 0}, mat, false, holder);
    ASSERT_EQ(merge_static(m, holder, false, 30.0f), 1);
    auto* merged = dynamic_cast<engine::MeshInstance3D*>(holder->find_child("Merged", false));
    ASSERT_NE(merged, nullptr);
    const engine::SurfaceArrays& s = merged->mesh->surface_get_arrays(0);
    for (size_t i = 0; i + 2 < s.corner_count(); i += 3) {
        const engine::Vector3 a = s.positions[s.corner(i)], b = s.positions[s.corner(i + 1)], c = s.positions[s.corner(i + 2)];
        const engine::Vector3 face = glm::cross(b - a, c - a);
        EXPECT_GT(glm::dot(face, s.normals[s.corner(i)]), 0.0f) << "triangle " << i / 3;
    }
    // Standing beside the left box, 80 m from the right one, the 30 m range still draws the merge.
    const engine::VisibilityResult v =
        engine::evaluate_visibility(merged->visibility_range, engine::visibility_distance(merged->get_world_aabb(), {-42, 0, 0}));
    EXPECT_TRUE(v.visible);
}

TEST_F(Merge, NomergeLeavesEveryPrimitive) {
    setenv("NOMERGE", "1", 1);
    engine::Node3D* holder = m.add_child(std::make_unique<engine::Node3D>("Holder"));
    auto mat = _flat(m, {0.5f, 0.5f, 0.5f});
    box(m, {1, 1, 1}, {0, 0, 0}, mat, false, holder);
    cyl(m, 0.5f, 1.0f, {2, 0, 0}, mat, false, holder);
    EXPECT_EQ(merge_static(m, holder), 0);
    EXPECT_EQ(meshes(holder), 2);
}

TEST(MeshKit, TarpRainPlaysOnceInTheScene) {
    engine::SceneTree tree;
    tree.add_service(std::make_unique<GameAudio>());
    std::unique_ptr<engine::AudioSession> sound = engine::attach_audio(tree, true);  // the offline mix
    Main m;
    engine::Node3D* tarp = tree.get_root()->add_child(std::make_unique<engine::Node3D>("Tarp"));
    engine::AudioPlayer3D* now = _tarp_rain(m, tarp);
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(now->is_playing());
    EXPECT_TRUE(now->loop);
    EXPECT_FLOAT_EQ(now->volume_db, -9.0f);
    EXPECT_FLOAT_EQ(now->unit_size, 2.5f);
    EXPECT_FLOAT_EQ(now->max_distance, 14.0f);
    // A host not yet in the scene: under a point of its own, starting when it enters.
    auto later = std::make_unique<engine::Node3D>("Lean-to");
    const engine::Vector3 at(0.5f, 1.2f, 0.0f);
    engine::AudioPlayer3D* waiting = _tarp_rain(m, later.get(), &at);
    EXPECT_EQ(waiting, nullptr);  // no scene, no audio service to ask
    engine::Node3D* placed = tree.get_root()->add_child(std::move(later));
    engine::AudioPlayer3D* hung = _tarp_rain(m, placed, &at);
    ASSERT_NE(hung, nullptr);
    EXPECT_EQ(dynamic_cast<engine::Node3D*>(hung->get_parent())->get_position(), at);
    EXPECT_EQ(m._tarps.size(), 2u);
}

TEST(MeshKit, BoxAndCylinderColliders) {
    Main m;
    engine::MeshInstance3D* b = box(m, {2, 1, 4}, {1, 2, 3}, nullptr);
    auto* body = dynamic_cast<engine::StaticBody3D*>(b->get_child(0));
    ASSERT_NE(body, nullptr);
    auto* shape = dynamic_cast<engine::CollisionShape3D*>(body->get_child(0));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->get_shape().half_extents, engine::Vector3(1, 0.5f, 2));
    engine::MeshInstance3D* c = cyl(m, 0.5f, 2.0f, {0, 0, 0}, nullptr, true, nullptr, 8);
    auto* cs = dynamic_cast<engine::CollisionShape3D*>(c->get_child(0)->get_child(0));
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->get_shape().kind, engine::ShapeKind::CYLINDER);
    EXPECT_EQ(box(m, {1, 1, 1}, {}, nullptr, false, nullptr, false)->cast_shadow, engine::ShadowCasting::Off);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// Seen from above, the sleeping bag's and the sheets' triangles face up (counter-clockwise) and
// their normals point up, so a material that culls back faces still draws their tops.
TEST(MeshKit, ClothMeshesFaceUp) {
    Main m;
    engine::MeshInstance3D* bag = soft_bag(m, {0.82f, 0.22f, 1.95f}, {0, 0.125f, 0}, nullptr, nullptr);
    for (const std::shared_ptr<engine::Mesh>& mesh : {bag->mesh, draped_sheet(m, {2.0f, 1.5f}, 0.2f, 1)}) {
        const engine::SurfaceArrays& a = mesh->surface_get_arrays(0);
        ASSERT_GE(a.corner_count(), 3u);
        int up = 0, tris = 0;
        for (size_t t = 0; t + 2 < a.corner_count(); t += 3, ++tris) {
            const engine::Vector3 p0 = a.positions[a.corner(t)], p1 = a.positions[a.corner(t + 1)], p2 = a.positions[a.corner(t + 2)];
            if (glm::cross(p1 - p0, p2 - p0).y > 0.0f) ++up;
        }
        EXPECT_GT(up, tris * 9 / 10);
        float mean_up = 0.0f;
        for (const engine::Vector3& n : a.normals) mean_up += n.y;
        EXPECT_GT(mean_up / float(a.normals.size()), 0.5f);
    }
}

}  // namespace
}  // namespace game
