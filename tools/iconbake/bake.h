#pragma once
// The icon bake: draws one model at a time into a transparent square offscreen view (key light
// from the front left, rim light from behind) framed by its world box, and writes PNGs.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/camera_3d.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_tree.h"
#include "tools/iconbake/framing.h"

namespace iconbake {

constexpr int ICON_SIZE = 128;

// The world box of every mesh below `node` (empty when it has none).
engine::AABB visual_aabb(const engine::Node* node);

class IconBaker {
public:
    // A square picture of `size`, or `size` wide and `height` high.
    explicit IconBaker(int size = ICON_SIZE, int height = 0);
    // Starts the GL device; needs a current GLES 3.0 context (engine/platform/gl_context.h makes
    // one offscreen). False when the device did not start.
    bool start();
    // The picture of one model (RGBA, transparent background); empty when nothing was drawn.
    engine::Image bake(std::unique_ptr<engine::Node3D> model);
    // The picture of an id's model; empty when its model did not load.
    engine::Image bake_id(std::string_view id);
    // The picture of a character in its "idle" clip after `settle` seconds of it, seen through
    // `frame` (given the posed model) with a vertical field of `fov_deg`; empty when nothing was
    // drawn or `frame` found no view.
    engine::Image bake_posed(std::unique_ptr<engine::Node3D> model, double settle,
                             const std::function<bool(engine::Node3D&, IconView&)>& frame, float fov_deg);

private:
    engine::SceneTree _tree;
    engine::Renderer _renderer;
    engine::SubViewport* _view = nullptr;
    engine::Camera3D* _cam = nullptr;
    engine::Node3D* _key = nullptr;
    engine::Node3D* _rim = nullptr;
};

// Bakes every icon id into <out_dir>/<id>.png; returns the number that failed (each is named on
// stderr).
// When `sheet` is not empty, also writes every icon over a dark HUD-like fill in one grid picture
// of eight columns there, to look the set over.
int bake_all(IconBaker& baker, const std::string& out_dir, bool quiet = false, const std::string& sheet = "");

}  // namespace iconbake
