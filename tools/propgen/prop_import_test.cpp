// The built props loaded through the game's resource loader: each one's bounds against the prop
// table (written by propgen next to this test), its named nodes, and its materials as the
// weathering step needs them (opaque standard materials with an albedo texture).
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "tools/propgen/materials.h"

namespace {

using engine::AABB;
using engine::Transform3D;
using engine::Vector3;

// The loader's asset directory is shared by the whole process, so it is set before each test and
// cleared again for whatever runs next.
class PropImport : public ::testing::Test {
protected:
    void SetUp() override { engine::ResourceLoader::set_asset_dir(BF_ASSET_DIR); }
    void TearDown() override { engine::ResourceLoader::set_asset_dir({}); }
};

// A missing or broken table gives a discarded value instead of an exception, and the test's
// is_array check then reports the path.
nlohmann::json _table() {
    std::ifstream in(BF_PROP_TABLE);
    return nlohmann::json::parse(in, nullptr, false);
}

// Bounds of the mesh records at or under `under` (-1: all), in the scene root's frame.
bool _bounds(const engine::PackedScene& s, int under, AABB& out) {
    // One pass is enough only because a parent's record comes before its children: both its
    // transform and its `inside` flag must be final when a child reads them.
    std::vector<Transform3D> global(s.nodes.size());
    std::vector<bool> inside(s.nodes.size(), under < 0);
    bool any = false;
    for (size_t i = 0; i < s.nodes.size(); ++i) {
        const auto& r = s.nodes[i];
        // A root gets the identity instead of its own transform, which puts the result in the
        // root's frame.
        global[i] = r.parent >= 0 ? global[size_t(r.parent)] * r.transform : Transform3D{};
        if (int(i) == under) inside[i] = true;
        if (r.parent >= 0 && inside[size_t(r.parent)]) inside[i] = true;
        if (!inside[i] || !r.mesh) continue;
        // Merges boxes, not vertices, so a rotated mesh may measure somewhat larger than it is.
        const AABB box = r.mesh->get_aabb().transformed(global[i]);
        out = any ? out.merge(box) : box;
        any = true;
    }
    return any;
}

int _find(const engine::PackedScene& s, const std::string& name) {
    for (size_t i = 0; i < s.nodes.size(); ++i)
        if (s.nodes[i].name == name) return int(i);
    return -1;
}

TEST_F(PropImport, EveryPropLoadsWithItsSizeNodesAndWeatherableMaterials) {
    const nlohmann::json table = _table();
    ASSERT_TRUE(table.is_array()) << "no prop table at " << BF_PROP_TABLE;
    // Keeps an empty or shortened table from passing with little or nothing checked.
    ASSERT_GT(table.size(), 40u);
    for (const auto& row : table) {
        const std::string path = "assets/" + row.value("path", std::string());
        SCOPED_TRACE(path);
        const auto scene = engine::ResourceLoader::load_as<engine::PackedScene>(path);
        ASSERT_NE(scene, nullptr);
        for (const auto& n : row["nodes"]) EXPECT_GE(_find(*scene, n.get<std::string>()), 0) << "missing node " << n;
        // This prop is measured from one named node downwards, the others as a whole. If the node
        // were not found, -1 would select the whole scene.
        const int under = row.value("name", "") == "exterior_aircon_unit" ? _find(*scene, "aircon_rusted") : -1;
        AABB box;
        ASSERT_TRUE(_bounds(*scene, under, box));
        for (int k = 0; k < 3; ++k) {
            const float want = row["size"][size_t(k)].get<float>();
            // The tolerance is 8 percent but at least 3 cm: 1 m may be off by 0.08, while 0.2 m
            // gets 0.03 rather than 0.016. The two meet at 0.375 m.
            EXPECT_NEAR(box.size[k], want, std::max(0.03f, 0.08f * want)) << "axis " << k;
        }
        // Props stand on their origin, so the lowest point has to lie within 1 cm of y = 0.
        EXPECT_NEAR(box.position.y, 0.0f, 0.01f);
        const auto materials = scene->get_materials();
        ASSERT_FALSE(materials.empty());
        for (const auto& m : materials) {
            SCOPED_TRACE(m->name);
            // Must be an ASSERT, because the static_cast below does not check the type itself.
            ASSERT_EQ(m->kind(), engine::MaterialKind::Standard);
            const auto& sm = static_cast<const engine::StandardMaterial&>(*m);
            EXPECT_FALSE(sm.is_transparent());
            ASSERT_NE(sm.albedo_texture, nullptr);
            EXPECT_GE(sm.albedo_texture->get_width(), 64);
            EXPECT_NE(sm.normal_texture, nullptr);
            // The material name has to survive export and loading, as it is the key back to the
            // spec. The spec then decides whether a roughness map must be there or must be absent.
            const propgen::MaterialSpec* spec = propgen::find_material_spec(sm.name);
            ASSERT_NE(spec, nullptr);
            EXPECT_EQ(sm.roughness_texture != nullptr, spec->rough_spread > 0.0f);
        }
    }
}

TEST_F(PropImport, SubFolderModelsResolveFromTheirBarePath) {
    // The game names these without the extension; the loader finds the .gltf.
    for (const char* p : {"assets/props/street/covered_car/covered_car", "assets/props/items/hatchet/hatchet",
                          "assets/props/shop/hand_truck/hand_truck"}) {
        SCOPED_TRACE(p);
        EXPECT_NE(engine::ResourceLoader::load_as<engine::PackedScene>(p), nullptr);
    }
}

}  // namespace
