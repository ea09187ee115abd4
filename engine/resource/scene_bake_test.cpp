/*
 * Builds small node trees in memory, encodes them to bake bytes, decodes and instantiates those
 * bytes, and compares the copy with the tree it came from. make_fitout supplies the tree for the
 * first and last tests; the middle one builds its own. Both round-trip tests also encode the copy
 * again and demand identical bytes, which catches a value that is written but comes back changed.
 * The last test edits encoded bytes directly, so it depends on their layout: a version byte at
 * offset 6, the unpacked size at offsets 10 to 17 and a zlib stream from 18.
 */
#include "engine/resource/scene_bake.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include "engine/render/label_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

// A fit-out: a holder tagged like a bake, a shelf mesh with a textured material, a multimesh of
// cans sharing that mesh, a shader-material sign and a collider node whose boxes are tags.
std::unique_ptr<Node3D> make_fitout() {
    auto holder = std::make_unique<Node3D>("Fitout_grocer");
    holder->set_meta("bake_version", int64_t(5));
    holder->set_meta("spots", Variant(Array{Variant(Vector3(1, 0, 2)), Variant(Vector3(-1.5f, 0, 0.25f))}));
    // This path differs from the one the round-trip test decodes under, so that test can tell a
    // tag set for the new file from one carried over.
    holder->set_meta(SCENE_SOURCE_TAG, "assets/city/x.glb");

    auto wood = std::make_shared<StandardMaterial>();
    wood->name = "Wood";
    wood->albedo_color = Color(0.4f, 0.3f, 0.2f, 1.0f);
    wood->cull_mode = CullMode::Disabled;
    Image img(2, 2, ImageFormat::RGBA8);
    // Full red with full alpha has exact 8-bit values (255, 0, 0, 255), so the pixel can be
    // compared with == after the round trip.
    img.set_pixel(1, 1, Color(1, 0, 0, 1));
    wood->albedo_texture = Texture::from_image(img);
    wood->albedo_texture->repeat = false;

    auto mesh = std::make_shared<Mesh>();
    mesh->name = "shelf";
    SurfaceArrays a;
    // 0.1f has no exact binary value, so a store that rounded positions would fail the exact
    // compare later on.
    a.positions = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0.1f)};
    a.normals = {Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1)};
    a.uvs = {Vector2(0), Vector2(1, 0), Vector2(0, 1)};
    a.indices = {0, 1, 2};
    mesh->add_surface(a, wood, "top");
    mesh->add_blend_shape("sag");
    BlendShapeDeltas sag;
    // One delta per vertex, in the order of a.positions: only the second vertex moves, by -0.1 in
    // y, and the test reads it back as positions[1].
    sag.positions = {Vector3(0), Vector3(0, -0.1f, 0), Vector3(0)};
    mesh->surface_set_blend_shape(0, 0, sag);

    auto* shelf = holder->add_child(std::make_unique<MeshInstance3D>("Shelf"));
    shelf->mesh = mesh;
    shelf->set_position(Vector3(1.25f, 0, -3));
    shelf->set_meta("reg", "shelf");

    auto* cans = holder->add_child(std::make_unique<MultiMeshInstance3D>("Cans"));
    cans->multimesh = std::make_shared<MultiMesh>();
    // Shelf, Cans and Sign point at one Mesh object, so the bake has a single mesh with three
    // users to keep shared.
    cans->multimesh->mesh = mesh;
    // The count comes first so that indexes 0 to 2 exist when the transforms are written. The last
    // instance ends up at x = 2, the value the test reads back.
    cans->multimesh->set_instance_count(3);
    for (int i = 0; i < 3; ++i)
        cans->multimesh->set_instance_transform(i, Transform3D(Basis(1.0f), Vector3(float(i), 0, 0)));

    auto* sign = holder->add_child(std::make_unique<MeshInstance3D>("Sign"));
    sign->mesh = mesh;
    auto glow = std::make_shared<ShaderMaterial>();
    glow->shader =
        std::make_shared<Shader>("uniform float glow = 1.0;\nvoid fragment() { EMISSION = vec3(glow); }\n", "neon");
    // 2.5 differs from the shader's default of 1.0, so a lost parameter would show. The tint set
    // next has no uniform in the shader source, yet it has to survive as well.
    glow->set_shader_parameter("glow", 2.5f);
    glow->set_shader_parameter("tint", Color(1, 0.5f, 0, 1));
    sign->material_override = glow;
    sign->set_visible(false);
    sign->layers = 5;

    auto* col = holder->add_child(std::make_unique<StaticBody3D>("Col_shelf"));
    // The tag and the Box shape below describe the same box: the first three numbers equal its
    // position, the last three are twice its half extents (2 * 0.5, 2 * 1.0, 2 * 0.2).
    col->set_meta("boxes", Variant(Array{Variant(Array{0.5, 1.0, 0.0, 1.0, 2.0, 0.4})}));
    col->set_collision_layer(4);
    auto* box = col->add_child(std::make_unique<CollisionShape3D>(ShapeDesc::box(Vector3(0.5f, 1.0f, 0.2f)), "Box"));
    box->set_position(Vector3(0.5f, 1.0f, 0.0f));
    // Added after Box, and the order matters: the test expects Box to be child 0 of the copy.
    auto* hull = col->add_child(std::make_unique<CollisionShape3D>(
        ShapeDesc::convex({Vector3(0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)}), "Hull"));
    hull->set_disabled(true);
    holder->add_child(std::make_unique<AnimatableBody3D>("Door"));
    return holder;
}

