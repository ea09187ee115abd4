#pragma once
// CanvasLayer: a 2D layer drawn above the 3D view. Higher layers draw later and are hit first.
// Hiding a layer hides its controls (no drawing, no hits) without pausing them: their updates and raw
// input handlers keep running; pausing follows the process mode as for any node.
#include "engine/scene/node.h"
#include "engine/ui/ui_types.h"

namespace engine {

class CanvasLayer : public Node {
public:
    CanvasLayer() { set_name("CanvasLayer"); }
    explicit CanvasLayer(int layer_) : layer(layer_) { set_name("CanvasLayer"); }
    const char* get_class() const override { return "CanvasLayer"; }

    int layer = 1;
    bool visible = true;
    Vector2 offset{0.0f};
    Vector2 scale{1.0f};

    Transform2D get_transform() const { return Transform2D::translation(offset) * Transform2D::scaling(scale); }
};

}  // namespace engine
