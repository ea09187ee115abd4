#include "game/city/district.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/physics/collision_object_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/render/shader.h"
#include "engine/render/primitives.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/frame/main_node.h"
#include "game/frame/test_env.h"

namespace game {
namespace {

engine::MeshInstance3D* mesh_node(engine::Node* parent, const std::string& name, engine::Vector3 size = engine::Vector3(1),
                                  engine::Vector3 at = engine::Vector3(0)) {
    auto* mi = parent->add_child(std::make_unique<engine::MeshInstance3D>(name));
    mi->mesh = engine::BoxMesh::make({size});
    mi->set_position(at);
    return mi;
}

TEST(District, ShadowProxiesStandInForNearAndEnterableBuildings) {
    Main m;
    m.near_roofs = {NearRoof{{-11, -9, 22, 18}, 13.0f}};
    engine::Node3D* d = m.add_child(std::make_unique<engine::Node3D>("District"));
    auto* camp = mesh_node(d, "Bld_-11_-9");
    auto* stranger = mesh_node(d, "Bld_99_99");
    auto* group = mesh_node(d, "BldGroup_0");
    group->set_meta("keys", engine::Array{"-11_-9", "5_5", 3});
    auto* chunk = mesh_node(d, "Chunk1_0");
    auto* dive = mesh_node(d, "DiveBlock_0", {10.6f, 16.2f, 8.6f}, {5, 8.1f, 5});  // top at 16.2 = h + 1.2
    auto* other = mesh_node(d, "Antenna");
    EXPECT_EQ(_shadow_proxies(m, d), 3);
    for (auto* off : {camp, group, chunk, dive}) EXPECT_EQ(off->cast_shadow, engine::ShadowCasting::Off) << off->get_name();
    EXPECT_EQ(stranger->cast_shadow, engine::ShadowCasting::On);
    EXPECT_EQ(other->cast_shadow, engine::ShadowCasting::On);
    auto* proxies = dynamic_cast<engine::MeshInstance3D*>(m.find_child("ShadowProxies", false));
    ASSERT_NE(proxies, nullptr);
    EXPECT_EQ(proxies->cast_shadow, engine::ShadowCasting::ShadowsOnly);
    const engine::SurfaceArrays& s = proxies->mesh->surface_get_arrays(0);
    EXPECT_EQ(s.positions.size(), size_t(3 * 5 * 72));
    EXPECT_TRUE(s.normals.empty());
    // The enterable building's proxy: footprint shrunk by 0.3 m, parapet top at h + 1.15.
    const engine::AABB box = engine::aabb_of_points(std::vector<engine::Vector3>(s.positions.end() - 5 * 72, s.positions.end()));
    EXPECT_NEAR(box.position.x, 0.0f, 1e-4);
    EXPECT_NEAR(box.end().x, 10.0f, 1e-4);
    EXPECT_NEAR(box.position.y, -2.0f, 1e-4);
    EXPECT_NEAR(box.end().y, 15.0f + 1.15f, 1e-4);

    Main bare;
    engine::Node3D* none = bare.add_child(std::make_unique<engine::Node3D>("District"));
    mesh_node(none, "Antenna");
    EXPECT_EQ(_shadow_proxies(bare, none), 0);
    EXPECT_EQ(bare.find_child("ShadowProxies", false), nullptr);
}

// One triangle per centre, each a small flat triangle on the ground around its point.
std::shared_ptr<engine::Mesh> triangles(const std::vector<std::pair<engine::Vector3, std::shared_ptr<engine::Material>>>& at,
                                        bool colours) {
    auto mesh = std::make_shared<engine::Mesh>();
    for (const auto& [c, mat] : at) {
        engine::SurfaceArrays a;
        a.positions = {c + engine::Vector3(-0.5f, 0, 0), c + engine::Vector3(0.5f, 0, 0), c + engine::Vector3(0, 0, 0.5f)};
        a.normals.assign(3, engine::Vector3(0, 1, 0));
        if (colours) a.colors.assign(3, engine::Color(0.2f, 0.3f, 0.4f, 1.0f));
        a.indices = {0, 2, 1};
        mesh->add_surface(std::move(a), mat);
    }
    return mesh;
}

TEST(District, BuildingMeshesFoldIntoOneMeshPerCellWithASurfacePerMaterial) {
    EnvGuard env;
    env.set("NOMERGE", nullptr);
    Main m;
    engine::Node3D* d = m.add_child(std::make_unique<engine::Node3D>("District"));
    // Walls and roofs with their pictures keep their own materials; plain-coloured parts share one.
    auto pictured = [] {
        auto m = std::make_shared<engine::StandardMaterial>();
        m->albedo_texture = std::make_shared<engine::Texture>();
        return m;
    };
    auto brick = pictured(), tar = pictured();
    auto trim = std::make_shared<engine::StandardMaterial>(), iron = std::make_shared<engine::StandardMaterial>();
    trim->albedo_color = {1.0f, 0.5f, 0.0f, 1.0f};
    trim->roughness = 0.8f;
    iron->albedo_color = {0.2f, 0.2f, 0.2f, 1.0f};
    iron->roughness = 0.5f;
    iron->metallic = 0.7f;
    // A building reaching over two cells with two pictured and two plain materials, a chunk sharing
    // the brick of the first cell and moved by its node, a collapse candidate, a hidden mesh and one
    // with its own range.
    auto* building = d->add_child(std::make_unique<engine::MeshInstance3D>("Bld_7_7"));
    building->mesh = triangles({{{10, 0, 10}, brick}, {{20, 5, 10}, tar}, {{120, 0, 10}, brick}, {{40, 0, 40}, trim},
                                {{45, 0, 45}, iron}},
                               true);
    building->cast_shadow = engine::ShadowCasting::Off;
    auto* chunk = d->add_child(std::make_unique<engine::MeshInstance3D>("Chunk1_0"));
    chunk->mesh = triangles({{{0, 0, 0}, brick}, {{0, 0, -150}, brick}}, false);
    chunk->set_position({30, 0, 0});  // its triangles stand at (30, 0, 0) and (30, 0, -150): cell (0, -1)
    chunk->cast_shadow = engine::ShadowCasting::Off;
    auto* candidate = d->add_child(std::make_unique<engine::MeshInstance3D>("Bld_-25_30"));
    candidate->mesh = triangles({{{-20, 0, 35}, brick}, {{-21, 0, 35}, trim}, {{-22, 0, 35}, iron}}, false);
    // Two near-building groups in the first cell: they fold into it with the rest, and the cell
    // keeps their record under their name.
    for (int g = 0; g < 2; ++g) {
        auto* group = d->add_child(std::make_unique<engine::MeshInstance3D>("BldGroup_" + std::to_string(g)));
        group->mesh = triangles({{{12.0f + 10.0f * float(g), 0, 12}, brick}}, false);
        group->set_meta("keys", g == 0 ? engine::Array{"7_7", "9_9"} : engine::Array{"9_9", "3_3"});
        group->cast_shadow = engine::ShadowCasting::Off;
    }
    auto* hidden = d->add_child(std::make_unique<engine::MeshInstance3D>("Bld_5_5"));
    hidden->mesh = triangles({{{5, 0, 5}, brick}}, false);
    hidden->hide();
    auto* ranged = d->add_child(std::make_unique<engine::MeshInstance3D>("Chunk1_1"));
    ranged->mesh = triangles({{{40, 0, 40}, brick}}, false);
    ranged->visibility_range.end = 80.0f;

    EXPECT_EQ(_merge_district(m, d, 100.0f), 4);
    for (const char* folded : {"Bld_7_7", "Chunk1_0", "BldGroup_0", "BldGroup_1"})
        EXPECT_EQ(d->find_child(folded, false), nullptr) << folded;
    for (const char* kept : {"Bld_-25_30", "Bld_5_5", "Chunk1_1"}) EXPECT_NE(d->find_child(kept, false), nullptr) << kept;
    auto* groups = dynamic_cast<engine::MeshInstance3D*>(d->find_child("BldGroup_0_0", false));
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->get_meta("keys"), engine::Variant(engine::Array{"7_7", "9_9", "3_3"}));
    // One node per cell: the groups' brick is the building's brick surface, not a draw of its own.
    EXPECT_EQ(d->find_child("Cell_0_0", false), nullptr);
    // Cells without a group carry no record.
    const engine::Node* east = d->find_child("Cell_1_0", false);
    ASSERT_NE(east, nullptr);
    EXPECT_FALSE(east->has_meta("keys"));