// The copy never enters a SceneTree; its nodes are fetched by paths relative to its root, which
// work without one. A failed ASSERT_TRUE returns from the test, so each stands before the
// dereferences it guards.
TEST(SceneBake, RoundTripsASubtree) {
    std::unique_ptr<Node3D> original = make_fitout();
    const std::vector<uint8_t> bytes = encode_scene_bake(*original);
    std::string error;
    auto scene = decode_scene_bake(bytes, "assets/city/fitout_grocer_2.bake", &error);
    ASSERT_TRUE(scene) << error;
    std::unique_ptr<Node> copy = scene->instantiate();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->get_name(), "Fitout_grocer");
    EXPECT_EQ(copy->get_meta("bake_version").as_int(), 5);
    EXPECT_EQ(copy->get_meta("spots"), original->get_meta("spots"));
    EXPECT_EQ(get_scene_source_path(copy.get()), "assets/city/fitout_grocer_2.bake");  // its own, not the old one

    auto* shelf = copy->get_node_as<MeshInstance3D>("Shelf");
    ASSERT_TRUE(shelf && shelf->mesh);
    EXPECT_EQ(shelf->get_position(), Vector3(1.25f, 0, -3));
    EXPECT_EQ(shelf->get_meta("reg").as_string(), "shelf");
    const SurfaceArrays& got = shelf->mesh->surface_get_arrays(0);
    const SurfaceArrays& want = original->get_node_as<MeshInstance3D>("Shelf")->mesh->surface_get_arrays(0);
    EXPECT_EQ(got.positions, want.positions);  // bit for bit
    EXPECT_EQ(got.uvs, want.uvs);
    EXPECT_EQ(got.indices, want.indices);
    EXPECT_EQ(shelf->mesh->surface(0).name, "top");
    // The cast gives null when the material came back as another kind, so the assert below checks
    // the type as well as the presence.
    auto wood = std::dynamic_pointer_cast<StandardMaterial>(shelf->mesh->surface_get_material(0));
    ASSERT_TRUE(wood && wood->albedo_texture && wood->albedo_texture->image);
    EXPECT_EQ(wood->name, "Wood");
    EXPECT_EQ(wood->cull_mode, CullMode::Disabled);
    EXPECT_FALSE(wood->albedo_texture->repeat);
    EXPECT_EQ(wood->albedo_texture->image->get_pixel(1, 1), Color(1, 0, 0, 1));

    auto* cans = copy->get_node_as<MultiMeshInstance3D>("Cans");
    ASSERT_TRUE(cans && cans->multimesh);
    // Comparing shared_ptrs compares addresses, so two equal but separate meshes would fail here.
    EXPECT_EQ(cans->multimesh->mesh, shelf->mesh);  // shared data stays shared
    EXPECT_EQ(cans->multimesh->get_instance_count(), 3);
    EXPECT_EQ(cans->multimesh->get_instance_transform(2).origin, Vector3(2, 0, 0));

    auto* sign = copy->get_node_as<MeshInstance3D>("Sign");
    ASSERT_TRUE(sign);
    EXPECT_FALSE(sign->is_visible());
    EXPECT_EQ(sign->layers, 5u);
    auto glow = std::dynamic_pointer_cast<ShaderMaterial>(sign->material_override);
    ASSERT_TRUE(glow && glow->shader);
    EXPECT_EQ(glow->shader->name, "neon");
    // std::get throws when the variant holds another type, so a float that came back as a double
    // or an int fails the test too.
    EXPECT_EQ(std::get<float>(glow->get_shader_parameter("glow")), 2.5f);
    EXPECT_EQ(std::get<Color>(glow->get_shader_parameter("tint")), Color(1, 0.5f, 0, 1));

    EXPECT_EQ(shelf->mesh->find_blend_shape("sag"), 0);
    EXPECT_EQ(shelf->mesh->surface(0).blend_shapes.at(0).positions[1], Vector3(0, -0.1f, 0));

    auto* col = copy->get_node_as<StaticBody3D>("Col_shelf");
    ASSERT_TRUE(col);
    EXPECT_EQ(col->get_collision_layer(), 4u);
    EXPECT_EQ(col->get_meta("boxes"), original->get_node("Col_shelf")->get_meta("boxes"));
    auto* box = col->get_node_as<CollisionShape3D>("Box");
    auto* hull = col->get_node_as<CollisionShape3D>("Hull");
    ASSERT_TRUE(box && hull);
    EXPECT_EQ(box->get_index(), -1);    // not in a tree: not part of a body yet
    EXPECT_EQ(col->get_child(0), box);  // shape order kept
    EXPECT_EQ(box->get_shape().half_extents, Vector3(0.5f, 1.0f, 0.2f));
    EXPECT_EQ(box->get_position(), Vector3(0.5f, 1.0f, 0.0f));
    EXPECT_EQ(hull->get_shape().kind, ShapeKind::CONVEX);
    EXPECT_EQ(hull->get_shape().points.size(), 4u);
    EXPECT_TRUE(hull->is_disabled());
    EXPECT_TRUE(copy->get_node_as<AnimatableBody3D>("Door"));
    // Encoding the copy gives the same bytes: nothing drifts across a round trip.
    EXPECT_EQ(encode_scene_bake(*copy), bytes);
}

