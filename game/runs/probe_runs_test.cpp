#include "game/runs/probe_runs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/user_files.h"
#include "engine/physics/physics_space.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/city/camp_roof.h"
#include "game/city/mesh_kit.h"
#include "game/city/props.h"
#include "game/frame/main_node.h"
#include "game/frame/quiet_main.h"
#include "game/frame/test_user_dir.h"
#include "game/life/life_batch.h"
#include "game/life/roof_life.h"
#include "game/life/shop_fitout.h"
#include "game/runs/perf_run.h"
#include "game/threats/rescue_plan.h"
#include "game/threats/rescue_score.h"
#include "game/scavenge/scavenge_test_scene.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// A mesh node holding one surface, for the overlap audit's cases.
std::unique_ptr<engine::MeshInstance3D> mesh_node(const engine::SurfaceArrays& arrays) {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(arrays);
    auto node = std::make_unique<engine::MeshInstance3D>();
    node->mesh = mesh;
    return node;
}

// The guard probe's report goes only below the working folder or the user-data folder, however
// the path is spelled.
TEST(GuardProbePath, OnlyInsideTheWorkingOrUserDataFolder) {
    const fs::path base = fs::temp_directory_path() / "bf_guard_path_test";
    fs::remove_all(base);
    const fs::path work = base / "work", user = base / "user", other = base / "other";
    for (const fs::path& d : {work, user, other, work / "sub"}) fs::create_directories(d);
    fs::create_directory_symlink(other, work / "link_out");

    struct Case {
        fs::path path;
        bool allowed;
    };
    const Case cases[] = {
        {"guard.json", true},                      // relative: in the working folder
        {"sub/guard.json", true},
        {"new_folder/guard.json", true},           // made on write
        {work / "guard.json", true},
        {user / "guard.json", true},
        {"../other/guard.json", false},            // climbs out
        {"sub/../../other/guard.json", false},
        {other / "guard.json", false},
        {"/etc/guard.json", false},
        {work / "link_out" / "guard.json", false}, // a link leading out
        {work, false},                             // the folder itself
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GuardProbe::report_path_allowed(c.path, work, user), c.allowed) << c.path;
    fs::remove_all(base);
}

// The balance probe's --balprobe=PATH keeps to the guard probe's folders: a path outside the
// working and user-data folders is refused and nothing is written there.
TEST(ProbeReports, WrittenOnlyInsideTheWorkingOrUserDataFolder) {
    TestUserDir user;
    const fs::path outside = fs::temp_directory_path() / ("bf_probe_outside_" + std::to_string(::getpid()));
    fs::create_directories(outside);
    engine::Dictionary report;
    report.set("things", engine::Array{});
    EXPECT_FALSE(write_probe_report("balance probe", (outside / "bal.json").string(), report));
    EXPECT_FALSE(fs::exists(outside / "bal.json"));
    EXPECT_FALSE(write_probe_report("balance probe", "", report));
    const fs::path inside = engine::UserFiles::dir() / "bal.json";
    ASSERT_TRUE(write_probe_report("balance probe", inside.string(), report));
    EXPECT_TRUE(engine::read_file(inside).value_or("").find("things") != std::string::npos);
    fs::remove_all(outside);
}

// Two meshes holding one flat quad each, a small gap apart: the overlap audit finds the pair when
// both face up and the gap is under 3 cm, never within one surface, and not for opposite faces.
TEST(RoofCheckAudit, OverlappingQuadsFacingOneWay) {
    auto quad = [](float y, bool up) {
        engine::SurfaceArrays a;
        a.positions = {{0, y, 0}, {0, y, 2}, {2, y, 2}, {2, y, 0}};
        a.indices = up ? std::vector<uint32_t>{0, 1, 2, 0, 2, 3} : std::vector<uint32_t>{0, 2, 1, 0, 3, 2};
        return mesh_node(a);
    };
    struct Case {
        float gap;
        bool second_up;
        size_t hits;
    };
    const Case cases[] = {
        {0.01f, true, 1},   // both triangles of the upper quad share one key with the lower quad
        {0.01f, false, 0},  // opposite faces
        {0.05f, true, 0},   // far enough apart
    };
    for (const Case& c : cases) {
        std::vector<RoofCheck::Tri> tris;
        RoofCheck::collect(*quad(13.0f, true), "/root/A", tris);
        RoofCheck::collect(*quad(13.0f + c.gap, c.second_up), "/root/B", tris);
        ASSERT_EQ(tris.size(), 4u);
        const auto hits = RoofCheck::overlaps(tris);
        EXPECT_EQ(hits.size(), c.hits) << "gap " << c.gap << " up " << c.second_up;
        if (!hits.empty()) {
            EXPECT_EQ(hits[0].key.rfind("/root/A#0 | /root/B#0 | y=13.00 dy=0.010", 0), 0u) << hits[0].key;
            EXPECT_NEAR(hits[0].w, 2.0, 1e-4);
        }
    }
    // One mesh alone (its two triangles are one flat surface) and a slim strip are never hits.
    std::vector<RoofCheck::Tri> one;
    RoofCheck::collect(*quad(13.0f, true), "/root/A", one);
    EXPECT_TRUE(RoofCheck::overlaps(one).empty());
}