    struct Surf {
        std::shared_ptr<engine::Material> material;
        std::vector<engine::Vector3> firsts;  // the first corner of each triangle, in order
    };
    struct Want {
        const char* cell;
        std::vector<Surf> surfaces;
    };
    const Want wants[] = {
        // Cells of 100 m centred on the origin: cell 0 spans -50 .. 50.
        {"BldGroup_0_0",
         {{brick, {{9.5f, 0, 10}, {29.5f, 0, 0}, {11.5f, 0, 12}, {21.5f, 0, 12}}},
          {tar, {{19.5f, 5, 10}}},
          {nullptr, {{39.5f, 0, 40}, {44.5f, 0, 45}}}}},
        {"Cell_1_0", {{brick, {{119.5f, 0, 10}}}}},
        {"Cell_0_-1", {{brick, {{29.5f, 0, -150}}}}},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.cell);
        auto* cell = dynamic_cast<engine::MeshInstance3D*>(d->find_child(w.cell, false));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->cast_shadow, engine::ShadowCasting::Off);
        ASSERT_EQ(cell->mesh->get_surface_count(), int(w.surfaces.size()));
        for (int i = 0; i < cell->mesh->get_surface_count(); ++i) {
            const engine::Surface& s = cell->mesh->surface(i);
            const Surf& want = w.surfaces[size_t(i)];
            if (want.material) {
                EXPECT_EQ(s.material, want.material);
            } else {
                auto* shared = dynamic_cast<engine::ShaderMaterial*>(s.material.get());
                ASSERT_TRUE(shared && shared->shader);
                EXPECT_TRUE(shared->shader->path.ends_with("district_plain.glsl")) << shared->shader->path;
            }
            const size_t tris = want.firsts.size();
            ASSERT_EQ(s.arrays.indices.size(), 3 * tris);
            ASSERT_EQ(s.arrays.positions.size(), 3 * tris);
            ASSERT_EQ(s.arrays.normals.size(), 3 * tris);
            for (size_t t = 0; t < tris; ++t) {
                // The winding and the corners come through as they were, in district space: the
                // second corner drawn is the one 0.5 m along z.
                const uint32_t a = s.arrays.indices[3 * t], b = s.arrays.indices[3 * t + 1];
                EXPECT_NEAR(glm::length(s.arrays.positions[a] - want.firsts[t]), 0.0f, 1e-4f);
                EXPECT_NEAR(s.arrays.positions[b].z - s.arrays.positions[a].z, 0.5f, 1e-4f);
                EXPECT_NEAR(s.arrays.normals[a].y, 1.0f, 1e-5f);
            }
        }
    }
    // The chunk had no colours: its corners in the brick surface it shares with the building are
    // white, the building's keep theirs; a surface with no coloured source has none.
    auto* first = dynamic_cast<engine::MeshInstance3D*>(d->find_child("BldGroup_0_0", false));
    const std::vector<engine::Color>& colours = first->mesh->surface(0).arrays.colors;
    ASSERT_EQ(colours.size(), 12u);
    EXPECT_NEAR(colours[0].b, 0.4f, 1e-5f);
    EXPECT_EQ(colours[5], engine::Color(1, 1, 1, 1));
    EXPECT_EQ(colours[11], engine::Color(1, 1, 1, 1));
    // The plain parts carry their linear colour (not the building's vertex colour: their materials do
    // not read it) and their roughness and metalness.
    const engine::SurfaceArrays& flat = first->mesh->surface(2).arrays;
    ASSERT_EQ(flat.colors.size(), 6u);
    ASSERT_EQ(flat.uv2s.size(), 6u);
    EXPECT_NEAR(flat.colors[0].r, 1.0f, 1e-4f);
    EXPECT_NEAR(flat.colors[0].g, 0.2140f, 1e-3f);  // 0.5 in sRGB
    EXPECT_NEAR(flat.colors[3].r, 0.0331f, 1e-3f);  // 0.2 in sRGB
    EXPECT_EQ(flat.uv2s[0], engine::Vector2(0.8f, 0.0f));
    EXPECT_EQ(flat.uv2s[5], engine::Vector2(0.5f, 0.7f));
    auto* south = dynamic_cast<engine::MeshInstance3D*>(d->find_child("Cell_0_-1", false));
    EXPECT_TRUE(south->mesh->surface(0).arrays.colors.empty());

    // The candidate keeps its node and its own space; its two plain parts share one surface.
    ASSERT_EQ(candidate->mesh->get_surface_count(), 2);
    EXPECT_EQ(candidate->mesh->surface(0).material, brick);
    EXPECT_EQ(candidate->mesh->surface(1).arrays.positions.size(), 6u);
    EXPECT_NEAR(candidate->mesh->surface(1).arrays.positions[0].x, -21.5f, 1e-4f);

    // With the town's own cell size, buildings at the far corners of the model and the camp's
    // neighbourhood share one mesh and one surface per material.
    {
        Main town;
        engine::Node3D* whole = town.add_child(std::make_unique<engine::Node3D>("District"));
        auto* far = whole->add_child(std::make_unique<engine::MeshInstance3D>("Chunk1_2"));
        far->mesh = triangles({{{-590, 0, 590}, brick}, {{590, 0, -590}, brick}, {{5, 0, 5}, brick}, {{590, 0, 590}, trim}}, false);
        far->cast_shadow = engine::ShadowCasting::Off;
        EXPECT_EQ(_merge_district(town, whole), 1);
        ASSERT_EQ(whole->get_child_count(), 1);
        auto* only = dynamic_cast<engine::MeshInstance3D*>(whole->get_child(0));
        ASSERT_NE(only, nullptr);
        EXPECT_EQ(only->get_name(), "Cell_0_0");
        ASSERT_EQ(only->mesh->get_surface_count(), 2);
        EXPECT_EQ(only->mesh->surface(0).arrays.indices.size(), 9u);
    }

    // Switched off, everything stays a node of its own.
    env.set("NOMERGE", "1");
    Main bare;
    engine::Node3D* none = bare.add_child(std::make_unique<engine::Node3D>("District"));
    mesh_node(none, "BldGroup_0");
    EXPECT_EQ(_merge_district(bare, none), 0);
    EXPECT_NE(none->find_child("BldGroup_0", false), nullptr);
}