// What a shop fit-out sets beyond meshes: its stock sets' custom data switch, fixed bounds, near
// and far ranges and no shadows, and its signs' 3D text with their font, kept across a bake by the
// font's file under the asset folder.
TEST(SceneBake, KeepsRangesShadowsFixedBoundsAndLabels) {
    const char* font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::shared_ptr<SdfFont> font = SdfFont::load(font_path);
    if (!font) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
    // The folder has to be set before encoding, since the font is stored by its path below it,
    // here dejavu/DejaVuSans.ttf.
    ResourceLoader::set_asset_dir("/usr/share/fonts/truetype");

    auto holder = std::make_unique<Node3D>("Fitout_shop");
    auto* far_set = holder->add_child(std::make_unique<MultiMeshInstance3D>("Far"));
    far_set->multimesh = std::make_shared<MultiMesh>();
    far_set->multimesh->mesh = BoxMesh::make({});
    far_set->multimesh->set_instance_count(1);
    // The box starts at (-1, 0, -1) and has size (2, 5.75, 2), so it reaches up to (1, 5.75, 1).
    // The second vector is a size, not the far corner.
    far_set->multimesh->set_custom_aabb(AABB(Vector3(-1, 0, -1), Vector3(2, 5.75f, 2)));
    far_set->multimesh->use_custom_data = true;  // the stock's label index and floating flag
    far_set->multimesh->set_instance_custom_data(0, Vector4(12.0f, 1.2f, 1.0f, 5.75f));
    far_set->cast_shadow = ShadowCasting::Off;
    far_set->visibility_range = {9.0f, 0.5f, 20.0f, 0.0f, VisibilityFade::Disabled};
    // The counterpart to Far: it shares the mesh but sets no bounds of its own, so the test can
    // see that a copy does not gain custom bounds it never had.
    auto* plain = holder->add_child(std::make_unique<MultiMeshInstance3D>("Plain"));
    plain->multimesh = std::make_shared<MultiMesh>();
    plain->multimesh->mesh = far_set->multimesh->mesh;
    auto* label = holder->add_child(std::make_unique<Label3D>("Sign"));
    label->text = "COLD & FLU";
    label->font = font;
    label->font_size = 64;
    label->pixel_size = 0.0045f;
    label->modulate = Color(0.95f, 0.94f, 0.9f, 1.0f);
    label->shaded = true;
    label->double_sided = false;
    label->visibility_range.end = 26.0f;
    // A label without a font, to check that a null font is written and comes back as null.
    holder->add_child(std::make_unique<Label3D>("Blank"));

    const std::vector<uint8_t> bytes = encode_scene_bake(*holder);
    std::string error;
    auto scene = decode_scene_bake(bytes, "assets/city/fitout_shop_3.bake", &error);
    ASSERT_TRUE(scene) << error;
    std::unique_ptr<Node> copy = scene->instantiate();
    // The second encode must run before the asset folder is reset on the next line, because it
    // stores the font relative to that folder just as the first did.
    const std::vector<uint8_t> again = encode_scene_bake(*copy);
    ResourceLoader::set_asset_dir({});
    EXPECT_EQ(again, bytes) << "nothing drifts across a round trip";
    auto* f = copy->get_node_as<MultiMeshInstance3D>("Far");
    ASSERT_TRUE(f && f->multimesh);
    EXPECT_TRUE(f->multimesh->has_custom_aabb());
    EXPECT_EQ(f->multimesh->get_aabb().size, Vector3(2, 5.75f, 2));
    EXPECT_TRUE(f->multimesh->use_custom_data) << "without it the custom data never reaches the shader";
    // Never switched on above: the custom data switch must not come back as the colour switch.
    EXPECT_FALSE(f->multimesh->use_colors);
    EXPECT_EQ(f->multimesh->get_instance_custom_data(0), Vector4(12.0f, 1.2f, 1.0f, 5.75f));
    EXPECT_EQ(f->cast_shadow, ShadowCasting::Off);
    EXPECT_EQ(f->visibility_range.begin, 9.0f);
    EXPECT_EQ(f->visibility_range.begin_margin, 0.5f);
    EXPECT_EQ(f->visibility_range.end, 20.0f);
    EXPECT_FALSE(copy->get_node_as<MultiMeshInstance3D>("Plain")->multimesh->has_custom_aabb());
    auto* l = copy->get_node_as<Label3D>("Sign");
    ASSERT_TRUE(l) << "a label stays a label";
    EXPECT_EQ(l->text, "COLD & FLU");
    ASSERT_TRUE(l->font) << "its font found again by file";
    // The full path is expected again, although the bake keeps only the part below the asset
    // folder.
    EXPECT_EQ(l->font->path, font_path);
    EXPECT_EQ(l->font_size, 64);
    EXPECT_EQ(l->pixel_size, 0.0045f);
    EXPECT_EQ(l->modulate, Color(0.95f, 0.94f, 0.9f, 1.0f));
    EXPECT_TRUE(l->shaded);
    EXPECT_FALSE(l->double_sided);
    EXPECT_EQ(l->visibility_range.end, 26.0f);
    auto* blank = copy->get_node_as<Label3D>("Blank");
    ASSERT_TRUE(blank);
    EXPECT_FALSE(blank->font);
}

