/*
 * Checks the grouping of instanced dressing on bare parent nodes, with a box mesh and no town set
 * up. The first case covers how origins map to cells, the order of the nodes and the defaults; the
 * second covers colours, custom data and the draw settings handed through. Both read the result
 * back from the parent's children.
 */
#include "game/life/mm_cells.h"

#include <gtest/gtest.h>

#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/scene/node_3d.h"

namespace game {
namespace {

// The fixed height of 3 plays no part in the grouping, which looks at x and z only.
engine::Transform3D at(float x, float z) {
    engine::Transform3D t;
    t.origin = engine::Vector3(x, 3.0f, z);
    return t;
}

// The cast gives null for a child of another type, so a test can assert on the pointer before
// using it.
engine::MultiMeshInstance3D* cell(engine::Node& parent, const char* name) {
    return dynamic_cast<engine::MultiMeshInstance3D*>(parent.find_child(name, false));
}

TEST(MMCells, CellsByOriginInFirstSeenOrder) {
    engine::Node3D parent("P");
    auto mesh = engine::BoxMesh::make();
    // At 40 m these fall into (0,0), (1,0), (-1,0), (0,0) and (-1,-1): the fourth joins the first,
    // so five inputs make four cells.
    const std::vector<engine::Transform3D> xf = {at(39.9f, 0), at(40.0f, 0), at(-0.1f, 5), at(10.0f, 1), at(-39.0f, -0.5f)};
    EXPECT_EQ(MMCells::make(&parent, "Tanks", mesh, xf, 40.0f), 4);  // cells, not instances
    ASSERT_EQ(parent.get_child_count(), 4);
    EXPECT_EQ(parent.get_child(0)->get_name(), "Tanks_0_0");
    EXPECT_EQ(parent.get_child(1)->get_name(), "Tanks_1_0");
    EXPECT_EQ(parent.get_child(2)->get_name(), "Tanks_-1_0");
    EXPECT_EQ(parent.get_child(3)->get_name(), "Tanks_-1_-1");
    auto* first = cell(parent, "Tanks_0_0");
    ASSERT_EQ(first->multimesh->get_instance_count(), 2);
    EXPECT_EQ(first->multimesh->get_instance_transform(1).origin.x, 10.0f);  // input order kept
    EXPECT_EQ(first->get_position(), engine::Vector3(0.0f));                  // not made cell-local
    // Neither colours nor custom data without their lists; no distance limit at 0.
    EXPECT_FALSE(first->multimesh->use_colors);
    EXPECT_FALSE(first->multimesh->use_custom_data);
    EXPECT_FALSE(first->visibility_range.is_limited());
    EXPECT_EQ(MMCells::make(&parent, "None", mesh, {}, 40.0f), 0);
    EXPECT_EQ(parent.get_child_count(), 4);
}

TEST(MMCells, ColoursAndCustomDataFollowTheirOwnInputIndex) {
    engine::Node3D parent("P");
    // At 50 m the first input lands in cell 2 and the other two in cell 0, so positions inside
    // that cell differ from input indices by one.
    const std::vector<engine::Transform3D> xf = {at(100.0f, 0), at(1.0f, 0), at(2.0f, 0)};
    const std::vector<engine::Color> colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    const std::vector<engine::Vector4> custom = {{7, 0, 0, 0}, {5, 0, 0, 0}, {3, 0, 0, 0}};
    auto mat = std::make_shared<engine::StandardMaterial>();
    MMCells::make(&parent, "Spray", engine::BoxMesh::make(), xf, 50.0f, 110.0f, engine::ShadowCasting::Off, mat, colors,
                  custom, 5);
    auto* near = cell(parent, "Spray_0_0");
    ASSERT_NE(near, nullptr);
    ASSERT_EQ(near->multimesh->get_instance_count(), 2);
    EXPECT_EQ(near->multimesh->get_instance_color(0), engine::Color(0, 1, 0, 1));  // input 1, not input 0
    EXPECT_EQ(near->multimesh->get_instance_custom_data(1).x, 3.0f);
    EXPECT_EQ(near->material_override, mat);
    EXPECT_EQ(near->cast_shadow, engine::ShadowCasting::Off);
    EXPECT_EQ(near->layers, 5u);
    EXPECT_EQ(near->visibility_range.end, 110.0f);
    EXPECT_EQ(near->visibility_range.end_margin, 8.0f);
    EXPECT_EQ(near->visibility_range.fade, engine::VisibilityFade::Self);
}

}  // namespace
}  // namespace game
