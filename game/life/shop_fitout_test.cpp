/*
 * Checks the shop fit-out at two depths. Fit hands a whole building record to ShopFitout::fit and
 * reads the result back from the scene: colliders, multimeshes, metadata and interactables. Room
 * fills in one room's frame by hand and calls single builders, whose boxes gather in f.surfaces,
 * stock in f.stock and colliders under f.body, until _end_floor turns the stock into multimesh
 * nodes. Both build on ScavengeScene and hang their nodes under a holder that the tests search.
 * The generators are seeded from the shop type, so counts and positions repeat from run to run.
 */
#include "game/life/shop_fitout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "engine/core/hash.h"
#include "engine/core/log.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/label_3d.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "game/scavenge/context_actions.h"
#include "game/scavenge/interaction.h"
#include "game/scavenge/scavenge_test_scene.h"
#include "game/scavenge/tags.h"

namespace game {
namespace {

using engine::Vector3;
using test::ScavengeScene;

// A shop of `floors` floors, 14 m along x and `depth` m across, its front on the south side.
DiveBuilding shop_record(const std::string& type, int floors = 3, float width = 14.0f, float depth = 11.0f) {
    DiveBuilding b;
    b.type = type;
    // With the default sizes x runs from 10 to 24 and z from -20 to -9, so the centre line between
    // the two rooms lies at z -14.5. North is the low z side.
    b.rect = {10.0f, -20.0f, width, depth};
    b.h = 3.0f * float(floors);
    for (int f = 0; f < floors; ++f) {
        DiveFloor floor;
        // Floors lie at 0.2, 3.2 and 6.2 m. The five loot points of each floor are a plain row at
        // z -16, easy to tell from the spots that a fit-out puts in their place.
        floor.y = 0.2f + 3.0f * float(f);
        for (int i = 0; i < 5; ++i) floor.loot.push_back({12.0f + float(i), floor.y + 0.1f, -16.0f});
        b.floors.push_back(floor);
    }
    return b;
}

// Runs the complete fit-out in a scene of its own. The world owns the holder; the pointer kept
// here is only for searching it. The building is passed by reference because a fit may rewrite the
// loot points of its floors.
struct Fit : ScavengeScene {
    engine::Node3D* holder = nullptr;
    Fit() { holder = world->add_child(std::make_unique<engine::Node3D>("Fitout")); }
    void fit(DiveBuilding& b, int level) { ShopFitout::fit(m, b, level, holder); }

