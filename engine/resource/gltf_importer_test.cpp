#include "engine/resource/gltf_importer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <limits>

#include "engine/anim/animation_player.h"
#include "engine/anim/bone_attachment_3d.h"
#include "engine/anim/skeleton_3d.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/scene/scene_tree.h"
#include "engine/render/material.h"
#include "engine/render/image.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/texture.h"
#include "engine/resource/gltf_test_fixture.h"
#include "engine/core/rng.h"
#include "engine/core/user_files.h"
#include "engine/resource/resource_loader.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

fs::path temp_dir(const std::string& name) {
    const fs::path p = fs::temp_directory_path() / ("bf_gltf_" + std::to_string(getpid()) + "_" + name);
    fs::create_directories(p);
    return p;
}

// A small character: Armature > Hip (joint) > Spine (joint) and Hat (a plain node under the hip
// joint, with tags), a skinned Body, a Face with one morph target, a collider node and a clip
// "walk" that moves the hip, turns the hat and opens the smile.
void write_character(const fs::path& file) {
    test::GltfFixture f;
    const int skin_mat = f.material("Skin", {0.8, 0.6, 0.5, 1.0});
    const int cloth_mat = f.material("Cloth", {0.1, 0.2, 0.7, 1.0});
    f.model.materials[size_t(cloth_mat)].doubleSided = true;
    const int body_mesh = f.triangle("body", skin_mat, true);
    const int hat_mesh = f.triangle("hat", cloth_mat);
    const int face_mesh = f.triangle("face", cloth_mat, false, true);

    const int spine = f.node("Spine", {}, {0, 1, 0});
    const int hat = f.node("Hat", {}, {0, 0.5, 0});
    const int hip = f.node("Hip", {spine, hat}, {0, 1, 0});
    const int armature = f.node("Armature", {hip});
    const int body = f.node("Body");
    const int face = f.node("Face");
    const int col = f.node("Col_1");
    f.model.nodes[size_t(hat)].mesh = hat_mesh;
    f.model.nodes[size_t(body)].mesh = body_mesh;
    f.model.nodes[size_t(body)].skin = 0;
    f.model.nodes[size_t(face)].mesh = face_mesh;

    using tinygltf::Value;
    Value::Object hat_extras{{"kind", Value(std::string("hat"))}, {"tier", Value(2)}, {"weight", Value(0.5)}};
    f.model.nodes[size_t(hat)].extras = Value(hat_extras);
    Value::Array box{Value(0.0), Value(1.0), Value(0.0), Value(2.0), Value(2.0), Value(2.0)};
    Value::Array bad{Value(1.0), Value(2.0), Value(3.0)};
    Value::Array flat{Value(0.0), Value(0.0), Value(0.0), Value(1.0), Value(0.0), Value(1.0)};
    Value::Array second{Value(3.0), Value(0.5), Value(-1.0), Value(1.0), Value(1.0), Value(4.0)};
    Value::Object col_extras{{"boxes", Value(Value::Array{Value(box), Value(bad), Value(flat), Value(second)})}};
    f.model.nodes[size_t(col)].extras = Value(col_extras);

    tinygltf::Skin skin;
    skin.joints = {hip, spine};
    // Inverse binds of the joints' rest positions (hip at y 1, spine at y 2), column-major.
    skin.inverseBindMatrices =
        f.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, 0, 1},
                 TINYGLTF_TYPE_MAT4);
    f.model.skins.push_back(skin);

    tinygltf::Animation walk;
    walk.name = "walk";
    const int times = f.floats({0.0f, 1.0f}, TINYGLTF_TYPE_SCALAR);
    auto channel = [&](int node, const char* path, int output) {
        tinygltf::AnimationSampler s;
        s.input = times;
        s.output = output;
        s.interpolation = "LINEAR";
        walk.samplers.push_back(s);
        tinygltf::AnimationChannel c;
        c.sampler = int(walk.samplers.size()) - 1;
        c.target_node = node;
        c.target_path = path;
        walk.channels.push_back(c);
    };
    channel(hip, "translation", f.floats({0, 1, 0, 0, 1, 2}, TINYGLTF_TYPE_VEC3));
    channel(hat, "rotation", f.floats({0, 0, 0, 1, 0, 0.7071068f, 0, 0.7071068f}, TINYGLTF_TYPE_VEC4));
    channel(face, "weights", f.floats({0.0f, 1.0f}, TINYGLTF_TYPE_SCALAR));
    f.model.animations.push_back(walk);
    f.scene({armature, body, face, col});
    ASSERT_TRUE(f.write(file));
}

