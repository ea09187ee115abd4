/*
 * Puts one model at a time under a private scene tree, renders it offscreen and hands back the
 * picture. The constructor builds the view, camera and two lights once; start() must succeed
 * before a bake, since frames are drawn by the renderer it attaches. Both bake paths then add the
 * model, aim camera and lights at it, step the tree and take the model out again, so that the next
 * picture starts with an empty view. bake_all drives this over the icon ids, writing files and
 * counting failures.
 */
#include "tools/iconbake/bake.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/anim/animation_player.h"
#include "engine/render/geometry_instance_3d.h"
#include "engine/render/light_3d.h"
#include "tools/iconbake/framing.h"
#include "tools/iconbake/icon_models.h"

namespace iconbake {

using engine::Vector3;

engine::AABB visual_aabb(const engine::Node* node) {
    engine::AABB box;
    if (const auto* g = dynamic_cast<const engine::GeometryInstance3D*>(node)) box = box.merge(g->get_world_aabb());
    for (const engine::Node* child : node->get_children()) box = box.merge(visual_aabb(child));
    return box;
}

// A height of 0 or less means a square picture. The tree owns all these nodes; the members are
// plain pointers into it.
IconBaker::IconBaker(int size, int height) {
    _view = _tree.get_root()->add_child(std::make_unique<engine::SubViewport>("Icon"));
    _view->size = {size, height > 0 ? height : size};
    _view->transparent_bg = true;
    _view->msaa = 4;
    _view->environment.ambient_color = engine::Color(0.42f, 0.44f, 0.47f);
    _cam = _view->add_child(std::make_unique<engine::Camera3D>("IconCam"));
    _cam->fov = ICON_FOV_DEG;
    auto* key = _view->add_child(std::make_unique<engine::DirectionalLight3D>("Key"));
    key->energy = 1.5f;
    key->color = engine::Color(1.0f, 0.96f, 0.9f);
    _key = key;
    auto* rim = _view->add_child(std::make_unique<engine::DirectionalLight3D>("Rim"));
    rim->energy = 1.1f;
    rim->color = engine::Color(0.75f, 0.88f, 1.0f);
    _rim = rim;
    // The main view is not looked at; keep it tiny.
    _renderer.viewport_size = [] { return engine::Vector2i(16, 16); };
}

bool IconBaker::start() { return _renderer.attach(_tree, true); }

engine::Image IconBaker::bake(std::unique_ptr<engine::Node3D> model) {
    if (!model) return {};
    engine::Node3D* m = _view->add_child(std::move(model));
    const engine::AABB box = visual_aabb(m);
    // With nothing to frame, the model still has to leave the view, or it would show up in the
    // next icon.
    if (box.is_empty()) {
        std::unique_ptr<engine::Node> gone = _view->remove_child(m);
        return {};
    }
    const IconView v = frame_box(box);
    // The clip planes scale with the model: at distance 2 near is 0.04, while at 0.4 the product
    // 0.008 is raised to 0.01.
    _cam->near = std::max(0.01f, v.distance * 0.02f);
    _cam->far = v.distance * 4.0f + box.get_longest_axis_size() * 2.0f;
    _cam->set_position(v.eye);
    _cam->look_at(v.target);
    // Key from the front left and above the camera; rim from behind on the right.
    _key->set_position(v.target + Vector3(-0.6f, 1.0f, 0.8f));
    // Both lights are aimed anew for each model because bake_posed places them differently.
    _key->look_at(v.target);
    _rim->set_position(v.target + Vector3(0.7f, 0.5f, -1.0f));
    _rim->look_at(v.target);
    engine::Image img;
    for (int f = 0; f < 2; ++f) {
        _tree.process_frame(1.0 / 60.0);
        img = _view->get_image();
    }
    // The removed model is destroyed on return, after the picture has been taken.
    std::unique_ptr<engine::Node> gone = _view->remove_child(m);
    return img;
}

engine::Image IconBaker::bake_id(std::string_view id) { return bake(build_icon_model(id)); }

// Poses the model first and asks `frame` for the view afterwards, so the framing can follow the
// settled pose.
engine::Image IconBaker::bake_posed(std::unique_ptr<engine::Node3D> model, double settle,
                                    const std::function<bool(engine::Node3D&, IconView&)>& frame, float fov_deg) {
    if (!model) return {};
    engine::Node3D* m = _view->add_child(std::move(model));
    m->for_each_descendant<engine::AnimationPlayer>([](engine::AnimationPlayer* anim) {
        if (anim->has_animation("idle")) anim->play("idle", 0.0);
    });
    // Rounds up to whole steps: a settle of 0.05 runs two frames, about 0.067 s; 0 runs none.
    for (double t = 0.0; t < settle; t += 1.0 / 30.0) _tree.process_frame(1.0 / 30.0);
    IconView v;
    engine::Image img;
    if (frame(*m, v)) {
        // bake() relies on the field of view set in the constructor, so it is put back after the
        // drawing.
        const float fov = _cam->fov;
        _cam->fov = fov_deg;
        _cam->near = 0.05f;
        _cam->far = v.distance * 4.0f + 10.0f;
        _cam->set_position(v.eye);
        _cam->look_at(v.target);
        _key->set_position(v.target + Vector3(0.6f, 0.9f, 1.0f));
        _key->look_at(v.target);
        _rim->set_position(v.target + Vector3(-0.8f, 0.6f, -1.0f));
        _rim->look_at(v.target);
        for (int f = 0; f < 2; ++f) {
            _tree.process_frame(1.0 / 30.0);
            img = _view->get_image();
        }
        _cam->fov = fov;
    }
    std::unique_ptr<engine::Node> gone = _view->remove_child(m);
    return img;
}

int bake_all(IconBaker& baker, const std::string& out_dir, bool quiet, const std::string& sheet) {
    std::error_code ec;
    std::filesystem::create_directories(out_dir, ec);
    int failed = 0;
    const auto ids = icon_ids();
    constexpr int COLS = 8;
    engine::Image grid;
    for (size_t i = 0; i < ids.size(); ++i) {
        const std::string& id = ids[i];
        const engine::Image img = baker.bake_id(id);
        if (!sheet.empty() && !img.is_empty()) {
            const int n = img.get_width();
            if (grid.is_empty()) {
                // Rounds up so a part-filled last row fits: 17 ids give (17 + 7) / 8 = 3 rows.
                const int rows = int((ids.size() + COLS - 1) / COLS);
                grid = engine::Image(COLS * n, rows * n, engine::ImageFormat::RGBA8);
                for (int y = 0; y < grid.get_height(); ++y)
                    for (int x = 0; x < grid.get_width(); ++x) grid.set_pixel(x, y, engine::Color(0.07f, 0.14f, 0.15f, 1));
            }
            // Cells go by id index, so a failed icon leaves its cell as bare fill; index 10 lands
            // in column 2, row 1.
            const int ox = int(i % COLS) * n, oy = int(i / COLS) * n;
            for (int y = 0; y < std::min(n, img.get_height()); ++y)
                for (int x = 0; x < n; ++x) {
                    // Blends by the icon's alpha: 0.9 over 0.1 at alpha 0.5 gives 0.5.
                    const engine::Color s = img.get_pixel(x, y), d = grid.get_pixel(ox + x, oy + y);
                    grid.set_pixel(ox + x, oy + y, engine::Color(d.r + (s.r - d.r) * s.a, d.g + (s.g - d.g) * s.a,
                                                                 d.b + (s.b - d.b) * s.a, 1));
                }
        }
        const std::string file = out_dir + "/" + id + ".png";
        if (img.is_empty() || !img.save_png(file)) {
            std::fprintf(stderr, "iconbake: no icon for %s (model %s)\n", id.c_str(),
                         model_path(id).empty() ? "composed" : model_path(id).c_str());
            ++failed;
        } else if (!quiet) {
            std::printf("iconbake: %s\n", file.c_str());
        }
    }
    // A sheet that cannot be written is reported but not counted in the result.
    if (!sheet.empty() && !grid.save_png(sheet)) std::fprintf(stderr, "iconbake: could not write %s\n", sheet.c_str());
    std::printf("iconbake: %zu icons, %d failed\n", ids.size(), failed);
    return failed;
}

}  // namespace iconbake
