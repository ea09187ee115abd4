/*
 * Exercises LifeBatch on tiny hand-made scenes: primitive meshes go under a source node, `merge`
 * moves them into pending groups of a destination node, and `flush` turns those groups into batch
 * meshes that the tests then read back. Colliders are there as soon as `merge` returns, while
 * batches appear after `flush`, and joining cells works on batches already flushed. Pending
 * groups, shared family materials and faded copies live in state common to the whole process, so
 * the fixture clears it around its tests. The checks look at vertex channels, bounds, node names
 * and material identity, and nothing is rendered.
 */
#include "game/life/life_batch.h"

#include <gtest/gtest.h>

#include "engine/core/math.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/scene/node_3d.h"

namespace game {
namespace {

using engine::Vector3;

// A texture with nothing but its path filled in. That is enough here, because the family keys and
// the atlas lookup go by the path, not by the pixels.
std::shared_ptr<engine::Texture> tex_at(const std::string& path) {
    auto t = std::make_shared<engine::Texture>();
    t->path = path;
    return t;
}

// The second argument of the Shader is what tells the families apart: the source text is the same
// for all of them. The "tex" parameter stays unset when no path is given, which is how a plain
// cloth ("cloth") differs from a pictured one ("cloth_" plus the path).
std::shared_ptr<engine::ShaderMaterial> shader_mat(const char* shader, const std::string& tex = "") {
    auto m = std::make_shared<engine::ShaderMaterial>();
    m->shader = std::make_shared<engine::Shader>("void fragment() { ALBEDO = vec3(1.0); }", shader);
    if (!tex.empty()) m->set_shader_parameter("tex", tex_at(tex));
    return m;
}

// Makes a new material object on every call, so two pieces with equal colours still have different
// materials, and sharing a batch must come from the family, not from the pointer.
std::shared_ptr<engine::StandardMaterial> flat(const engine::Color& c, float rough) {
    auto m = std::make_shared<engine::StandardMaterial>();
    m->albedo_color = c;
    m->roughness = rough;
    return m;
}

// Holds a scene of two siblings, the source `src` and the destination `dst`. `root` owns both and
// must be declared before them, since their initialisers add them to it. All three keep their
// default transform, so a piece's local position is also its world position.
class Batch : public ::testing::Test {
protected:
    // Reset on both sides: a pending merge or a shared material left over from another test would
    // change batch counts and identity checks, and nothing from here should reach tests that run
    // later.
    void SetUp() override { LifeBatch::_reset_for_tests(); }
    void TearDown() override { LifeBatch::_reset_for_tests(); }

    engine::Node3D root{"Root"};
    engine::Node3D* src = root.add_child(std::make_unique<engine::Node3D>("Dress"));
    engine::Node3D* dst = root.add_child(std::make_unique<engine::Node3D>("Cells"));

    // Adds a box under `parent`, or under `src` when none is given. The scene tree owns the node;
    // the returned pointer dangles once `merge` has taken the piece, so tests keep using it only
    // for pieces that stay or before merging.
    engine::MeshInstance3D* add_box(const Vector3& size, const Vector3& at, std::shared_ptr<engine::Material> mat,
                                    engine::Node* parent = nullptr) {
        auto n = std::make_unique<engine::MeshInstance3D>("Box");
        n->mesh = engine::BoxMesh::make({size});
        n->material_override = std::move(mat);
        n->set_position(at);
        return (parent ? parent : src)->add_child(std::move(n));
    }
    // Adds an upright plane 1 wide and 2 high, facing along z, always under `src`. Its normal
    // gives the mirroring test a side to check, and its 0 to 1 texture coordinates suit the atlas
    // test.
    engine::MeshInstance3D* add_card(const Vector3& at, std::shared_ptr<engine::Material> mat) {
        engine::PlaneParams p;
        p.size = {1.0f, 2.0f};
        p.orientation = engine::PlaneOrientation::FaceZ;
        auto n = std::make_unique<engine::MeshInstance3D>("Card");
        n->mesh = engine::PlaneMesh::make(p);
        n->material_override = std::move(mat);
        n->set_position(at);
        return src->add_child(std::move(n));
    }
    // Collects the mesh instances at any depth under the destination, in traversal order. Before a
    // flush this is empty, as merged pieces are then pending data and not nodes. The pointers must
    // be fetched again after `join_cells`, which replaces several batches by fewer.
    std::vector<engine::MeshInstance3D*> batches() {
        std::vector<engine::MeshInstance3D*> out;
        dst->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) { out.push_back(mi); });
        return out;
    }
    // Counts shapes under the destination alone, so a body that was carried over to the source
    // does not show up here.
    int box_shapes() {
        int n = 0;
        dst->for_each_descendant<engine::CollisionShape3D>([&](engine::CollisionShape3D*) { ++n; });
        return n;
    }
};