// A box top rolled 0.06 rad on the water: its two triangles' mean heights are a few millimetres
// apart, yet they are one face and no hit. Two such faces 1 cm apart in one mesh (a lid over a
// box) still are.
TEST(RoofCheckAudit, ATippedFaceIsOneSurfaceTwoTippedFacesAreNot) {
    auto tipped = [](std::initializer_list<float> heights) {
        engine::SurfaceArrays a;
        const engine::Basis roll = engine::basis_from_axis_angle({0, 0, 1}, 0.06f);
        for (float y : heights) {
            const uint32_t b = uint32_t(a.positions.size());
            for (const engine::Vector3& p : {engine::Vector3{-0.5f, y, 0}, engine::Vector3{-0.5f, y, 2}, engine::Vector3{0.5f, y, 2},
                                             engine::Vector3{0.5f, y, 0}})
                a.positions.push_back(roll * p + engine::Vector3(0.0f, 5.0f, 0.0f));
            a.indices.insert(a.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
        return mesh_node(a);
    };
    std::vector<RoofCheck::Tri> face;
    RoofCheck::collect(*tipped({0.0f}), "/root/Crate", face);
    ASSERT_EQ(face.size(), 2u);
    EXPECT_GT(std::abs(face[0].y - face[1].y), 0.0005);  // the height rule alone would call them two
    EXPECT_TRUE(RoofCheck::overlaps(face).empty());

    std::vector<RoofCheck::Tri> lid;
    RoofCheck::collect(*tipped({0.0f, 0.01f}), "/root/Crate", lid);
    ASSERT_EQ(lid.size(), 4u);
    EXPECT_FALSE(RoofCheck::overlaps(lid).empty());
}

// A roof split between two meshes at a seam: each mesh holds one triangle of the roof's quad, so
// the two triangles' bounds are the whole roof while they only share the diagonal. Not a hit. The
// same meshes shifted into each other, or a second roof laid half over the first, are.
TEST(RoofCheckAudit, TrianglesMeetingAtASeamAreNotAnOverlap) {
    auto tri = [](engine::Vector3 a, engine::Vector3 b, engine::Vector3 c) {
        engine::SurfaceArrays s;
        s.positions = {a, b, c};
        s.indices = {0, 1, 2};
        return mesh_node(s);
    };
    struct Case {
        const char* what;
        float shift;  // how far the second triangle is moved across the diagonal, towards the first
        float y;      // the second triangle's height
        size_t hits;
    };
    const Case cases[] = {
        {"seam: the two halves of one roof", 0.0f, 9.0f, 0},
        {"seam a hair apart", -0.0005f, 9.0f, 0},
        {"halves pushed 0.6 m into each other", 0.6f, 9.0f, 1},
        {"halves pushed together, 1 cm higher", 0.6f, 9.01f, 1},
    };
    for (const Case& c : cases) {
        // The first half below the diagonal x = z of the 2 x 2 roof; the second above it, winding
        // kept upward, moved along +x by the shift (so it slides over the first).
        std::vector<RoofCheck::Tri> tris;
        RoofCheck::collect(*tri({0, 9, 0}, {2, 9, 2}, {2, 9, 0}), "/root/District/Cell_0_0", tris);
        RoofCheck::collect(*tri({c.shift, c.y, 0}, {c.shift, c.y, 2}, {2 + c.shift, c.y, 2}), "/root/District/Cell_1_0", tris);
        ASSERT_EQ(tris.size(), 2u) << c.what;
        const auto hits = RoofCheck::overlaps(tris);
        EXPECT_EQ(hits.size(), c.hits) << c.what;
    }
}

// The quiet main node, with the roof dressing's records emptied on the way in and out.
struct QuietTown : test::QuietMain {
    QuietTown() {
        RoofLife::roofs.clear();
        RoofLife::layers.clear();
    }
    ~QuietTown() {
        RoofLife::roofs.clear();
        RoofLife::layers.clear();
        RoofLife::_main = nullptr;
    }
};

// Dresses one roof, batches it as the town does, and adds the batches' level faces to `tris`.
void dress_batched(Main& m, const GroundRect& rect, float h, const std::string& theme, int seed,
                   std::vector<RoofCheck::Tri>& tris) {
    engine::Node3D* holder = RoofLife::build(m, rect, h, theme, seed);
    auto* big = m.add_child(std::make_unique<engine::Node3D>("Big_" + theme));
    auto* detail = m.add_child(std::make_unique<engine::Node3D>("Detail_" + theme));
    LifeBatch::merge(holder->find_child("Big", false), big, 120.0f, false);
    LifeBatch::merge(holder->find_child("Detail", false), detail, 60.0f, false);
    LifeBatch::flush(big);
    LifeBatch::flush(detail);
    for (engine::Node3D* part : {big, detail}) {
        part->for_each_descendant<engine::MeshInstance3D>(
            [&](engine::MeshInstance3D* mi) { RoofCheck::collect(*mi, mi->get_path(), tris); });
    }
}

// Every theme's roof dressing, batched as the town batches it: no two of its level faces lie
// within 3 cm of each other over the same ground (planter soil flush with its rim, a trough's soil
// 5 mm over its top, the pool's water under its closed top, pergola mats 1 cm apart were such).
TEST(RoofCheckAudit, RoofDressingHasNoFlickeringFaces) {
    QuietTown town;
    Main* m = town.main;
    float x = 0.0f;
    for (const char* theme : {"garden", "life", "party", "terrace", "green", "lite"}) {
        for (int seed : {2901, 2904, 2909}) {
            std::vector<RoofCheck::Tri> tris;
            dress_batched(*m, {x, 0.0f, 22.0f, 20.0f}, 10.0f, theme, seed, tris);
            EXPECT_GT(tris.size(), 10u) << theme << " " << seed;
            for (const RoofCheck::Hit& h : RoofCheck::overlaps(tris)) ADD_FAILURE() << theme << " " << seed << ": " << h.key;
            x += 40.0f;
        }
    }
    RoofLife::roofs.clear();
    RoofLife::_main = nullptr;
}

// The fitted shops, with a box standing on every loot spot as loot does: no two level faces of
// the fixtures, the till or the boxes lie within 3 cm of each other over the same ground (the
// counters' bodies were 2 cm under their tops, the tills' feet 2 cm over the tops' undersides, a
// freezer's glass lid 3 cm over its cabinet, and a box on a low unit's 2 cm top board was 2 cm
// over the board's underside).
TEST(RoofCheckAudit, ShopFitoutsHaveNoFlickeringFaces) {
    // The two level faces of a box `size` standing on `foot`: its bottom facing down, its top up.
    auto standing_box = [](const engine::Vector3& foot, const engine::Vector3& size) {
        engine::SurfaceArrays s;
        for (float y : {foot.y, foot.y + size.y}) {
            const float hx = size.x / 2.0f, hz = size.z / 2.0f;
            const bool up = y > foot.y;
            const engine::Vector3 a{foot.x - hx, y, foot.z - hz}, b{foot.x + hx, y, foot.z - hz}, c{foot.x + hx, y, foot.z + hz},
                d{foot.x - hx, y, foot.z + hz};
            const auto base = uint32_t(s.positions.size());
            s.positions.insert(s.positions.end(), {a, b, c, d});
            // a, d, c turns up; a, c, d down.
            static constexpr std::array<uint32_t, 6> UP{0, 3, 2, 0, 2, 1}, DOWN{0, 2, 3, 0, 1, 2};
            for (uint32_t i : (up ? UP : DOWN)) s.indices.push_back(base + i);
        }
        return mesh_node(s);
    };
    for (const char* type : {"pharmacy", "shop", "hardware"}) {
        for (int level : {2, 3}) {
            test::ScavengeScene scene;
            auto* holder = scene.world->add_child(std::make_unique<engine::Node3D>("Fitout"));
            DiveBuilding b;
            b.type = type;
            b.rect = {10.0f, -20.0f, 14.0f, 11.0f};
            b.h = 9.0f;
            for (int f = 0; f < 3; ++f) {
                DiveFloor floor;
                floor.y = 0.2f + 3.0f * float(f);
                floor.loot.assign(5, {12.0f, floor.y + 0.1f, -16.0f});
                b.floors.push_back(floor);
            }
            ShopFitout::fit(scene.m, b, level, holder);
            std::vector<RoofCheck::Tri> tris;
            int tills = 0;
            holder->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
                tills += mi->get_name().find("CashRegister") != std::string::npos;
                RoofCheck::collect(*mi, mi->get_path(), tris);
            });
            EXPECT_GT(tills, 0) << type << ": the till is in the audit";
            int boxes = 0;
            const engine::Array spots = holder->get_meta("spots").as_array();
            for (const engine::Variant& floor : spots) {
                for (const engine::Variant& at : floor.as_array()) {
                    auto box = standing_box(at.as_vector3(), {0.4f, 0.3f, 0.4f});
                    RoofCheck::collect(*box, "/Box" + std::to_string(boxes++), tris);
                }
            }
            EXPECT_GT(boxes, 10) << type;
            for (const RoofCheck::Hit& h : RoofCheck::overlaps(tris)) ADD_FAILURE() << type << " level " << level << ": " << h.key;
        }
    }
}

