/*
 * Checks the GLB writer by reading its output back, and the PNG encoder by its results on good and
 * bad sizes. Most writer tests start from the bytes of _sample_scene and go through read_glb. The
 * picture test loads its file with tinygltf directly, because GltfDocument keeps only material
 * names and no textures or samplers.
 */
#include <gtest/gtest.h>

#include "engine/render/material.h"
#include "engine/render/primitives.h"
#include "engine/render/texture.h"
#include "engine/resource/tinygltf_config.h"
#include "tools/common/gltf_reader.h"
#include "tools/common/gltf_writer.h"
#include "tools/common/png_writer.h"

namespace {

std::shared_ptr<engine::StandardMaterial> _mat(const char* name, engine::Color c) {
    auto m = std::make_shared<engine::StandardMaterial>();
    m->name = name;
    m->albedo_color = c;
    return m;
}

// A small scene with a named root, a mesh child with a shared material and an empty node whose
// extras carry nested arrays: everything the district and prop models rely on must survive a
// write and a read.
std::vector<uint8_t> _sample_scene() {
    tools::GltfWriter w;
    auto brick = _mat("brick", {0.6f, 0.3f, 0.2f, 1.0f});
    engine::Mesh mesh;
    // Both surfaces get the same material pointer, which is what lets the round trip expect a
    // single index for the two.
    mesh.add_surface(engine::build_primitive(engine::BoxParams{{2.0f, 4.0f, 6.0f}}), brick, "body");
    mesh.add_surface(engine::build_primitive(engine::BoxParams{{1.0f, 1.0f, 1.0f}}), brick, "hut");
    // The mesh comes first because the node below needs its index, and District precedes the two
    // nodes that name it as parent.
    const int m = w.add_mesh(mesh, "Bld_3_-4");
    const int root = w.add_node({.name = "District"});
    w.add_node({.name = "Bld_3_-4", .mesh = m, .parent = root, .translation = {1.0f, 2.0f, 3.0f}});
    // The braces form a JSON object because each outer pair starts with a string; the two inner
    // lists of six numbers stay arrays.
    w.add_node({.name = "Col_3_-4",
                .parent = root,
                .extras = {{"boxes", {{1.5, 2.0, -3.0, 4.0, 5.0, 6.0}, {0, 1, 2, 3, 4, 5}}}, {"layer", 1}}});
    return w.to_glb();
}

TEST(GltfWriter, SceneSurvivesRoundTrip) {
    const tools::GltfDocument doc = tools::read_glb(_sample_scene());
    ASSERT_TRUE(doc.ok) << doc.error;
    ASSERT_EQ(doc.roots.size(), 1u);
    const auto& root = doc.nodes[size_t(doc.roots[0])];
    EXPECT_EQ(root.name, "District");
    // Children keep the order in which they were added: the building first, then the collision
    // boxes.
    ASSERT_EQ(root.children.size(), 2u);
    const auto& bld = doc.nodes[size_t(root.children[0])];
    EXPECT_EQ(bld.name, "Bld_3_-4");
    EXPECT_EQ(bld.translation, engine::Vector3(1.0f, 2.0f, 3.0f));
    ASSERT_GE(bld.mesh, 0);
    const auto& mesh = doc.meshes[size_t(bld.mesh)];
    ASSERT_EQ(mesh.primitives.size(), 2u);
    // One material shared by both surfaces, kept by name.
    EXPECT_EQ(mesh.primitives[0].material, mesh.primitives[1].material);
    EXPECT_EQ(doc.materials.at(size_t(mesh.primitives[0].material)), "brick");
    // A box has 6 faces of 2 triangles with 3 indices each, so 36.
    EXPECT_EQ(mesh.primitives[0].indices.size(), 36u);
    float max_y = -1e9f;
    for (const auto& p : mesh.primitives[0].positions) max_y = std::max(max_y, p.y);
    // The box is 4 high and centred on its origin, so its top is at 2. The node's own y
    // translation of 2 is not mixed in, since positions are in the mesh's frame.
    EXPECT_FLOAT_EQ(max_y, 2.0f);

    const auto& col = doc.nodes[size_t(root.children[1])];
    EXPECT_EQ(col.mesh, -1);
    ASSERT_TRUE(col.extras.contains("boxes"));
    ASSERT_EQ(col.extras["boxes"].size(), 2u);
    EXPECT_DOUBLE_EQ(col.extras["boxes"][0][0].get<double>(), 1.5);
    // Written as the integer 5 and read as a double, so the check holds for either number type.
    EXPECT_DOUBLE_EQ(col.extras["boxes"][1][5].get<double>(), 5.0);
    EXPECT_EQ(col.extras["layer"].get<int>(), 1);
}

// A material's albedo picture travels inside the file; materials sharing a picture share it.
TEST(GltfWriter, AlbedoPicturesAreEmbeddedOnceWithARepeatingSampler) {
    tools::GltfWriter w;
    engine::Image img(4, 2, engine::ImageFormat::RGB8);
    img.fill({0.5f, 0.25f, 1.0f, 1.0f});
    auto tex = engine::Texture::from_image(img);
    auto a = _mat("wall_a", {1, 1, 1, 1}), b = _mat("wall_b", {1, 1, 1, 1}), plain = _mat("glass", {0, 0, 0, 1});
    // Two materials point to one texture and the third has none, which covers both sharing and
    // absence.
    a->albedo_texture = b->albedo_texture = tex;
    engine::Mesh mesh;
    // The order of this list fixes the material indices checked below: wall_a is 0, wall_b is 1
    // and glass is 2.
    for (const auto& m : {a, b, plain}) mesh.add_surface(engine::build_primitive(engine::BoxParams{}), m, m->name);
    w.add_node({.name = "Walls", .mesh = w.add_mesh(mesh, "Walls")});
    const std::vector<uint8_t> glb = w.to_glb();
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string err, warn;
    ASSERT_TRUE(loader.LoadBinaryFromMemory(&model, &err, &warn, glb.data(), unsigned(glb.size()))) << err;
    ASSERT_EQ(model.materials.size(), 3u);
    const int ta = model.materials[0].pbrMetallicRoughness.baseColorTexture.index;
    EXPECT_GE(ta, 0);
    EXPECT_EQ(model.materials[1].pbrMetallicRoughness.baseColorTexture.index, ta);
    // A negative index is tinygltf's mark for "no texture".
    EXPECT_LT(model.materials[2].pbrMetallicRoughness.baseColorTexture.index, 0);
    ASSERT_EQ(model.images.size(), 1u);
    EXPECT_EQ(model.images[0].width, 4);
    EXPECT_EQ(model.images[0].height, 2);
    const tinygltf::Sampler& s = model.samplers.at(size_t(model.textures.at(size_t(ta)).sampler));
    EXPECT_EQ(s.wrapS, TINYGLTF_TEXTURE_WRAP_REPEAT);
    EXPECT_EQ(s.minFilter, TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR);
}

// The two runs allocate their materials at different addresses. Equal bytes show that the
// address-keyed maps are used for lookup only and never decide the order of output.
TEST(GltfWriter, SameCallsGiveSameBytes) { EXPECT_EQ(_sample_scene(), _sample_scene()); }

// Three lengths fail at different depths: no bytes, the four magic bytes without the rest of the
// header, and a file cut in half. The size is printed to tell which one was accepted.
TEST(GltfWriter, DamagedBytesReadAsFailure) {
    std::vector<uint8_t> glb = _sample_scene();
    const std::vector<std::vector<uint8_t>> damaged = {
        {}, {'g', 'l', 'T', 'F'}, std::vector<uint8_t>(glb.begin(), glb.begin() + long(glb.size() / 2))};
    for (const auto& bytes : damaged) EXPECT_FALSE(tools::read_glb(bytes).ok) << bytes.size();
}

TEST(PngWriter, SizeMismatchGivesNothing) {
    // A 2 by 2 picture with one channel needs 4 bytes, so 3 are refused.
    EXPECT_TRUE(tools::encode_png(2, 2, 1, std::vector<uint8_t>(3)).empty());
    // Here the empty pixel list does match 0 * 2 * 1, so it is the check on width that refuses it.
    EXPECT_TRUE(tools::encode_png(0, 2, 1, {}).empty());
    const auto png = tools::encode_png(2, 2, 1, std::vector<uint8_t>(4, 7));
    // A PNG signature takes 8 bytes and has 'P' as its second, so anything longer holds more than
    // the signature.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(png, tools::encode_png(2, 2, 1, std::vector<uint8_t>(4, 7)));
}

}  // namespace