// Cells come from a floor, not from truncation: -0.5 / 60 is about -0.008 and must give -1, where
// truncating would give 0 and make the cells around the origin twice as wide. A border belongs to
// the higher cell: -60 gives -1, and -60.1 gives -2. The centre of cell -1 is (-1 + 0.5) * 60 =
// -30.
TEST(LifeBatchCells, NegativeCoordinatesFallInNegativeCells) {
    EXPECT_EQ(LifeBatch::cell_of(Vector3(-0.5f, 0, 0), 60.0f), engine::Vector2i(-1, 0));
    EXPECT_EQ(LifeBatch::cell_of(Vector3(59.9f, 0, -60.0f), 60.0f), engine::Vector2i(0, -1));
    EXPECT_EQ(LifeBatch::cell_of(Vector3(60.0f, 0, -60.1f), 60.0f), engine::Vector2i(1, -2));
    EXPECT_EQ(LifeBatch::cell_centre({-1, 0}, 60.0f), Vector3(-30.0f, 0.0f, 30.0f));
    // The card variation is never negative and none for most positions.
    int none = 0;
    // The positions are fixed, so the count is the same on every run. About 60 % of 400 cards
    // would be 240 without variation; the limits of 180 and 300 leave room around that share
    // without tying the test to exact values.
    for (int i = 0; i < 400; ++i) {
        const float v = LifeBatch::card_variation(Vector3(float(i) * 1.37f - 200.0f, 0, float(i % 17) * -3.1f));
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 0.55f);
        none += v == 0.0f;
    }
    EXPECT_GT(none, 180);
    EXPECT_LT(none, 300);
}

// A batch's vertices are stored relative to its holder, which stands at the cell centre. The box
// at (-0.5, 2, 1) falls in cell (-1, 0) with centre (-30, 0, 30), so its middle becomes x = -0.5 +
// 30 = 29.5 and z = 1 - 30 = -29, and the holder's position brings it back to -0.5 in the world.
TEST_F(Batch, MeshNearTheOriginGoesToItsCellRelativeToTheCentre) {
    add_box(Vector3(1.0f), Vector3(-0.5f, 2.0f, 1.0f), flat({0.5f, 0.2f, 0.1f, 1}, 0.6f));
    LifeBatch::merge(src, dst, 60.0f, false);
    EXPECT_EQ(src->get_child_count(), 0);  // the source mesh is gone
    LifeBatch::flush(dst);
    auto* holder = dynamic_cast<engine::Node3D*>(dst->find_child("-1_0", false));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->get_position(), Vector3(-30.0f, 0.0f, 30.0f));
    auto out = batches();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->get_name(), "Batch");
    EXPECT_TRUE(out[0]->get_meta("merged").as_bool());
    // `merge` was called with shadows off, and that setting has to reach the finished batch.
    EXPECT_EQ(out[0]->cast_shadow, engine::ShadowCasting::Off);
    const engine::AABB box = out[0]->mesh->get_aabb();
    EXPECT_NEAR(box.get_center().x, 29.5f, 1e-4f);  // -0.5 relative to -30
    EXPECT_NEAR(box.get_center().z, -29.0f, 1e-4f);
    EXPECT_NEAR(out[0]->get_world_aabb().get_center().x, -0.5f, 1e-4f);
}

// Three reasons to leave a mesh alone: no material override, hidden, or a mesh that is not one of
// the primitive classes. Since none of them is merged, their pointers stay valid after `merge`.
TEST_F(Batch, WhatIsNotMergedStaysInPlace) {
    auto* bare = add_box(Vector3(1.0f), Vector3(0.0f), nullptr);  // no override
    auto* hidden = add_box(Vector3(1.0f), Vector3(2.0f), flat({1, 0, 0, 1}, 0.5f));
    hidden->set_visible(false);
    auto* made = src->add_child(std::make_unique<engine::MeshInstance3D>("Model"));
    made->mesh = std::make_shared<engine::Mesh>();
    // The surface holds the same geometry a box primitive would, so what keeps this piece out is
    // the class of its mesh and not its shape.
    made->mesh->add_surface(engine::build_primitive(engine::BoxParams{}));  // not a primitive mesh
    made->material_override = flat({0, 1, 0, 1}, 0.5f);
    LifeBatch::merge(src, dst, 60.0f, false);
    LifeBatch::flush(dst);
    EXPECT_EQ(src->get_child_count(), 3);
    EXPECT_EQ(bare->get_parent(), src);
    EXPECT_EQ(hidden->get_parent(), src);
    // With nothing eligible, no cell holder and no collider body may be created either.
    EXPECT_EQ(dst->get_child_count(), 0);
    EXPECT_EQ(LifeBatch::pending_count(), 0u);
}