// Starts from a valid bake and breaks one thing at a time, so that each refusal has a single
// cause. Refusal means a null result.
TEST(SceneBake, OtherVersionsAndDamageLoadAsNothing) {
    std::unique_ptr<Node3D> original = make_fitout();
    std::vector<uint8_t> bytes = encode_scene_bake(*original);
    std::vector<uint8_t> old = bytes;
    // Only the version byte changes; the rest is still a valid bake, so the error text has to name
    // the format.
    old[6] = uint8_t(BAKE_FORMAT_VERSION + 1);
    std::string error;
    EXPECT_FALSE(decode_scene_bake(old, "x", &error));
    EXPECT_NE(error.find("bake format"), std::string::npos);
    // Every truncation fails cleanly; so does a trailing byte.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        // The span views the first cut bytes without copying. cut starts at 0, so empty input is
        // tried too, and it stays below the full size.
        EXPECT_FALSE(decode_scene_bake(std::span(bytes.data(), cut), "x")) << cut;
    }
    // The bake in front of this byte is complete, so the decoder has to notice input left over.
    // bytes keeps the extra byte from here on, which is why the next case encodes afresh.
    bytes.push_back(0);
    EXPECT_FALSE(decode_scene_bake(bytes, "x"));
    // An unpacked size beyond the limit is refused before anything is allocated.
    std::vector<uint8_t> bomb = encode_scene_bake(*original);
    // The size is stored low byte first, so byte 5 counts in units of 2^40: 0x7f claims at least
    // 127 * 2^40 bytes, about 140 trillion.
    bomb[10 + 5] = 0x7f;  // the size's high bytes
    EXPECT_FALSE(decode_scene_bake(bomb, "x"));
    // A body whose first table claims billions of entries is refused rather than allocated.
    std::vector<uint8_t> body(64, 0xff);
    uLongf packed = compressBound(uLong(body.size()));
    // The first 10 bytes come from the valid bake, so the version is accepted and decoding gets as
    // far as the body.
    std::vector<uint8_t> huge(bytes.begin(), bytes.begin() + 10);
    // The true size, 64, so that the size check passes and only the contents of the body can cause
    // the refusal.
    const uint64_t raw = body.size();
    huge.insert(huge.end(), reinterpret_cast<const uint8_t*>(&raw), reinterpret_cast<const uint8_t*>(&raw) + 8);
    huge.resize(18 + packed);
    ASSERT_EQ(compress2(huge.data() + 18, &packed, body.data(), uLong(body.size()), 6), Z_OK);
    // compress2 has replaced packed, the worst-case size until now, with the length it wrote.
    // Without this cut the unused tail would count as trailing bytes and the input would be
    // refused for the wrong reason.
    huge.resize(18 + packed);
    EXPECT_FALSE(decode_scene_bake(huge, "x"));
}

}  // namespace
}  // namespace engine
