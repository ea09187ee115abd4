// The pick probe: what it lists under a point of a known little scene, and what PICKAT it takes.
#include "game/runs/pick_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/texture.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/run_scene_test_util.h"
#include "game/runs/run_output.h"

namespace game {
namespace {

using engine::Vector2;
using engine::Vector3;

TEST(PickProbe, PointTakesTwoNumbersSeparatedByAComma) {
    struct Case {
        const char* text;
        bool good;
        Vector2 at;
    };
    const Case cases[] = {
        {"640,360", true, {640, 360}},   {" 12.5 , 7 ", true, {12.5f, 7}}, {"-3,2000", true, {-3, 2000}},
        {"", false, {}},                 {"640", false, {}},               {"640,", false, {}},
        {",360", false, {}},             {"640;360", false, {}},           {"640,360,1", false, {}},
        {"x,y", false, {}},              {"640px,360", false, {}},         {"nan,1", false, {}},
        {"inf,1", false, {}},            {"1e40,1", false, {}},
    };
    for (const Case& c : cases) {
        const auto p = pick_probe::parse_point(c.text);
        EXPECT_EQ(p.has_value(), c.good) << '"' << c.text << '"';
        if (p && c.good) {
            EXPECT_FLOAT_EQ(p->x, c.at.x) << c.text;
            EXPECT_FLOAT_EQ(p->y, c.at.y) << c.text;
        }
    }
}

// A camera at the origin looking down -z at 1280 x 720 (60° high: 62.35 px per metre at 10 m), the
// point 30 px right of and 10 px above the middle: (0.48, 0.16) on the plane 10 m ahead.
class PickScene : public ::testing::Test {
protected:
    engine::SceneTree tree;
    engine::Node3D* town = nullptr;
    engine::Camera3D* cam = nullptr;
    const Vector2 point{670.0f, 350.0f};

    void SetUp() override {
        engine::Camera3D::set_viewport_size({1280, 720});
        auto* world = tree.get_root()->add_child(std::make_unique<engine::Node3D>("World"));
        cam = world->add_child(std::make_unique<engine::Camera3D>("Cam"));
        cam->fov = 60.0f;
        cam->near = 0.1f;
        town = world->add_child(std::make_unique<engine::Node3D>("Town"));
    }

    engine::MeshInstance3D* box(const char* name, Vector3 at, Vector3 size = Vector3(1.0f)) {
        auto* m = town->add_child(std::make_unique<engine::MeshInstance3D>(name));
        engine::BoxParams p;
        p.size = size;
        m->mesh = engine::BoxMesh::make(p);
        m->set_position(at);
        return m;
    }

    std::vector<std::string> pick(bool all = false) { return pick_probe::list(tree.get_root(), *cam, point, all); }
};

std::vector<std::string> starting(const std::vector<std::string>& lines, std::string_view prefix) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.starts_with(prefix)) out.push_back(l);
    return out;
}