// Two materials that differ in colour and roughness end in one batch. The colour goes to the
// vertex colour's rgb and the roughness to its alpha, so alpha here does not mean opacity.
TEST_F(Batch, FlatColoursShareOneBatchAndKeepTheirColourInTheVertices) {
    add_box(Vector3(0.5f), Vector3(1.0f, 0.0f, 1.0f), flat({0.8f, 0.1f, 0.1f, 1}, 0.3f));
    add_box(Vector3(0.5f), Vector3(3.0f, 0.0f, 1.0f), flat({0.1f, 0.2f, 0.9f, 1}, 0.9f));
    LifeBatch::merge(src, dst, 60.0f, false);
    LifeBatch::flush(dst);
    auto out = batches();
    ASSERT_EQ(out.size(), 1u);
    const engine::SurfaceArrays& a = out[0]->mesh->surface_get_arrays(0);
    ASSERT_EQ(a.colors.size(), a.positions.size());
    ASSERT_EQ(a.uv2s.size(), a.positions.size());
    int red = 0, blue = 0;
    for (size_t i = 0; i < a.positions.size(); ++i) {
        // Both boxes lie in cell (0, 0), whose centre is at x = 30. Back in world space they span
        // 0.75 to 1.25 and 2.75 to 3.25, so x = 2 separates them cleanly.
        const float x = a.positions[i].x + 30.0f;  // back to world
        if (x < 2.0f) {
            EXPECT_FLOAT_EQ(a.colors[i].r, 0.8f);
            EXPECT_FLOAT_EQ(a.colors[i].a, 0.3f);
            ++red;
        } else {
            EXPECT_FLOAT_EQ(a.colors[i].b, 0.9f);
            EXPECT_FLOAT_EQ(a.colors[i].a, 0.9f);
            ++blue;
        }
    }
    // Both pieces are the same kind of box and so have the same number of vertices; a difference
    // would mean vertices were lost or displaced.
    EXPECT_EQ(red, blue);
    EXPECT_EQ(a.indices.size() % 3, 0u);
}

