#include "game/city/camp_roof.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "game/city/mesh_kit.h"
#include "game/city/props.h"
#include "game/frame/main_node.h"
#include "game/frame/quiet_main.h"

namespace game {
namespace {

const engine::Node3D* interactable(const Main& m, size_t i) { return m.interactables.at(i).get(); }

TEST(CampRoof, PiecesOnTheRoofAndInteractablesInOrder) {
    Main m;
    _dress_hero_roof(m);
    engine::Node3D* root = dynamic_cast<engine::Node3D*>(m.find_child("HeroRoof", false));
    ASSERT_NE(root, nullptr);
    // Every piece stands inside the camp roof, whatever the town data hold (there are none here).
    for (engine::Node* c : root->get_children()) {
        auto* n = dynamic_cast<engine::Node3D*>(c);
        if (!n) continue;
        const engine::Vector3 p = n->get_global_position();
        if (p == engine::Vector3(0.0f)) continue;  // holders at the origin (tank sets)
        EXPECT_LE(std::abs(p.x), 9.6f + 1e-4f) << c->get_name();
        EXPECT_LE(std::abs(p.z), 8.2f + 1e-4f) << c->get_name();
    }
    struct Entry {
        const char* kind;
        const char* prop;
        double range, hy;
    };
    const Entry want[] = {{"firepit", "", 2.0, 0.3}, {"scavenge", "", 1.8, 0.4}, {"stash", "barrel_03", 1.9, 0.6},
                          {"scavenge", "metal_jerrycan", 1.6, 0.3}, {"scavenge", "plastic_jerrycan", 1.6, 0.3},
                          {"scavenge", "cardboard_box_01", 1.6, 0.3}};
    ASSERT_EQ(m.interactables.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        const engine::Node3D* n = interactable(m, i);
        EXPECT_EQ(n->get_meta("uid").as_int(), int64_t(i + 1));
        EXPECT_EQ(n->get_meta("kind").as_string(""), want[i].kind);
        if (*want[i].prop) { EXPECT_EQ(n->get_meta("pname").as_string(""), want[i].prop); }
        EXPECT_DOUBLE_EQ(n->get_meta("range", 1.6).as_float(), want[i].range);
        EXPECT_DOUBLE_EQ(n->get_meta("hy", 0.3).as_float(), want[i].hy);
    }
    EXPECT_EQ(interactable(m, 0)->get_name(), "FirePit");
    EXPECT_FALSE(interactable(m, 0)->get_meta("lit", true).as_bool());
    EXPECT_EQ(m.camp_pit.get(), interactable(m, 0));
    EXPECT_EQ(m.stash_node.get(), interactable(m, 2));
    // The pallet stays out of the merge and gives four planks for certain.
    const engine::Node3D* pallet = interactable(m, 1);
    EXPECT_EQ(pallet->get_name(), "CampPallet");
    EXPECT_TRUE(pallet->get_meta("no_merge", false).as_bool());
    const engine::Array give = pallet->get_meta("give").as_array();
    ASSERT_EQ(give.size(), 1u);
    EXPECT_EQ(give[0].as_array()[0].as_string(""), "plank");
    EXPECT_EQ(give[0].as_array()[1].as_int(), 4);
    EXPECT_DOUBLE_EQ(give[0].as_array()[2].as_float(), 1.0);
    // The lower of the two stacked boxes is the searchable one.
    EXPECT_NEAR(interactable(m, 5)->get_global_position().y, camp::Y0, 1e-5);
    // Lights and the capture tags.
    ASSERT_NE(m.fire_light.get(), nullptr);
    EXPECT_NEAR(m.fire_light->range, 4.5f, 1e-6);
    ASSERT_NE(m.lantern_light.get(), nullptr);
    EXPECT_EQ(m.get_meta("sos_pos").as_vector3(), engine::Vector3(3.0f, 13.135f, -1.5f));
    const engine::Vector3 can = m.get_meta("paint_can_pos").as_vector3();
    EXPECT_NEAR(can.x, 6.137f, 1e-4);
    EXPECT_NEAR(can.y, 13.1f, 1e-4);
    EXPECT_NEAR(can.z, -0.895f, 1e-4);
    // The plant's feet are grounded by the shared skirts: seven footprints of four bands each,
    // in the one cached skirt material.
    auto* skirts = dynamic_cast<engine::MeshInstance3D*>(root->find_child("GroundSkirts", false));
    ASSERT_NE(skirts, nullptr);
    ASSERT_NE(skirts->mesh, nullptr);
    EXPECT_EQ(skirts->mesh->surface_get_arrays(0).positions.size(), size_t(7 * 4 * 4));
    EXPECT_EQ(skirts->material_override, m._ao_material);
}

// The pallet's sixteen boards are one mesh under the pallet's own node, so the roof's merge leaves
// it alone and searching the pallet (which hides its node) takes every board away with it.
TEST(CampRoof, ThePalletsBoardsAreOneMeshUnderItsOwnNode) {
    Main m;
    _dress_hero_roof(m);
    engine::Node* root = m.find_child("HeroRoof", false);
    ASSERT_NE(root, nullptr);
    merge_static(m, root);
    auto* pallet = dynamic_cast<engine::Node3D*>(root->find_child("CampPallet", false));
    ASSERT_NE(pallet, nullptr);
    std::vector<engine::MeshInstance3D*> shown;
    pallet->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
        if (mi->is_visible()) shown.push_back(mi);
    });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->mesh->get_primitive_count(), 16 * engine::BoxMesh::make({engine::Vector3(1.0f)})->get_primitive_count());
    EXPECT_NE(pallet->find_child("Blocker", false), nullptr);  // the hidden blocker keeps its collider
    pallet->set_visible(false);
    EXPECT_FALSE(shown[0]->is_visible_in_tree());
}

