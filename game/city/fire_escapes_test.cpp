#include "game/city/fire_escapes.h"

#include <gtest/gtest.h>

#include "engine/render/multimesh_instance_3d.h"
#include "game/city/town_data.h"
#include "game/frame/main_node.h"

namespace game {
namespace {

// A south wall of `cols` window columns 3.4 m apart over floors 1..top, at z = 0 of building `b`.
void add_wall(FacadeList& list, const std::string& b, float x0, int cols, int top, float floor_h = 3.2f, bool balcony = false) {
    for (int f = 1; f <= top; ++f) {
        for (int c = 0; c < cols; ++c) {
            FacadeEntry w;
            w.kind = FacadeEntry::Kind::Window;
            w.p = {x0 + 3.4f * float(c), float(f) * floor_h + 0.95f, 0.0f};
            w.t = {1, 0};
            w.n = {0, 1};
            w.style = "resi";
            w.f = f;
            w.b = b;
            w.bal = balcony && f == 2 && c == 0;
            list.entries.push_back(w);
        }
    }
}

int count(engine::Node* parent, const std::string& prefix) {
    int n = 0;
    for (engine::Node* c : parent->get_children()) {
        if (c->get_name().rfind(prefix, 0) == 0) n += dynamic_cast<engine::MultiMeshInstance3D*>(c)->multimesh->get_instance_count();
    }
    return n;
}

TEST(FireEscapes, WallsThatNeverGetOne) {
    Main m;
    engine::Node3D* parent = m.add_child(std::make_unique<engine::Node3D>("FireEscapes"));
    FacadeList list;
    list.ok = true;
    add_wall(list, "balcony", 0, 5, 4, 3.2f, true);
    add_wall(list, "low", 100, 5, 2);
    add_wall(list, "narrow", 200, 2, 5);
    add_wall(list, "ladder", 300, 3, 5);
    add_wall(list, "unit", 400, 3, 5);
    FacadeEntry unit;
    unit.kind = FacadeEntry::Kind::WallUnit;
    unit.p = {400 + 1.7f + 3.0f, 7.0f, 0.5f};  // 3.0 m from the first gap, 1.7 m from the second
    list.entries.push_back(unit);
    // Ladder feet 3.7 m from both gaps of the "ladder" wall (gaps at x 301.7 and 305.1).
    const std::vector<engine::Vector3> feet = {{303.4f, 0, 3.3f}};
    EXPECT_EQ(FireEscapes::build_from(m, list, feet, parent), 0);
    EXPECT_FALSE(parent->has_meta("landings"));
    EXPECT_EQ(FireEscapes::build_from(m, FacadeList{}, {}, parent), 0);  // no facade file
}

TEST(FireEscapes, OnePerBuildingWithFlightsLaddersAndNoFirstFloorProp) {
    Main m;
    m.near_roofs = {NearRoof{{0, -10, 30, 10}, 12.8f}};  // building "0_-10": its roof right above the top landing
    engine::Node3D* parent = m.add_child(std::make_unique<engine::Node3D>("FireEscapes"));
    FacadeList list;
    list.ok = true;
    for (int i = 0; i < 8; ++i) {
        const std::string b = i == 0 ? "0_-10" : "b" + std::to_string(i);
        add_wall(list, b, float(i) * 60.0f, 5, 4);
        // A second, east-facing wall of the same building.
        FacadeList east;
        add_wall(east, b, 0, 5, 4);
        for (FacadeEntry& e : east.entries) {
            e.n = {1, 0};
            e.t = {0, 1};
            e.p = {float(i) * 60.0f + 20.0f, e.p.y, e.p.x};
            list.entries.push_back(e);
        }
    }
    const int landings = FireEscapes::build_from(m, list, {}, parent);
    ASSERT_GT(landings, 0);
    EXPECT_EQ(landings % 4, 0);
    EXPECT_LE(landings, 8 * 4);  // at most one escape per building
    const int escapes = landings / 4;
    EXPECT_EQ(count(parent, "FireEscapeLandings"), landings);
    EXPECT_EQ(count(parent, "FireEscapeFlights"), escapes * 4);  // three between landings, one from the street
    EXPECT_EQ(count(parent, "FireEscapeRoofLadders"), escapes);
    EXPECT_EQ(transforms_from_tag(parent->get_meta("landings")).size(), size_t(landings));
    for (engine::Node* c : parent->get_children()) {
        if (dynamic_cast<engine::MultiMeshInstance3D*>(c)) continue;
        EXPECT_GT(dynamic_cast<engine::Node3D*>(c)->get_position().y, 2.0f * 3.2f - 0.01f) << "a prop below floor 2";
    }
    for (const auto& p : m.all_props) EXPECT_EQ(p.get(), nullptr);  // kept off the floating list
    for (engine::Node* c : parent->get_children()) {
        if (c->get_name().rfind("FireEscapeRoofLadders", 0) != 0) continue;
        auto* set = dynamic_cast<engine::MultiMeshInstance3D*>(c);
        for (int i = 0; i < set->multimesh->get_instance_count(); ++i) {
            const engine::Transform3D t = set->multimesh->get_instance_transform(i);
            const float sy = glm::length(t.basis[1]);
            if (t.origin.x < 30.0f) {
                EXPECT_NEAR(sy, 0.5f, 1e-5);  // the near roof sits right above the top landing
            } else {
                EXPECT_NEAR(sy, (3.2f + 1.15f) / 4.55f, 1e-5);  // no roof known: 3.2 m above
            }
        }
    }
}

TEST(FireEscapes, FlightsMeetTheLandings) {
    // A flight rises 3.2 m over the landing's width, and 16 steps for that rise.
    auto flight = FireEscapes::_flight_mesh(3.2f);
    const engine::AABB box = flight->get_aabb();
    EXPECT_NEAR(box.end().y, 3.2f + 0.9f + 0.015f, 0.03f);
    auto ladder = FireEscapes::_roof_ladder_mesh(3.2f);
    EXPECT_NEAR(ladder->get_aabb().end().y, 3.2f + 1.35f + 0.02f, 0.03f);
}

}  // namespace
}  // namespace game