// What the town sets on a roof after dressing it stands on what lies there. The rescue plan's
// crates on a green roof's mat or a terrace's deck: set on the deck under the layer, the crate's
// feet and floor lay level with the layer's faces inside it. The hiding survivor's cover: the two
// crates stood into each other and the small one sat 6 cm into the big one's rim, its floor level
// with the big one's top slats. Each fixed placement is clean; the old one is a hit.
TEST(RoofCheckAudit, PropsStandOnWhatLiesUnderThem) {
    QuietTown town;
    Main* m = town.main;
    const float h = 10.0f, deck = h + 0.1f;

    // The audit's hits between the batched dressing (or nothing) and what stands under `thing`.
    std::vector<RoofCheck::Tri> dressing;
    auto hits_with = [&](engine::Node3D* thing) {
        std::vector<RoofCheck::Tri> tris = dressing;
        thing->for_each_descendant<engine::MeshInstance3D>(
            [&](engine::MeshInstance3D* mi) { RoofCheck::collect(*mi, mi->get_path(), tris); });
        return RoofCheck::overlaps(tris).size();
    };

    struct Roof {
        const char* theme;
        GroundRect rect;
    };
    const Roof roofs[] = {{"green", {0.0f, 0.0f, 22.0f, 20.0f}}, {"terrace", {40.0f, 0.0f, 22.0f, 20.0f}}};
    for (const Roof& r : roofs) dress_batched(*m, r.rect, h, r.theme, 2904, dressing);
    ASSERT_TRUE(RoofCheck::overlaps(dressing).empty());

    RescuePlan plan;
    plan.main = m;
    for (const Roof& r : roofs) {
        int on_layer = 0;
        for (int k = 0; k < 12; ++k) {
            const engine::Vector3 spot = plan._free_spot(r.rect, h);
            ASSERT_TRUE(std::isfinite(spot.x)) << r.theme;
            const bool raised = spot.y > deck + 0.01f;
            const engine::Vector3 old_spot(spot.x, deck, spot.z);
            for (const bool fixed : {true, false}) {
                if (!fixed && !raised) continue;
                engine::Node3D* crate = prop(*m, "wooden_crate_01", fixed ? spot : old_spot, 0.3f * float(k), 1.0f, m);
                ASSERT_NE(crate, nullptr);
                const size_t hits = hits_with(crate);
                if (fixed) EXPECT_EQ(hits, 0u) << r.theme << " crate at " << spot.x << ", " << spot.y << ", " << spot.z;
                else EXPECT_GT(hits, 0u) << r.theme << " crate on the deck under the layer at " << spot.x << ", " << spot.z;
                m->remove_child(crate);
            }
            on_layer += raised ? 1 : 0;
        }
        EXPECT_GT(on_layer, 0) << r.theme << ": no draw stood on the dressing's layer";
    }

    // The hiding survivor's cover on a bare deck, at a few facings.
    dressing.clear();
    const RescueScore::CoverPiece OLD_COVER[4] = {
        {"wooden_crate_02", -0.55f, 0.9f, 0.0f, 0.0f, 1.45f},
        {"barrel_03", 0.6f, 0.9f, 0.0f, 0.0f, 1.15f},
        {"wooden_crate_01", 0.05f, 0.9f, 0.0f, 0.2f, 1.3f},
        {"wooden_crate_02", -0.5f, 0.9f, 0.62f, -0.15f, 1.0f},
    };
    struct Cover {
        const char* name;
        const RescueScore::CoverPiece* pieces;
        bool clean;
    };
    const Cover covers[] = {{"the cover", RescueScore::HIDE_COVER, true}, {"the old cover", OLD_COVER, false}};
    for (const Cover& c : covers) {
        size_t all_hits = 0;
        for (const float yaw : {0.0f, 0.7f, 2.3f}) {
            auto* camp = m->add_child(std::make_unique<engine::Node3D>("Camp"));
            camp->set_position({100.0f, deck, 0.0f});
            const engine::Vector3 fwd(std::sin(yaw), 0.0f, std::cos(yaw)), side(fwd.z, 0.0f, -fwd.x);
            for (int i = 0; i < 4; ++i) {
                const RescueScore::CoverPiece& p = c.pieces[i];
                prop(*m, p.model, side * p.side + fwd * p.ahead + engine::Vector3(0.0f, p.up, 0.0f), yaw + p.turn, p.scale, camp);
            }
            const size_t hits = hits_with(camp);
            if (c.clean) { EXPECT_EQ(hits, 0u) << c.name << " facing " << yaw; }
            all_hits += hits;
            m->remove_child(camp);
        }
        if (!c.clean) { EXPECT_GT(all_hits, 0u) << c.name; }
    }
}

