#include "game/runs/probe_runs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/render/mesh_instance_3d.h"
#include "game/runs/perf_run.h"

namespace game {
namespace {

namespace fs = std::filesystem;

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

// Two meshes holding one flat quad each, a small gap apart: the overlap audit finds the pair when
// both face up and the gap is under 3 cm, never within one surface, and not for opposite faces.
TEST(RoofCheckAudit, OverlappingQuadsFacingOneWay) {
    auto quad = [](float y, bool up) {
        engine::SurfaceArrays a;
        a.positions = {{0, y, 0}, {0, y, 2}, {2, y, 2}, {2, y, 0}};
        a.indices = up ? std::vector<uint32_t>{0, 1, 2, 0, 2, 3} : std::vector<uint32_t>{0, 2, 1, 0, 3, 2};
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->add_surface(a);
        auto node = std::make_unique<engine::MeshInstance3D>();
        node->mesh = mesh;
        return node;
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
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->add_surface(a);
        auto node = std::make_unique<engine::MeshInstance3D>();
        node->mesh = mesh;
        return node;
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

TEST(PerfRunLists, PresetsAndViewsFromTheEnvironment) {
    EXPECT_EQ(PerfRun::parse_presets(""), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(PerfRun::parse_presets("2"), (std::vector<int>{2}));
    EXPECT_EQ(PerfRun::parse_presets("0, 2"), (std::vector<int>{0, 2}));
    EXPECT_EQ(PerfRun::parse_presets("7,x"), (std::vector<int>{0, 1, 2}));  // nothing usable: the default
    EXPECT_EQ(PerfRun::parse_views("swim"), (std::vector<std::string>{"swim"}));
    EXPECT_EQ(PerfRun::parse_views("").size(), 5u);
    PerfRun::Row row{"High", "swim", 212.4, 180.0, 523456.0, 3.456, 1.2};
    EXPECT_EQ(PerfRun::row_line(row), "PERF High swim    212   180     523   3.46   1.20");
}

}  // namespace
}  // namespace game
