#include "game/city/mesh_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdlib.h>

#include "engine/audio/audio_attach.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/render/visibility.h"
#include "engine/scene/scene_tree.h"
#include "game/city/small_mesh_culling.h"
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

// Two models' own copies of one wood (separate objects, separate textures of the same pixels) and a
// primitive in a third copy are one surface; a wood one step rougher, or with another picture, is
// not. Shader materials join on one shader with equal parameters.
TEST_F(Merge, MaterialsThatLookAlikeShareOneSurface) {
    auto picture = [](const engine::Color& c) {
        engine::Image img(4, 4, engine::ImageFormat::RGBA8);
        img.fill(c);
        return engine::Texture::from_image(std::move(img));
    };
    auto wood = [&](float rough, const engine::Color& c) {
        auto mat = std::make_shared<engine::StandardMaterial>();
        mat->albedo_texture = picture(c);
        mat->roughness = rough;
        return mat;
    };
    const engine::Color brown{0.5f, 0.3f, 0.1f, 1.0f}, grey{0.5f, 0.5f, 0.5f, 1.0f};
    auto first = wood(0.8f, brown), second = wood(0.8f, brown), third = wood(0.8f, brown);
    auto rougher = wood(0.9f, brown), other = wood(0.8f, grey);
    auto shader = std::make_shared<engine::Shader>();
    auto cloth = [&](float amp) {
        auto mat = std::make_shared<engine::ShaderMaterial>();
        mat->shader = shader;
        mat->set_shader_parameter("amp", amp);
        return mat;
    };
    auto sway = cloth(0.05f), sway_too = cloth(0.05f), sway_more = cloth(0.1f);
    ASSERT_TRUE(same_look(*first, *second));
    ASSERT_FALSE(same_look(*first, *rougher));
    ASSERT_FALSE(same_look(*first, *sway));

    engine::Node3D* holder = m.add_child(std::make_unique<engine::Node3D>("Holder"));
    const struct {
        std::shared_ptr<engine::Material> mat;
        int group;  // which merged mesh the box must end in
    } boxes[] = {{first, 0}, {second, 0}, {third, 0}, {rougher, 1}, {other, 2}, {sway, 3}, {sway_too, 3}, {sway_more, 4}};
    for (size_t i = 0; i < std::size(boxes); ++i) box(m, {1, 1, 1}, {float(i) * 2.0f, 0, 0}, boxes[i].mat, false, holder);
    ASSERT_EQ(merge_static(m, holder), 5);
    std::vector<engine::MeshInstance3D*> merged;
    for (engine::Node* c : holder->get_children()) merged.push_back(dynamic_cast<engine::MeshInstance3D*>(c));
    ASSERT_EQ(merged.size(), 5u);
    // Each merged mesh holds its boxes (24 corners of a box... counted by their centres' x) and
    // takes the first material of its group.
    for (size_t i = 0; i < std::size(boxes); ++i) {
        SCOPED_TRACE(i);
        engine::MeshInstance3D* g = merged[size_t(boxes[i].group)];
        ASSERT_NE(g, nullptr);
        const engine::AABB b = g->mesh->get_aabb();
        EXPECT_TRUE(b.position.x <= float(i) * 2.0f - 0.5f + 1e-4f && b.end().x >= float(i) * 2.0f + 0.5f - 1e-4f);
    }
    EXPECT_EQ(merged[0]->material_override, first);
    EXPECT_EQ(merged[0]->mesh->get_aabb().size.x, 5.0f);  // the first three boxes, 0 to 4 m
    EXPECT_EQ(merged[3]->material_override, sway);
    EXPECT_EQ(merged[1]->material_override, rougher);
}

// `no_merge` holds a node's pieces apart when it is true, not when it is false; the node a merge is
// called on merges what it holds whatever its own tag says (it keeps it out of its parent's merge).
TEST_F(Merge, NoMergeHoldsApartOnlyWhenTrueAndBelowTheRoot) {
    engine::Node3D* holder = m.add_child(std::make_unique<engine::Node3D>("Holder"));
    auto mat = _flat(m, {0.5f, 0.5f, 0.5f});
    engine::Node3D* off = holder->add_child(std::make_unique<engine::Node3D>("Off"));
    off->set_meta("no_merge", false);
    box(m, {1, 1, 1}, {0, 0, 0}, mat, false, off);
    engine::Node3D* kept = holder->add_child(std::make_unique<engine::Node3D>("Kept"));
    kept->set_meta("no_merge", true);
    for (float x : {2.0f, 4.0f}) box(m, {1, 1, 1}, {x, 0, 0}, mat, false, kept);
    box(m, {1, 1, 1}, {6, 0, 0}, mat, false, holder);
    EXPECT_EQ(merge_static(m, holder), 1);
    EXPECT_EQ(meshes(off), 0);
    EXPECT_EQ(meshes(kept), 2);
    // Merged on its own, the tagged node fuses its boxes, and its merge stays out of the holder's.
    EXPECT_EQ(merge_static(m, kept), 1);
    EXPECT_EQ(meshes(kept), 1);
    EXPECT_EQ(merge_static(m, holder), 0);
    EXPECT_EQ(meshes(kept), 1);
}