TEST(District, FarCollisionLeavesNearRoofsOut) {
    Main m;
    m.near_roofs = {NearRoof{{-11, -9, 22, 18}, 13.0f}};
    m.rects = {{{-11, -9, 22, 18}, 13}, {{-10.6f, 40.4f, 8, 8}, 9}, {{60, 60, 10, 20}, 20}};
    m.near_roofs.push_back(NearRoof{{-11.4f, 40.2f, 8, 8}, 9.0f});  // rounds to the second row's corner
    DiveBuilding dive;
    dive.rect = {-11, -31, 10, 12};
    dive.h = 15;
    m.dives = {dive};
    _build_far_collision(m);
    auto* far = dynamic_cast<engine::StaticBody3D*>(m.find_child("FarCollision", false));
    auto* raft = dynamic_cast<engine::StaticBody3D*>(m.find_child("RaftBlockers", false));
    ASSERT_TRUE(far && raft);
    ASSERT_EQ(far->get_child_count(), 1);
    auto* shape = dynamic_cast<engine::Node3D*>(far->get_child(0));
    EXPECT_EQ(shape->get_position(), engine::Vector3(65, 9, 70));
    EXPECT_EQ(raft->get_collision_layer(), RAFT_LAYER);
    EXPECT_EQ(raft->get_collision_mask(), 0u);
    EXPECT_EQ(raft->get_child_count(), 1);
}

class DistrictFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("bf_district_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::create_directories(dir / "city");
        engine::ResourceLoader::set_asset_dir(dir);
    }
    void TearDown() override {
        engine::ResourceLoader::set_asset_dir({});
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / "city" / name) << text; }
    std::filesystem::path dir;
};

TEST_F(DistrictFiles, MissingOrBadNearRoofsStopTheBuildWithTheReason) {
    {
        Main m;
        EXPECT_FALSE(_load_district(m));
        EXPECT_EQ(m.build_failure, std::string(Main::NEAR_ROOFS) + " is missing");
    }
    write("near_roofs.json", R"({"all": [[0, 0, 10, 10, 5]]})");
    Main m;
    EXPECT_FALSE(_load_district(m));
    EXPECT_TRUE(m.build_failure.starts_with(Main::NEAR_ROOFS)) << m.build_failure;
}

TEST_F(DistrictFiles, TownDataOnTheMainNode) {
    write("near_roofs.json", R"({"version": 1, "all": [[0, 0, 10, 10, 5], [20, 0, 4, 4, 6]],
        "near": [{"rect": [0, 0, 10, 10], "h": 5, "btype": "shop"}],
        "dive": {"type": "shop", "rect": [0, 0, 10, 10], "h": 5}})");
    write("facades.json", R"([{"tank": [22, 6, 2, 1.2]}, {"tank": [1, 2]}])");
    Main m;
    ASSERT_TRUE(_load_district(m));
    EXPECT_EQ(m.rects.size(), 2u);
    EXPECT_EQ(m.near_roofs.size(), 1u);
    ASSERT_EQ(m.dives.size(), 1u);
    EXPECT_EQ(m.dives[0].type, "shop");
    EXPECT_EQ(m.get_meta("all_roofs").as_array().size(), 2u);
    EXPECT_EQ(m.town_version, 1);
    EXPECT_TRUE(_inside_building(m, {21, 1}));
    EXPECT_FALSE(_inside_building(m, {15, 5}));
    _build_water_tanks(m);
    engine::Node* tanks = m.find_child("WaterTanks", false);
    ASSERT_NE(tanks, nullptr);
    EXPECT_EQ(tanks->get_child_count(), 1);
}

