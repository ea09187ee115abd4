#pragma once
// StreetLife: the street dressing (washing lines, pigeons, the stray cat). Until rooftop and street
// life land it builds nothing.
#include <array>

#include "engine/core/math_types.h"
#include "engine/scene/node_3d.h"

namespace game {

class Main;

class StreetLife : public engine::Node3D {
public:
    StreetLife() { set_name("StreetLife"); }
    const char* get_class() const override { return "StreetLife"; }

    // The washing colours, shared with the roof gardens' washing lines.
    static constexpr std::array<engine::Color, 9> CLOTHES = {{
        {0.66f, 0.64f, 0.58f}, {0.28f, 0.33f, 0.45f}, {0.5f, 0.25f, 0.22f}, {0.66f, 0.62f, 0.42f}, {0.32f, 0.4f, 0.33f},
        {0.72f, 0.7f, 0.66f},  {0.45f, 0.38f, 0.44f}, {0.18f, 0.18f, 0.2f}, {0.62f, 0.48f, 0.48f},
    }};

    Main* main = nullptr;
    int built = 0;
    int quality = -1;

    void build(Main* m) {
        main = m;
        set_name("StreetLife");
        ++built;
    }
    void apply_quality(int preset) { quality = preset; }
    // The stray cat (an interactable of kind "cat"), or null.
    engine::Node3D* cat = nullptr;
    // Every resting, visible pigeon flock within `radius` of `from` takes off (thunder, a collapse).
    void startle(const engine::Vector3& /*from*/, float /*radius*/) {}
};

}  // namespace game
