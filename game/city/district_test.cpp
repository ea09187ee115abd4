#include "game/city/district.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/physics/collision_object_3d.h"
#include "engine/render/mesh_instance_3d.h"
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

TEST_F(DistrictFiles, MissingOrBadNearRoofsStopTheBuild) {
    Main m;
    EXPECT_FALSE(_load_district(m));
    write("near_roofs.json", R"({"all": [[0, 0, 10, 10, 5]]})");
    EXPECT_FALSE(_load_district(m));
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
        auto* bld = dynamic_cast<engine::MeshInstance3D*>(m.find_child("District", false)->find_child("Bld_0_0", false));
        ASSERT_NE(bld, nullptr);
        EXPECT_EQ(m.find_child("ShadowProxies", false) != nullptr, r.proxies) << (r.noproxy ? r.noproxy : "unset");
        // Without proxies the building casts its own shadow.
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