// Fixes how materials are sorted into families. Flat colours and the triplanar grime texture share
// "vcol"; a plain texture gets a family per path; cards found in the atlas share "foliage".
// Whatever the vertices can't express, such as alpha blending, another triplanar texture, a card
// outside the atlas or an unknown shader, keeps its own material and group.
TEST_F(Batch, FamilyTable) {
    auto grime = std::make_shared<engine::StandardMaterial>();
    grime->albedo_texture = tex_at("assets/textures/grime_diff.png");
    grime->uv1_triplanar = true;
    grime->albedo_color = {0.3f, 0.4f, 0.5f, 1};
    grime->roughness = 0.6f;
    auto glass = flat({0.7f, 0.8f, 0.8f, 0.16f}, 0.1f);
    glass->transparency = engine::Transparency::Alpha;
    auto planks = std::make_shared<engine::StandardMaterial>();
    planks->albedo_texture = tex_at("assets/textures/brown_planks_03_diff.jpg");
    planks->uv1_triplanar = true;
    auto tiled = std::make_shared<engine::StandardMaterial>();
    tiled->albedo_texture = tex_at("assets/fx/street_life/notices.png");
    tiled->uv1_scale = Vector3(0.25f, 0.5f, 1.0f);
    tiled->uv1_offset = Vector3(0.75f, 0.5f, 0.0f);
    auto card = shader_mat("foliage_card", "assets/fx/roof_life/ivy_card.png");
    card->set_shader_parameter("pin", 0.0f);
    card->set_shader_parameter("sway", 0.06f);
    auto stray_card = shader_mat("foliage_card", "assets/fx/roof_life/fern.png");
    auto cloth = shader_mat("cloth_sway");
    cloth->set_shader_parameter("color", engine::Color(0.2f, 0.3f, 0.4f, 1));
    cloth->set_shader_parameter("amp", 0.1f);
    auto banner = shader_mat("cloth_sway", "assets/fx/roof_life/banner_0.png");
    auto other = shader_mat("water");

    // One row of the table: a source material with the key and texture coordinate mode it must
    // yield.
    struct Case {
        std::shared_ptr<engine::Material> mat;
        std::string key;  // "own" for a group of its own
        LifeBatch::UvMode mode;
    };
    const Case cases[] = {
        {grime, "vcol", LifeBatch::UvMode::None},
        {flat({1, 1, 1, 1}, 0.5f), "vcol", LifeBatch::UvMode::None},
        {glass, "own", LifeBatch::UvMode::None},
        {planks, "own", LifeBatch::UvMode::None},
        {tiled, "tex_assets/fx/street_life/notices.png", LifeBatch::UvMode::Tile},
        {card, "foliage", LifeBatch::UvMode::Atlas},
        {stray_card, "own", LifeBatch::UvMode::None},
        {cloth, "cloth", LifeBatch::UvMode::None},
        {banner, "cloth_assets/fx/roof_life/banner_0.png", LifeBatch::UvMode::None},
        {other, "own", LifeBatch::UvMode::None},
    };
    for (const Case& c : cases) {
        const LifeBatch::Family f = LifeBatch::_family(c.mat);
        // A group of its own is keyed by "m" and the material's rid, so it is shared just by
        // pieces that use that very material object.
        const std::string want = c.key == "own" ? "m" + std::to_string(c.mat->rid()) : c.key;
        EXPECT_EQ(f.key, want) << c.key;
        EXPECT_EQ(f.mode, c.mode) << c.key;
        // A group of its own draws with the source material itself. A shared family must not, or
        // the tint or tiling of whichever piece came first would apply to all the others.
        if (c.key == "own") EXPECT_EQ(f.material, c.mat);
        else EXPECT_NE(f.material, c.mat);
    }
    // What each family carries in its vertices.
    const LifeBatch::Family g = LifeBatch::_family(grime);
    // The fourth component is the roughness 0.6; the material's own alpha of 1 is not carried.
    EXPECT_EQ(g.color, engine::Color(0.3f, 0.4f, 0.5f, 0.6f));
    const LifeBatch::Family c = LifeBatch::_family(card);
    EXPECT_FLOAT_EQ(c.color.r, 0.0f);
    // Sway is stored ten times larger, 0.06 as 0.6, while pin goes into red unchanged. A change of
    // this factor must be matched in the card shader, or merged cards will swing differently.
    EXPECT_FLOAT_EQ(c.color.g, 0.6f);
    EXPECT_EQ(c.rect.x, 0);
    EXPECT_EQ(c.rect.h, 1024);
    const LifeBatch::Family k = LifeBatch::_family(cloth);
    // The cloth's amplitude travels in alpha, with 0.1 stored as 0.4, next to its colour in rgb.
    EXPECT_FLOAT_EQ(k.color.a, 0.4f);
    const LifeBatch::Family t = LifeBatch::_family(tiled);
    EXPECT_EQ(t.tile_scale, engine::Vector2(0.25f, 0.5f));
    // Shared materials are made once per family and reused.
    EXPECT_EQ(LifeBatch::_family(banner).material, LifeBatch::_family(shader_mat("cloth_sway", "assets/fx/roof_life/banner_0.png")).material);
    EXPECT_EQ(LifeBatch::_family(tiled).material, t.material);
    // The tiling of 0.25 by 0.5 moves into the texture coordinates, so the shared material must
    // keep a scale of 1; otherwise it would be applied twice.
    EXPECT_EQ(std::static_pointer_cast<engine::StandardMaterial>(t.material)->uv1_scale, Vector3(1.0f));
}

