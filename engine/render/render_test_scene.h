#pragma once
// RenderTestScene: a small scene that shows what the renderer draws (every primitive, a shadowed
// sun, omni and spot lights, a multimesh, a transparent quad, a shader material, fog), with the
// camera slowly circling it. For looking at the renderer in a window, and for captures.
#include <string>

#include "engine/scene/node_3d.h"

namespace engine {

class Camera3D;
class Renderer;

class RenderTestScene : public Node3D {
public:
    // The renderer whose environment (fog, ambient, background) the scene sets; may be null.
    // With a TrueType `font_file` the scene also shows a floating sign of 3D text.
    explicit RenderTestScene(Renderer* renderer = nullptr, std::string font_file = {});
    const char* get_class() const override { return "RenderTestScene"; }

    float orbit_speed = 0.15f;  // radians per second
    float orbit_radius = 11.0f;

    void _ready() override;
    void _process(double delta) override;

private:
    Renderer* _renderer;
    std::string _font_file;
    Camera3D* _camera = nullptr;
    double _t = 0.0;
};

}  // namespace engine
