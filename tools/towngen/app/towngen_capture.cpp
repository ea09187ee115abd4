// towngen_capture: draws the district model offscreen and saves views of it, for looking at the
// town without the game. Usage: towngen_capture --out <folder> [--seed N] [--water Y]
// Writes top_down.png, street_level.png and camp.png; exits 0 with a note when no GL context can
// be made (nothing is written then).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/platform/gl_context.h"
#include "engine/render/camera_3d.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tools/towngen/district.h"

// Parses the arguments, then builds one scene in an offscreen GL context: the town's meshes, a
// translucent flood plane, a sun and a camera. A single camera is moved from view to view, and a
// frame is processed before each picture is saved. Argument errors return 2, and a picture that
// can't be saved returns 1 after the remaining views have been tried.
int main(int argc, char** argv) {
    std::string out;
    uint64_t seed = towngen::TOWN_SEED;
    float water = 6.0f;  // the second day's level
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances i past the value so the loop doesn't read it as an option. A trailing --out
        // yields an empty string and ends at the usage check below.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--out") out = value();
        else if (a == "--seed") seed = std::strtoull(value().c_str(), nullptr, 0);
        else if (a == "--water") water = float(std::atof(value().c_str()));
        else {
            std::fprintf(stderr, "towngen_capture: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: towngen_capture --out <folder> [--seed N] [--water Y]\n");
        return 2;
    }
    // Declared before the tree and the renderer, so it is destroyed after both and the context
    // outlives them.
    engine::GlContext gl(1280, 720, engine::GlContextBuffers::game_window());
    if (!gl.ok()) {
        std::printf("towngen_capture: no GL context (%s); nothing captured\n", gl.error.c_str());
        return 0;
    }
    engine::SceneTree tree;
    engine::Renderer renderer;
    renderer.viewport_size = [] { return engine::Vector2i(1280, 720); };
    if (!renderer.attach(tree, true)) {
        std::printf("towngen_capture: the GL device did not start; nothing captured\n");
        return 0;
    }
    renderer.environment.background = engine::Color(0.62f, 0.66f, 0.7f, 1.0f);
    renderer.environment.ambient_color = engine::Color(0.45f, 0.48f, 0.52f, 1.0f);

    auto* world = tree.get_root()->add_child(std::make_unique<engine::Node3D>("World"));
    const towngen::Town town = towngen::build_town(seed);
    for (const towngen::DistrictPart& part : towngen::district_parts(town)) {
        // Collision parts carry only boxes in their extras and have a null mesh, so there is
        // nothing to draw for them.
        if (!part.mesh) continue;
        auto* m = world->add_child(std::make_unique<engine::MeshInstance3D>(part.name));
        m->mesh = part.mesh;
    }
    // The flood: a murky plane over the whole water area.
    auto sea = std::make_shared<engine::StandardMaterial>();
    sea->name = "flood";
    sea->albedo_color = engine::Color(0.16f, 0.22f, 0.2f, 0.88f);
    sea->roughness = 0.15f;
    sea->transparency = engine::Transparency::Alpha;
    auto* plane = world->add_child(std::make_unique<engine::MeshInstance3D>("Flood"));
    plane->mesh = engine::PlaneMesh::make({.size = {900, 900}});
    plane->material_override = sea;
    // The plane spans x -450 to 450 and z -600 to 300. Its farthest corner is about 870 m from the
    // top_down camera, inside the far distance of 1500.
    plane->set_position({0, water, -150});

    auto* sun = world->add_child(std::make_unique<engine::DirectionalLight3D>("Sun"));
    sun->energy = 1.1f;
    sun->shadow_enabled = true;
    sun->shadow_max_distance = 120.0f;
    sun->look_at(engine::Vector3(-0.5f, -1.0f, -0.35f));
    auto* cam = world->add_child(std::make_unique<engine::Camera3D>("Cam"));
    cam->fov = 60.0f;
    cam->near = 0.3f;
    cam->far = 1500.0f;

    struct View {
        const char* file;
        engine::Vector3 from, to;
    };
    // The street view rides on the water: at level 6 the eye is at 7.6 and looks towards 12. The
    // other two views stay put whatever --water says.
    const View views[] = {
        {"top_down.png", {10, 330, 60}, {10, 0, -90}},
        {"street_level.png", {20, water + 1.6f, 45}, {20, water + 6.0f, -60}},
        {"camp.png", {38, 26, 34}, {0, 13, -4}},
    };
    int saved = 0;
    for (const View& v : views) {
        cam->set_position(v.from);
        cam->look_at(v.to);
        // Runs after the camera has moved, so the frame is processed with this view's position and
        // aim before the capture.
        tree.process_frame(1.0 / 60.0);
        const std::string file = out + "/" + v.file;
        if (renderer.save_capture(file)) ++saved;
        else std::fprintf(stderr, "towngen_capture: could not save %s\n", file.c_str());
    }
    std::printf("towngen_capture: %d views saved in %s\n", saved, out.c_str());
    // The 3 is the number of entries in views and must change with that table.
    return saved == 3 ? 0 : 1;
}