// Follows a card through merge and flush. Colour carries pin, sway times ten and the variation;
// the first texture coordinates point into the atlas, and the second keep the card's own 0 to 1
// range, which can't be read from the atlas position alone.
TEST_F(Batch, CardChannelsCarryPinSwayAtlasAndOwnCoordinates) {
    auto card = shader_mat("foliage_card", "assets/fx/roof_life/tuft_card.png");
    card->set_shader_parameter("pin", 1.0f);
    card->set_shader_parameter("sway", 0.05f);
    add_card(Vector3(10.0f, 0.0f, 10.0f), card);
    LifeBatch::merge(src, dst, 60.0f, true);
    LifeBatch::flush(dst);
    auto out = batches();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->cast_shadow, engine::ShadowCasting::On);
    const engine::SurfaceArrays& a = out[0]->mesh->surface_get_arrays(0);
    // The variation is taken from the card's position and is one value for the whole card;
    // computed per vertex, it would differ across a single plant.
    const float var = LifeBatch::card_variation(Vector3(10.0f, 0.0f, 10.0f));
    for (size_t i = 0; i < a.positions.size(); ++i) {
        EXPECT_FLOAT_EQ(a.colors[i].r, 1.0f);
        EXPECT_NEAR(a.colors[i].g, 0.5f, 1e-6f);
        EXPECT_FLOAT_EQ(a.colors[i].b, var);
        // tuft_card.png sits at (1536, 1536), 256 square.
        EXPECT_NEAR(a.uvs[i].x, (1536.0f + a.uv2s[i].x * 256.0f) / 2048.0f, 1e-6f);
        // The second coordinates serve as the input here: 0 maps to 1536 / 2048 = 0.75 and 1 maps
        // to 1792 / 2048 = 0.875, so the card stays inside its own rectangle.
        EXPECT_NEAR(a.uvs[i].y, (1536.0f + a.uv2s[i].y * 256.0f) / 2048.0f, 1e-6f);
    }
    EXPECT_EQ(box_shapes(), 0);  // cards never collide
}

// A scale of -1 on one axis reverses the winding of the triangles once the transform is baked into
// the vertices. The merge has to swap the index order for such pieces, or back-face culling and
// the normals would disagree.
TEST_F(Batch, MirroredPiecesKeepFacingOutwards) {
    auto mat = flat({1, 1, 1, 1}, 0.5f);
    auto* card = add_card(Vector3(5.0f, 1.0f, 5.0f), mat);
    card->set_scale(Vector3(-1.0f, 1.0f, 1.0f));
    LifeBatch::merge(src, dst, 60.0f, false);
    LifeBatch::flush(dst);
    auto out = batches();
    ASSERT_EQ(out.size(), 1u);
    const engine::SurfaceArrays& a = out[0]->mesh->surface_get_arrays(0);
    ASSERT_GE(a.indices.size(), 3u);
    for (size_t t = 0; t + 2 < a.indices.size(); t += 3) {
        const Vector3 p0 = a.positions[a.indices[t]], p1 = a.positions[a.indices[t + 1]], p2 = a.positions[a.indices[t + 2]];
        // The geometric normal from the winding must point to the same side as the stored one, so
        // the dot product is positive for each triangle.
        const Vector3 face = glm::cross(p1 - p0, p2 - p0);
        EXPECT_GT(glm::dot(face, a.normals[a.indices[t]]), 0.0f) << "triangle " << t / 3;
    }
}