class GltfImport : public ::testing::Test {
protected:
    fs::path dir = temp_dir("import");
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(GltfImport, RoundTripsNamesTagsMaterialsSkinMorphAndClip) {
    for (const char* name : {"character.glb", "character.gltf"}) {
        write_character(dir / name);
        std::string error;
        auto scene = load_gltf_scene(dir / name, name, &error);
        ASSERT_TRUE(scene) << error;
        std::unique_ptr<Node> root = scene->instantiate();
        ASSERT_TRUE(root);
        EXPECT_EQ(root->get_name(), "character");
        EXPECT_EQ(get_scene_source_path(root.get()), name);

        auto* skel = root->get_node_as<Skeleton3D>("Armature/Skeleton3D");
        ASSERT_TRUE(skel) << name;
        ASSERT_EQ(skel->get_bone_count(), 2);
        EXPECT_EQ(skel->get_bone_parent(skel->find_bone("Spine")), skel->find_bone("Hip"));

        // The plain node under a joint hangs from an attachment, tags intact.
        auto* hat = root->get_node_as<MeshInstance3D>("Armature/Skeleton3D/Hip_attachment/Hat");
        ASSERT_TRUE(hat);
        EXPECT_EQ(hat->get_meta("kind").as_string(), "hat");
        EXPECT_EQ(hat->get_meta("tier").as_int(-1), 2);
        EXPECT_DOUBLE_EQ(hat->get_meta("weight").as_float(-1.0), 0.5);
        EXPECT_EQ(hat->mesh->name, "hat");
        EXPECT_EQ(hat->mesh->surface_get_material(0)->name, "Cloth");
        auto cloth = std::dynamic_pointer_cast<StandardMaterial>(hat->mesh->surface_get_material(0));
        ASSERT_TRUE(cloth);
        EXPECT_EQ(cloth->cull_mode, CullMode::Disabled);
        EXPECT_FLOAT_EQ(cloth->albedo_color.b, 0.7f);

        // The collider is a static body with its valid boxes as shapes, in order; the tag stays.
        auto* col = root->get_node_as<StaticBody3D>("Col_1");
        ASSERT_TRUE(col);
        EXPECT_EQ(col->get_meta("boxes").as_array().size(), 4u);
        ASSERT_EQ(col->get_child_count(), 2);
        auto* s0 = dynamic_cast<CollisionShape3D*>(col->get_child(0));
        auto* s1 = dynamic_cast<CollisionShape3D*>(col->get_child(1));
        ASSERT_TRUE(s0 && s1);
        EXPECT_EQ(s0->get_position(), Vector3(0, 1, 0));
        EXPECT_EQ(s0->get_shape().half_extents, Vector3(1, 1, 1));
        EXPECT_EQ(s1->get_position(), Vector3(3, 0.5f, -1));
        EXPECT_EQ(s1->get_shape().half_extents, Vector3(0.5f, 0.5f, 2));

        auto* body = skel->get_node_as<MeshInstance3D>("Body");
        ASSERT_TRUE(body);
        EXPECT_EQ(body->mesh->surface_get_material(0)->name, "Skin");
        ASSERT_TRUE(skel->get_skin_of(body));
        EXPECT_EQ(skel->get_skin_of(body)->joint_names, (std::vector<std::string>{"Hip", "Spine"}));

        auto* face = root->get_node_as<MeshInstance3D>("Face");
        ASSERT_TRUE(face);
        EXPECT_EQ(face->find_blend_shape_by_name("smile"), 0);
        EXPECT_EQ(face->mesh->surface(0).blend_shapes.at(0).positions.at(2), Vector3(0, 0, 1));

        auto* player = root->get_node_as<AnimationPlayer>("AnimationPlayer");
        ASSERT_TRUE(player);
        ASSERT_TRUE(player->has_animation("walk"));
        EXPECT_FLOAT_EQ(player->get_animation("walk")->length, 1.0f);
        player->play("walk");
        player->advance(0.5);
        EXPECT_NEAR(skel->get_bone_pose_position(skel->find_bone("Hip")).z, 1.0f, 1e-5f);
        EXPECT_NEAR(face->get_blend_shape_value(0), 0.5f, 1e-5f);
        EXPECT_NEAR(face->get_blended_arrays(0).positions[0].z, 0.5f, 1e-5f);
        auto* hat_attach = skel->get_node_as<BoneAttachment3D>("Hip_attachment");
        skel->run_modification_stage();
        EXPECT_NEAR(hat_attach->get_position().z, 1.0f, 1e-5f);
        // Skinning at rest but moved 1 m forward: the body's matrices carry that move.
        ASSERT_EQ(body->bone_matrices.size(), 2u);
        EXPECT_NEAR(body->bone_matrices[0][3].z, 1.0f, 1e-5f);
        // The hat's own track turned it a quarter of the way to 90 degrees about y... halfway here.
        EXPECT_NEAR(glm::angle(hat->get_quaternion()), float(M_PI) / 4.0f, 1e-3f);
    }
}

TEST_F(GltfImport, ColliderBoxesBecomeOrderedShapesOfABodyInTheWorld) {
    write_character(dir / "col.glb");
    auto scene = load_gltf_scene(dir / "col.glb", "col.glb");
    ASSERT_TRUE(scene);
    SceneTree tree;
    auto* space = tree.add_service(std::make_unique<PhysicsSpace>());
    Node3D* root = static_cast<Node3D*>(tree.get_root()->add_child(scene->instantiate()));
    root->set_position(Vector3(10, 0, 0));
    auto* col = root->get_node_as<StaticBody3D>("Col_1");
    ASSERT_TRUE(col);
    col->sync_transform();
    ASSERT_EQ(space->world.get_shape_count(col->get_body_id()), 2);
    const ShapeInfo first = space->world.get_shape(col->get_body_id(), 0);
    const ShapeInfo second = space->world.get_shape(col->get_body_id(), 1);
    EXPECT_EQ(first.size, Vector3(2, 2, 2));
    EXPECT_EQ(second.size, Vector3(1, 1, 4));
    // A ray down onto the second box finds it, placed with the instance.
    const RayHit hit = space->world.intersect_ray(Vector3(13, 5, -1), Vector3(13, -5, -1));
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.position.y, 1.0f, 1e-4f);
    EXPECT_EQ(collider_of(hit.owner), col);
}

