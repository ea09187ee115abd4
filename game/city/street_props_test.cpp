#include "game/city/street_props.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh.h"
#include "engine/render/surface_tool.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/label_3d.h"
#include "game/city/district.h"
#include "game/frame/main_node.h"
#include "game/frame/test_env.h"

namespace game {
namespace {

TEST(StreetProps, LampPostsSkipTheCrossingButKeepCounting) {
    const std::vector<LampSpot> want = {{-52, 11.7f, 1}, {-35, 28.3f, -1}, {-18, 11.7f, 1}, {-1, 28.3f, -1}, {33, 28.3f, -1}};
    const std::vector<LampSpot> got = lamp_spots();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].z, want[i].z);
        EXPECT_EQ(got[i].x, want[i].x);
        EXPECT_EQ(got[i].side, want[i].side);
    }
}

TEST(StreetProps, TreesKeepClearOfBuildingsAndNoneMeansNoNode) {
    Main m;
    m.rects.push_back({{16.5f, -70.0f, 1.5f, 140.0f}, 10.0f});  // a block 2.3 m off the west row
    engine::Node3D* trees = _build_drowned_trees(m);
    ASSERT_NE(trees, nullptr);
    const engine::MultiMesh& mm = *static_cast<engine::MultiMeshInstance3D*>(trees)->multimesh;
    ASSERT_GT(mm.get_instance_count(), 0);
    for (int i = 0; i < mm.get_instance_count(); ++i) {
        const engine::Vector3 p = mm.get_instance_transform(i).origin;
        EXPECT_FALSE(_inside_building(m, {p.x, p.z}, 3.5f));
        EXPECT_EQ(p.y, -0.2f);
        EXPECT_GT(p.x, 25.0f);  // only the east row is clear
    }
    Main covered;
    covered.rects.push_back({{0.0f, -80.0f, 40.0f, 160.0f}, 10.0f});
    EXPECT_EQ(_build_drowned_trees(covered), nullptr);
    EXPECT_EQ(covered.find_child("DrownedTrees", false), nullptr);
}

TEST(StreetProps, TreeTubesHaveNoCaps) {
    engine::SurfaceTool st;
    _cyl_seg(st, {0, 0, 0}, {0, 1, 0}, 0.2f, 0.1f, 6);
    EXPECT_EQ(st.vertex_count(), size_t(6 * 6));  // two triangles a side, nothing across the ends
}

// The evacuation gantry's sign finds its font in the asset folder whatever folder the game was
// started from.
TEST(StreetProps, GantrySignHasItsFontFromAnyWorkingFolder) {
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    Main m;
    auto* holder = m.add_child(std::make_unique<engine::Node3D>("Extras"));
    _build_street_extras(m, holder);
    std::filesystem::current_path(was);
    auto* sign = dynamic_cast<engine::Label3D*>(m.find_child("GantryText"));
    ASSERT_NE(sign, nullptr);
    EXPECT_NE(sign->font, nullptr);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// With merging switched off every street piece stays its own mesh, and the lamp posts keep their
// own 90 m range with its 4 m fade; merged, the lamp posts become a few meshes drawn to 90 m.
TEST(StreetProps, WithoutMergingEveryPieceStaysItsOwnMeshWithItsRange) {
    auto count = [](engine::Node* holder, int* merged, int* lamp_range) {
        int all = 0;
        holder->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
            ++all;
            if (mi->get_name() == "Merged") ++*merged;
            if (mi->visibility_range.end == 90.0f && mi->visibility_range.end_margin == 4.0f) ++*lamp_range;
        });
        return all;
    };
    int merged_on = 0, range_on = 0, merged_off = 0, range_off = 0;
    int with_merge = 0, without = 0;
    {
        Main m;
        with_merge = count(_build_street_props(m), &merged_on, &range_on);
    }
    {
        EnvGuard env;
        env.set("NOMERGE", "1");
        Main m;
        without = count(_build_street_props(m), &merged_off, &range_off);
    }
    EXPECT_GT(merged_on, 0);
    EXPECT_EQ(merged_off, 0);
    EXPECT_GT(without, with_merge);
    EXPECT_GT(range_off, int(lamp_spots().size())) << "every lamp-post piece keeps the 90 m range";
}

}  // namespace
}  // namespace game