    template <class T>
    std::vector<T*> all() const {
        std::vector<T*> out;
        holder->for_each_descendant<T>([&out](T* n) { out.push_back(n); });
        return out;
    }
    std::vector<engine::CollisionShape3D*> shapes() const { return all<engine::CollisionShape3D>(); }
    // Each group of stock is made twice, as a near set whose name ends in 0 and a far set ending
    // in 1, both with the same items. Only the near sets are added up, or every item would count
    // double.
    int instances() const {
        int n = 0;
        for (auto* mm : all<engine::MultiMeshInstance3D>()) {
            if (mm->get_name().back() == '0') n += mm->multimesh->get_instance_count();
        }
        return n;
    }
};

// A bare fit-out object on one room of a long-in-x building, for the builders alone.
struct Room : ScavengeScene {
    ShopFitout f;
    engine::Node3D* holder = nullptr;
    // Room coordinates are u along r_a, y up and v along r_c, measured from r_o. A mirrored room
    // starts at z 10 and runs back towards 0, so v 1 lies at z 9. That flips the handedness of the
    // frame, which is the case that can turn boxes inside out.
    explicit Room(const std::string& type = "shop", int level = 2, bool mirrored = false) {
        holder = world->add_child(std::make_unique<engine::Node3D>("Fitout"));
        f.main = &m;
        f.level = level;
        f.tp = type;
        f.rng.seed(ShopFitout::seed_of(type));
        f.holder = holder;
        f.r_o = {0.0f, 0.0f, mirrored ? 10.0f : 0.0f};
        f.r_a = {1.0f, 0.0f, 0.0f};
        f.r_c = {0.0f, 0.0f, mirrored ? -1.0f : 1.0f};
        f.r_len = 12.0f;
        f.r_w = 4.5f;
        // The two passages lie at the fractions 0.33 and 0.7 of the room's length, here 3.96 m and
        // 8.4 m.
        f.doors = {0.33f * 12.0f, 0.7f * 12.0f};
        f._begin_floor();
    }
    // A box is 6 faces of 2 triangles with 3 vertices each, unindexed, so 36 vertices make one
    // box. The count holds only for materials whose surface is made of boxes alone. A material
    // that was never used counts as 0.
    size_t boxes(const std::string& key) const {
        auto it = f.surfaces.find(key);
        return it == f.surfaces.end() ? 0 : it->second.vertex_count() / 36;
    }
    // Flattens the stock groups into one list. It has to be read before _end_floor if the entries
    // are to be checked as the builders left them.
    std::vector<ShopFitout::StockEntry> items() const {
        std::vector<ShopFitout::StockEntry> out;
        for (const auto& s : f.stock) out.insert(out.end(), s.second.begin(), s.second.end());
        return out;
    }
};

// Takes the point into the box's own axes, where the test is a plain comparison with the half
// extents. The transpose stands in for the inverse, which is right only while the basis is a pure
// rotation; a scaled or skewed collider would give wrong answers. A point exactly on a face counts
// as outside, and a positive margin shrinks the box.
bool inside(const engine::CollisionShape3D* s, const Vector3& p, float margin = 0.0f) {
    const engine::Transform3D xf = s->get_global_transform();
    const Vector3 local = glm::transpose(xf.basis) * (p - xf.origin);
    const Vector3 h = s->get_shape().half_extents;
    return std::abs(local.x) < h.x - margin && std::abs(local.y) < h.y - margin && std::abs(local.z) < h.z - margin;
}

// A shelf is added only while it lies more than 0.22 m below the top. At 1.75 m the limit is 1.53,
// so 1.62 is refused; at 1.9 m it is 1.68, so 1.62 is let in. The unit of 0.85 m uses the wider
// first step of low units, and its next shelf at 0.81 is over the limit of 0.63.
TEST(ShopFitout, ShelfLevelsFollowTheUnitHeight) {
    struct Case {
        float h;
        std::vector<float> levels;
    };
    for (const Case& c : {Case{0.85f, {0.121f, 0.45f}}, Case{1.5f, {0.121f, 0.42f, 0.82f, 1.22f}}, Case{1.75f, {0.121f, 0.42f, 0.82f, 1.22f}},
                          Case{1.9f, {0.121f, 0.42f, 0.82f, 1.22f, 1.62f}}, Case{2.1f, {0.121f, 0.42f, 0.82f, 1.22f, 1.62f}}}) {
        const std::vector<float> got = ShopFitout::shelf_levels(c.h);
        ASSERT_EQ(got.size(), c.levels.size()) << c.h;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.levels[i], 1e-5f) << c.h;
    }
}

TEST(ShopFitout, RunsAreCutIntoBaysAtTheThresholds) {
    struct Case {
        float len;
        size_t bays;
    };
    for (const Case& c : {Case{0.59f, 0}, Case{0.6f, 1}, Case{1.79f, 1}, Case{1.81f, 2}, Case{3.0f, 3}}) {
        Room r;
        r.f._run(1.0f, 1.0f + c.len, 0.3f, 0.45f, 0.85f, false);
        EXPECT_EQ(r.boxes("kick"), c.bays) << c.len << " m: one kick plate per single-sided bay";
        EXPECT_EQ(r.f.body->get_child_count(), c.bays ? 1 : 0) << c.len << " m: one collider over the whole run";
    }
}

TEST(ShopFitout, ABayOverTheStairOpeningLeavesAGapButKeepsTheCollider) {
    Room r;
    r.f.hole = GroundRect{3.0f - 0.6f, 2.0f - 0.6f, 1.2f, 1.2f};  // a 0 m opening grown by 0.6 m, at (3, 2)
    // The bays are centred at 1.2, 2.4, 3.6, 4.8 and 6.0 m. The opening covers 2.4 to 3.6 m, so
    // the second and third drop out. Three are left, each with a kick plate on both faces.
    r.f._run(0.6f, 6.6f, 2.0f, 0.9f, 1.55f, true);  // five bays of 1.2 m
    EXPECT_EQ(r.boxes("kick"), 2u * 3u) << "the bays over the opening are left out of the mesh";
    ASSERT_EQ(r.f.body->get_child_count(), 1);
    auto* shape = dynamic_cast<engine::CollisionShape3D*>(r.f.body->get_child(0));
    EXPECT_NEAR(shape->get_shape().half_extents.x * 2.0f, 6.0f, 1e-4f) << "the collider spans the gap";
}

TEST(ShopFitout, StockRowsRespectClearHeightAndDepth) {
    {
        // A base level under a shelf 0.3 m up: 0.239 m clear, so tall boxes and bottles give way.
        Room r("shop");
        // The clear height is what _unit works out for the base level: 0.42 - 0.121 - 0.06 =
        // 0.239. A gap chance of 0 means that no facing is skipped at random, so the row depends
        // on the products alone.
        r.f._fill(0.0f, 6.0f, 0.122f, 0.4f, 1.0f, 0.38f, 0.239f, 0.0f, false);
        ASSERT_FALSE(r.items().empty());
        // An item's size is carried as scale in its basis, so the length of the y column is its
        // height in metres.
        for (const auto& e : r.items()) EXPECT_LE(glm::length(e.xf.basis[1]), 0.239f + 1e-5f);
        // Cans on an island shelf (0.38 m usable) stand three deep.
        std::map<float, int> rows;
        // Items standing behind one another share the same u, so counting by u, rounded to a
        // millimetre, gives the depth of each facing.
        for (const auto& e : r.f.stock.front().second) ++rows[std::round(e.xf.origin.x * 1000.0f)];
        for (const auto& [u, n] : rows) EXPECT_LE(n, 3);
        EXPECT_EQ(r.f.stock.front().first, "can");
        EXPECT_EQ(rows.begin()->second, 3);
    }
    {
        // A product too tall for every draw moves on 5 cm at a time: the row ends, empty.
        Room r("shop");
        // With 0.01 m of clear height each pick is refused. The position still moves forward every
        // time, which is what ends the loop instead of drawing for ever.
        r.f._fill(0.0f, 3.0f, 0.0f, 0.4f, 1.0f, 0.38f, 0.01f, 0.0f, false);
        EXPECT_TRUE(r.items().empty());
    }
    {
        // Bulk cartons in a 0.4 m stockroom shelf stand one deep.
        Room r("shop");
        r.f._fill(0.0f, 6.0f, 0.0f, 0.4f, 1.0f, 0.4f, 1.0f, 0.0f, true);
        std::set<int> at;
        // The set refuses a value it already holds, so a second carton behind the first, at the
        // same u, fails the check.
        for (const auto& e : r.items()) EXPECT_TRUE(at.insert(int(std::round(e.xf.origin.x * 1000.0f))).second);
    }
}

TEST(ShopFitout, MirroredRoomsBuildOutwardBoxesAndUnmirroredStock) {
    for (bool mirrored : {false, true}) {
        Room r("pharmacy", 2, mirrored);
        EXPECT_EQ(r.f._mirrored(), mirrored);
        // The box has three different edge lengths and its centre is off the origin, so an error
        // in the winding or in the mapping of v cannot cancel out.
        r.f._add_box({1.0f, 0.5f, 1.0f}, {0.4f, 1.0f, 0.6f}, "white");
        engine::SurfaceTool& st = r.f.surfaces["white"];
        const engine::SurfaceArrays a = st.commit_to_arrays();
        const Vector3 centre = r.f._P({1.0f, 0.5f, 1.0f});
        ASSERT_EQ(a.positions.size(), 36u);
        for (size_t t = 0; t < 36; t += 3) {
            const Vector3 p0 = a.positions[t], p1 = a.positions[t + 1], p2 = a.positions[t + 2];
            // The line from the box's centre to the triangle's middle points outward on a convex
            // body. The stored normal must agree with it, and the vertex order must agree with the
            // normal, since face culling goes by the order alone.
            const Vector3 out = (p0 + p1 + p2) / 3.0f - centre;
            EXPECT_GT(glm::dot(a.normals[t], out), 0.0f) << "normal points out, mirrored " << mirrored;
            // Counter-clockwise seen from outside.
            EXPECT_GT(glm::dot(glm::cross(p1 - p0, p2 - p0), a.normals[t]), 0.0f) << "front-facing, mirrored " << mirrored;
        }
        r.f._item(ShopFitout::stock_table("pharmacy")[0], {2.0f, 0.1f, 1.0f}, {0.0f, 0.3f, 0.0f});
        // A negative determinant would mean a mirrored instance, with its faces turned inside out
        // and any print on it reversed.
        EXPECT_GT(glm::determinant(r.items().back().xf.basis), 0.0f);
        r.f._solid({2.0f, 0.5f, 1.0f}, {1.0f, 1.0f, 1.0f});
        // The same numbers that _run would pass for a toppled 0.9 m deep run at v 2: the pivot is
        // the foot of its +v face, 2 + 0.45 = 2.45.
        r.f._solid_xf({2.0f, 0.775f, 2.0f}, {1.2f, 1.55f, 0.9f}, 1.0f, 2.45f);
        // The order of the calls above fixes the children: 0 is the upright box and 1 the fallen
        // one.
        for (auto* s : std::vector<engine::Node*>{r.f.body->get_child(0), r.f.body->get_child(1)}) {
            const auto* shape = dynamic_cast<engine::CollisionShape3D*>(s);
            EXPECT_NEAR(glm::determinant(shape->get_transform().basis), 1.0f, 1e-4f) << "a rotation";
        }
        // The fallen box leans toward +v: its top lies further into the room than its foot.
        const auto* fallen = dynamic_cast<engine::CollisionShape3D*>(r.f.body->get_child(1));
        const Vector3 up_axis = fallen->get_transform().basis[1];
        // The box's own y axis may come out pointing down, as a box looks the same either way up.
        // The sign turns it upward first; its part along r_c is then the sine of the fall angle,
        // about 0.84 for 1 radian.
        const float into_room = glm::dot(up_axis, r.f.r_c) * (up_axis.y > 0.0f ? 1.0f : -1.0f);
        EXPECT_NEAR(into_room, std::sin(1.0f), 1e-4f);
    }
}

TEST(ShopFitout, FallAnglesAreClamped) {
    // The ratio of gap to height is held between 0.2 and 0.97 before the arcsine. Here it is 1 and
    // drops to 0.97, so a run stops short of lying flat.
    EXPECT_NEAR(ShopFitout::fall_angle(1.55f, 1.55f), std::asin(0.97f), 1e-5f) << "an aisle as wide as the shelf is high";
    // 0.05 / 1.55 is about 0.03 and is raised to 0.2, so even a run with hardly any room leans
    // visibly, by about 11.5 degrees.
    EXPECT_NEAR(ShopFitout::fall_angle(0.05f, 1.55f), std::asin(0.2f), 1e-5f);
    EXPECT_NEAR(ShopFitout::fall_angle(0.775f, 1.55f), std::asin(0.5f), 1e-5f);
}

TEST(ShopFitout, FixtureMinimumsAndCounts) {
    {
        Room r;
        r.f._counter_along(1.0f, 1.79f, 2.0f);
        EXPECT_EQ(r.boxes("brand"), 0u) << "a counter of 0.79 m is not built";
        r.f._racking(1.0f, 2.0f, 2.0f);
        // Neighbouring bays share a frame, so n bays have n + 1 frames of two uprights.
        EXPECT_EQ(r.boxes("rack"), 4u) << "1 m of racking: one bay, two frames of two uprights";
        r.f._racking(1.0f, 4.61f, 2.0f);
        // 3.61 / 2.4 is just over 1.5 and rounds to two bays, hence three frames. The boxes of the
        // first racking are still in the same surface, so the counts add up.
        EXPECT_EQ(r.boxes("rack"), 4u + 6u) << "3.61 m: two bays";
    }
    {
        Room r;
        r.f.rng.seed(7);
        // Pallets until one draws three layers: its loot spot at 1.09 m, its collider 1.07 m high.
        bool seen = false;
        // The number of layers is random, from one to three, with collider heights of 0.45, 0.76
        // and 1.07 m. The loop is bounded so that a generator which never gives three layers fails
        // the test instead of hanging it.
        for (int i = 0; i < 40 && !seen; ++i) {
            // Cleared each time so that the last spot belongs to the pallet just built, like the
            // last child of the body.
            r.f.spots.clear();
            r.f._pallet(2.0f, 2.0f);
            const auto* s = dynamic_cast<engine::CollisionShape3D*>(r.f.body->get_child(r.f.body->get_child_count() - 1));
            if (std::abs(s->get_shape().half_extents.y * 2.0f - 1.07f) < 1e-4f) {
                seen = true;
                EXPECT_NEAR(r.f.spots.back().y, 1.09f, 1e-4f);
            }
        }
        EXPECT_TRUE(seen);
    }
    {
        Room r;
        r.f._hang_sign("DRINKS", 5.0f, 2.0f);
        std::vector<engine::Label3D*> labels;
        r.holder->for_each_descendant<engine::Label3D>([&](engine::Label3D* l) { labels.push_back(l); });
        ASSERT_EQ(labels.size(), 2u);
        for (auto* l : labels) {
            // This room is not mirrored and starts at the origin, so a label's z is its v.
            const float v = l->get_position().z;
            EXPECT_NEAR(std::abs(v - 2.0f), 0.018f, 1e-5f) << "0.003 m clear of the board's face";
            // A label is read from the side its z axis points to. The axis must point the same way
            // as the label's offset from the board, or both texts would face into the board.
            EXPECT_GT(glm::dot(l->get_transform().basis[2], Vector3(0, 0, v - 2.0f)), 0.0f) << "reads away from the board";
        }
    }
}

TEST(ShopFitout, RoomsAndRolesByFootprintAndSignSide) {
    // A square footprint counts as long in x: the rooms run along x. A sign on the east side of a
    // building long in x makes room 0 (north) the front room, so the sales counter stands there.
    struct Case {
        float w, d;
        const char* side;
        bool counter_north;
    };
    // The square building decides between the two axes on a tie, and the S and N signs put the
    // counter on opposite sides. The third case has its sign on a short end, where neither long
    // room lies behind it.
    for (const Case& c : {Case{12.0f, 12.0f, "S", false}, Case{12.0f, 12.0f, "N", true}, Case{14.0f, 11.0f, "E", true}}) {
        Fit t;
        DiveBuilding b = shop_record("shop", 1, c.w, c.d);
        b.sign_side = c.side;
        t.fit(b, 2);
        engine::Node3D* reg = nullptr;
        t.holder->for_each_descendant<engine::Node3D>([&](engine::Node3D* n) {
            if (n->get_name().find("CashRegister") != std::string::npos && !reg) reg = n;
        });
        ASSERT_NE(reg, nullptr) << c.side;
        const Vector3 p = reg->get_global_position();
        // Walls take 0.3 m on each side, and the register stands 1.05 m short of the far inner
        // end. For the 12 m building that is 10 + 0.3 + 11.4 - 1.05 = 20.65.
        EXPECT_NEAR(p.x, b.rect.x + 0.3f + (b.rect.w - 0.6f) - 1.05f, 1e-3f) << "the counter runs along x";
        const float mid_z = b.rect.z + b.rect.d / 2.0f;
        EXPECT_EQ(p.z < mid_z, c.counter_north) << c.w << "x" << c.d << " " << c.side;
    }
}

TEST(ShopFitout, ScatterSharesTheFurnitureBetweenTheRooms) {
    Fit t;
    DiveBuilding b = shop_record("pharmacy", 1);
    // Five pieces of furniture are given so that both the pieces used and those passed over can be
    // seen in the result. Their positions are spread along x from 12 to 20.
    for (int i = 0; i < 5; ++i) b.floors[0].furniture.push_back({"sofa", {12.0f + 2.0f * float(i), 0.0f, -17.0f}, 0.0f});
    const std::vector<Vector3> loot = b.floors[0].loot;
    t.fit(b, 1);
    int boxes = 0, meshes = 0;
    // Props are looked for among the holder's direct children, by a part of their name.
    for (auto* n : t.holder->get_children()) boxes += n->get_name().find("cardboard_box") != std::string::npos;
    for (auto* mi : t.all<engine::MeshInstance3D>()) meshes += mi->get_name().rfind("ShopFitMesh", 0) == 0;
    EXPECT_EQ(boxes, 1) << "entry 2 is a box; entry 4 is not used";
    EXPECT_EQ(meshes, 1);
    EXPECT_EQ(t.shapes().size(), 0u) << "scatter units have no collider";
    EXPECT_EQ(b.floors[0].loot, loot) << "level 1 keeps the floor's own loot points";
    // The metadata holds one list of spots per floor. A floor without spots still has its empty
    // list, so the index stays equal to the floor number.
    const engine::Array spots = t.holder->get_meta("spots").as_array();
    ASSERT_EQ(spots.size(), 1u);
    EXPECT_TRUE(spots[0].as_array().empty());
}

// The spots are shuffled and then dealt round: with 3 spots and 7 finds, finds 0, 3 and 6 share
// one, 1 and 4 the next, 2 and 5 the last.
TEST(ShopFitout, LootTakesTheSpotsInTurn) {
    Room r("shop", 2);
    r.f.spots = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    DiveFloor floor;
    floor.loot.assign(7, Vector3(9.0f));
    r.f._end_floor(floor);
    std::set<std::tuple<float, float, float>> used;
    for (size_t i = 0; i < 7; ++i) {
        // Comparing finds with each other avoids knowing the shuffled order. Alone it would also
        // pass if all the points were left at 9, which the count of three distinct places below
        // rules out.
        EXPECT_EQ(floor.loot[i], floor.loot[i % 3]) << i;
        used.insert({floor.loot[i].x, floor.loot[i].y, floor.loot[i].z});
    }
    EXPECT_EQ(used.size(), 3u) << "finds 0, 3, 6 share the first shuffled spot, and so on";

    Room none("shop", 2);
    DiveFloor kept;
    kept.loot = {{5, 5, 5}};
    none.f._end_floor(kept);
    EXPECT_EQ(kept.loot[0], Vector3(5, 5, 5)) << "a floor without spots keeps its loot";
}

// Everything a build makes, as comparable text.
std::vector<std::string> describe(engine::Node3D* holder) {
    // The lines follow the order of the tree walk, so two builds match only if they have the same
    // nodes in the same order, not merely the same set. Positions are compared to a tenth of a
    // millimetre.
    std::vector<std::string> out;
    holder->for_each_descendant<engine::Node3D>([&out](engine::Node3D* n) {
        char buf[200];
        const Vector3 p = n->get_global_position();
        std::snprintf(buf, sizeof buf, "%s %.4f %.4f %.4f", n->get_name().c_str(), p.x, p.y, p.z);
        out.push_back(buf);
        if (auto* mm = dynamic_cast<engine::MultiMeshInstance3D*>(n)) {
            for (int i = 0; i < mm->multimesh->get_instance_count(); ++i) {
                const engine::Transform3D x = mm->multimesh->get_instance_transform(i);
                // Of an instance's basis only one element is written, which still changes with its
                // scale and yaw.
                std::snprintf(buf, sizeof buf, " %.5f %.5f %.5f %.5f", x.origin.x, x.origin.y, x.origin.z, x.basis[0][0]);
                out.back() += buf;
            }
        }
        if (auto* s = dynamic_cast<engine::CollisionShape3D*>(n)) {
            const Vector3 sz = s->get_shape().half_extents * 2.0f;
            std::snprintf(buf, sizeof buf, " box %.4f %.4f %.4f", sz.x, sz.y, sz.z);
            out.back() += buf;
        }
    });
    return out;
}

TEST(ShopFitout, TwoBuildsAreIdentical) {
    for (const char* type : {"pharmacy", "shop", "hardware"}) {
        // Each build gets its own scene, so a result that leaned on state left by the other build
        // would show up as a difference.
        Fit a, b;
        DiveBuilding ra = shop_record(type), rb = shop_record(type);
        // Both records get the same opening on the middle floor, so the bays left out around it
        // are compared as well.
        ra.floors[1].hole = rb.floors[1].hole = {14.0f, -17.0f, 1.2f, 2.4f};
        a.fit(ra, 3);
        b.fit(rb, 3);
        EXPECT_EQ(describe(a.holder), describe(b.holder)) << type;
        EXPECT_EQ(a.holder->get_meta("spots"), b.holder->get_meta("spots")) << type;
        EXPECT_GT(a.instances(), 500) << type << ": the shelves are stocked";
    }
}

TEST(ShopFitout, DoorsStayOpenAndLootSpotsCanBeReached) {
    for (const char* type : {"pharmacy", "shop", "hardware"}) {
        Fit t;
        DiveBuilding b = shop_record(type);
        t.fit(b, 3);
        const auto shapes = t.shapes();
        ASSERT_FALSE(shapes.empty());
        // The inner walls lie 0.3 m inside the record. For a 14 m shop the length is 13.4 m, which
        // puts the passages at x 14.72 and 19.68.
        const float x0 = b.rect.x + 0.3f, len = b.rect.w - 0.6f, zc = b.rect.z + b.rect.d / 2.0f;
        for (const DiveFloor& f : b.floors) {
            // Through each passage along the centre line a survivor-sized column is free.
            for (float d : {0.33f * len, 0.7f * len}) {
                // Samples the middle of the passage from 0.6 m before the centre line to 0.6 m
                // past it, at heights from 0.3 m to about 1.7 m over the floor.
                for (float dz = -0.6f; dz <= 0.6f; dz += 0.2f) {
                    for (float y = 0.3f; y <= 1.7f; y += 0.35f) {
                        const Vector3 p{x0 + d, f.y + y, zc + dz};
                        for (auto* s : shapes) EXPECT_FALSE(inside(s, p)) << type << " passage at " << d << " blocked by " << s->get_parent()->get_name();
                    }
                }
            }
        }
        // Every loot spot has open water within a metre, inside the building.
        const engine::Array spots = t.holder->get_meta("spots").as_array();
        int checked = 0;
        for (size_t fi = 0; fi < spots.size(); ++fi) {
            for (const engine::Variant& v : spots[fi].as_array()) {
                const Vector3 s = v.as_vector3();
                bool reach = false;
                // Tries a grid of 9 by 9 points, 0.25 m apart and 0.3 m above the spot, and stops
                // at the first one outside all colliders.
                for (int ix = -4; ix <= 4 && !reach; ++ix) {
                    for (int iz = -4; iz <= 4 && !reach; ++iz) {
                        const Vector3 p{s.x + 0.25f * float(ix), s.y + 0.3f, s.z + 0.25f * float(iz)};
                        // Points in or beyond the walls are skipped, since the free space outside
                        // the building would otherwise make each spot near a wall count as
                        // reachable.
                        if (p.x < b.rect.x + 0.3f || p.x > b.rect.x + b.rect.w - 0.3f || p.z < b.rect.z + 0.3f || p.z > b.rect.z + b.rect.d - 0.3f) continue;
                        reach = std::none_of(shapes.begin(), shapes.end(), [&p](auto* sh) { return inside(sh, p); });
                    }
                }
                EXPECT_TRUE(reach) << type << " spot " << s.x << " " << s.y << " " << s.z;
                ++checked;
            }
        }
        EXPECT_GT(checked, 10) << type;
        for (const Vector3& p : b.floors[0].loot) {
            bool on_spot = false;
            // The comparison is exact, so a loot point moved even slightly off its spot fails.
            for (const engine::Variant& v : spots[0].as_array()) on_spot = on_spot || v.as_vector3() == p;
            EXPECT_TRUE(on_spot) << type << ": the ground floor's loot lies on its spots";
        }
    }
}

TEST(ShopFitout, FloodDamageAtLevelThree) {
    for (const char* type : {"pharmacy", "shop", "hardware"}) {
        // Indexed by level, which is why there are four places although only 2 and 3 are filled.
        int searchable[4] = {0, 0, 0, 0};
        int floating[4] = {0, 0, 0, 0};
        int fallen[4] = {0, 0, 0, 0};
        for (int level : {2, 3}) {
            Fit t;
            DiveBuilding b = shop_record(type, 3, 16.0f, 15.0f);  // deep enough for two island rows
            t.fit(b, level);
            for (const auto& r : t.m.interactables) {
                if (tag_s(r.get(), "kind") == "scavenge") {
                    ++searchable[level];
                    EXPECT_EQ(tag_s(r.get(), "prop"), std::string("shelf_") + type);
                    EXPECT_TRUE(r.get()->get_meta("reg").is_array());
                }
            }
            for (auto* mm : t.all<engine::MultiMeshInstance3D>()) {
                for (int i = 0; i < mm->multimesh->get_instance_count(); ++i) {
                    // The z part of an instance's custom data marks a floating item. Near and far
                    // sets are both counted here, so the total is doubled, but only zero or more
                    // than zero matters.
                    if (mm->multimesh->get_instance_custom_data(i).z > 0.5f) {
                        ++floating[level];
                        EXPECT_NE(mm->get_name().find("_tin_"), 0u);
                    }
                }
            }
            for (auto* s : t.shapes()) fallen[level] += s->get_name() == "Fallen";
        }
        // The flood's effects begin at level 3. Below it _unit adds no search points and draws no
        // random number for them.
        EXPECT_EQ(searchable[2], 0) << type;
        EXPECT_GT(searchable[3], 0) << type;
        EXPECT_EQ(floating[2], 0) << type;
        EXPECT_GT(floating[3], 0) << type;
        EXPECT_EQ(fallen[2], 0) << type;
        EXPECT_EQ(fallen[3], 1) << type << ": one toppled run in the sales room";
    }
}

TEST(ShopFitout, ADiverCanSearchAShelfOnceARun) {
    Fit t;
    DiveBuilding b = shop_record("shop", 1, 16.0f, 15.0f);
    t.fit(b, 3);
    engine::Node3D* shelf = nullptr;
    for (const auto& r : t.m.interactables) {
        // The last shelf found is kept; any searchable one will do.
        if (tag_s(r.get(), "kind") == "scavenge") shelf = r.get();
    }
    ASSERT_NE(shelf, nullptr);
    // Into the aisle beside it, on whichever side is open water.
    const auto shapes = t.shapes();
    const Vector3 at = shelf->get_global_position();
    std::optional<Vector3> chest;
    for (const Vector3 d : {Vector3(0, 0, 1), Vector3(0, 0, -1), Vector3(1, 0, 0), Vector3(-1, 0, 0)}) {
        // The run is 0.9 m deep at most beside the diver, so 0.95 m from its centre line leaves
        // about half a metre of water to its face.
        const Vector3 p = at + d * 0.95f + Vector3(0.0f, 0.1f, 0.0f);
        if (std::none_of(shapes.begin(), shapes.end(), [&p](auto* s) { return inside(s, p); })) {
            chest = p;
            break;
        }
    }
    ASSERT_TRUE(chest.has_value());
    t.player._set_state(Player::DIVE);
    // The player is placed by its origin, but reach is tested from the chest, so the offset
    // between the two is taken off. It is measured after the switch to DIVE and so is the one that
    // holds in that state.
    t.at(*chest - (t.player.chest_pos() - t.player.get_global_position()));
    const InteractionChoice c = best_interaction(t.m, t.player);
    ASSERT_NE(c.node.get(), nullptr);
    EXPECT_EQ(tag_s(c.node.get(), "prop"), "shelf_shop") << "this shelf or its neighbour";
    EXPECT_EQ(c.action, "SEARCH") << "shelves can be searched diving";
    interact(t.m, c.action, c.node.get());
    int got = 0;
    for (const char* item : {"canned", "water"}) got += t.survival.count(item);
    EXPECT_GE(got, 2) << "the shop's shelf table gives tins and water";
    // A neighbouring shelf may still be offered, so the check is only that this node is no longer
    // the choice.
    EXPECT_NE(best_interaction(t.m, t.player).node.get(), c.node.get()) << "searched once this run";
}

TEST(ShopFitout, StockSetsGroupByCellWithFixedBounds) {
    Room r("shop", 3);
    // Moves the room 2 m towards negative x, so that u 1.9 and 2.1 fall on either side of x 0.
    // Rounding towards zero instead of down would put both into cell 0.
    r.f.r_o = {-2.0f, 0.0f, 0.0f};
    const StockRow& can = ShopFitout::stock_table("shop")[0];
    r.f._item(can, {1.9f, 0.0f, 1.0f}, {});   // x -0.1: cell -1
    r.f._item(can, {2.1f, 0.0f, 1.0f}, {});   // x 0.1: cell 0
    r.f._item(can, {3.0f, 0.0f, 1.0f}, {}, true);
    DiveFloor floor;
    r.f._end_floor(floor);
    auto* near_a = dynamic_cast<engine::MultiMeshInstance3D*>(r.holder->find_child("ShopStock_shop_0_can_-1_0_0", false));
    auto* near_b = dynamic_cast<engine::MultiMeshInstance3D*>(r.holder->find_child("ShopStock_shop_0_can_0_0_0", false));
    auto* far_b = dynamic_cast<engine::MultiMeshInstance3D*>(r.holder->find_child("ShopStock_shop_0_can_0_0_1", false));
    ASSERT_TRUE(near_a && near_b && far_b);
    EXPECT_EQ(near_a->multimesh->get_instance_count(), 1);
    EXPECT_EQ(near_b->multimesh->get_instance_count(), 2);
    EXPECT_EQ(far_b->multimesh->get_instance_count(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(near_b->multimesh->get_instance_transform(i).origin, far_b->multimesh->get_instance_transform(i).origin);
    EXPECT_EQ(near_b->visibility_range.end, 9.0f);
    // The far set begins exactly where the near one ends, so a group neither vanishes nor shows
    // twice at 9 m.
    EXPECT_EQ(far_b->visibility_range.begin, 9.0f);
    EXPECT_EQ(far_b->visibility_range.end, 20.0f);
    EXPECT_NEAR(near_a->get_aabb().size.y, 0.8f, 1e-4f);
    // The bounds are fixed, not fitted to the cans. The floating item is placed at y 0 like the
    // rest, yet its cell is made taller by CEIL, so culling still covers an item drawn up near the
    // ceiling.
    EXPECT_NEAR(near_b->get_aabb().size.y, 0.8f + ShopFitout::CEIL, 1e-4f) << "a cell with a floating item is taller";
}

TEST(ShopFitout, SeedsComeFromTheFixedStringHash) {
    // FNV-1a of "shop" is 0xA847E0A9 on every platform.
    EXPECT_EQ(ShopFitout::seed_of("shop"), engine::hash32("shop") + 4049u);
    EXPECT_EQ(engine::hash32("shop"), 0xA847E0A9u);
    // The hash is 2823282857 in decimal, and its last two digits give 0.57. The result lies
    // between 0 and 0.99 for any name.
    EXPECT_FLOAT_EQ(ShopFitout::tide_seed("shop"), float(0xA847E0A9u % 100u) / 100.0f);
}

TEST(ShopFitout, UnusableRecordsAreSkippedWithALogLine) {
    Fit t;
    // Made after the scene, so that only lines written by the three fits are counted.
    engine::LogCapture log;
    DiveBuilding tiny = shop_record("shop");
    // Two walls of 0.3 m already need 0.6 m, so nothing is left inside a width of 0.5 m.
    tiny.rect.w = 0.5f;
    t.fit(tiny, 3);
    DiveBuilding flats = shop_record("apartments");
    t.fit(flats, 3);
    DiveBuilding nan = shop_record("pharmacy");
    // NaN makes every ordered comparison false, so a plain check for too small a size would let it
    // through.
    nan.rect.x = std::nanf("");
    t.fit(nan, 3);
    EXPECT_EQ(t.holder->get_child_count(), 0);
    EXPECT_EQ(log.lines().size(), 3u);
    Room r;
    // The builders test for this null before they use the product.
    EXPECT_EQ(r.f._pick({}), nullptr) << "an empty candidate list gives nothing";
}

}  // namespace
}  // namespace game