TEST_F(DistrictFiles, NoProxySwitchLeavesTheShadowProxiesOut) {
    write("near_roofs.json", R"({"version": 1, "all": [[0, 0, 10, 10, 5]],
        "near": [{"rect": [0, 0, 10, 10], "h": 5, "btype": "shop"}]})");
    auto scene = std::make_shared<engine::PackedScene>();
    engine::SceneNodeRecord root;
    root.name = "District";
    engine::SceneNodeRecord building;
    building.name = "Bld_0_0";
    building.parent = 0;
    building.kind = engine::SceneNodeKind::MeshInstance3D;
    building.mesh = std::make_shared<engine::Mesh>();
    building.mesh->add_surface(engine::build_primitive(engine::BoxParams{engine::Vector3(10, 5, 10)}));
    scene->nodes = {root, building};
    scene->path = DISTRICT_MODEL;
    engine::ResourceLoader::register_resource(DISTRICT_MODEL, scene);

    struct Row {
        const char* noproxy;
        bool proxies;
    };
    // Set and non-empty switches the proxies off; set but empty counts as unset.
    for (const Row& r : {Row{nullptr, true}, Row{"", true}, Row{"1", false}}) {
        EnvGuard env;
        env.set("NOPROXY", r.noproxy);
        Main m;
        ASSERT_TRUE(_load_district(m));
        // The building is drawn by its map cell's mesh; without proxies it casts its own shadow.
        const char* cell = r.proxies ? "Cell_0_0" : "Cell_0_0_shadow";
        auto* bld = dynamic_cast<engine::MeshInstance3D*>(m.find_child("District", false)->find_child(cell, false));
        ASSERT_NE(bld, nullptr) << cell;
        EXPECT_EQ(m.find_child("District", false)->find_child("Bld_0_0", false), nullptr);
        EXPECT_EQ(m.find_child("ShadowProxies", false) != nullptr, r.proxies) << (r.noproxy ? r.noproxy : "unset");
        EXPECT_EQ(bld->cast_shadow, r.proxies ? engine::ShadowCasting::Off : engine::ShadowCasting::On);
    }
    // Leave an empty scene in the model's place for the tests after this one in the same process.
    engine::ResourceLoader::register_resource(DISTRICT_MODEL, std::make_shared<engine::PackedScene>());
}

TEST_F(DistrictFiles, NoFacadesNoTankHolder) {
    Main m;
    _build_water_tanks(m);
    EXPECT_EQ(m.find_child("WaterTanks", false), nullptr);
    write("facades.json", R"({"tank": [1, 2, 3, 1]})");
    _build_water_tanks(m);
    engine::Node* tanks = m.find_child("WaterTanks", false);
    ASSERT_NE(tanks, nullptr);
    EXPECT_EQ(tanks->get_child_count(), 0);
}

}  // namespace
}  // namespace game
