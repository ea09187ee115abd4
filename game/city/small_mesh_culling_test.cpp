/*
 * Runs the culling and the dither fade on a bare main node with a few box meshes under it. The
 * first test hangs boxes of sizes around the limits, and others in places the pass must leave
 * alone, then calls it once and reads the results back from the meshes. The second test is one
 * sequence: its later checks rely on the copies that earlier calls left in the main node.
 */
#include "game/city/small_mesh_culling.h"

#include <gtest/gtest.h>

#include "engine/anim/skeleton_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/ui/canvas_layer.h"
#include "game/frame/main_node.h"
#include "game/survivor/player.h"

namespace game {
namespace {

// The parent owns the box; the returned pointer is borrowed and lasts only as long as the tree.
engine::MeshInstance3D* cube(engine::Node* parent, float size) {
    auto* mi = parent->add_child(std::make_unique<engine::MeshInstance3D>("Cube"));
    mi->mesh = engine::BoxMesh::make({engine::Vector3(size)});
    return mi;
}

TEST(SmallMeshCulling, SizesShadowsAndRanges) {
    Main m;
    engine::Node3D* street = m.add_child(std::make_unique<engine::Node3D>("Street"));
    struct Case {
        float size;
        bool shadow;
        bool marked;
        double range_k;
    };
    // The sizes bracket the limits: 1.2 loses its shadow and 1.3 keeps it, the range factor rises
    // between 1.3 and 1.5, and 4.0 is still marked while 4.01 is not.
    const Case cases[] = {{1.2f, false, true, 1.0}, {1.3f, true, true, 1.0}, {1.5f, true, true, 1.6},
                          {4.0f, true, true, 1.6},  {4.01f, true, false, 0.0}};
    std::vector<engine::MeshInstance3D*> meshes;
    for (const Case& c : cases) meshes.push_back(cube(street, c.size));
    engine::MeshInstance3D* ranged = cube(street, 1.0f);
    ranged->visibility_range.end = 30.0f;
    engine::MeshInstance3D* district = cube(m.add_child(std::make_unique<engine::Node3D>("District")), 1.0f);
    engine::MeshInstance3D* direct = cube(&m, 1.0f);
    engine::Node* overlay = street->add_child(std::make_unique<engine::CanvasLayer>(3));
    engine::MeshInstance3D* on_overlay = cube(overlay, 1.0f);
    engine::MeshInstance3D* rigged = cube(street->add_child(std::make_unique<engine::Skeleton3D>()), 1.0f);
    Player* player = street->add_child(std::make_unique<Player>());
    m.player = player;
    engine::MeshInstance3D* carried = cube(player, 0.3f);

    // The four are the first four table boxes; the box with its own range loses its shadow but is
    // not counted.
    EXPECT_EQ(_cull_small_meshes(m), 4);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].size);
        EXPECT_EQ(meshes[i]->cast_shadow != engine::ShadowCasting::Off, cases[i].shadow);
        EXPECT_EQ(meshes[i]->is_in_group(SMALL_MESH_GROUP), cases[i].marked);
        if (cases[i].marked) {
            EXPECT_EQ(meshes[i]->get_meta(RANGE_K).to_float(), cases[i].range_k);
            EXPECT_EQ(meshes[i]->visibility_range.end_margin, 5.0f);
            EXPECT_EQ(meshes[i]->visibility_range.fade, engine::VisibilityFade::Self);
        }
    }
    EXPECT_EQ(ranged->cast_shadow, engine::ShadowCasting::Off);  // small: no shadow, its own range kept
    EXPECT_FALSE(ranged->is_in_group(SMALL_MESH_GROUP));
    EXPECT_EQ(ranged->visibility_range.end, 30.0f);
    // At 1.0 and 0.3 these are small enough to lose their shadows, so only their place in the tree
    // spares them.
    for (auto* untouched : {district, direct, on_overlay, rigged, carried}) {
        EXPECT_EQ(untouched->cast_shadow, engine::ShadowCasting::On);
        EXPECT_FALSE(untouched->is_in_group(SMALL_MESH_GROUP));
    }
}

TEST(SmallMeshCulling, DitherCopiesPerSourceAndTag) {
    Main m;
    auto source = std::make_shared<engine::StandardMaterial>();
    auto custom = std::make_shared<engine::ShaderMaterial>();
    engine::Node3D* root = m.add_child(std::make_unique<engine::Node3D>("Dress"));
    engine::MeshInstance3D* a = cube(root, 1.0f);
    a->material_override = source;
    engine::MeshInstance3D* b = cube(root, 1.0f);
    // Here the source sits on the mesh's surface, so the copy has to land in the instance's
    // surface slot.
    b->mesh->surface_set_material(0, source);
    engine::MeshInstance3D* c = cube(root, 1.0f);
    c->material_override = custom;

    dither_out(m, root, 45.0f, "life_big");
    auto copy = std::dynamic_pointer_cast<engine::StandardMaterial>(a->material_override);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(b->get_surface_override_material(0), copy);
    EXPECT_EQ(c->material_override, custom);  // custom shaders are never faded
    EXPECT_EQ(copy->distance_fade_mode, engine::DistanceFadeMode::PixelDither);
    // The minimum is above the maximum, so the fade thins out with distance: 45 - 1 = 44 and 45 -
    // 12 = 33.
    EXPECT_EQ(copy->distance_fade_min_distance, 44.0f);  // gone beyond 44 m
    EXPECT_EQ(copy->distance_fade_max_distance, 33.0f);  // whole nearer than 33 m
    EXPECT_EQ(source->distance_fade_mode, engine::DistanceFadeMode::Disabled);

    // Again under the same tag: the same copy, moved to the new end (a copy is never copied).
    dither_out(m, root, 60.0f, "life_big");
    EXPECT_EQ(a->material_override, copy);
    EXPECT_EQ(copy->distance_fade_min_distance, 59.0f);
    // Another tag: its own copy with its own fade.
    auto other = _dither_copy(m, source, 30.0f, "street_dress");
    EXPECT_NE(other, copy);
    EXPECT_EQ(copy->distance_fade_min_distance, 59.0f);
    // A copy passed in is traced back to its source, so two tags leave just two entries.
    EXPECT_EQ(_dither_copy(m, copy, 30.0f, "street_dress"), other);
    EXPECT_EQ(m._dither_mats.size(), 2u);
}

}  // namespace
}  // namespace game
