#include "game/city/urban_details.h"

#include <gtest/gtest.h>

#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "game/city/town_data.h"
#include "game/frame/main_node.h"

namespace game {
namespace {

// Wires between roof a (x 0..20, z 0..20, h 12) and a roof b set `gap` m east, overlapping a along
// z by `overlap` m, repeated in four far-apart copies.
int wires_for(float gap, float overlap, Main& m, engine::Node3D*& parent) {
    m.near_roofs.clear();
    for (int i = 0; i < 4; ++i) {
        const float z = float(i) * 200.0f;
        m.near_roofs.push_back(NearRoof{{0, z, 20, 20}, 12.0f});
        m.near_roofs.push_back(NearRoof{{20 + gap, z + 20 - overlap, 20, 20}, 15.0f});
    }
    parent = m.add_child(std::make_unique<engine::Node3D>("UrbanDetails"));
    return UrbanDetails::_cables(m, parent);
}

TEST(UrbanDetails, CableSpans) {
    struct Case {
        float gap, overlap;
        bool wires;
    };
    const Case cases[] = {{6, 12, false}, {25, 12, false}, {10, 5, false}, {10, 12, true}, {23, 6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gap << " " << c.overlap);
        Main m;
        engine::Node3D* parent = nullptr;
        const int wires = wires_for(c.gap, c.overlap, m, parent);
        EXPECT_EQ(wires > 0, c.wires);
        const engine::Variant tag = parent->get_meta("cables");
        const engine::Array& ends = tag.as_array();
        EXPECT_EQ(int(ends.size()), wires);
        if (!c.wires) continue;
        EXPECT_NE(parent->find_child("OverheadCables", false), nullptr);
        // Each span has 2 to 4 wires hung 1.2 to 3.8 m below the lower roof, stepped 0.35 m each.
        EXPECT_GE(wires, 2);
        EXPECT_LE(wires, 4 * 4);
        for (const engine::Variant& e : ends) {
            const engine::Vector3 a = e.as_array()[0].as_vector3({});
            EXPECT_EQ(a.x, 20.0f);  // on a's east wall
            EXPECT_LE(a.y, 12.0f - 1.2f + 0.35f * 3 + 1e-4f);
            EXPECT_GE(a.y, 12.0f - 3.8f - 1e-4f);
        }
    }
}

TEST(UrbanDetails, WiresToABuildingThatMayCollapseHangUnderIt) {
    Main m;
    // The candidate "-25_30" with a neighbour 10 m east, and three plain pairs far away.
    m.near_roofs.push_back(NearRoof{{-25, 30, 20, 20}, 12.0f});
    m.near_roofs.push_back(NearRoof{{5, 38, 20, 20}, 15.0f});
    for (int i = 1; i <= 3; ++i) {
        const float z = 300.0f * float(i);
        m.near_roofs.push_back(NearRoof{{0, z, 20, 20}, 12.0f});
        m.near_roofs.push_back(NearRoof{{30, z + 8, 20, 20}, 15.0f});
    }
    engine::Node* district = m.add_child(std::make_unique<engine::Node3D>("District"));
    engine::Node3D* building = district->add_child(std::make_unique<engine::Node3D>("Bld_-25_30"));
    engine::Node3D* parent = m.add_child(std::make_unique<engine::Node3D>("UrbanDetails"));
    const int wires = UrbanDetails::_cables(m, parent);
    int on_candidate = 0;
    const engine::Variant tag = parent->get_meta("cables");
    for (const engine::Variant& e : tag.as_array())
        if (e.as_array()[0].as_vector3({}).x == -5.0f) ++on_candidate;
    ASSERT_GT(on_candidate, 0);
    ASSERT_GT(wires, on_candidate);
    auto* own = dynamic_cast<engine::MeshInstance3D*>(building->find_child("OverheadCables", false));
    auto* rest = dynamic_cast<engine::MeshInstance3D*>(parent->find_child("OverheadCables", false));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(rest, nullptr);
    // The building's mesh spans its own gap only; the town's holds none of it.
    const engine::AABB a = own->mesh->get_aabb();
    EXPECT_GE(a.position.x, -5.5f);
    EXPECT_LE(a.position.x + a.size.x, 5.5f);
    EXPECT_LT(a.position.z + a.size.z, 60.0f);
    EXPECT_GT(rest->mesh->get_aabb().position.z, 250.0f);
}

TEST(UrbanDetails, BlockedBuildingsGetNoMark) {
    Main m;
    engine::Node3D* parent = m.add_child(std::make_unique<engine::Node3D>("UrbanDetails"));
    FacadeList list;
    list.ok = true;
    std::vector<engine::Vector3> clear;
    for (int b = 0; b < 6; ++b) {
        for (int f = 1; f <= 3; ++f) {
            FacadeEntry w;
            w.kind = FacadeEntry::Kind::Window;
            w.p = {float(b) * 50.0f, float(f) * 3.0f + 0.95f, 0.0f};
            w.t = {1, 0};
            w.n = {0, 1};
            w.w = 1.2f;
            w.f = f;
            w.b = "b" + std::to_string(b);
            list.entries.push_back(w);
            clear.push_back(w.p);  // a wall unit beside every window
        }
    }
    EXPECT_EQ(UrbanDetails::_markings_from(m, list, clear, parent), 0);
    EXPECT_FALSE(parent->has_meta("spray"));
    // A building standing right in front of the wall blocks the marks too.
    m.rects = {{{-100, 1, 500, 10}, 30}};
    EXPECT_EQ(UrbanDetails::_markings_from(m, list, {}, parent), 0);
    m.rects.clear();
    const int marks = UrbanDetails::_markings_from(m, list, {}, parent);
    EXPECT_GT(marks, 0);
    EXPECT_LE(marks, 6);  // one per building at most
    EXPECT_EQ(int(parent->get_meta("spray").as_array().size()), marks);
}

}  // namespace
}  // namespace game