// Whether a piece is solid is judged by its world box, after rotation. The panel is 0.04 thick,
// but tilted by 0.55 rad its world box is about 1.65 * sin 0.55 + 0.04 * cos 0.55 = 0.90 high, so
// it gets a collider, while the flat slab of 0.14 does not.
TEST_F(Batch, CollidersGoByTheWorldBox) {
    struct Case {
        const char* what;
        Vector3 size;
        float tilt;  // about x
        bool collider;
    };
    const Case cases[] = {
        {"crate", {0.6f, 0.5f, 0.6f}, 0.0f, true},
        {"low slab", {2.0f, 0.14f, 2.0f}, 0.0f, false},
        {"thin post", {0.1f, 2.0f, 0.1f}, 0.0f, false},
        {"thin long panel", {0.05f, 0.3f, 2.0f}, 0.0f, false},
        {"tilted solar panel", {1.0f, 0.04f, 1.65f}, 0.55f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LifeBatch::_reset_for_tests();
        // Clears the bodies of the previous case; the crate's collider would otherwise be counted
        // for the low slab, which expects none.
        for (engine::Node* n : dst->get_children()) dst->remove_child(n);
        auto* b = add_box(c.size, Vector3(3.0f, 1.0f, 3.0f), flat({0.5f, 0.5f, 0.5f, 1}, 0.5f));
        b->set_rotation(Vector3(c.tilt, 0.0f, 0.0f));
        LifeBatch::merge(src, dst, 60.0f, false);
        // Checked before the flush on purpose: colliders are made during `merge` and do not wait
        // for the batch meshes.
        EXPECT_EQ(box_shapes(), c.collider ? 1 : 0);
        if (c.collider) {
            auto* body = dynamic_cast<engine::StaticBody3D*>(dst->find_child("Col_0_0", false));
            ASSERT_NE(body, nullptr);
            auto* shape = dynamic_cast<engine::CollisionShape3D*>(body->get_child(0));
            ASSERT_NE(shape, nullptr);
            EXPECT_NEAR(shape->get_position().y, 1.0f, 1e-4f);
            const Vector3 half = shape->get_shape().half_extents;
            // The collider keeps the piece's own size, not that of the world box used for the
            // decision. Sides are at least 0.05 long: the panel's 0.04 becomes 0.05, a half extent
            // of 0.025.
            EXPECT_NEAR(half.x, std::max(c.size.x, 0.05f) * 0.5f, 1e-4f);
            EXPECT_NEAR(half.y, std::max(c.size.y, 0.05f) * 0.5f, 1e-4f);
        }
        LifeBatch::flush(dst);
    }
}

// The merged mesh is freed, so a physics body hanging under it must first move to the source node,
// or it would go with its parent. It keeps its world position: as a child it had no offset, and
// afterwards it still stands at (4, 2, 4).
TEST_F(Batch, ACarriedBodyMovesToTheSourceAndTheMergedPieceStillCollides) {
    auto* b = add_box(Vector3(0.8f), Vector3(4.0f, 2.0f, 4.0f), flat({0.5f, 0.5f, 0.5f, 1}, 0.5f));
    auto* own = b->add_child(std::make_unique<engine::StaticBody3D>("Own"));
    own->add_child(std::make_unique<engine::CollisionShape3D>(engine::ShapeDesc::box(Vector3(0.4f))));
    LifeBatch::merge(src, dst, 60.0f, false);
    LifeBatch::flush(dst);
    auto* kept = dynamic_cast<engine::StaticBody3D*>(src->find_child("Own", false));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->get_global_transform().origin, Vector3(4.0f, 2.0f, 4.0f));
    // This one shape is the collider made for the merged piece. The carried body has a shape too,
    // but sits under the source and is not counted.
    EXPECT_EQ(box_shapes(), 1);
}

// A flush forgets its pending groups, so repeating it adds nothing. A later merge into the same
// cell finds the existing holder by name but does not reopen its finished batch: the new piece
// becomes a second one beside it.
TEST_F(Batch, SecondFlushDoesNothingAndALaterMergeReusesTheHolders) {
    auto mat = flat({0.5f, 0.5f, 0.5f, 1}, 0.5f);
    add_box(Vector3(0.5f), Vector3(1.0f), mat);
    LifeBatch::merge(src, dst, 60.0f, false);
    LifeBatch::flush(dst);
    LifeBatch::flush(dst);
    EXPECT_EQ(batches().size(), 1u);
    add_box(Vector3(0.5f), Vector3(2.0f), mat);
    LifeBatch::merge(src, dst, 60.0f, false);
    LifeBatch::flush(dst);
    EXPECT_EQ(dst->find_children_by_prefix("0_0", false).size(), 1u);
    EXPECT_EQ(batches().size(), 2u);  // a second batch under the same holder
}