TEST_F(GltfImport, ClipHookStripsRootTravelOnceAtImport) {
    write_character(dir / "walker.glb");
    int calls = 0;
    set_gltf_clip_hook([&calls](Animation& clip) {
        ++calls;
        strip_root_travel(clip, {"Pelvis", "Hip"}, clip.name != "idle");
    });
    auto scene = load_gltf_scene(dir / "walker.glb", "walker.glb");
    set_gltf_clip_hook(nullptr);
    ASSERT_TRUE(scene);
    EXPECT_EQ(calls, 1);
    std::shared_ptr<Animation> walk = scene->get_clips().at(0);
    EXPECT_NEAR(walk->natural_speed, 2.0f, 1e-5f);  // the hip travels 2 m in 1 s
    const int hip = walk->find_bone_track("Hip", TrackType::Position);
    ASSERT_GE(hip, 0);
    EXPECT_NEAR(walk->tracks[size_t(hip)].values.back().z, 0.0f, 1e-5f);
    // Instances share the stripped clip.
    std::unique_ptr<Node> a = scene->instantiate();
    std::unique_ptr<Node> b = scene->instantiate();
    EXPECT_EQ(a->get_node_as<AnimationPlayer>("AnimationPlayer")->get_animation("walk"),
              b->get_node_as<AnimationPlayer>("AnimationPlayer")->get_animation("walk"));
}