// A model tagged `fuse` joins a merge with `models`, every surface in the material that draws it (a
// surface override wins over the mesh's own); its node stays with its collider. A hidden mesh of a
// model stays (its shown ones join), a skinned or per-node-valued one stays, an untagged model stays
// whole, and a mesh the small-mesh pass gave a range joins only meshes of that range, which the
// merged mesh keeps.
TEST_F(Merge, FusedModelsJoinSurfaceBySurface) {
    engine::Node3D* holder = m.add_child(std::make_unique<engine::Node3D>("Holder"));
    holder->set_position({0, 10, 0});
    auto paint = _flat(m, {0.2f, 0.4f, 0.6f}), metal = _flat(m, {0.6f, 0.6f, 0.6f}, 0.4f, 0.8f), rust = _flat(m, {0.4f, 0.2f, 0.1f});
    // Two surfaces: a box (paint) and a box 1 m above it (metal, turned to rust by the node).
    auto two = std::make_shared<engine::Mesh>();
    for (int s = 0; s < 2; ++s) {
        engine::SurfaceArrays a = engine::BoxMesh::make({engine::Vector3(1.0f)})->surface_get_arrays(0);
        for (engine::Vector3& p : a.positions) p.y += float(s);
        two->add_surface(std::move(a), s == 0 ? paint : metal);
    }
    enum Kind { PLAIN, HIDDEN, SKINNED, VALUED, UNTAGGED, RANGED };
    std::vector<engine::Node3D*> models;
    for (Kind k : {PLAIN, HIDDEN, SKINNED, VALUED, UNTAGGED, RANGED}) {
        engine::Node3D* model = holder->add_child(std::make_unique<engine::Node3D>("Model"));
        model->set_position({float(k) * 3.0f, 0, 0});
        if (k != UNTAGGED) model->set_meta("fuse", true);
        _solid_box(m, {0, 0.5f, 0}, {1, 1, 1}, model);
        auto* mi = model->add_child(std::make_unique<engine::MeshInstance3D>("Part"));
        mi->mesh = two;
        mi->set_surface_override_material(1, rust);
        if (k == HIDDEN) {
            auto* extra = model->add_child(std::make_unique<engine::MeshInstance3D>("Extra"));
            extra->mesh = two;
            extra->hide();
        }
        if (k == SKINNED) mi->bone_matrices.assign(1, glm::mat4(1.0f));
        if (k == VALUED) mi->set_instance_shader_parameter("tint", 0.5f);
        if (k == RANGED) {
            mi->visibility_range.end = 30.0f;
            mi->visibility_range.fade = engine::VisibilityFade::Self;
            mi->set_meta(RANGE_K, 1.6);
            mi->add_to_group(SMALL_MESH_GROUP);
        }
        models.push_back(model);
    }
    box(m, {1, 1, 1}, {0, 3, 0}, paint, false, holder);  // a primitive in the model's paint
    // Without `models` the tagged models are left whole; with them they join.
    ASSERT_EQ(merge_static(m, holder), 1);
    EXPECT_EQ(meshes(models[PLAIN]), 1);
    ASSERT_EQ(merge_static(m, holder, false, 0.0f, false, true), 4);  // paint and rust, with and without a range
    EXPECT_EQ(meshes(models[PLAIN]), 0);
    EXPECT_EQ(meshes(models[HIDDEN]), 1);  // its shown part joined; the hidden one stays
    EXPECT_EQ(meshes(models[SKINNED]), 1);
    EXPECT_EQ(meshes(models[VALUED]), 1);
    EXPECT_EQ(meshes(models[UNTAGGED]), 1);
    EXPECT_EQ(meshes(models[RANGED]), 0);
    for (engine::Node3D* model : models) {
        EXPECT_EQ(model->get_parent(), holder);
        int bodies = 0;
        for (engine::Node* c : model->get_children()) bodies += dynamic_cast<engine::StaticBody3D*>(c) != nullptr;
        EXPECT_EQ(bodies, 1) << "the collider stays with the model";
    }
    // The merged meshes by what they hold (boxes in the holder's space).
    struct Want {
        std::shared_ptr<engine::Material> mat;
        float y0, y1, x0, x1;
        bool ranged;
    };
    const Want want[] = {{paint, 2.5f, 3.5f, -0.5f, 0.5f, false},  // the primitive, merged first
                         {paint, -0.5f, 0.5f, -0.5f, 3.5f, false},  // the plain and hidden-part models
                         {rust, 0.5f, 1.5f, -0.5f, 3.5f, false},
                         {paint, -0.5f, 0.5f, 14.5f, 15.5f, true},  // the ranged model's own
                         {rust, 0.5f, 1.5f, 14.5f, 15.5f, true}};
    std::vector<engine::MeshInstance3D*> merged;
    for (engine::Node* c : holder->get_children()) {
        auto* g = dynamic_cast<engine::MeshInstance3D*>(c);
        if (g && g->get_meta("merged", false).as_bool()) merged.push_back(g);
    }
    ASSERT_EQ(merged.size(), std::size(want));
    for (const Want& w : want) {
        const auto hit = std::find_if(merged.begin(), merged.end(), [&w](engine::MeshInstance3D* g) {
            const engine::AABB b = g->mesh->get_aabb();
            return g->material_override == w.mat && std::abs(b.position.y - w.y0) < 1e-4f && std::abs(b.end().y - w.y1) < 1e-4f &&
                   std::abs(b.position.x - w.x0) < 1e-4f && std::abs(b.end().x - w.x1) < 1e-4f;
        });
        ASSERT_NE(hit, merged.end()) << "no merged mesh at y " << w.y0 << ".." << w.y1 << ", x " << w.x0 << ".." << w.x1;
        EXPECT_EQ((*hit)->visibility_range.end, w.ranged ? 30.0f : 0.0f);
        EXPECT_EQ((*hit)->is_in_group(SMALL_MESH_GROUP), w.ranged);
        if (w.ranged) { EXPECT_DOUBLE_EQ((*hit)->get_meta(RANGE_K, 1.0).as_float(1.0), 1.6); }
    }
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