// Before joining there are five batches: red flat, picture and grey flat in cell (-1, 0), blue
// flat in (1, 0), and a picture in (1, 1). Family and shadow setting leave three. Vertices from
// other cells must be shifted by the difference between the holders' positions to stay where they
// stood.
TEST_F(Batch, JoinedCellsDrawEachFamilyOnceWithEveryVertexWhereItStood) {
    // A building's dressing over three cells: two flat colours, a tiled picture in two cells, and a
    // flat piece that casts a shadow (a batch apart from the flat pieces that do not).
    add_box(Vector3(0.5f), Vector3(-0.5f, 1.0f, 1.0f), flat({0.8f, 0.1f, 0.1f, 1}, 0.3f));
    add_box(Vector3(0.5f, 0.6f, 0.5f), Vector3(100.0f, 1.0f, 1.0f), flat({0.1f, 0.2f, 0.9f, 1}, 0.9f));
    auto pictured = std::make_shared<engine::StandardMaterial>();
    pictured->albedo_texture = tex_at("assets/fx/street_life/awning.png");
    add_box(Vector3(1.0f), Vector3(100.0f, 3.0f, 70.0f), pictured);
    add_box(Vector3(1.0f), Vector3(-10.0f, 3.0f, 1.0f), pictured);
    // The piece's own Off holds even though `merge` is called with shadows on, which is why it
    // forms a batch apart from the other flat pieces.
    add_box(Vector3(0.5f), Vector3(-2.0f, 1.0f, 1.0f), flat({0.3f, 0.3f, 0.3f, 1}, 0.5f))->cast_shadow =
        engine::ShadowCasting::Off;
    LifeBatch::merge(src, dst, 60.0f, true);
    LifeBatch::flush(dst);
    ASSERT_EQ(batches().size(), 5u);
    std::vector<engine::AABB> before;
    for (engine::MeshInstance3D* b : batches()) before.push_back(b->get_world_aabb());
    const int colliders = box_shapes();

    EXPECT_EQ(LifeBatch::join_cells(dst), 3);
    auto out = batches();
    ASSERT_EQ(out.size(), 3u);
    int holders = 0;
    // The collider bodies are children of the destination as well, so they are told apart from the
    // cell holders by their name prefix.
    for (engine::Node* c : dst->get_children()) holders += !c->get_name().starts_with("Col_");
    EXPECT_EQ(holders, 1);
    EXPECT_EQ(box_shapes(), colliders);
    // The joined flat batch spans both flat pieces that cast, the picture both pictured pieces, and
    // each keeps what its sources' vertices carried.
    auto spans = [](const engine::AABB& box, float x0, float x1) {
        return std::abs(box.position.x - x0) < 1e-3f && std::abs(box.end().x - x1) < 1e-3f;
    };
    int flat_cast = 0, picture = 0, flat_off = 0;
    for (engine::MeshInstance3D* b : out) {
        const engine::AABB box = b->get_world_aabb();
        const engine::SurfaceArrays& a = b->mesh->surface_get_arrays(0);
        EXPECT_EQ(a.colors.size(), a.positions.size());
        EXPECT_EQ(a.uvs.size(), a.positions.size());
        if (b->material_override->kind() == engine::MaterialKind::Standard) {  // the picture's shared copy
            ++picture;
            // The pictured boxes are 1 wide and centred at x = -10 and x = 100, so the joined
            // bounds run from -10.5 to 100.5. A wrong shift between cells would show here as a
            // jump of 60 or more.
            EXPECT_TRUE(spans(box, -10.5f, 100.5f)) << box.position.x << " " << box.end().x;
            EXPECT_NEAR(box.end().z, 70.5f, 1e-3f);
        } else if (b->cast_shadow == engine::ShadowCasting::On) {
            ++flat_cast;
            EXPECT_TRUE(spans(box, -0.75f, 100.25f)) << box.position.x << " " << box.end().x;
            // The blue box is 0.6 high around y = 1 and so ends at 1.3, above the red one at 1.25;
            // the joined bounds must take in the taller piece.
            EXPECT_NEAR(box.end().y, 1.3f, 1e-3f);
            // Both colours are still in the vertices.
            bool red = false, blue = false;
            for (const engine::Color& c : a.colors) {
                red = red || std::abs(c.r - 0.8f) < 1e-5f;
                blue = blue || std::abs(c.b - 0.9f) < 1e-5f;
            }
            EXPECT_TRUE(red && blue);
        } else {
            ++flat_off;
            EXPECT_TRUE(spans(box, -2.25f, -1.75f));
        }
        EXPECT_EQ(a.indices.size() % 3, 0u);
        // Indices of an appended batch have to be raised by the number of vertices already there;
        // this bound catches an index pointing past the joined arrays.
        for (uint32_t i : a.indices) EXPECT_LT(i, a.positions.size());
    }
    EXPECT_EQ(flat_cast, 1);
    EXPECT_EQ(picture, 1);
    EXPECT_EQ(flat_off, 1);
    // Joining again changes nothing.
    EXPECT_EQ(LifeBatch::join_cells(dst), 3);
    EXPECT_EQ(batches().size(), 3u);
}

// Compares holder names and vertex counts in tree order, so the order of groups must not depend on
// addresses or on rids. The materials are made anew for the second build, which gives them
// different ones.
TEST_F(Batch, TwoBuildsGiveTheSameBatches) {
    auto build = [&]() {
        // The destination is emptied first, since batches of the first build would otherwise be
        // listed again in the second.
        for (engine::Node* n : dst->get_children()) dst->remove_child(n);
        auto mat = flat({0.4f, 0.5f, 0.6f, 1}, 0.5f);
        auto card = shader_mat("foliage_card", "assets/fx/roof_life/ivy_card.png");
        for (int i = 0; i < 20; ++i) {
            add_box(Vector3(0.4f), Vector3(float(i) * 7.0f - 60.0f, 1.0f, float(i % 5) * -13.0f), mat);
            add_card(Vector3(float(i) * 5.0f - 40.0f, 1.0f, float(i % 3) * 31.0f), card);
        }
        LifeBatch::merge(src, dst, 60.0f, false);
        LifeBatch::flush(dst);
        std::vector<std::pair<std::string, size_t>> out;
        for (engine::MeshInstance3D* mi : batches()) {
            out.emplace_back(mi->get_parent()->get_name(), mi->mesh->get_vertex_count());
        }
        return out;
    };
    const auto first = build();
    EXPECT_EQ(first, build());
    EXPECT_GT(first.size(), 2u);
}