TEST_F(GltfImport, SparseMorphTargetsMoveOnlyTheirVertices) {
    struct Row {
        std::vector<uint16_t> indices;
        bool loads;
    };
    const Row rows[] = {{{1}, true}, {{2, 0}, true}, {{3}, false}};  // index 3 is past the 3 vertices
    for (const Row& row : rows) {
        test::GltfFixture f;
        const int mesh = f.triangle("face", -1);
        // Extras that are not an object: no shape names, and no assertion inside the parser.
        f.model.meshes[size_t(mesh)].extras = tinygltf::Value(std::string("odd"));
        std::vector<float> deltas;
        for (size_t i = 0; i < row.indices.size(); ++i) deltas.insert(deltas.end(), {0.0f, 0.0f, 1.0f});
        f.model.meshes[size_t(mesh)].primitives[0].targets.push_back(
            {{"POSITION", f.sparse_floats(3, TINYGLTF_TYPE_VEC3, row.indices, deltas)}});
        const int n = f.node("Face");
        f.model.nodes[size_t(n)].mesh = mesh;
        f.scene({n});
        ASSERT_TRUE(f.write(dir / "sparse.glb"));
        auto scene = load_gltf_scene(dir / "sparse.glb", "sparse.glb");
        ASSERT_TRUE(scene);
        auto m = scene->get_meshes().at(0);
        ASSERT_EQ(m->get_blend_shape_count(), 1);
        EXPECT_EQ(m->get_blend_shape_name(0), "shape_0");
        const auto& shape = m->surface(0).blend_shapes;
        if (!row.loads) {  // a bad sparse accessor drops the shape's offsets, not the mesh
            EXPECT_TRUE(shape.empty() || shape[0].positions.empty());
            continue;
        }
        ASSERT_EQ(shape.size(), 1u);
        for (uint16_t v = 0; v < 3; ++v) {
            const bool moved = std::find(row.indices.begin(), row.indices.end(), v) != row.indices.end();
            EXPECT_EQ(shape[0].positions.at(v).z, moved ? 1.0f : 0.0f) << v;
        }
    }
}

// Vertex colours multiply the base colour: a primitive with COLOR_0 draws with them, one without
// keeps the plain material, and the coloured copy keeps the material's name and values.
TEST_F(GltfImport, VertexColoursTintOnlyThePrimitivesThatCarryThem) {
    test::GltfFixture f;
    const int mat = f.material("Wall", {0.5, 0.4, 0.3, 1.0});
    const int mesh = f.triangle("walls", mat);
    tinygltf::Primitive colored = f.model.meshes[size_t(mesh)].primitives[0];
    colored.attributes["COLOR_0"] = f.floats({1, 1, 1, 1, 0.5f, 0.5f, 0.5f, 1, 0.2f, 0.2f, 0.2f, 1}, TINYGLTF_TYPE_VEC4);
    f.model.meshes[size_t(mesh)].primitives.push_back(colored);
    f.model.meshes[size_t(mesh)].primitives.push_back(colored);
    const int n = f.node("Walls");
    f.model.nodes[size_t(n)].mesh = mesh;
    f.scene({n});
    ASSERT_TRUE(f.write(dir / "colors.glb"));
    auto scene = load_gltf_scene(dir / "colors.glb", "colors.glb");
    ASSERT_TRUE(scene);
    auto m = scene->get_meshes().at(0);
    ASSERT_EQ(m->get_surface_count(), 3);
    auto plain = std::dynamic_pointer_cast<StandardMaterial>(m->surface_get_material(0));
    auto tinted = std::dynamic_pointer_cast<StandardMaterial>(m->surface_get_material(1));
    ASSERT_TRUE(plain && tinted);
    EXPECT_FALSE(plain->vertex_color_use_as_albedo);
    EXPECT_TRUE(tinted->vertex_color_use_as_albedo);
    EXPECT_EQ(tinted->name, "Wall");
    EXPECT_FLOAT_EQ(tinted->albedo_color.r, 0.5f);
    EXPECT_EQ(m->surface_get_material(2), m->surface_get_material(1)) << "one coloured copy per material";
    EXPECT_FLOAT_EQ(m->surface_get_arrays(1).colors.at(2).r, 0.2f);
}