// The dressed camp roof, merged as the town merges it, over its deck: nothing laid on the deck
// (the props' shade skirts, the painted sign, the ground sheet, the fire's ash, the generator's
// frame) lies level within 3 cm over it.
TEST(RoofCheckAudit, CampRoofHasNoFlickeringFaces) {
    Main m;
    _dress_hero_roof(m);
    engine::Node* root = m.find_child("HeroRoof", false);
    ASSERT_NE(root, nullptr);
    merge_static(m, root);
    engine::SurfaceArrays deck;
    deck.positions = {{-11.0f, camp::Y0, -9.0f}, {-11.0f, camp::Y0, 9.0f}, {11.0f, camp::Y0, 9.0f}, {11.0f, camp::Y0, -9.0f}};
    deck.indices = {0, 1, 2, 0, 2, 3};
    std::vector<RoofCheck::Tri> tris;
    RoofCheck::collect(*mesh_node(deck), "/Deck", tris);
    ASSERT_EQ(tris.size(), 2u) << "the deck faces up";
    std::set<std::string> seen;
    root->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
        if (!mi->is_visible()) return;  // as the audit reads the town
        seen.insert(mi->get_name());
        // The main node is outside a tree here: the key is the names up to it.
        std::string path;
        for (const engine::Node* n = mi; n && n != &m; n = n->get_parent()) path = "/" + n->get_name() + path;
        RoofCheck::collect(*mi, path, tris);
    });
    for (const char* name : {"GroundSkirts", "portable_generator", "Merged"}) EXPECT_TRUE(seen.count(name)) << name << " is audited";
    for (const RoofCheck::Hit& h : RoofCheck::overlaps(tris)) ADD_FAILURE() << h.key;
}

TEST(PerfRunLists, PresetsAndViewsFromTheEnvironment) {
    EXPECT_EQ(PerfRun::parse_presets(""), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(PerfRun::parse_presets("2"), (std::vector<int>{2}));
    EXPECT_EQ(PerfRun::parse_presets("0, 2"), (std::vector<int>{0, 2}));
    EXPECT_EQ(PerfRun::parse_presets("7,x"), (std::vector<int>{0, 1, 2}));  // nothing usable: the default
    EXPECT_EQ(PerfRun::parse_views("swim"), (std::vector<std::string>{"swim"}));
    EXPECT_EQ(PerfRun::parse_views("").size(), 5u);
    PerfRun::Row row{"High", "swim", 212.4, 60.6, 21.0, 180.0, 523456.0, 88499.0, 3.456, 1.2, 0.5, 0.75};
    EXPECT_EQ(PerfRun::row_line(row), "PERF High swim    212    61   21   180     523      88   3.46   1.20   0.50    0.75    5.91");
}

}  // namespace
}  // namespace game