// Reads a float shader parameter, or gives -1 if the material is no shader material, the parameter
// is unset or it holds another type. No fade distance used here is negative, so -1 plainly means
// "no fade".
float fade_param(const std::shared_ptr<engine::Material>& m, const char* name) {
    auto* sm = dynamic_cast<engine::ShaderMaterial*>(m.get());
    const float* f = sm ? std::get_if<float>(&sm->get_shader_parameter(name)) : nullptr;
    return f ? *f : -1.0f;
}

// Covers which materials fade, the two distances and the lifetime of the copies. A range of 60
// gives 60 - 12 = 48 for fully drawn and 60 - 1 = 59 for gone. Nothing is merged, so the box
// pointers stay valid throughout.
TEST_F(Batch, BatchShadersFadeTheirPixelsPerTagAndOtherMaterialsStay) {
    struct Case {
        const char* name;
        std::shared_ptr<engine::Material> mat;
        bool fades;
    };
    const Case cases[] = {
        {"flat colour", shader_mat("scripts/life_vcol.glsl"), true},
        {"card", shader_mat("foliage_card", "assets/fx/roof_life/tree_card.png"), true},
        {"cloth", shader_mat("cloth_sway"), true},
        {"another shader", shader_mat("pigeon"), false},
        {"standard (dither_out's)", flat({0.5f, 0.5f, 0.5f, 1.0f}, 0.8f), false},
    };
    std::vector<engine::MeshInstance3D*> boxes;
    for (const Case& c : cases) boxes.push_back(add_box({1, 1, 1}, {0, 0, 0}, c.mat));
    LifeBatch::fade_out(src, 60.0f, "near");
    std::vector<std::shared_ptr<engine::Material>> near_copies;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto& now = boxes[i]->material_override;
        // Remembered for all cases, including those left alone, so that the repeated call can be
        // checked against the exact same objects.
        near_copies.push_back(now);
        if (!cases[i].fades) {
            EXPECT_EQ(now, cases[i].mat);
            continue;
        }
        EXPECT_NE(now, cases[i].mat);  // the source stays as it was for its other users
        EXPECT_EQ(fade_param(now, "fade_full"), 48.0f);
        EXPECT_EQ(fade_param(now, "fade_gone"), 59.0f);
        // The fade is written to the copy alone. Setting it on the source would also fade other
        // meshes that share this material at their own distance.
        EXPECT_EQ(fade_param(cases[i].mat, "fade_gone"), -1.0f);
    }
    // The same source under another tag: a copy of its own, the first keeps its fade.
    auto* far_box = add_box({1, 1, 1}, {0, 0, 0}, cases[0].mat, dst);
    LifeBatch::fade_out(dst, 120.0f, "far");
    // Copies are kept per source material and tag, so "far" must not hand back the "near" copy,
    // whose range would then jump from 60 to 120 for its users.
    EXPECT_NE(far_box->material_override, near_copies[0]);
    EXPECT_EQ(fade_param(far_box->material_override, "fade_gone"), 119.0f);
    EXPECT_EQ(fade_param(near_copies[0], "fade_gone"), 59.0f);
    // Again under the first tag at a shorter range: the copies are reused (never a copy of a copy)
    // and their fade moves.
    LifeBatch::fade_out(src, 45.0f, "near");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The boxes now already draw copies, and the second call has to recognise them as such.
        // Updating them in place keeps the pointers equal and moves the end to 45 - 1 = 44.
        EXPECT_EQ(boxes[i]->material_override, near_copies[i]);
        if (cases[i].fades) {
            EXPECT_EQ(fade_param(near_copies[i], "fade_gone"), 44.0f);
        }
    }
    EXPECT_EQ(fade_param(near_copies[0], "fade_full"), 33.0f);
}

}  // namespace
}  // namespace game