// A .gltf's outside buffers are read from inside the asset folder only (the file's own folder when
// it lies outside the asset folder): "../", an absolute uri or a link out reach nothing else.
TEST_F(GltfImport, OutsideBuffersStayInsideTheAssetFolder) {
    const fs::path assets = dir / "assets";
    fs::create_directories(assets / "props");
    fs::create_directories(assets / "shared");
    fs::create_directories(dir / "loose");
    const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::string bin(reinterpret_cast<const char*>(tri), sizeof(tri));
    for (const fs::path& p : {assets / "shared/tri.bin", dir / "secret.bin", dir / "loose/tri.bin"})
        ASSERT_TRUE(write_file_atomic(p, bin));
    fs::create_symlink(dir / "secret.bin", assets / "props/link.bin");
    const auto gltf = [](const std::string& uri) {
        return R"({"asset": {"version": "2.0"}, "buffers": [{"uri": ")" + uri +
               R"(", "byteLength": 36}], "bufferViews": [{"buffer": 0, "byteLength": 36}],
            "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                           "min": [0, 0, 0], "max": [1, 1, 0]}],
            "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
            "nodes": [{"mesh": 0, "name": "Tri"}], "scenes": [{"nodes": [0]}], "scene": 0})";
    };
    struct Row {
        fs::path file;
        std::string uri;
        bool loads;
    };
    const Row rows[] = {
        {assets / "props/in.gltf", "../shared/tri.bin", true},  // "../" that stays in the asset folder
        {assets / "props/up.gltf", "../../secret.bin", false},
        {assets / "props/abs.gltf", (dir / "secret.bin").string(), false},
        {assets / "props/link.gltf", "link.bin", false},
        {dir / "loose/own.gltf", "tri.bin", true},  // outside the asset folder: its own folder
        {dir / "loose/up.gltf", "../secret.bin", false},
    };
    ResourceLoader::set_asset_dir(assets);
    for (const Row& r : rows) {
        ASSERT_TRUE(write_file_atomic(r.file, gltf(r.uri)));
        std::string error;
        EXPECT_EQ(load_gltf_scene(r.file, r.file.filename().string(), &error) != nullptr, r.loads)
            << r.file << " " << r.uri << ": " << error;
    }
    ResourceLoader::set_asset_dir({});
}

