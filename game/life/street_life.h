#pragma once
// StreetLife: the street dressing (washing lines, pigeons, the stray cat). Until rooftop and street
// life land it builds nothing.
#include "engine/core/math_types.h"
#include "engine/scene/node_3d.h"

namespace game {

class Main;

class StreetLife : public engine::Node3D {
public:
    StreetLife() { set_name("StreetLife"); }
    const char* get_class() const override { return "StreetLife"; }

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
