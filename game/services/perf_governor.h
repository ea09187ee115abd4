#pragma once
// PerfGovernor: the render-scale governor, created by the main node before its first build step.
// Until the platform services land it only keeps its ceiling; it never changes the scale.
#include "engine/scene/node.h"
#include "game/services/quality.h"

namespace game {

class Main;

class PerfGovernor : public engine::Node {
public:
    PerfGovernor() { set_name("PerfGovernor"); }
    const char* get_class() const override { return "PerfGovernor"; }

    Main* main = nullptr;
    bool enabled = false;  // automatic render scaling on and no command-line user argument
    float ceiling = 1.0f;

    void reset() { ceiling = Quality::PRESETS[Quality::current].render_scale; }
};

}  // namespace game