// Two roofs of 4 x 4 m whose centres lie 60 m and 60.01 m from the origin, and the camp roof.
std::vector<NearRoof> ring_of_roofs() {
    NearRoof hero{{-11.0f, -9.0f, 22.0f, 18.0f}, 13.0f, true};
    NearRoof at60{{58.0f, -2.0f, 4.0f, 4.0f}, 10.0f};
    NearRoof past60{{-62.01f, -2.0f, 4.0f, 4.0f}, 10.0f};
    return {hero, at60, past60};
}

// The camp's two air-conditioning units show their rusted casing only, centred on where each
// stands, so the collider, the contact shadow and the shade skirt round it sit under what is seen.
TEST(CampRoof, EachAirConditioningUnitShowsOneCasingOnItsOwnSpot) {
    Main m;
    _dress_hero_roof(m);
    int units = 0;
    for (const auto& ref : m.all_props) {
        engine::Node3D* p = ref.get();
        if (!p || p->get_meta("pname").as_string("") != "exterior_aircon_unit") continue;
        ++units;
        SCOPED_TRACE(units);
        const engine::AABB b = _visual_aabb(p);
        EXPECT_NEAR(b.get_center().x, 0.0f, 0.02f);
        EXPECT_NEAR(b.size.x, 0.85f, 0.02f);
    }
    EXPECT_EQ(units, 2);
}

TEST(CampRoof, NeighbourRoofsWithinSixtyMetresTheSameAtEveryLaunch) {
    std::vector<engine::Vector3> first;
    for (int launch = 0; launch < 2; ++launch) {
        Main m;
        m.near_roofs = ring_of_roofs();
        const int placed = _dress_neighbour_roofs(m);
        EXPECT_GE(placed, 4);
        EXPECT_LE(placed, 8);
        std::vector<engine::Vector3> at;
        for (const auto& ref : m.all_props) {
            const engine::Vector3 p = ref->get_global_position();
            EXPECT_GE(p.x, 58.0f + 1.2f - 1e-4f);  // only the roof at 60 m, inset 1.2 m
            EXPECT_LE(p.x, 62.0f - 1.2f + 1e-4f);
            EXPECT_FLOAT_EQ(p.y, 10.1f);
            at.push_back(p);
        }
        EXPECT_EQ(int(at.size()), placed);
        // Every searchable kit prop is registered with its prop name; scenery is not.
        for (const auto& ref : m.interactables) EXPECT_EQ(ref->get_meta("prop").as_string(""), ref->get_meta("pname").as_string("x"));
        if (launch == 0) first = at;
        else EXPECT_EQ(at, first);
    }
}

// The clutter of a neighbour roof never stands in the roof's fixtures (a 4 m hut in the middle
// here): what was drawn into one steps off it, staying on the roof, and every prop keeps its model
// and place in the order, so what is registered after them keeps its ids.
TEST(CampRoof, NeighbourClutterStepsOffTheRoofsFixtures) {
    const GroundRect roof{44.0f, -6.0f, 12.0f, 12.0f};
    const float deck = 10.1f;
    struct Placed {
        std::string name;
        engine::Vector3 at;
    };
    std::vector<Placed> bare, fitted;
    for (const bool hut : {false, true}) {
        test::QuietMain quiet;
        Main* m = quiet.main;
        m->near_roofs = {NearRoof{roof, 10.0f}};
        const engine::Vector3 hut_half(2.0f, 1.2f, 2.0f), hut_at(50.0f, deck + 1.2f, 0.0f);
        if (hut) {
            auto body = std::make_unique<engine::StaticBody3D>("Hut");
            body->set_position(hut_at);
            body->add_child(std::make_unique<engine::CollisionShape3D>(engine::ShapeDesc::box(hut_half)));
            m->add_child(std::move(body));
        }
        _dress_neighbour_roofs(*m);
        std::vector<Placed>& out = hut ? fitted : bare;
        for (const auto& ref : m->all_props) {
            engine::Node3D* p = ref.get();
            const engine::Vector3 at = p->get_global_position();
            out.push_back({p->get_meta("pname").as_string(""), at});
            if (!hut) continue;
            // The prop's own turned footprint stays out of the hut.
            const engine::AABB b = _visual_aabb(p);
            for (const float fx : {0.0f, 1.0f}) {
                for (const float fz : {0.0f, 1.0f}) {
                    const engine::Vector3 corner = p->get_global_transform().xform(
                        engine::Vector3(b.position.x + fx * b.size.x, 0.0f, b.position.z + fz * b.size.z));
                    EXPECT_FALSE(std::abs(corner.x - hut_at.x) < hut_half.x && std::abs(corner.z - hut_at.z) < hut_half.z)
                        << out.back().name << " corner at " << corner.x << ", " << corner.z;
                }
            }
            EXPECT_GE(at.x, roof.x);
            EXPECT_LE(at.x, roof.x + roof.w);
            EXPECT_GE(at.z, roof.z);
            EXPECT_LE(at.z, roof.z + roof.d);
            EXPECT_FLOAT_EQ(at.y, deck);
        }
    }
    ASSERT_EQ(bare.size(), fitted.size());
    int moved = 0;
    for (size_t i = 0; i < bare.size(); ++i) {
        EXPECT_EQ(bare[i].name, fitted[i].name) << i;
        moved += glm::length(bare[i].at - fitted[i].at) > 1e-4f ? 1 : 0;
    }
    EXPECT_GT(moved, 0) << "no prop was drawn into the hut: the case shows nothing";
}

}  // namespace
}  // namespace game
