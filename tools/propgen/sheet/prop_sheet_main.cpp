// prop_sheet: draws every built prop in a lit grid offscreen (SDL's offscreen video driver over
// EGL) and writes the picture as PNG, to look the set over. Usage:
//   prop_sheet --assets <asset dir> --table <prop_table.json> --out sheet.png [--width W --height H] [--landmarks]
// The props are loaded through the game's resource loader, each scaled so its largest side is
// 1 m and set in a cell 1.6 m wide, in table order from the back left. --landmarks draws the
// landmark meshes instead, side by side at their real size.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/platform/gl_context.h"
#include "engine/render/camera_3d.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/scene_tree.h"
#include "tools/propgen/landmarks.h"

using namespace engine;

// Parses the options, opens an offscreen GL context, builds a scene of floor, props or landmarks,
// sun and camera, then steps a few frames and saves the last capture. Bad usage returns 2. A
// context or renderer that does not start returns 1 at once, while a prop that does not load is
// reported and skipped, so the picture is still attempted and the status becomes 1 at the end.
int main(int argc, char** argv) {
    std::string assets, table_file, out = "prop_sheet.png";
    int width = 1600, height = 1000;
    bool landmarks = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Advancing i here consumes the value, so the loop does not read it as another flag. A
        // flag at the very end of the line gives an empty string.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--assets") assets = value();
        else if (a == "--table") table_file = value();
        else if (a == "--out") out = value();
        else if (a == "--width") width = std::clamp(std::atoi(value().c_str()), 64, 4096);
        else if (a == "--height") height = std::clamp(std::atoi(value().c_str()), 64, 4096);
        else if (a == "--landmarks") landmarks = true;
    }
    std::ifstream in(table_file);
    // With exceptions turned off, a missing or malformed file gives a discarded value, which is
    // not an array, so the check below catches both cases. The table is needed even with
    // --landmarks.
    const nlohmann::json table = nlohmann::json::parse(in, nullptr, false);
    if (assets.empty() || !table.is_array()) {
        std::fprintf(stderr, "usage: prop_sheet --assets <dir> --table <prop_table.json> --out <png>\n");
        return 2;
    }
    GlContext gl(width, height);
    if (!gl.ok()) {
        std::fprintf(stderr, "prop_sheet: %s\n", gl.error.c_str());
        return 1;
    }
    int status = 0;
    {
        ResourceLoader::set_asset_dir(assets);
        // The tree and renderer are declared after gl, so they are destroyed first, while the GL
        // context still exists.
        SceneTree tree;
        Renderer renderer;
        renderer.viewport_size = [=] { return Vector2i(width, height); };
        if (!renderer.attach(tree, true)) {
            std::fprintf(stderr, "prop_sheet: the GL device did not start\n");
            return 1;
        }
        renderer.environment.background = Color(0.55f, 0.6f, 0.64f, 1);
        renderer.environment.ambient_color = Color(0.38f, 0.4f, 0.42f);
        Node3D* world = tree.get_root()->add_child(std::make_unique<Node3D>("World"));
        const int cols = 10;
        // Division rounded up, so a part-filled last row counts: 23 props give (23 + 9) / 10 = 3
        // rows.
        const int rows = int((table.size() + cols - 1) / cols);
        const float cell = 1.6f;
        auto ground = std::make_shared<StandardMaterial>();
        ground->albedo_color = Color(0.42f, 0.42f, 0.4f);
        auto* floor = world->add_child(std::make_unique<MeshInstance3D>("Floor"));
        floor->mesh = PlaneMesh::make({.size = {cell * float(cols) + 2.0f, cell * float(rows) + 2.0f}});
        floor->material_override = ground;
        if (landmarks) {
            auto stone = std::make_shared<StandardMaterial>();
            stone->albedo_color = Color(0.6f, 0.58f, 0.54f);
            // x is the running left edge of the free space. Half the width plus 0.6 is added
            // before and after placing, which leaves 1.2 m between neighbours: a 4 m landmark
            // starting at -14 is centred at -11.4 and leaves x at -8.8.
            float x = -14.0f;
            for (const propgen::LandmarkSpec& spec : propgen::landmark_specs()) {
                auto mesh = std::make_shared<Mesh>();
                mesh->add_surface(propgen::build_landmark(spec.name), stone, spec.name);
                auto* mi = world->add_child(std::make_unique<MeshInstance3D>(spec.name));
                mi->mesh = mesh;
                x += spec.size.x * 0.5f + 0.6f;
                mi->set_position({x, 0, 0});
                x += spec.size.x * 0.5f + 0.6f;
            }
        }
        for (size_t i = 0; i < table.size() && !landmarks; ++i) {
            const std::string path = "assets/" + table[i].value("path", std::string());
            const auto scene = ResourceLoader::load_as<PackedScene>(path);
            if (!scene) {
                std::fprintf(stderr, "prop_sheet: %s did not load\n", path.c_str());
                status = 1;
                continue;
            }
            std::unique_ptr<Node> node = scene->instantiate();
            auto* n3 = dynamic_cast<Node3D*>(node.get());
            // A scene whose root is not a Node3D cannot be placed; it is freed with `node` and its
            // cell stays empty.
            if (!n3) continue;
            const auto& size = table[i]["size"];
            // The 0.05 floor keeps the division below away from zero for flat or empty sizes.
            const float longest = std::max({size[0].get<float>(), size[1].get<float>(), size[2].get<float>(), 0.05f});
            // Enlargement stops at four times: a 2 m prop gets 0.5, but a 0.1 m prop gets 4 and is
            // drawn 0.4 m long.
            const float k = std::min(1.0f / longest, 4.0f);
            // Columns are centred on x = 0, so column 0 lies at -4.5 * 1.6 = -7.2 and column 9 at
            // 7.2. The row below uses integer division, and row 0 gets the lowest z, farthest from
            // the camera.
            const float x = (float(i % cols) - float(cols - 1) * 0.5f) * cell;
            const float z = (float(i / cols) - float(rows - 1) * 0.5f) * cell;
            n3->set_position({x, 0, z});
            n3->set_scale(Vector3(k));
            n3->set_rotation({0, 0.5f, 0});
            // Ownership passes to the world here, so the transform is set through n3 beforehand.
            world->add_child(std::move(node));
        }
        auto* sun = world->add_child(std::make_unique<DirectionalLight3D>("Sun"));
        sun->energy = 1.4f;
        sun->shadow_enabled = true;
        sun->shadow_max_distance = 30.0f;
        sun->set_position({4, 10, 6});
        sun->look_at({0, 0, 0});
        auto* cam = world->add_child(std::make_unique<Camera3D>("Cam"));
        cam->fov = 50.0f;
        cam->near = 0.1f;
        cam->far = 100.0f;
        if (landmarks) {
            // Replaces the 30 m set above, because this camera stands just over 30 m from the
            // point it looks at.
            sun->shadow_max_distance = 60.0f;
            cam->set_position({0, 9.0f, 30.0f});
            cam->look_at({0, 5.0f, 0});
        } else {
            cam->set_position({0, 9.5f, 11.5f});
            cam->look_at({0, 0, 0.4f});
        }
        Image img;
        // Each pass overwrites img, so the saved picture is that of the third frame.
        for (int f = 0; f < 3; ++f) {
            tree.process_frame(1.0 / 60.0);
            img = renderer.capture();
        }
        if (img.is_empty() || !img.save_png(out)) {
            std::fprintf(stderr, "prop_sheet: could not capture or write %s\n", out.c_str());
            status = 1;
        } else {
            std::printf("prop_sheet: %zu props drawn into %s\n", table.size(), out.c_str());
        }
    }
    return status;
}
