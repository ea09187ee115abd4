/*
 * Photographs the trap models one by one in a separate small view. _update first waits and lets
 * _make_view build the view with its lights and camera; then, for each kind, _stage puts a model
 * in front of the camera, a few frames pass, and _take saves the picture and clears the model
 * away. _kind and _frames hold the place in this cycle, with _frames at -1 meaning that the next
 * model is still to be staged.
 */
#include "game/runs/trap_icon_run.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/render/camera_3d.h"
#include "engine/render/geometry_instance_3d.h"
#include "engine/render/light_3d.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/main_node.h"
#include "game/threats/traps.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float DEG = PI / 180.0f;

// Merges the world boxes of all drawable nodes from node downwards, so a model made of several
// parts is framed whole. node must not be null.
engine::AABB drawn_box(const engine::Node* node) {
    engine::AABB box;
    if (const auto* g = dynamic_cast<const engine::GeometryInstance3D*>(node)) box = box.merge(g->get_world_aabb());
    for (const engine::Node* child : node->get_children()) box = box.merge(drawn_box(child));
    return box;
}

}  // namespace

void TrapIconRun::_start() {
    // The menu may pause the game behind the tool.
    exempt_from_pausing();
    shots_need_folder = true;
    if (out_dir.empty()) say("  no output folder: the trap icons are drawn but not saved");
}

void TrapIconRun::_make_view() {
    auto view = std::make_unique<engine::SubViewport>("TrapIcons");
    view->size = {SIZE, SIZE};
    view->transparent_bg = true;
    view->msaa = 4;
    view->update_mode = engine::SubViewportUpdate::Always;
    view->environment.background = engine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    view->environment.ambient_color = engine::Color(0.62f, 0.66f, 0.68f, 1.0f);
    view->environment.ambient_energy = 0.75f;
    view->environment.exposure = 1.1f;
    engine::SubViewport* v = add_child(std::move(view));
    auto* key = v->add_child(std::make_unique<engine::DirectionalLight3D>("Key"));
    key->set_rotation({-50.0f * DEG, -35.0f * DEG, 0.0f});
    key->energy = 1.6f;
    auto* rim = v->add_child(std::make_unique<engine::DirectionalLight3D>("Rim"));
    rim->set_rotation({-20.0f * DEG, 150.0f * DEG, 0.0f});
    rim->energy = 0.8f;
    auto* cam = v->add_child(std::make_unique<engine::Camera3D>("IconCam"));
    cam->fov = 30.0f;
    _view = v;
    _cam = cam;
}

bool TrapIconRun::_stage(size_t k) {
    engine::SubViewport* v = _view.get();
    engine::Camera3D* cam = _cam.get();
    if (!v || !cam || !main || !main->traps) return false;
    engine::Node3D* built = main->traps->build_node(Traps::KINDS[k], engine::Vector3(0.0f), 0.0);
    if (!built) return false;
    // build_node leaves the model as a child of main, so it is taken out and its ownership handed
    // to the view.
    std::unique_ptr<engine::Node> moved = main->remove_child(built);
    auto* model = static_cast<engine::Node3D*>(v->add_child(std::move(moved)));
    model->set_position(engine::Vector3(0.0f));
    model->set_rotation({0.0f, 0.5f, 0.0f});
    _model = model;
    // Measured after the model is placed and turned, because the box is in world axes and changes
    // with the rotation.
    const engine::AABB box = drawn_box(model);
    const engine::Vector3 c = box.get_center();
    const float r = std::max(0.05f, glm::length(box.size) * 0.5f);
    // 15 degrees is half the camera's field of view, so r / sin(15°) is where a sphere of radius r
    // just fits; 0.9 moves in closer. For r = 0.5 the distance is about 1.74.
    const float dist = r / std::sin(15.0f * DEG) * 0.9f;
    cam->near = std::max(0.01f, dist * 0.02f);
    cam->far = dist * 4.0f + r * 4.0f;
    cam->set_position(c + glm::normalize(engine::Vector3(0.45f, 0.75f, 1.0f)) * dist);
    cam->look_at(c);
    return true;
}

void TrapIconRun::_take(size_t k) {
    const std::string id = Traps::KINDS[k];
    engine::SubViewport* v = _view.get();
    const std::filesystem::path file = shot_file(out_dir, id);
    if (!file.empty()) {
        const bool saved = v && !v->get_image().is_empty() && v->get_image().save_png(file.string());
        say((saved ? "ICON " : "ICON FAILED ") + id);
    }
    if (engine::Node3D* m = _model.get(); m && v) {
        // The pointer takes ownership and destroys the model at the end of this block, leaving the
        // view empty for the next kind.
        std::unique_ptr<engine::Node> gone = v->remove_child(m);
    }
    _model = {};
}

void TrapIconRun::_update(double) {
    if (_done) return;
    if (!_view.get()) {
        if (t < START_WAIT) return;
        _make_view();
        _kind = 0;
        _frames = -1;
    }
    if (_kind >= Traps::KINDS.size()) {
        _done = true;
        if (engine::SceneTree* tree = get_tree()) tree->quit(0);
        return;
    }
    // A kind that cannot be staged is reported and passed over, and the next one is tried on the
    // following update.
    if (_frames < 0) {
        if (!_stage(_kind)) {
            say("ICON FAILED " + std::string(Traps::KINDS[_kind]));
            ++_kind;
            return;
        }
        _frames = 0;
        return;
    }
    // The update that stages the model counts as 0, so the picture is taken on the sixth update
    // after it.
    if (++_frames < SETTLE_FRAMES) return;
    _take(_kind);
    ++_kind;
    _frames = -1;
}

}  // namespace game