TEST_F(PickScene, ListsTheDrawablesUnderThePointWithTheirTrianglesAndInstances) {
    // A wall built from arrays: surface 0 a 2 x 2 m quad 10 m ahead with a textured brick, surface 1
    // five copies of a triangle over the point with no material, surface 2 a quad off to the side.
    auto wall_mesh = std::make_shared<engine::Mesh>();
    engine::SurfaceArrays quad;
    quad.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    quad.indices = {0, 1, 2, 0, 2, 3};
    auto brick = std::make_shared<engine::StandardMaterial>();
    brick->name = "brick";
    brick->albedo_texture = std::make_shared<engine::Texture>();
    brick->albedo_texture->path = "textures/brick.png";
    wall_mesh->add_surface(quad, brick);
    engine::SurfaceArrays stack;
    for (int i = 0; i < 5; ++i)
        for (Vector3 v : {Vector3(0, 0, 0.5f), Vector3(1, 0, 0.5f), Vector3(0.5f, 0.5f, 0.5f)}) stack.positions.push_back(v);
    wall_mesh->add_surface(stack);
    engine::SurfaceArrays aside = quad;
    for (Vector3& v : aside.positions) v.x += 4.0f;
    wall_mesh->add_surface(aside, brick);
    auto* wall = town->add_child(std::make_unique<engine::MeshInstance3D>("Wall"));
    wall->mesh = wall_mesh;
    wall->set_position({0, 0, -10});

    // A set of crates: one whose origin 2.5 m up lands on the point, one 3 m aside, one behind the
    // camera (so the set's box reaches behind it).
    auto* crates = town->add_child(std::make_unique<engine::MultiMeshInstance3D>("Crates"));
    crates->multimesh = std::make_shared<engine::MultiMesh>();
    crates->multimesh->mesh = engine::BoxMesh::make();
    crates->multimesh->set_instance_count(3);
    crates->multimesh->set_instance_transform(0, engine::Transform3D(engine::Basis(1.0f), {0.48f, 0.16f - 2.5f, -10}));
    crates->multimesh->set_instance_transform(1, engine::Transform3D(engine::Basis(1.0f), {3.48f, 0.16f - 2.5f, -10}));
    crates->multimesh->set_instance_transform(2, engine::Transform3D(engine::Basis(1.0f), {0, -2.5f, 6}));

    box("Mast", {0.6f, 0, -20});                           // a primitive: no triangle lines
    box("Sea", {0, 0, -60}, {2000, 200, 10});             // far wider than 900 px on screen
    box("Aside", {5, 0, -10});                            // the point misses it
    box("Behind", {0, 0, 10});                            // wholly behind the camera
    box("Hidden", {0.5f, 0, -12})->hide();
    auto* lamp_holder = town->add_child(std::make_unique<engine::Node3D>("Street"));
    lamp_holder->hide();
    lamp_holder->add_child(std::make_unique<engine::MeshInstance3D>("Lamp"))->mesh = engine::BoxMesh::make();

    const std::vector<std::string> lines = pick();
    for (const std::string& l : lines) SCOPED_TRACE(l);
    const std::vector<std::string> picks = starting(lines, "PICK ");
    ASSERT_EQ(picks.size(), 4u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(picks[0].starts_with("PICK /root/World/Town/Wall MeshInstance3D rect (")) << picks[0];
    EXPECT_NE(picks[0].find(" aabb (-1.00, -1.00, -10.00) size (6.00, 2.00, 0.50)"), std::string::npos) << picks[0];
    EXPECT_EQ(picks[1].substr(0, picks[1].find(" aabb")), "PICK /root/World/Town/Crates MultiMeshInstance3D rect behind");
    EXPECT_TRUE(picks[2].starts_with("PICK /root/World/Town/Mast MeshInstance3D rect (")) << picks[2];
    EXPECT_TRUE(picks[3].starts_with("PICK /root/World/Town/Behind MeshInstance3D rect behind")) << picks[3];

    // Each drawable's own lines follow it: the brick triangle holding the point (not its twin
    // across the diagonal), three of the five stacked ones, and the one crate.
    const std::vector<std::string> expected_after_wall = {
        "  TRI surf 0 (0.33, -0.33, -10.00) mat brick textures/brick.png",
        "  TRI surf 1 (0.50, 0.17, -9.50) mat -",
        "  TRI surf 1 (0.50, 0.17, -9.50) mat -",
        "  TRI surf 1 (0.50, 0.17, -9.50) mat -",
    };
    ASSERT_GE(lines.size(), 1 + expected_after_wall.size() + 2);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 1 + long(expected_after_wall.size())),
              expected_after_wall);
    EXPECT_EQ(lines[1 + expected_after_wall.size() + 1], "  INST 0 (0.48, -2.34, -10.00)");
    EXPECT_EQ(starting(lines, "  INST").size(), 1u);
    EXPECT_EQ(lines.size(), 4 + expected_after_wall.size() + 1);

    // Every size asked for: the sea as well.
    const std::vector<std::string> all = starting(pick(true), "PICK ");
    ASSERT_EQ(all.size(), 5u);
    EXPECT_TRUE(all[3].starts_with("PICK /root/World/Town/Sea MeshInstance3D rect (")) << all[3];
}

TEST_F(PickScene, TheRectangleSpansTheProjectedBox) {
    // A 2 x 2 x 0 m board 10 m ahead: 124.7 px square round the middle of the screen.
    auto* b = box("Board", {0, 0, -10}, {2, 2, 0.0f});
    b->set_position({0.48f, 0.16f, -10});
    const std::vector<std::string> lines = pick();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "PICK /root/World/Town/Board MeshInstance3D rect (608, 288) size (125, 125) aabb "
                        "(-0.52, -0.84, -10.00) size (2.00, 2.00, 0.00)");
}

TEST(PickProbeRun, ABadPointSaysSoOnceAndListsNothing) {
    for (const char* bad : {"640", "middle", "640;360"}) {
        std::vector<std::string> lines;
        run_output::set_sink([&lines](std::string_view l) { lines.emplace_back(l); });
        {
            EnvGuard env;
            env.set("PICKAT", bad);
            env.set("ONLY", "no_such_row");
            test::RunScene run({"--charshots="});
            for (int i = 0; i < 400 && !run.tree.is_quitting(); ++i) run.frame(0.1);
            EXPECT_TRUE(run.tree.is_quitting()) << bad;
        }
        run_output::set_sink(nullptr);
        EXPECT_EQ(starting(lines, "PICKAT "),
                  std::vector<std::string>{std::string("PICKAT \"") + bad +
                                           "\" is not two numbers separated by a comma (x,y in viewport pixels); "
                                           "no pick listing"})
            << bad;
        EXPECT_TRUE(starting(lines, "PICK ").empty()) << bad;
    }
}

}  // namespace
}  // namespace game