// The glTF fuzz target starts from this file (a textured quad, its buffer and PNG inline): it must
// stay a whole scene, so the fuzzer's time goes past the JSON into accessors and the image.
TEST(GltfFuzzSeed, IsAWholeTexturedScene) {
    const std::string text = read_file(fs::path(BF_FUZZ_SEEDS) / "gltf/textured_quad.gltf").value_or("");
    std::string error;
    auto scene = load_gltf_scene_from_memory({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, false,
                                             "textured_quad.gltf", &error);
    ASSERT_TRUE(scene) << error;
    std::unique_ptr<Node> root = scene->instantiate();
    ASSERT_TRUE(root);
    auto* sign = root->get_node_as<MeshInstance3D>("Root/Sign");
    ASSERT_TRUE(sign && sign->mesh);
    const auto mat = std::dynamic_pointer_cast<StandardMaterial>(sign->mesh->surface_get_material(0));
    ASSERT_TRUE(mat && mat->albedo_texture);
    EXPECT_EQ(mat->albedo_texture->get_width(), 8);
}

TEST_F(GltfImport, DamagedFilesFailWithAReason) {
    write_character(dir / "good.glb");
    std::string bytes = *read_file(dir / "good.glb");
    const std::pair<const char*, std::string> rows[] = {
        {"empty.glb", ""},
        {"garbage.glb", "not a glb at all"},
        {"cut.glb", bytes.substr(0, bytes.size() / 2)},
        {"text.gltf", "{\"asset\": {\"version\": \"2.0\"}, \"nodes\": [{\"children\": [0]}"},
    };
    for (const auto& [name, content] : rows) {
        ASSERT_TRUE(write_file_atomic(dir / name, content));
        std::string error;
        EXPECT_FALSE(load_gltf_scene(dir / name, name, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

// Outside models: images decode through the engine's PNG reader into RGBA, and every range is
// checked before use. Each damaged case used to read past a buffer, allocate without bound or
// convert an out-of-range float (caught by the sanitizers).
TEST_F(GltfImport, ImagesAndRangesAreCheckedBeforeUse) {
    // Grey + alpha pixels: the texture repeats the grey into colour and keeps the alpha.
    const std::vector<uint8_t> ga = {10, 255, 200, 128, 0, 0, 255, 7};
    const std::vector<uint8_t> png = engine::Image(2, 2, ImageFormat::RG8, ga).encode_png();
    const auto textured = [&](test::GltfFixture& f) {
        const int mat = f.textured_material("paint", png, "image/png");
        const int n = f.node("N");
        f.model.nodes[size_t(n)].mesh = f.triangle("t", mat);
        f.scene({n});
    };
    {
        test::GltfFixture f;
        textured(f);
        std::string error;
        auto scene = load_gltf_scene_from_memory(f.glb(), true, "tex.glb", &error);
        ASSERT_TRUE(scene) << error;
        auto mat = std::dynamic_pointer_cast<StandardMaterial>(scene->get_meshes().at(0)->surface_get_material(0));
        ASSERT_TRUE(mat && mat->albedo_texture && mat->albedo_texture->image);
        const engine::Image& img = *mat->albedo_texture->image;
        EXPECT_EQ(img.get_format(), ImageFormat::RGBA8);
        EXPECT_EQ(img.get_data(), (std::vector<uint8_t>{10, 10, 10, 255, 200, 200, 200, 128, 0, 0, 0, 0, 255, 255, 255, 7}));
    }
    {
        // The image's view runs past the end of the buffer.
        test::GltfFixture f;
        textured(f);
        f.model.bufferViews[size_t(f.model.images[0].bufferView)].byteLength += 4096;
        std::string error;
        EXPECT_FALSE(load_gltf_scene_from_memory(f.glb(), true, "past.glb", &error));
        EXPECT_NE(error.find("buffer view outside its buffer"), std::string::npos) << error;
    }
    struct Row {
        const char* name;
        void (*damage)(tinygltf::Model&, tinygltf::Primitive&);
    };
    const Row rows[] = {
        {"normal view past the buffer",
         [](tinygltf::Model& m, tinygltf::Primitive& p) {
             m.bufferViews[size_t(m.accessors[size_t(p.attributes["NORMAL"])].bufferView)].byteLength += 1000;
         }},
        {"normal view far out",
         [](tinygltf::Model& m, tinygltf::Primitive& p) {
             m.bufferViews[size_t(m.accessors[size_t(p.attributes["NORMAL"])].bufferView)].byteOffset = size_t(1) << 40;
         }},
        {"sparse count beyond the elements",
         [](tinygltf::Model& m, tinygltf::Primitive& p) {
             tinygltf::Accessor& a = m.accessors[size_t(p.attributes["NORMAL"])];
             a.sparse.isSparse = true;
             a.sparse.count = 0x7fffffff;
             a.sparse.indices.bufferView = a.sparse.values.bufferView = a.bufferView;
             a.sparse.indices.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
         }},
    };
    for (const Row& r : rows) {
        test::GltfFixture f;
        const int mesh = f.triangle("t", -1);
        r.damage(f.model, f.model.meshes[size_t(mesh)].primitives[0]);
        const int n = f.node("N");
        f.model.nodes[size_t(n)].mesh = mesh;
        f.scene({n});
        std::string error;
        auto scene = load_gltf_scene_from_memory(f.glb(), true, "bad.glb", &error);
        ASSERT_TRUE(scene) << r.name << ": " << error;  // the bad accessor is dropped, the surface kept
        EXPECT_TRUE(scene->get_meshes().at(0)->surface_get_arrays(0).normals.empty()) << r.name;
    }
    // Indices stored as floats that no index type holds read as whole, clamped numbers.
    test::GltfFixture f;
    const int mesh = f.triangle("t", -1);
    tinygltf::Primitive& p = f.model.meshes[size_t(mesh)].primitives[0];
    p.indices = f.floats({std::numeric_limits<float>::quiet_NaN(), 1e20f, -5.0f}, TINYGLTF_TYPE_SCALAR);
    const int n = f.node("N");
    f.model.nodes[size_t(n)].mesh = mesh;
    f.scene({n});
    if (auto scene = load_gltf_scene_from_memory(f.glb(), true, "float_indices.glb")) scene->instantiate();
}

// Random damage to a valid file (its JSON with JSON-like characters, its binary chunk with any
// byte) loads or fails, and never crashes or trips an assertion (run under the sanitizers too).
TEST_F(GltfImport, RandomDamageNeverCrashes) {
    write_character(dir / "base.glb");
    const std::string base = *read_file(dir / "base.glb");
    uint32_t json_len = 0;
    std::memcpy(&json_len, base.data() + 12, 4);
    ASSERT_LT(20 + json_len + 8, base.size());
    Rng rng(8);
    for (int i = 0; i < 120; ++i) {
        std::string s = base;
        const bool binary = i % 2 == 1;
        const int64_t lo = binary ? 28 + json_len : 20;
        const int64_t hi = binary ? int64_t(s.size()) - 1 : 19 + json_len;
        for (int64_t k = rng.randi_range(1, 8); k > 0; --k) {
            s[size_t(rng.randi_range(lo, hi))] =
                binary ? char(rng.randi_range(0, 255)) : "0123456789-,]}[{\"e."[rng.randi_range(0, 18)];
        }
        std::ofstream(dir / "damaged.glb", std::ios::binary | std::ios::trunc) << s;  // no fsync: scratch file
        std::string error;
        if (auto scene = load_gltf_scene(dir / "damaged.glb", "damaged.glb", &error)) scene->instantiate();
    }
    // A data-less accessor asking for billions of elements is refused, not allocated.
    test::GltfFixture f;
    const int mesh = f.triangle("t", -1);
    f.model.accessors[size_t(f.model.meshes[size_t(mesh)].primitives[0].attributes["NORMAL"])].bufferView = -1;
    f.model.accessors[size_t(f.model.meshes[size_t(mesh)].primitives[0].attributes["NORMAL"])].count = size_t(1) << 33;
    const int n = f.node("N");
    f.model.nodes[size_t(n)].mesh = mesh;
    f.scene({n});
    ASSERT_TRUE(f.write(dir / "huge.glb"));
    auto scene = load_gltf_scene(dir / "huge.glb", "huge.glb");
    ASSERT_TRUE(scene);  // the normals are dropped, the surface kept
    EXPECT_TRUE(scene->get_meshes().at(0)->surface_get_arrays(0).normals.empty());
}

}  // namespace
}  // namespace engine
