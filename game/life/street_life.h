#pragma once
// StreetLife: the street dressing (washing lines, pigeons, the stray cat). Until rooftop and street
// life land it builds nothing.
#include "engine/scene/node.h"

namespace game {

class Main;

class StreetLife : public engine::Node {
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
};

}  // namespace game
